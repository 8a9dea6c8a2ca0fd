#include "platform/d3d8/dxtdecoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace d3d8;

namespace {

uint32_t PixelAt(const std::vector<uint8_t>& p, uint32_t width, uint32_t x, uint32_t y) {
  const uint8_t* q = &p[(y * width + x) * 4];
  return uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

}  // namespace

// With colour 0 not above colour 1, index 2 is the mean and index 3 transparent black.
TEST(DxtDecoder, Dxt1ThreeColourBlockHasTransparentBlack) {
  const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};  // blue, red; row 0: 0 1 2 3
  std::vector<uint8_t> out(4 * 4 * 4);
  ASSERT_TRUE(DecodeDxt(Format::Dxt1, block, 4, 4, out.data()));
  EXPECT_EQ(PixelAt(out, 4, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(out, 4, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(out, 4, 2, 0), 0xFF7F007Fu);
  EXPECT_EQ(PixelAt(out, 4, 3, 0), 0x00000000u);
  EXPECT_EQ(PixelAt(out, 4, 0, 1), 0xFF0000FFu);
}

TEST(DxtDecoder, Dxt3AndDxt5Alpha) {
  uint8_t block[16] = {};
  block[0] = 0xF0;                   // texel 0 alpha 0, texel 1 alpha 15
  block[8] = 0xFF, block[9] = 0xFF;  // colour 0 white, 4-colour mode even though 0 > 1 fails
  std::vector<uint8_t> out(4 * 4 * 4);
  ASSERT_TRUE(DecodeDxt(Format::Dxt3, block, 4, 4, out.data()));
  EXPECT_EQ(PixelAt(out, 4, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(PixelAt(out, 4, 1, 0), 0xFFFFFFFFu);

  uint8_t dxt5[16] = {200, 100};  // eight alphas from 200 down to 100
  dxt5[2] = 1 | 2 << 3;           // texel 0 index 1 (100), texel 1 index 2
  dxt5[8] = 0xFF, dxt5[9] = 0xFF;
  ASSERT_TRUE(DecodeDxt(Format::Dxt5, dxt5, 4, 4, out.data()));
  EXPECT_EQ(out[3], 100);
  EXPECT_EQ(out[7], (6 * 200 + 100) / 7);
  uint8_t six[16] = {100, 200};  // six alphas, then 0 and 255
  six[2] = 6 | 7 << 3;
  ASSERT_TRUE(DecodeDxt(Format::Dxt5, six, 4, 4, out.data()));
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 255);
}

// A 2 x 2 image takes the top-left corner of its block and writes nothing beyond its size.
TEST(DxtDecoder, SmallImagesAreClipped) {
  const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0b00000100, 0, 0, 0};
  std::vector<uint8_t> out(2 * 2 * 4 + 4, 0xAB);
  ASSERT_TRUE(DecodeDxt(Format::Dxt1, block, 2, 2, out.data()));
  EXPECT_EQ(PixelAt(out, 2, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(out, 2, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(out[16], 0xAB);
  EXPECT_FALSE(DecodeDxt(Format::A8R8G8B8, block, 2, 2, out.data()));
}
