/*
 * Stores texture levels as 32-bit texels or compressed blocks and copies them out to surfaces or
 * to caller memory. Both texture kinds check the level and its data size first, then hand plain
 * 32-bit texels to a shared routine: ConvertToSurface repacks channels for a surface's masks,
 * CopyRect copies a rectangle unchanged. Compressed levels are decoded to whole 4x4 blocks on the
 * way, so their rows can be longer than the level is wide. Requests that fail a check return
 * without writing anything.
 */
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zdxtdecode.h"
#include "engine/zstdlib/zpixelformat.h"

namespace {

// The texel layout of 32-bit texture data.
constexpr u32 TexelRed = 0x000000FF;
constexpr u32 TexelGreen = 0x0000FF00;
constexpr u32 TexelBlue = 0x00FF0000;
constexpr u32 TexelAlpha = 0xFF000000;

}  // namespace

ZTextureRGBA::ZTextureRGBA(const u32* pixels, s32 width, s32 height, u32 redMask, u32 greenMask, u32 blueMask,
                           u32 alphaMask, bool invertAlpha)
    : ZTextureBase(TEXTAG_RGBA) {
  // Missing pixels or an empty size leave the texture without a level, which later copies notice
  // through GetLevelCount.
  if (!pixels || width <= 0 || height <= 0) return;
  m_width = width;
  m_height = height;
  ZPixelFormat format;
  ZPixelFormat::FromMasks(format.source, redMask, greenMask, blueMask, alphaMask);
  ZPixelFormat::FromMasks(format.destination, TexelRed, TexelGreen, TexelBlue, TexelAlpha);
  size_t count = size_t(width) * size_t(height);
  ZTextureLevel level;
  level.width = width;
  level.height = height;
  level.size = u32(count * 4);
  level.data.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    // Converting on construction gives the stored level one fixed channel order, so the copies out
    // need not know the caller's masks.
    u32 texel = format.Pack(pixels[i], invertAlpha);
    memcpy(&level.data[i * 4], &texel, 4);
  }
  m_levels.push_back(std::move(level));
}

void ZTextureBase::ConvertToSurface(const ZTextureSurface& surface, const u32* texels, s32 rowLength,
                                    s32 rows, u32 redMask, u32 greenMask, u32 blueMask, u32 alphaMask) {
  // A rectangle that does not fit is refused whole, not clipped. The sums are made in 64 bits
  // because x + width could overflow s32 and slip past the test.
  if (!surface.memory || surface.x < 0 || surface.y < 0 || surface.width < 0 || surface.height < 0 ||
      s64(surface.x) + surface.width > rowLength || s64(surface.y) + surface.height > rows)
    return;
  ZPixelFormat format;
  ZPixelFormat::FromMasks(format.source, redMask, greenMask, blueMask, alphaMask);
  ZPixelFormat::FromMasks(format.destination, surface.redMask, surface.greenMask, surface.blueMask,
                          surface.alphaMask);
  // Any depth other than 16 is written as 4 bytes a pixel, so the surface memory must have room
  // for that.
  bool sixteen = surface.bitsPerPixel == 16;
  auto* row = static_cast<u8*>(surface.memory);
  // pitch counts bytes and may exceed the visible row, so the row pointer steps by it, not by
  // width.
  for (s32 y = 0; y < surface.height; ++y, row += surface.pitch) {
    const u32* line = texels + size_t(surface.y + y) * size_t(rowLength) + size_t(surface.x);
    for (s32 x = 0; x < surface.width; ++x) {
      u32 pixel = format.Pack(line[x], surface.invertAlpha != 0);
      if (sixteen) {
        auto value = u16(pixel);
        memcpy(row + size_t(x) * 2, &value, 2);
      } else {
        memcpy(row + size_t(x) * 4, &pixel, 4);
      }
    }
  }
}

void ZTextureRGBA::CopyLevelToSurface(const ZTextureSurface& surface, int level) {
  if (level < 0 || level >= GetLevelCount()) return;
  const ZTextureLevel& source = m_levels[size_t(level)];
  if (source.data.size() < LevelBytes(source.width, source.height)) return;
  // The level is kept as bytes; copying it into a u32 vector gives ConvertToSurface properly
  // aligned texels.
  std::vector<u32> texels(size_t(source.width) * size_t(source.height));
  if (!texels.empty()) memcpy(texels.data(), source.data.data(), texels.size() * 4);
  ConvertToSurface(surface, texels.data(), source.width, source.height, TexelRed, TexelGreen, TexelBlue,
                   TexelAlpha);
}

// Returns an empty vector on failure and leaves rowLength and rows untouched, so callers test the
// vector first. On success both are padded sizes that must be used to address the texels.
std::vector<u32> ZTextureDXT::DecodeLevel(int level, s32& rowLength, s32& rows) const {
  if (level < 0 || level >= GetLevelCount()) return {};
  const ZTextureLevel& source = m_levels[size_t(level)];
  if (source.data.size() < LevelBytes(source.width, source.height)) return {};
  // Partial blocks are stored whole, hence the rounding up: a level 6 texels wide has (6 + 3) / 4
  // = 2 blocks and decodes to rows of 8.
  s32 blocksWide = (source.width + 3) / 4;
  s32 blocksHigh = (source.height + 3) / 4;
  rowLength = blocksWide * 4;
  rows = blocksHigh * 4;
  std::vector<u32> texels(size_t(rowLength) * size_t(rows));
  const u8* block = source.data.data();
  for (s32 by = 0; by < blocksHigh; ++by) {
    for (s32 bx = 0; bx < blocksWide; ++bx, block += m_blockBytes) {
      u32 decoded[16];
      // The block size selects the format: 8 bytes for DXT1, otherwise the block is read as DXT3.
      if (m_blockBytes == 8)
        DXT1DecodeBlock(block, decoded);
      else
        DXT3DecodeBlock(block, decoded);
      // A decoded block is 16 texels in row order; its four rows of 16 bytes land one full image
      // row apart.
      for (int row = 0; row < 4; ++row)
        memcpy(&texels[size_t(by * 4 + row) * size_t(rowLength) + size_t(bx) * 4], decoded + row * 4, 16);
    }
  }
  return texels;
}

void ZTextureDXT::CopyLevelToSurface(const ZTextureSurface& surface, int level) {
  s32 rowLength = 0, rows = 0;
  std::vector<u32> texels = DecodeLevel(level, rowLength, rows);
  if (texels.empty()) return;
  // Decoded texels have red and blue the other way round from the stored RGBA levels, so these
  // masks differ from the Texel constants.
  ConvertToSurface(surface, texels.data(), rowLength, rows, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}

void ZTextureDXT::ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const {
  s32 rowLength = 0, rows = 0;
  std::vector<u32> texels = DecodeLevel(level, rowLength, rows);
  if (texels.empty()) return;
  // Decoded texels hold red in bits 16-23 and blue in bits 0-7: exchange them into the texel layout.
  for (u32& texel : texels) texel = (texel & 0xFF00FF00) | (texel >> 16 & 0xFF) | (texel & 0xFF) << 16;
  const ZTextureLevel& source = m_levels[size_t(level)];
  // CopyRect compares with the padded size, so the true size is tested here: in a level 6 wide
  // decoded to 8, a rectangle ending at 8 would otherwise pick up padding. Negative positions and
  // sizes are left to CopyRect.
  if (s64(x) + width > source.width || s64(y) + height > source.height) return;
  CopyRect(reinterpret_cast<const u8*>(texels.data()), rowLength, rows, dst, x, y, width, height, pitch);
}

// Texels are 4 bytes and rowLength counts texels, while pitch counts destination bytes. Rectangles
// outside the source leave dst untouched.
void ZTextureBase::CopyRect(const u8* texels, s32 rowLength, s32 rows, u32* dst, s32 x, s32 y, s32 width,
                            s32 height, s32 pitch) {
  if (!dst || x < 0 || y < 0 || width < 0 || height < 0 || s64(x) + width > rowLength ||
      s64(y) + height > rows)
    return;
  auto* out = reinterpret_cast<u8*>(dst);
  for (s32 row = 0; row < height; ++row, out += pitch)
    memcpy(out, texels + (size_t(y + row) * size_t(rowLength) + size_t(x)) * 4, size_t(width) * 4);
}

// A texture kind without readable texels leaves dst as it was, so callers cannot count on it being
// filled.
void ZTextureBase::ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const {
  (void)dst, (void)x, (void)y, (void)width, (void)height, (void)pitch, (void)level;
}

void ZTextureRGBA::ReadRGBA(u32* dst, s32 x, s32 y, s32 width, s32 height, s32 pitch, int level) const {
  if (level < 0 || level >= GetLevelCount()) return;
  const ZTextureLevel& source = m_levels[size_t(level)];
  if (source.data.size() < LevelBytes(source.width, source.height)) return;
  CopyRect(source.data.data(), source.width, source.height, dst, x, y, width, height, pitch);
}

// The texels must already be in the stored channel order, since nothing is converted here, and
// must cover the full width by height.
void ZTextureRGBA::SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) {
  SetLevel(texels, u32(LevelBytes(width, height)), width, height, level);
}
