// The small bitmap font's texture: each glyph's cell holds a readable letter of its own, white on
// clear, inside the glyph's rectangle and on a shared baseline.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tools/scenewriter/fontwriter.h"

namespace {

using Font = SmallBitmapFont;

// A glyph's rectangle in the texture as rows of '#' (lit) and '.' (clear), read through its glyph
// record as a text draws it.
class GlyphPictures {
 public:
  GlyphPictures() : pixels(Font::Pixels()) {
    for (const FontGlyph& glyph : Font::Glyphs(0)) glyphs[glyph.code] = glyph;
  }

  std::vector<std::string> Of(u32 code) const {
    const FontGlyph& glyph = glyphs[code];
    const int unit = 128 / Font::TextureSide;
    std::vector<std::string> rows;
    for (int y = glyph.top / unit; y < glyph.top / unit + Font::GlyphHeight; ++y) {
      std::string row;
      for (int x = glyph.left / unit; x < glyph.left / unit + Font::GlyphWidth; ++x)
        row += At(x, y) == 0xFFFFFFFF ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  u32 At(int x, int y) const { return pixels[size_t(y) * Font::TextureSide + size_t(x)]; }

 private:
  std::vector<u32> pixels;
  FontGlyph glyphs[127] = {};
};

int LitIn(const std::string& row) { return int(std::count(row.begin(), row.end(), '#')); }

TEST(SmallBitmapFont, EveryPrintableGlyphIsALetterOfItsOwnAndTheSpaceIsEmpty) {
  const GlyphPictures pictures;
  EXPECT_EQ(pictures.Of(' '),
            std::vector<std::string>(Font::GlyphHeight, std::string(Font::GlyphWidth, '.')));
  std::set<std::vector<std::string>> seen;
  for (u32 code = 33; code < 127; ++code) {
    const std::vector<std::string> picture = pictures.Of(code);
    int lit = 0;
    for (const std::string& row : picture) {
      lit += LitIn(row);
      EXPECT_EQ(row.back(), '.') << "the glyph's last column keeps letters apart: " << char(code);
    }
    EXPECT_GT(lit, 0) << char(code);
    EXPECT_LT(lit, Font::GlyphWidth * Font::GlyphHeight) << char(code);
    EXPECT_TRUE(seen.insert(picture).second) << char(code) << " looks like another glyph";
  }
  EXPECT_NE(pictures.Of('I'), pictures.Of('O'));
}

TEST(SmallBitmapFont, StrokesLieWhereTheirLettersPutThem) {
  const GlyphPictures pictures;
  // The minus is one row across the middle, the bar one column down the middle, the underscore the
  // baseline row: a shifted or mirrored cell would move them.
  EXPECT_EQ(pictures.Of('-')[3], "#####.");
  EXPECT_EQ(pictures.Of('_')[6], "#####.");
  for (int y = 0; y < 7; ++y) EXPECT_EQ(pictures.Of('|')[size_t(y)], "..#...") << y;
  // 'L' has its stem on the left and its foot at the bottom; 'T' its bar at the top.
  const std::vector<std::string> l = pictures.Of('L'), t = pictures.Of('T');
  EXPECT_EQ(l[0], "#.....");
  EXPECT_EQ(l[6], "#####.");
  EXPECT_EQ(t[0], "#####.");
  EXPECT_EQ(t[6], "..#...");
}

TEST(SmallBitmapFont, CapitalsAndDigitsShareABaselineAndOnlyDescendersGoBelowIt) {
  const GlyphPictures pictures;
  const std::string standing = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (char c : standing) {
    const std::vector<std::string> picture = pictures.Of(u32(c));
    EXPECT_GT(LitIn(picture[0]), 0) << c << " reaches the top";
    EXPECT_GT(LitIn(picture[6]), 0) << c << " stands on the baseline";
    EXPECT_EQ(LitIn(picture[7]), 0) << c;
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    const bool descends = std::string("gjpqy").find(c) != std::string::npos;
    EXPECT_EQ(LitIn(pictures.Of(u32(c))[7]) > 0, descends) << c;
  }
}

TEST(SmallBitmapFont, TheTextureIsWhiteOnClearAndNothingIsLitOutsideTheGlyphs) {
  const GlyphPictures pictures;
  std::vector<bool> inGlyph(size_t(Font::TextureSide) * Font::TextureSide, false);
  const int unit = 128 / Font::TextureSide;
  for (const FontGlyph& glyph : Font::Glyphs(0)) {
    for (int y = glyph.top / unit; y < glyph.top / unit + Font::GlyphHeight; ++y)
      for (int x = glyph.left / unit; x < glyph.left / unit + Font::GlyphWidth; ++x)
        inGlyph[size_t(y) * Font::TextureSide + size_t(x)] = true;
  }
  for (int y = 0; y < Font::TextureSide; ++y) {
    for (int x = 0; x < Font::TextureSide; ++x) {
      const u32 pixel = pictures.At(x, y);
      EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFFFF) << x << ", " << y;
      if (!inGlyph[size_t(y) * Font::TextureSide + size_t(x)]) {
        EXPECT_EQ(pixel, 0u) << x << ", " << y;
      }
    }
  }
}

}  // namespace
