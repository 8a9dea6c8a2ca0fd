// Height-to-bump conversion of small images into the three bump formats.
#include "engine/drawing/_wintel/renderd3d/zbumpconvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t GreyPixel(uint32_t grey, uint32_t alpha = 0xFF) {
  return alpha << 24 | grey << 16 | grey << 8 | grey;
}

// 2 x 2: top row grey 100, bottom-left 92 (8 darker than above), bottom-right 100; alphas differ.
std::vector<uint32_t> Image() {
  return {GreyPixel(100, 0x40), GreyPixel(100, 0x80), GreyPixel(92, 0xC0), GreyPixel(100, 0xFF)};
}

TEST(BumpConvert, V8U8SlopesFromAboveAndLeft) {
  std::vector<uint8_t> out(8, 0xEE);
  ConvertHeightToBump(out.data(), Image().data(), 2, 2, d3d8::Format::V8U8);
  // First row: du = 0; first column: dv = 0. Bottom-left: du = 8. Bottom-right: dv = 92 - 100.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 8, 0, 0, uint8_t(-8)}));
}

TEST(BumpConvert, L6V5U5PacksShiftedSlopesAndQuarterLuminance) {
  std::vector<uint16_t> out(4, 0xEEEE);
  ConvertHeightToBump(out.data(), Image().data(), 2, 2, d3d8::Format::L6V5U5);
  EXPECT_EQ(out[0], 0x40 / 4 << 10);
  EXPECT_EQ(out[2], 1 | 0x40 / 4 << 10);  // above-left of the first column is the pixel above
  EXPECT_EQ(out[3], (-1 & 31) << 5 | 0x40 / 4 << 10);
}

TEST(BumpConvert, X8L8V8U8CarriesAboveLeftAlpha) {
  std::vector<uint8_t> out(16, 0xEE);
  ConvertHeightToBump(out.data(), Image().data(), 2, 2, d3d8::Format::X8L8V8U8);
  EXPECT_EQ(out,
            (std::vector<uint8_t>{0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 0, 0x40, 0, 0, uint8_t(-8), 0x40, 0}));
}

TEST(BumpConvert, OtherFormatsWriteNothing) {
  std::vector<uint8_t> out(16, 0xEE);
  ConvertHeightToBump(out.data(), Image().data(), 2, 2, d3d8::Format::A8R8G8B8);
  EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE));
}

}  // namespace
