// Palette textures: each level holds one 8-bit index per texel into one palette of 32-bit entries
// (texel layout: bytes R, G, B, A) that all levels share. "PALO" textures add a second plane of
// width x height bytes of the top level that replaces the alpha of the palette colour texel by
// texel when the texels are read out; the surface conversion ignores it.
//
// The record stores, after the levels, the palette count and its entries (never byte-swapped) and,
// for "PALO", the second plane. Palettes come from records only: these textures are not built from
// 32-bit texels, and an index past the palette reads as transparent black.
#pragma once

#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"

class ZTexturePALN : public ZTextureBase {
 public:
  ZTexturePALN() : ZTextureBase(TEXTAG_PALN) {}

  // The palette colours of the rectangle; the size must be the level's, else a check fails.
  void ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const override;
  void CopyLevelToSurface(const ZTextureSurface& surface, int level) override;
  // Palettes are not made from texels: nothing.
  void SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) override {
    (void)level, (void)width, (void)height, (void)texels;
  }
  // Palette textures cannot be rebuilt from others: fails a check.
  void CreateFrom(const ZTextureBase& source, bool withMips) override;
  // Desaturates the palette; the levels are untouched.
  void Desaturate(float amount) override;

  // Bytes in a layout of 32-byte tiles with 16-bit palette entries: each level needs
  // ceil(w/8) x ceil(h/8) tiles at 4 bits per index, ceil(w/8) x ceil(h/4) at 8; the palette,
  // padded to 16 entries, takes ceil(count/16) x 32 bytes, also stored in paletteBytes. Other bit
  // counts fail a check and count no tiles.
  virtual u32 GetTiledSize(int bitsPerIndex, u32* paletteBytes) const;
  u32 GetPaletteCount() const { return u32(m_palette.size()); }
  const u32* GetPalette() const { return m_palette.data(); }
  // Copies count entries.
  void SetPalette(const u32* entries, u32 count);

 protected:
  explicit ZTexturePALN(u32 tag) : ZTextureBase(tag) {}

  size_t LevelBytes(s32 width, s32 height) const override { return size_t(width) * size_t(height); }
  size_t TexelBytes() const override { return 1; }
  size_t TrailerBytes() const override { return 4 + m_palette.size() * 4; }
  u8* WriteTrailer(u8* dst) const override;
  size_t ReadTrailer(const u8* src, size_t size, size_t at, s32 width, s32 height,
                     const char* source) override;
  // The palette colour of every texel of a level (bytes R, G, B, A); empty for a damaged level.
  std::vector<u8> PaletteTexels(int level) const;
  // Reads the palette count and its entries at `at` into palette; answers the position after them,
  // or 0 with the error reported.
  static size_t ReadPalette(const u8* src, size_t size, size_t at, const char* source,
                            std::vector<u32>& palette);

  std::vector<u32> m_palette;
};

class ZTexturePALO : public ZTexturePALN {
 public:
  ZTexturePALO() : ZTexturePALN(TEXTAG_PALO) {}

  // As "PALN" with each texel's alpha taken from the second plane at the same texel offset.
  void ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const override;
  // Not offered for this format: fails a check and answers 0.
  u32 GetTiledSize(int bitsPerIndex, u32* paletteBytes) const override;
  // Writing this format is not offered: fails a check, then writes the record in full.
  u8* WriteRecord(u8* dst, bool bigEndian) const override;
  // The second plane: width x height bytes of the top level.
  const std::vector<u8>& GetSecondPlane() const { return m_plane; }
  void SetSecondPlane(const u8* bytes, size_t count) { m_plane.assign(bytes, bytes + count); }

 protected:
  size_t TrailerBytes() const override { return ZTexturePALN::TrailerBytes() + m_plane.size(); }
  u8* WriteTrailer(u8* dst) const override;
  size_t ReadTrailer(const u8* src, size_t size, size_t at, s32 width, s32 height,
                     const char* source) override;

 private:
  std::vector<u8> m_plane;
};
