// The built-in font: text drawn cell against cell stays readable.
#include "engine/drawing/_wintel/renderd3d/zd3dfont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads the built-in font's glyphs, eight bytes each, and checks that neighbouring cells keep a
// gap, that the listed signs differ from one another and that codes without a sign come out blank.
constexpr u8 LastColumn = 0x08;  // the fifth of the five columns a row holds

TEST(D3DFont, EveryGlyphLeavesItsLastColumnAndRowClear) {
  for (int code = 0; code < 256; ++code) {
    const u8* glyph = D3DFontGlyph(u8(code));
    for (int row = 0; row < 5; ++row)
      EXPECT_EQ(glyph[row] & LastColumn, 0) << "code " << code << " row " << row;
    EXPECT_EQ(glyph[5], 0) << "code " << code;
  }
}

TEST(D3DFont, DigitsLettersAndSignsLookDifferentAndLowerCaseIsUpperCase) {
  const std::string shown = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  for (size_t i = 0; i < shown.size(); ++i) {
    const u8* glyph = D3DFontGlyph(u8(shown[i]));
    EXPECT_NE(memcmp(glyph, D3DFontGlyph(' '), 8), 0) << shown[i] << " is blank";
    // Each pair is compared once, as j starts behind i.
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_NE(memcmp(glyph, D3DFontGlyph(u8(shown[j])), 8), 0) << shown[i] << " looks like " << shown[j];
  }
  // In ASCII a small letter lies 32 above its capital.
  for (char c = 'a'; c <= 'z'; ++c)
    EXPECT_EQ(memcmp(D3DFontGlyph(u8(c)), D3DFontGlyph(u8(c - 32)), 8), 0) << c;
  // Code 200 stands for the codes outside ASCII.
  EXPECT_EQ(memcmp(D3DFontGlyph(200), D3DFontGlyph(' '), 8), 0);
}

}  // namespace
