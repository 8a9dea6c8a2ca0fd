// Textures built from 32-bit texels: mip chains of 2x2 averages, rebuilding from another texture,
// DXT levels compressed from texels, Morton reordering, and tags as text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdxtdecode.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturepaln.h"
#include "tests/common/lwtest.h"

namespace {

// Counts texels row by row with no padding between rows: in a 4x2 level, index 5 is the second
// texel of the second row. The index is not checked against the level's size.
u32 TexelOf(const ZTextureBase& texture, int level, int index) {
  u32 texel = 0;
  memcpy(&texel, texture.GetLevel(level).data.data() + size_t(index) * 4, 4);
  return texel;
}

TEST(MipChain, AveragesBlocksOfFourThenPairs) {
  // 4x2: the left 2x2 block sums to 4, 8, 12, 16 per channel, the right one to 6 in every channel.
  const u32 texels[8] = {0x04030201, 0x01010101, 0x01010101, 0x02020202,
                         0x05040302, 0x06040200, 0x01010101, 0x02020202};
  ZTextureRGBA texture;
  // The size comes first, because it fixes the number of levels: 4x2, 2x1 and 1x1.
  texture.SetSize(4, 2, true);
  ASSERT_EQ(texture.GetLevelCount(), 3);
  texture.BuildMipChain(0, 4, 2, texels);
  // Level 0 takes the given texels unchanged.
  EXPECT_EQ(TexelOf(texture, 0, 5), 0x06040200u);
  ASSERT_EQ(texture.GetLevel(1).width, 2);
  ASSERT_EQ(texture.GetLevel(1).height, 1);
  EXPECT_EQ(TexelOf(texture, 1, 0), 0x04030201u);
  EXPECT_EQ(TexelOf(texture, 1, 1), 0x01010101u);  // 6 / 4 rounds down
  EXPECT_EQ(TexelOf(texture, 2, 0), 0x02020101u);  // (4 + 1) / 2, (3 + 1) / 2, ...
}

TEST(MipChain, OneTexelWideLevelsAverageDownTheColumn) {
  // Each average is one pair down the column: (2 + 4) / 2 = 3 and (0x10 + 0x20) / 2 = 0x18, then
  // (3 + 0x18) / 2 = 13, rounded down.
  const u32 texels[4] = {0x00000002, 0x00000004, 0x00000010, 0x00000020};
  ZTextureRGBA texture;
  texture.SetSize(1, 4, true);
  texture.BuildMipChain(0, 1, 4, texels);
  ASSERT_EQ(texture.GetLevelCount(), 3);
  EXPECT_EQ(TexelOf(texture, 1, 0), 3u);
  EXPECT_EQ(TexelOf(texture, 1, 1), 0x18u) << "the second texel averages the lower pair";
  EXPECT_EQ(TexelOf(texture, 2, 0), 0xDu);
}

// A 1x1 image has nothing left to halve, so asking for a chain still gives one level.
TEST(MipChain, OneTexelTextureHasOneLevel) {
  const u32 texel = 0x12345678;
  ZTextureRGBA texture;
  texture.SetSize(1, 1, true);
  texture.BuildMipChain(0, 1, 1, &texel);
  ASSERT_EQ(texture.GetLevelCount(), 1);
  EXPECT_EQ(TexelOf(texture, 0, 0), texel);
}

TEST(CreateFrom, AveragesASingleLevelAndTakesAFullChainAsItIs) {
  std::vector<u32> texels(16, 0xFF000040);
  ZTextureRGBA single(texels.data(), 4, 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  ZTextureRGBA chain;
  chain.CreateFrom(single, true);
  ASSERT_EQ(chain.GetLevelCount(), 3);
  EXPECT_EQ(TexelOf(chain, 2, 0), 0xFF000040u);

  chain.SetLevel(std::vector<u32>(4, 0x11).data(), 16, 2, 2, 1);  // a level no average gives
  ZTextureRGBA copy;
  copy.CreateFrom(chain, true);
  ASSERT_EQ(copy.GetLevelCount(), 3);
  // Averaging level 0 would give 0xFF000040 here, so 0x11 proves that the level was copied.
  EXPECT_EQ(TexelOf(copy, 1, 3), 0x11u);
  // The same object is built again without a chain, and the three levels it held are replaced by
  // one.
  copy.CreateFrom(chain, false);
  EXPECT_EQ(copy.GetLevelCount(), 1);
}

TEST(CreateFrom, ExpandsDXTTexturesByDecodingThem) {
  ZTextureDXT1 dxt;
  dxt.SetSize(4, 4, false);
  // Both colours are 0xF800, pure red, and all indices are 0. Five bits of red widen to 0xF8,
  // which the decoder puts in bits 16-23 and CreateFrom moves to the low byte.
  const u8 redBlock[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  dxt.SetLevel(redBlock, 8, 4, 4, 0);
  ZTextureRGBA expanded;
  expanded.CreateFrom(dxt, false);
  EXPECT_EQ(TexelOf(expanded, 0, 15), 0xFF0000F8u) << "red in the low byte of the texel layout";
}

TEST(DXTLevel, TexelsPastTheImageRepeatItsLastColumnAndRow) {
  // A 2x2 image fills only a corner of the 4x4 block. Columns 2 and 3 have to repeat column 1,
  // otherwise stray texels would influence the block's two colours.
  const u32 texels[4] = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};  // black, white columns
  ZTextureDXT1 dxt;
  dxt.SetSize(2, 2, false);
  dxt.SetLevelFromRGBA(0, 2, 2, texels);
  ASSERT_EQ(dxt.GetLevel(0).size, 8u);
  u32 decoded[16];
  DXT1DecodeBlock(dxt.GetLevel(0).data.data(), decoded);
  EXPECT_EQ(decoded[0], 0xFF000000u);
  // White loses its low bits in the 5-bit channel, so the test asks for nearly full and not for
  // 0xFF.
  EXPECT_GE(decoded[1] & 0xFF, 0xF0u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], decoded[i % 4 == 0 ? 0 : 1]) << i;
}

TEST(DXTLevel, ATransparentTexelSelectsThreeColourMode) {
  std::vector<u32> texels(16, 0xFF0000FF);
  texels[5] = 0x00000000;
  ZTextureDXT1 dxt;
  dxt.SetSize(4, 4, false);
  dxt.SetLevelFromRGBA(0, 4, 4, texels.data());
  u16 c0, c1;
  memcpy(&c0, dxt.GetLevel(0).data.data(), 2);
  memcpy(&c1, dxt.GetLevel(0).data.data() + 2, 2);
  // In DXT1 a first colour not larger than the second selects the mode whose index 3 is
  // transparent, which texel 5 needs.
  EXPECT_LE(c0, c1);
  u32 decoded[16];
  DXT1DecodeBlock(dxt.GetLevel(0).data.data(), decoded);
  EXPECT_EQ(decoded[5], 0u);
  EXPECT_EQ(decoded[0], 0xFFF80000u);

  ZTextureDXT3 dxt3;
  dxt3.SetSize(4, 4, false);
  dxt3.SetLevelFromRGBA(0, 4, 4, texels.data());
  ASSERT_EQ(dxt3.GetLevel(0).size, 16u);
  EXPECT_EQ(dxt3.GetLevel(0).data[0], 0xFF);
  // DXT3 keeps four alpha bits per texel, two bytes a row with the left texel in the low half.
  // Byte 2 holds texels 4 and 5, opaque and clear, hence 0x0F.
  EXPECT_EQ(dxt3.GetLevel(0).data[2], 0x0F) << "texel 5 keeps alpha 0";
}

TEST(Swizzle, MovesTexelsToTheirMortonPositions) {
  // 4 x 2: x takes bits 0 and 2, y bit 1.
  ZTexturePALN palette;
  palette.SetSize(4, 2, false);
  const u8 indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  palette.SetLevel(indices, 8, 4, 2, 0);
  palette.Swizzle();
  // Texel 2 (x 2, y 0) moves to position 4 and texel 4 (x 0, y 1) to position 2. The others stay
  // or shift by the same rule.
  EXPECT_EQ(palette.GetLevel(0).data, (std::vector<u8>{0, 1, 4, 5, 2, 3, 6, 7}));

  // The same move with 32-bit texels shows that whole texels travel and not single bytes.
  std::vector<u32> texels(8);
  for (u32 i = 0; i < 8; ++i) texels[i] = i;
  ZTextureRGBA rgba(texels.data(), 4, 2, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  rgba.Swizzle();
  EXPECT_EQ(TexelOf(rgba, 0, 2), 4u);
  EXPECT_EQ(TexelOf(rgba, 0, 4), 2u);
}

TEST(Swizzle, BlockAndOddLevelsAreRefused) {
  CoreEnvironment core;
  LogCapture log;
  ZTextureDXT1 dxt;
  dxt.SetName("blocks");
  dxt.SetSize(4, 4, false);
  dxt.SetLevel(std::vector<u8>(8).data(), 8, 4, 4, 0);
  dxt.Swizzle();
  EXPECT_TRUE(log.Contains("ERROR: texture blocks: a 4x4 level of this format cannot be swizzled"));
  std::vector<u32> texels = {1, 2, 3};
  // A width of 3 is no power of two and has no Morton order, so the texels stay as they were.
  ZTextureRGBA odd(texels.data(), 3, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  odd.Swizzle();
  EXPECT_EQ(TexelOf(odd, 0, 2), 3u);
}

struct TagText {
  u32 tag;
  const char* text;
};

class FourCC : public testing::TestWithParam<TagText> {};

TEST_P(FourCC, ShowsLettersAndDigits) { EXPECT_STREQ(FourCCToText(GetParam().tag), GetParam().text); }

// The top byte is the first letter. 0x52470000 stops at its zero byte and gives "RG", the space
// 0x20 becomes a dot, and tag 0 gives an empty text.
INSTANTIATE_TEST_SUITE_P(Tags, FourCC,
                         testing::Values(TagText{TEXTAG_DXT1, "DXT1"}, TagText{0x52470000, "RG"},
                                         TagText{0x41204231, "A.B1"}, TagText{0, ""}));

}  // namespace
