// The engine's texture objects: a format-independent description (type tag, size, mip levels, name,
// index and the header words of a texture record) with the texels of each level, in the 32-bit
// "RGBA" format, as DXT1/DXT3 blocks or as palette indices (ztexturepaln.h). Each converts its
// levels into any 16- or 32-bit surface layout and out to 32-bit texels, is rebuilt from another
// texture (with a mip chain of 2x2 averages when asked), and reads and writes the texture record
// that texture packs store: seven header words, the name and its NUL, then per level a size word
// and its bytes, then what the format adds (palettes). With big-endian words the header and size
// words are byte-swapped; names, level data and palettes never are.
//
// A 32-bit texel holds red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31; rows run top to
// bottom without padding. Level 0 is the full-size level; every level owns its texels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// Type tags, four characters written most significant first.
enum : u32 {
  TEXTAG_RGBA = 0x52474241,
  TEXTAG_DXT1 = 0x44585431,
  TEXTAG_DXT3 = 0x44585433,
  TEXTAG_PALN = 0x50414C4E,
  TEXTAG_PALO = 0x50414C4F,
  TEXTAG_EMBM = 0x454D424D,
};

// Texture flag bits the texture manager reads.
enum : u32 {
  TEXFLAG_BUMP = 0x10,      // an environment bump map
  TEXFLAG_ANIMATED = 0x80,  // the pack holds a frame list for it
};

// One mip level: its bytes, its size in texels, and the texels.
struct ZTextureLevel {
  u32 size = 0;
  s32 width = 0;
  s32 height = 0;
  std::vector<u8> data;
};

// Where CopyLevelToSurface writes: the rectangle of the level to read (from x, y), the destination's
// row pitch in bytes, its channel masks, 16 or (any other value) 32 bits per pixel, whether alpha is
// turned over (255 minus it), and the first destination pixel.
struct ZTextureSurface {
  s32 x = 0;
  s32 y = 0;
  s32 width = 0;
  s32 height = 0;
  s32 pitch = 0;
  u32 redMask = 0;
  u32 greenMask = 0;
  u32 blueMask = 0;
  u32 alphaMask = 0;
  s32 bitsPerPixel = 32;
  u8 invertAlpha = 0;
  void* memory = nullptr;
};

class ZTextureBase {
 public:
  ZTextureBase(const ZTextureBase&) = delete;
  ZTextureBase& operator=(const ZTextureBase&) = delete;
  virtual ~ZTextureBase() = default;

  // The name; the empty text when none was set.
  const char* GetName() const { return m_name.c_str(); }
  // Copies the text; null gives the empty name.
  void SetName(const char* text) { m_name = text ? text : ""; }
  u32 GetType() const { return m_tag; }
  s32 GetWidth() const { return m_width; }
  s32 GetHeight() const { return m_height; }
  int GetLevelCount() const { return int(m_levels.size()); }
  // The n-th level; n must lie below the level count.
  const ZTextureLevel& GetLevel(int n) const { return m_levels[size_t(n)]; }
  u32 GetIndex() const { return m_index; }
  void SetIndex(u32 index) { m_index = index; }
  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 flags) { m_flags = flags; }
  // Header words of the texture record, carried unchanged (the manager keeps word 5's low byte).
  u32 GetHeaderWord5() const { return m_headerWord5; }
  void SetHeaderWord5(u32 value) { m_headerWord5 = value; }
  u32 GetHeaderWord6() const { return m_headerWord6; }
  void SetHeaderWord6(u32 value) { m_headerWord6 = value; }

  // Converts the surface's rectangle of a level into the surface's layout; nothing in the base.
  virtual void CopyLevelToSurface(const ZTextureSurface& surface, int level) { (void)surface, (void)level; }
  // Copies the width x height rectangle at (x, y) of a level out as 32-bit texels, rows pitch bytes
  // apart; a rectangle outside the level copies nothing. Nothing in the base.
  virtual void ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const;
  // Sets level n (below the level count) from width x height 32-bit texels, in this format.
  virtual void SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) = 0;
  // Rebuilds this texture from the source's texels: one level, or a full mip chain with withMips,
  // taken level by level from a source with that chain and else averaged down from its level 0.
  virtual void CreateFrom(const ZTextureBase& source, bool withMips);
  // Sets the level from width x height 32-bit texels and every following level from the 2x2
  // averages of the one before (all four channels alike; sides of 1 average pairs).
  void BuildMipChain(int level, s32 width, s32 height, const u32* texels);
  // Reorders the texels of every level into Morton order. Levels whose sides are not powers of two,
  // and block formats, are refused with an error.
  virtual void Swizzle();

  // Moves every colour towards its grey by 1 - amount (1 keeps it, 0 makes it grey); alpha stays.
  // The base has no colours and fails a check.
  virtual void Desaturate(float amount);

  // Bytes WriteRecord produces.
  size_t GetRecordSize() const;
  // Writes the texture record to dst (GetRecordSize bytes), answering the position after it.
  virtual u8* WriteRecord(u8* dst, bool bigEndian) const;
  // Reads a texture record from the size bytes at src into this texture (levels are copied),
  // answering the bytes it took, or 0 with an error logged when the record is damaged: sides not
  // 1-32767, a level count beyond the mip chain, a name or level running past the block, or a level
  // too small for its texels. A tag other than this texture's fails a check and reading goes on.
  size_t ReadRecord(const u8* src, size_t size, bool bigEndian, const char* source = "texture record");
  // Makes n empty levels.
  void SetLevelCount(int n);
  // Stores a copy of size bytes as level n (below the level count) of width x height texels.
  void SetLevel(const void* data, u32 size, s32 width, s32 height, int n);
  // Sets the size and the levels it needs (a full mip chain with withMips), all empty.
  void SetSize(s32 width, s32 height, bool withMips);
  void SetWidth(s32 width) { m_width = width; }
  void SetHeight(s32 height) { m_height = height; }

 protected:
  explicit ZTextureBase(u32 tag) : m_tag(tag) {}

  // Bytes a level of width x height texels needs in this format.
  virtual size_t LevelBytes(s32 width, s32 height) const = 0;
  // Bytes of one texel that Swizzle moves; 0 where texels cannot be reordered one by one.
  virtual size_t TexelBytes() const { return 4; }
  // What the format stores after the levels: its bytes, writing it (answering the position after
  // it) and reading it from the record at `at`, whose level 0 is width x height (answering the
  // position after it, or 0 with the error reported when it runs past the block).
  virtual size_t TrailerBytes() const { return 0; }
  virtual u8* WriteTrailer(u8* dst) const { return dst; }
  virtual size_t ReadTrailer(const u8* src, size_t size, size_t at, s32 width, s32 height,
                             const char* source) {
    (void)src, (void)size, (void)width, (void)height, (void)source;
    return at;
  }
  // Reports a damaged record (where it was read from, the offset and the fault); answers 0.
  static size_t ReportDamaged(const char* source, size_t offset, const char* what);
  // Copies the rectangle of a level of rowLength x rows 32-bit texels (bytes R, G, B, A) out to dst,
  // rows pitch bytes apart; a rectangle outside the level copies nothing.
  static void CopyRect(const u8* texels, s32 rowLength, s32 rows, u32* dst, s32 x, s32 y, s32 width,
                       s32 height, s32 pitch);
  // Converts the surface's rectangle of width x height texels (rows rowLength texels apart, in the
  // layout of the four source masks) into the surface; rectangles outside the texels convert nothing.
  static void ConvertToSurface(const ZTextureSurface& surface, const u32* texels, s32 rowLength, s32 rows,
                               u32 redMask, u32 greenMask, u32 blueMask, u32 alphaMask);

  u32 m_tag;
  s32 m_width = 0;
  s32 m_height = 0;
  std::vector<ZTextureLevel> m_levels;
  std::string m_name;
  u32 m_index = 0;
  u32 m_flags = 0;
  u32 m_headerWord5 = 0;
  u32 m_headerWord6 = 0;
};

class ZTextureRGBA : public ZTextureBase {
 public:
  ZTextureRGBA() : ZTextureBase(TEXTAG_RGBA) {}
  // One level of width x height pixels converted from the layout the four masks give (red, green,
  // blue, alpha; alpha turned over with invertAlpha). Sizes of 0 or below make an empty texture.
  ZTextureRGBA(const u32* pixels, s32 width, s32 height, u32 redMask, u32 greenMask, u32 blueMask,
               u32 alphaMask, bool invertAlpha);

  // A rectangle outside the level, or a destination without memory, converts nothing.
  void CopyLevelToSurface(const ZTextureSurface& surface, int level) override;
  void ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const override;
  void SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) override;
  void Desaturate(float amount) override;

 protected:
  size_t LevelBytes(s32 width, s32 height) const override { return size_t(width) * size_t(height) * 4; }
};

// DXT1 and DXT3 block textures; levels are padded to whole 4x4 blocks, which CopyLevelToSurface
// decodes before converting.
class ZTextureDXT : public ZTextureBase {
 public:
  void CopyLevelToSurface(const ZTextureSurface& surface, int level) override;
  // Decodes the level's blocks and copies the rectangle out, so DXT textures expand like others.
  void ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const override;
  // Compresses the texels block by block; texels past the image repeat its last column and row.
  // DXT1 blocks with a texel of alpha below 128 take the mode with a transparent entry.
  void SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) override;
  // Desaturates both endpoints of every block, keeping their order (and so the block's mode); a
  // block whose endpoints become equal takes index 0 everywhere, so it cannot turn transparent.
  void Desaturate(float amount) override;

 protected:
  ZTextureDXT(u32 tag, size_t blockBytes) : ZTextureBase(tag), m_blockBytes(blockBytes) {}
  size_t LevelBytes(s32 width, s32 height) const override {
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * m_blockBytes;
  }
  size_t TexelBytes() const override { return 0; }

 private:
  // The level decoded to texels with red in bits 16-23 and blue in bits 0-7, rowLength x rows (its
  // padded size); empty when the level holds too few blocks.
  std::vector<u32> DecodeLevel(int level, s32& rowLength, s32& rows) const;

  size_t m_blockBytes;
};

class ZTextureDXT1 : public ZTextureDXT {
 public:
  ZTextureDXT1() : ZTextureDXT(TEXTAG_DXT1, 8) {}
};

class ZTextureDXT3 : public ZTextureDXT {
 public:
  ZTextureDXT3() : ZTextureDXT(TEXTAG_DXT3, 16) {}
};

// A new texture of the class a record's tag names ("RGBA", "DXT1", "DXT3", "PALN", "PALO"); null
// for other tags.
std::unique_ptr<ZTextureBase> MakeTextureOfTag(u32 tag);

// An 8-bit colour, channel by channel.
struct ZColourRGB {
  int red, green, blue;
};

// Moves the colour towards its luminance: each channel becomes L + (channel - L) x amount, clamped
// to 0..1 and truncated back to 0..255.
void Desaturate(ZColourRGB& colour, float amount);

// Levels of a width x height texture: 1 without mips, else 1 + floor(log2(max(width, height))).
int MipLevelCount(s32 width, s32 height, bool withMips);
