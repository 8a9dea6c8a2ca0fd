// The engine's texture objects: a format-independent description (type tag, size, mip levels, name,
// index and the header words of a texture record) with the texels of each level. Only what the
// device layer needs to make its own textures is here: the base and the 32-bit "RGBA" texture made
// from pixels in memory, which converts its levels into any 16- or 32-bit surface layout. The other
// storage formats and the texture record come with the texture manager's loader.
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

 protected:
  explicit ZTextureBase(u32 tag) : m_tag(tag) {}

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
};
