/*
 * Reads, writes and converts textures whose texels are indices into a shared palette. ReadTrailer
 * fills m_palette through ReadPalette, and WriteTrailer writes the same layout back. PaletteTexels
 * looks up the colours of a whole level for both ReadRGBA and CopyLevelToSurface, and its empty
 * result tells them to write nothing. The PALO class builds on these steps: its trailer carries a
 * byte plane after the palette, which its ReadRGBA lays over the alpha once the base class has
 * written the colours.
 */
#include "engine/drawing/_wintel/renderd3d/ztexturepaln.h"

#include <cstring>

#include "engine/system/zsyscom.h"

namespace {

// Rounds up, so a started tile counts in full: a side of 17 in tiles of 8 gives 24 / 8 = 3.
u32 Tiles(s32 side, s32 per) { return u32((side + per - 1) / per); }

}  // namespace

size_t ZTexturePALN::ReadPalette(const u8* src, size_t size, size_t at, const char* source,
                                 std::vector<u32>& palette) {
  // Needs at to be no larger than size, or the subtraction wraps and the test passes.
  if (size - at < 4) return ReportDamaged(source, at, "palette count cut short");
  u32 count = 0;
  memcpy(&count, src + at, 4);
  // Dividing the space left avoids multiplying an unchecked count, which could wrap in 32 bits.
  // With 20 bytes left from at, 4 entries fit after the count.
  if (count > (size - at - 4) / 4) return ReportDamaged(source, at, "palette runs past the block");
  palette.resize(count);
  if (count) memcpy(palette.data(), src + at + 4, size_t(count) * 4);
  return at + 4 + size_t(count) * 4;
}

size_t ZTexturePALN::ReadTrailer(const u8* src, size_t size, size_t at, s32 width, s32 height,
                                 const char* source) {
  (void)width, (void)height;
  std::vector<u32> palette;
  size_t end = ReadPalette(src, size, at, source, palette);
  // The palette is read into a local first, so a damaged trailer leaves the old one in place. A
  // valid end is at least 4, which frees 0 to mean failure.
  if (end) m_palette = std::move(palette);
  return end;
}

u8* ZTexturePALN::WriteTrailer(u8* dst) const {
  auto count = u32(m_palette.size());
  memcpy(dst, &count, 4);
  if (count) memcpy(dst + 4, m_palette.data(), size_t(count) * 4);
  return dst + 4 + size_t(count) * 4;
}

void ZTexturePALN::SetPalette(const u32* entries, u32 count) {
  // A null pointer empties the palette whatever count says.
  m_palette.assign(entries, entries + (entries ? count : 0));
}

std::vector<u8> ZTexturePALN::PaletteTexels(int level) const {
  if (level < 0 || level >= GetLevelCount()) return {};
  const ZTextureLevel& source = m_levels[size_t(level)];
  size_t count = LevelBytes(source.width, source.height);
  // Every index is read below without further tests, so a level with too little data is refused as
  // a whole.
  if (source.data.size() < count) return {};
  std::vector<u8> texels(count * 4);
  for (size_t i = 0; i < count; ++i) {
    u8 index = source.data[i];
    u32 colour = index < m_palette.size() ? m_palette[index] : 0;
    memcpy(&texels[i * 4], &colour, 4);
  }
  return texels;
}

void ZTexturePALN::ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const {
  if (level < 0 || level >= GetLevelCount()) return;
  const ZTextureLevel& source = m_levels[size_t(level)];
  if (!Z_CHECK(width == source.width && height == source.height)) return;
  std::vector<u8> texels = PaletteTexels(level);
  if (!texels.empty()) CopyRect(texels.data(), source.width, source.height, dst, x, y, width, height, pitch);
}

void ZTexturePALN::CopyLevelToSurface(const ZTextureSurface& surface, int level) {
  std::vector<u8> texels = PaletteTexels(level);
  if (texels.empty()) return;
  const ZTextureLevel& source = m_levels[size_t(level)];
  // The bytes are copied into real words because ConvertToSurface takes u32 texels. The masks that
  // follow place red in the lowest byte and alpha in the highest.
  std::vector<u32> words(texels.size() / 4);
  memcpy(words.data(), texels.data(), texels.size());
  ConvertToSurface(surface, words.data(), source.width, source.height, 0x000000FF, 0x0000FF00, 0x00FF0000,
                   0xFF000000);
}

void ZTexturePALN::CreateFrom(const ZTextureBase& source, bool withMips) {
  (void)source, (void)withMips;
  Z_CHECK(!"a palette texture cannot be made from another texture");
}

void ZTexturePALN::Desaturate(float amount) {
  for (u32& entry : m_palette) {
    // Red sits in the lowest byte of an entry. As all levels share the palette, changing it here
    // recolours each of them.
    ZColourRGB rgb{int(entry & 0xFF), int(entry >> 8 & 0xFF), int(entry >> 16 & 0xFF)};
    ::Desaturate(rgb, amount);
    // Alpha is kept as it was. The channels must come back within 0-255, or one would spill into
    // its neighbour.
    entry = (entry & 0xFF000000) | u32(rgb.blue) << 16 | u32(rgb.green) << 8 | u32(rgb.red);
  }
}

u32 ZTexturePALN::GetTiledSize(int bitsPerIndex, u32* paletteBytes) const {
  u32 tiles = 0;
  if (Z_CHECK(bitsPerIndex == 4 || bitsPerIndex == 8)) {
    s32 w = m_width, h = m_height;
    for (int level = 0; level < GetLevelCount(); ++level) {
      // A 16 x 16 level at 8 bits takes 2 x 4 = 8 tiles, or 256 bytes; at 4 bits it takes 2 x 2 =
      // 4 tiles, or 128 bytes.
      tiles += Tiles(w, 8) * Tiles(h, bitsPerIndex == 4 ? 8 : 4);
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  // 20 entries are padded to 32, two groups of 16 at 2 bytes each, which makes 64 bytes.
  u32 palette = (u32(m_palette.size()) + 15) / 16 * 32;
  if (paletteBytes) *paletteBytes = palette;
  return tiles * 32 + palette;
}

// PALO -------------------------------------------------------------------------------------------------

void ZTexturePALO::ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const {
  // Has to come first: it writes whole texels, alpha included, and would undo the plane's values.
  ZTexturePALN::ReadRGBA(dst, x, y, width, height, pitch, level);
  if (level < 0 || level >= GetLevelCount() || width != m_levels[size_t(level)].width ||
      height != m_levels[size_t(level)].height || x != 0 || y != 0)
    return;
  size_t count = size_t(width) * size_t(height);
  // With a plane too short for the level, the palette's own alpha stays.
  if (m_plane.size() < count) return;
  // The pitch counts bytes, so rows are stepped through a byte pointer; byte 3 of each texel is
  // its alpha.
  auto* row = reinterpret_cast<u8*>(dst);
  for (s32 ty = 0; ty < height; ++ty, row += pitch)
    for (s32 tx = 0; tx < width; ++tx)
      row[size_t(tx) * 4 + 3] = m_plane[size_t(ty) * size_t(width) + size_t(tx)];
}

u32 ZTexturePALO::GetTiledSize(int bitsPerIndex, u32* paletteBytes) const {
  (void)bitsPerIndex, (void)paletteBytes;
  Z_CHECK(!"tiled sizes are not offered for textures with a second plane");
  return 0;
}

u8* ZTexturePALO::WriteRecord(u8* dst, bool bigEndian) const {
  Z_CHECK(!"records of textures with a second plane are not written");
  return ZTexturePALN::WriteRecord(dst, bigEndian);
}

u8* ZTexturePALO::WriteTrailer(u8* dst) const {
  dst = ZTexturePALN::WriteTrailer(dst);
  if (!m_plane.empty()) memcpy(dst, m_plane.data(), m_plane.size());
  return dst + m_plane.size();
}

size_t ZTexturePALO::ReadTrailer(const u8* src, size_t size, size_t at, s32 width, s32 height,
                                 const char* source) {
  std::vector<u32> palette;
  size_t planeAt = ReadPalette(src, size, at, source, palette);
  if (!planeAt) return 0;
  size_t planeBytes = size_t(width) * size_t(height);
  // The plane has no count of its own: its size follows from the top level, so 64 x 64 needs 4096
  // bytes after the palette.
  if (planeBytes > size - planeAt) return ReportDamaged(source, planeAt, "second plane runs past the block");
  // Both members change only after both checks have passed, so a damaged record cannot pair a new
  // palette with an old plane.
  m_palette = std::move(palette);
  m_plane.assign(src + planeAt, src + planeAt + planeBytes);
  return planeAt + planeBytes;
}
