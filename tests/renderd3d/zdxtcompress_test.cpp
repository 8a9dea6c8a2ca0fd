// The DXT block encoder: uniform and transparent blocks, the endpoint order each mode requires, the
// explicit DXT3 alphas and how close a decoded gradient comes to its source.
#include "engine/drawing/_wintel/renderd3d/zdxtcompress.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Encodes single 4 x 4 blocks and checks the bits that come out, by direct comparison or by
// decoding the red channel again. Source texels are packed into 32-bit words, handed over as an
// image with a pitch and a block position, and the result is read as two words of colours and
// indices. The DXT3 test expects eight bytes of alpha in front of such a colour block.
uint32_t Texel(int r, int g, int b, int a = 255) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

// Laid over the encoder's eight output bytes, so the members must stay two 32-bit words in this
// order. Colour 0 is the low half of the first word.
struct Words {
  uint32_t colours, indices;
  uint32_t Colour0() const { return colours & 0xFFFF; }
  uint32_t Colour1() const { return colours >> 16; }
};

Words Compress(bool three, const std::array<uint32_t, 16>& texels) {
  // Filled with a pattern first, so that a word the encoder leaves unwritten does not pass for a
  // zero result.
  Words w{0xDEADBEEF, 0xDEADBEEF};
  EXPECT_EQ(DXTCompressBlock(three, 4, 0, 0, texels.data(), &w), 0);
  return w;
}

std::array<uint32_t, 16> Filled(uint32_t texel) {
  std::array<uint32_t, 16> a;
  a.fill(texel);
  return a;
}

TEST(DXTCompress, UniformBlockGivesEqualColoursAndIndicesZero) {
  Words w = Compress(false, Filled(Texel(0x87, 0x45, 0x23)));
  // Red and blue keep 5 bits and green 6: 0x8000 | 0x220 | 0x4 is 0x8224.
  uint32_t expected = (0x87 & 0xF8) << 8 | (0x45 & 0xFC) << 3 | 0x23 >> 3;
  EXPECT_EQ(w.Colour0(), expected);
  EXPECT_EQ(w.Colour1(), expected);
  EXPECT_EQ(w.indices, 0u);
}

TEST(DXTCompress, TransparentBlockInThreeColourModeTakesIndexThree) {
  Words w = Compress(true, Filled(Texel(10, 200, 30, 0x7F)));
  // Sixteen texels of two bits each, all 3; an alpha of 0x7F already counts as transparent.
  EXPECT_EQ(w.indices, 0xFFFFFFFFu);
}

// A block with varied colours, seeded per case.
std::array<uint32_t, 16> Varied(unsigned seed, bool someTransparent) {
  std::array<uint32_t, 16> a;
  for (int t = 0; t < 16; ++t) {
    // Unsigned arithmetic wraps, so a seed gives the same block on every run.
    seed = seed * 1103515245u + 12345u;
    a[t] = Texel(seed >> 8 & 0xFF, seed >> 16 & 0xFF, seed >> 24 & 0xFF,
                 someTransparent && t % 5 == 0 ? 0 : 255);
  }
  return a;
}

// A DXT1 decoder tells the modes apart by comparing the two colours, so the encoder has to put
// them in the mode's order.
TEST(DXTCompress, EndpointOrderMatchesTheMode) {
  for (unsigned seed = 1; seed < 6; ++seed) {
    Words four = Compress(false, Varied(seed, false));
    EXPECT_GE(four.Colour0(), four.Colour1()) << seed;
    Words three = Compress(true, Varied(seed, true));
    EXPECT_LE(three.Colour0(), three.Colour1()) << seed;
  }
}

// Decodes the red channel of a four-colour block.
int DecodedRed(const Words& w, int t) {
  auto red = [](uint32_t c) {
    int v = int(c >> 11);
    // The top bits are repeated below, which maps 31 to 255 and 0 to 0.
    return v << 3 | v >> 2;
  };
  int r0 = red(w.Colour0()), r1 = red(w.Colour1());
  int pal[4] = {r0, r1, (2 * r0 + r1) / 3, (r0 + 2 * r1) / 3};
  return pal[w.indices >> (2 * t) & 3];
}

TEST(DXTCompress, RedGradientDecodesClose) {
  std::array<uint32_t, 16> a;
  for (int t = 0; t < 16; ++t) a[t] = Texel(t * 16, 64, 64);
  Words w = Compress(false, a);
  // Four entries spread over 0..240 leave at most about 40 levels to the nearest one.
  for (int t = 0; t < 16; ++t) EXPECT_LE(std::abs(DecodedRed(w, t) - t * 16), 40) << t;
}

TEST(DXTCompress, DXT3WritesTopAlphaBitsThenTheColourBlock) {
  std::array<uint32_t, 16> a = Filled(Texel(50, 60, 70, 0xFF));
  a[1] = Texel(50, 60, 70, 0x7F);
  uint8_t out[16];
  EXPECT_EQ(DXT3CompressBlock(false, 4, 0, 0, a.data(), out), 0);
  uint64_t alpha;
  std::memcpy(&alpha, out, 8);
  // Each byte holds two texels, the lower one in the low four bits.
  EXPECT_EQ(alpha & 0xFF, 0x7Fu);  // texel 0 is 15, texel 1 is 7
  EXPECT_EQ(alpha >> 8, 0xFFFFFFFFFFFFFFull);
  uint8_t colour[8];
  DXTCompressBlock(false, 4, 0, 0, a.data(), colour);
  EXPECT_EQ(std::memcmp(out + 8, colour, 8), 0);
}

TEST(DXTCompress, ReadsTheBlockAtItsOffsetWithThePitch) {
  std::array<uint32_t, 8 * 8> image;
  image.fill(Texel(0, 0, 0));
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) image[y * 8 + x] = Texel(0xF8, 0xFC, 0xF8);
  Words w{};
  DXTCompressBlock(false, 8, 4, 4, image.data(), &w);
  // White at both ends shows that the right quarter was read; a wrong pitch or offset would bring
  // in black texels.
  EXPECT_EQ(w.colours, 0xFFFFFFFFu);
  EXPECT_EQ(w.indices, 0u);
}

}  // namespace
