// Palette textures: records with the palette (and the second plane) behind the levels in both word
// orders, palette colours read out and converted, the second plane's alphas, damaged palettes,
// tiled sizes and the operations these formats refuse.
#include "engine/drawing/_wintel/renderd3d/ztexturepaln.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/lwtest.h"

namespace {

constexpr u32 Palette[3] = {0x80000000, 0xFF0000FF, 0x4000FF00};  // black, red, green (bytes R G B A)
constexpr u8 Indices[4] = {1, 2, 0, 7};                           // index 7 lies past the palette

// Makes the palette texture (PALN or PALO) a 2x2 one named "p".
template <class T>
T& TwoByTwo(T&& texture = T()) {
  texture.SetName("p");
  texture.SetSize(2, 2, false);
  texture.SetLevel(Indices, 4, 2, 2, 0);
  texture.SetPalette(Palette, 3);
  return texture;
}

// WriteRecord returns the end of what it wrote, which has to agree with the size GetRecordSize
// announced.
std::vector<u8> Record(const ZTextureBase& texture, bool bigEndian) {
  std::vector<u8> bytes(texture.GetRecordSize());
  EXPECT_EQ(texture.WriteRecord(bytes.data(), bigEndian), bytes.data() + bytes.size());
  return bytes;
}

std::vector<u32> ReadOut(const ZTextureBase& texture) {
  // The filler differs from every expected texel, so a texel that ReadRGBA leaves unwritten shows
  // up in the comparison.
  std::vector<u32> texels(4, 0xDEADBEEF);
  texture.ReadRGBA(texels.data(), 0, 0, 2, 2, 8, 0);
  return texels;
}

TEST(PaletteTexture, RecordKeepsThePaletteLittleEndianInBothWordOrders) {
  ZTexturePALN texture;
  TwoByTwo(texture);
  for (bool bigEndian : {false, true}) {
    std::vector<u8> bytes = Record(texture, bigEndian);
    // The header and the name "p" with its end take 30 bytes. The size word, four indices, the
    // palette count and three colours follow, 54 bytes in all.
    ASSERT_EQ(bytes.size(), 29u + 1 + 4 + 4 + 4 + 12);
    size_t countAt = 30 + 4 + 4;
    // The low byte of the count comes first even in a big-endian record, unlike the header words.
    EXPECT_EQ(bytes[countAt], 3) << bigEndian;
    EXPECT_EQ(bytes[countAt + 3], 0) << bigEndian;
    ZTexturePALN read;
    ASSERT_EQ(read.ReadRecord(bytes.data(), bytes.size(), bigEndian), bytes.size());
    ASSERT_EQ(read.GetPaletteCount(), 3u);
    EXPECT_EQ(read.GetPalette()[1], Palette[1]);
    // Index 7 lies past the three colours and reads as 0.
    EXPECT_EQ(ReadOut(read), (std::vector<u32>{Palette[1], Palette[2], Palette[0], 0}));
  }
}

TEST(PaletteTexture, SecondPlaneGivesTheAlphas) {
  ZTexturePALO texture;
  TwoByTwo(texture);
  const u8 plane[4] = {0x11, 0x22, 0x33, 0x44};
  texture.SetSecondPlane(plane, 4);
  std::vector<u8> bytes;
  {
    // The check for writing such a record is only counted here, so the record is still produced
    // and can be read back.
    ScopedFatalHook hook(ScopedFatalHook::Count);
    bytes = Record(texture, false);
    EXPECT_EQ(hook.checks(),
              (std::vector<std::string>{"!\"records of textures with a second plane are not written\""}));
  }
  ASSERT_EQ(bytes.size(), 29u + 1 + 4 + 4 + 4 + 12 + 4);
  EXPECT_EQ(0, memcmp(bytes.data() + bytes.size() - 4, plane, 4));
  ZTexturePALO read;
  ASSERT_EQ(read.ReadRecord(bytes.data(), bytes.size(), false), bytes.size());
  // Colour comes from the palette and alpha from the second plane. The last texel has no palette
  // colour, yet keeps its 0x44.
  EXPECT_EQ(ReadOut(read), (std::vector<u32>{0x110000FF, 0x2200FF00, 0x33000000, 0x44000000}));

  // The surface conversion takes the palette's own alpha.
  u32 surface[4] = {};
  ZTextureSurface target{0, 0, 2, 2, 8, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32, 0, surface};
  read.CopyLevelToSurface(target, 0);
  // Red moves to bits 16-23 as the target's masks ask, and alpha is the palette's 0xFF, not the
  // plane's 0x11.
  EXPECT_EQ(surface[0], 0xFFFF0000u);
  EXPECT_EQ(surface[1], 0x4000FF00u);
}

TEST(PaletteTexture, DamagedPalettesFail) {
  std::vector<u8> bytes = Record(TwoByTwo(ZTexturePALN()), false);
  ZTexturePALN read;
  EXPECT_EQ(read.ReadRecord(bytes.data(), bytes.size() - 1, false), 0u) << "last entry cut";
  // The count begins at byte 38, so two of its four bytes are left.
  EXPECT_EQ(read.ReadRecord(bytes.data(), 38 + 2, false), 0u) << "count cut";
  EXPECT_EQ(read.GetPaletteCount(), 0u);
  std::vector<u8> withPlane = bytes;  // a PALO record of the same bytes lacks its second plane
  // These are the bytes of the PALO tag in little-endian order. Without them the reader would fail
  // its tag check before it came to the missing plane.
  memcpy(withPlane.data(), "OLAP", 4);
  ZTexturePALO second;
  EXPECT_EQ(second.ReadRecord(withPlane.data(), withPlane.size(), false), 0u);
  EXPECT_EQ(second.GetPaletteCount(), 0u);
}

TEST(PaletteTexture, RefusedOperationsFailChecks) {
  ZTexturePALN texture;
  TwoByTwo(texture);
  ScopedFatalHook hook;
  std::vector<u32> texels(1);
  // Reading is offered for a whole level only, so 1x1 out of a 2x2 texture is refused.
  EXPECT_CHECK_FAILS(texture.ReadRGBA(texels.data(), 0, 0, 1, 1, 4, 0),
                     "width == source.width && height == source.height");
  EXPECT_CHECK_FAILS(texture.CreateFrom(texture, false),
                     "!\"a palette texture cannot be made from another texture\"");
  EXPECT_CHECK_FAILS(texture.GetTiledSize(2, nullptr), "bitsPerIndex == 4 || bitsPerIndex == 8");
  ZTexturePALO second;
  EXPECT_CHECK_FAILS(second.GetTiledSize(4, nullptr),
                     "!\"tiled sizes are not offered for textures with a second plane\"");
}

TEST(PaletteTexture, TiledSizes) {
  ZTexturePALN texture;
  texture.SetSize(16, 8, true);  // levels 16x8, 8x4, 4x2, 2x1, 1x1
  std::vector<u32> palette(17);
  texture.SetPalette(palette.data(), 17);
  u32 paletteBytes = 0;
  // Tiles are 32 bytes and each level takes at least one. At 4 bits the 16x8 level is 64 bytes,
  // two tiles; at 8 bits it is 128, four tiles. The palette adds 64 bytes either way.
  EXPECT_EQ(texture.GetTiledSize(4, &paletteBytes), (2 + 1 + 1 + 1 + 1) * 32u + 64);
  EXPECT_EQ(paletteBytes, 64u);
  EXPECT_EQ(texture.GetTiledSize(8, &paletteBytes), (4 + 1 + 1 + 1 + 1) * 32u + 64);
}

TEST(PaletteTexture, DesaturatesThePaletteOnly) {
  ZTexturePALN texture;
  TwoByTwo(texture);
  texture.Desaturate(0.0f);
  u32 red = texture.GetPalette()[1];
  EXPECT_EQ(red & 0xFF, red >> 8 & 0xFF);
  EXPECT_EQ(red & 0xFF, red >> 16 & 0xFF);
  EXPECT_EQ(red >> 24, 0xFFu);
  // Only the colours change. The indices still point at the same palette places.
  EXPECT_EQ(texture.GetLevel(0).data[0], 1);
}

}  // namespace
