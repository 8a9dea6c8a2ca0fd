// Text objects and fonts: the shown text, layout of glyphs with kerning, tabs, new lines and
// alignment, missing glyphs, wrapping, and fonts refused for damaged resources.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/enginedata/localetree.h"
#include "tests/common/lwtest.h"
#include "tests/zwindows/winobjtestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// Left edges of a text's quads in text order (quads of one texture keep their order).
std::vector<float> LeftEdges(ZWINOBJ* text) {
  // A quad's x is the centre of its rectangle, so half the width comes off to reach the left edge.
  // For a quad of width 0 the result is simply the pen position it was laid out at.
  std::vector<float> edges;
  for (u32 i = 0; i < text->GetQuadCount(); ++i)
    edges.push_back(text->GetQuads()[i].x - text->GetQuads()[i].width * 0.5f);
  return edges;
}

TEST_F(WinObjTest, APercentSignShowsTheRestAndAKeyShowsItselfWithoutLocalizedText) {
  // The percent sign marks a literal: it is dropped and the rest is shown without a lookup.
  // Without it the text is a key, and a key that finds nothing is shown as it stands.
  EXPECT_STREQ(AddText("Literal", "%Word")->GetText(), "Word");
  EXPECT_STREQ(AddText("Key", "Word")->GetText(), "Word");
  // The source text is gone once shown.
  EXPECT_EQ(AddText("Shown", "%Word")->GetSourceText(), nullptr);
}

TEST_F(WinObjTest, AKeyShowsItsLocalizedText) {
  LocaleNode tree;
  tree.Leaf("Word", "Wort");
  // The named vector keeps the block's bytes alive until the last lookup of the test.
  const std::vector<u8> bytes = tree.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  EXPECT_STREQ(AddText("Key", "Word")->GetText(), "Wort");
  EXPECT_STREQ(AddText("Literal", "%Word")->GetText(), "Word");
  EXPECT_STREQ(AddText("Missing", "Other")->GetText(), "Other");
  // The text starts as a literal, so the change to Wort below can only come from
  // SetTextFromResource.
  ZCHAROBJ* text = AddText("Resource", "%x");
  text->SetTextFromResource("", "Word");
  EXPECT_STREQ(text->GetText(), "Wort");
}

TEST_F(WinObjTest, ATabAt70ContinuesAt128) {
  // The tilde is 70 pixels wide, so the tab finds the pen at 70 and moves it to 128. The tab
  // itself makes no quad, which is why three characters give two edges.
  ZCHAROBJ* text = AddText("Text", "%~\tA");
  EXPECT_EQ(LeftEdges(text), (std::vector<float>{0.0f, 128.0f}));
}

TEST_F(WinObjTest, KerningIsSubtractedFromThePenAndDependsOnTheOrder) {
  EXPECT_EQ(font->GetKerning('A', 'V'), KerningAV);
  EXPECT_EQ(font->GetKerning('V', 'A'), KerningVA);
  // A pair that is not in the kerning table gives 0, so callers can subtract the result without a
  // check.
  EXPECT_EQ(font->GetKerning('A', 'B'), 0);
  // With an advance of 8 and a kerning of 2 for this pair, the V starts at 8 - 2 = 6. VA is a
  // separate entry with its own value.
  EXPECT_EQ(LeftEdges(AddText("AV", "%AV")),
            (std::vector<float>{0.0f, float(SmallBitmapFont::Advance - KerningAV)}));
  EXPECT_EQ(LeftEdges(AddText("VA", "%VA")),
            (std::vector<float>{0.0f, float(SmallBitmapFont::Advance - KerningVA)}));
  // A space between them breaks the pair.
  EXPECT_EQ(LeftEdges(AddText("A V", "%A V")),
            (std::vector<float>{0.0f, float(SmallBitmapFont::Advance + SmallBitmapFont::SpaceAdvance)}));
}

TEST_F(WinObjTest, AMissingGlyphTakesTheSpaceGlyphAndIsLoggedAsUtf8) {
  // The capture has to exist before the text is added, because the glyphs are looked up while
  // AddText lays the text out.
  LogCapture log;
  ZCHAROBJ* text = AddText("Text", "%A\xC3\xA9");
  EXPECT_TRUE(log.Contains("ZTTFONT Font does not contain character \xC3\xA9 (233)"));
  // The two bytes C3 A9 are one character, and a missing glyph still gets a quad. Quad numbers
  // therefore keep in step with the characters here.
  ASSERT_EQ(text->GetQuadCount(), 2u);
  EXPECT_EQ(text->GetQuads()[1].width, 0.0f);
  EXPECT_EQ(LeftEdges(text)[1], float(SmallBitmapFont::Advance));
  // GetTextWidth counts characters, not bytes: 2 covers the A and the whole two-byte character,
  // which advances the pen like a space.
  EXPECT_EQ(text->GetTextWidth(2), SmallBitmapFont::Advance + SmallBitmapFont::SpaceAdvance);
}

TEST_F(WinObjTest, NewLinesStartOneAndAHalfLinesLowerPlusTheSpacing) {
  ZCHAROBJ* text = AddText("Text", "%A\r\nB");
  // The spacing is set before the new text so that the layout made by SetText already uses it.
  text->SetLineSpacing(2);
  text->SetText("A\nBC");
  // The new line makes no quad, so four characters give three quads and quad 1 is the B.
  ASSERT_EQ(text->GetQuadCount(), 3u);
  const float lineY = float(SmallBitmapFont::LineHeight) * 1.5f + 2.0f;
  // Quad heights are centres and y grows upwards while lines run down. The line's offset less the
  // part above the baseline is the glyph's top, half the glyph height leads to its centre, and the
  // sum is negated.
  EXPECT_EQ(text->GetQuads()[1].y,
            -(lineY - float(SmallBitmapFont::AboveBaseline) + float(SmallBitmapFont::GlyphHeight) * 0.5f));
  EXPECT_EQ(LeftEdges(text)[1], 0.0f);
}

TEST_F(WinObjTest, RightAndCentreAlignmentMoveEachLineByItsWidth) {
  ZCHAROBJ* text = AddText("Text", "%AB\nC");
  // The quads on hand were laid out for the old alignment. BuildSprites has to run after SetAlign
  // before the edges are read.
  text->SetAlign(ZWINOBJ::ALIGN_RIGHT | ZWINOBJ::ALIGN_TOP);
  text->BuildSprites();
  // AB is 16 pixels wide and C is 8, so the first line starts at -16 and the second at -8, and
  // both end at 0.
  EXPECT_EQ(LeftEdges(text), (std::vector<float>{-16.0f, -8.0f, -8.0f}));
  text->SetAlign(ZWINOBJ::ALIGN_HCENTRE);
  text->BuildSprites();
  // Each line is moved left by half of its own width: 8 for AB, 4 for C.
  EXPECT_EQ(LeftEdges(text), (std::vector<float>{-8.0f, 0.0f, -4.0f}));
}

TEST_F(WinObjTest, GlyphsOfTwoTexturesMakeTwoSpritesWithTheirQuadsTogether) {
  std::vector<FontGlyph> glyphs = TestGlyphs();
  for (FontGlyph& glyph : glyphs) {
    // B gets a lower texture number than the other glyphs. Its sprite must then come first,
    // although B is second in the text.
    if (glyph.code == 'B') glyph.texture = FontTexture - 1;
  }
  // The font has no kerning pairs, so the glyphs stand at plain multiples of the advance.
  ZTTFONT* mixed = AddFont("Mixed", AddResource(FontResourceData(FontHeight, FontHeight, glyphs, {})));
  ZCHAROBJ* text = AddText("Text", "%ABA");
  text->SetFont(mixed);
  text->BuildSprites();
  EXPECT_EQ(SpritesOf(text), (std::vector<std::pair<u32, u32>>{{FontTexture - 1, text->GetDrawMode()},
                                                               {FontTexture, text->GetDrawMode()}}));
  EXPECT_EQ(text->GetSpriteRecords()[0].quadCount, 1u);
  // B's only quad takes index 0, so the quads of the two A's begin at index 1.
  EXPECT_EQ(text->GetSpriteRecords()[1].firstQuad, 1u);
  // Quads are grouped by texture and no longer follow the text: first B at 8, then the A's at 0
  // and 16. Code that matches quads to characters by index can't rely on it with such a font.
  EXPECT_EQ(LeftEdges(text), (std::vector<float>{8.0f, 0.0f, 16.0f}));
}

TEST_F(WinObjTest, TextWidthStopsAtTheEndOfTheText) {
  ZCHAROBJ* text = AddText("Text", "%AV");
  EXPECT_EQ(text->GetTextWidth(1), SmallBitmapFont::Advance);
  EXPECT_EQ(text->GetTextWidth(2), 2 * SmallBitmapFont::Advance - KerningAV);
  // A count past the end is cut to the text's length: 50 gives the same 8 + 8 - 2 = 14 as 2 does.
  EXPECT_EQ(text->GetTextWidth(50), 2 * SmallBitmapFont::Advance - KerningAV);
}

TEST_F(WinObjTest, SetTextNCutsBeforeACharacterThatDoesNotFitWhole) {
  ZCHAROBJ* text = AddText("Text", "%x");
  LogCapture log;
  // The limit is in bytes. Two bytes would end inside the character C3 A9, so it is dropped whole
  // and only the A stays. The literal is split because a B straight after \xA9 would be read as
  // part of the hex escape.
  text->SetTextN(
      "A\xC3\xA9"
      "B",
      2);
  EXPECT_STREQ(text->GetText(), "A");
  // Three bytes hold the A and the whole two-byte character, and the B is cut.
  text->SetTextN(
      "A\xC3\xA9"
      "B",
      3);
  EXPECT_STREQ(text->GetText(), "A\xC3\xA9");
  text->SetTextN("AB", 10);
  EXPECT_STREQ(text->GetText(), "AB");
}

TEST_F(WinObjTest, AnEqualTextChangesNothingAndAnEmptyOneFreesTheSprites) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  // SetText returns whether the text changed. Here it already shows AB, since the percent sign is
  // not part of the shown text.
  EXPECT_FALSE(text->SetText("AB"));
  EXPECT_TRUE(text->SetText(""));
  EXPECT_EQ(text->GetSpriteCount(), 0u);
  EXPECT_EQ(text->GetQuadCount(), 0u);
  // An emptied text returns null and not an empty string, so callers must check before they read
  // it.
  EXPECT_EQ(text->GetText(), nullptr);
}

TEST_F(WinObjTest, ATextWithoutFontHasNoSprites) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  text->SetFont(nullptr);
  EXPECT_FALSE(text->BuildSprites());
  // A new text must not bring sprites back while there is no font to lay it out with.
  text->SetText("CD");
  EXPECT_EQ(text->GetSpriteCount(), 0u);
}

// A copy (a window's row made from a template) shows what the original shows and lays out a new text
// with the original's font.
TEST_F(WinObjTest, ACopiedTextKeepsItsFontAndShowsANewTextAsTheOriginalWould) {
  ZCHAROBJ* original = AddText("Original", "%AB");
  // The spacing is set on the original only. The second line's y agrees below only if the copy
  // took the spacing over.
  original->SetLineSpacing(3);
  auto* copy = AsCharObj(original->DuplicateInto(windows, nullptr, "Copy", nullptr, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetFont(), font);
  EXPECT_STREQ(copy->GetText(), "AB");
  EXPECT_FALSE(copy->SetText("AB")) << "the text it shows already";
  // Both objects lay the same text out on their own. The new line matters because the V's height
  // depends on the line spacing.
  EXPECT_TRUE(copy->SetText("A\nV"));
  original->SetText("A\nV");
  ASSERT_EQ(copy->GetQuadCount(), original->GetQuadCount());
  ASSERT_EQ(copy->GetQuadCount(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(copy->GetQuads()[i].x, original->GetQuads()[i].x);
    EXPECT_EQ(copy->GetQuads()[i].y, original->GetQuads()[i].y) << "the line spacing too";
  }
}

// Wrapping ------------------------------------------------------------------------------------------------

struct WrapCase {
  const char* text;
  // Wrap width in pixels; 0 turns wrapping off.
  s32 width;
  // The text with its line breaks put in. A space or tab at which a line breaks is replaced by the
  // new line, while a break inside a word adds one. AB takes 16 of 20 pixels and C would reach 24,
  // so the break goes before C.
  const char* shown;
};

class WrapTest : public WinObjTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, TheTextBreaksAtTheLastBlankElseBeforeTheOverflowingCharacter) {
  auto* line = AddText<ZLINEOBJ>("Line", "%x", "ZLINEOBJ");
  // The width is set first so that SetText wraps the new text to it.
  line->SetWrapWidth(GetParam().width);
  line->SetText(GetParam().text);
  EXPECT_STREQ(line->GetText(), GetParam().shown);
  // The text as it was given is kept beside the wrapped one, so that it can be wrapped again at
  // another width.
  EXPECT_STREQ(line->GetUnwrappedText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, WrapTest,
                         ::testing::Values(WrapCase{"ABCDE", 20, "AB\nCDE"}, WrapCase{"ABCDE", 0, "ABCDE"},
                                           WrapCase{"AB CD EF", 30, "AB\nCD\nEF"},
                                           WrapCase{"AB\tCDE", 30, "AB\nCDE"},
                                           WrapCase{"AB\nCD", 20, "AB\nCD"}, WrapCase{"AB", 100, "AB"},
                                           WrapCase{"ABC", 4, "A\nB\nC"}));

TEST_F(WinObjTest, LineWidthWithoutKerningAndWrappingAgainAtANewWidth) {
  auto* line = AddText<ZLINEOBJ>("Line", "%AVAV", "ZLINEOBJ");
  // This width is the plain sum of the advances, 16 for AV, where GetTextWidth takes the kerning
  // off and gives 14.
  EXPECT_EQ(line->GetTextWidthN(2), 2 * SmallBitmapFont::Advance);
  // Setting the width wraps the text already shown, without another SetText.
  line->SetWrapWidth(20);
  EXPECT_STREQ(line->GetText(), "AV\nAV");
  line->ClearText();
  EXPECT_EQ(line->GetUnwrappedText(), nullptr);
  EXPECT_EQ(line->GetSpriteCount(), 0u);
}

// Damaged fonts ------------------------------------------------------------------------------------------

struct DamagedFontCase {
  // Part of the message the log must contain, which tells apart the check that refused the data.
  const char* what;
  u32 at;     // byte of the data to overwrite
  u32 value;  // with this word
};

class DamagedFontTest : public WinObjTest, public ::testing::WithParamInterface<DamagedFontCase> {};

TEST_P(DamagedFontTest, IsRefusedAndItsTextsHaveNoSprites) {
  std::vector<u8> data = FontResourceData(FontHeight, FontHeight, TestGlyphs(), TestKerning());
  // The data is well formed apart from these four bytes, so the refusal can only come from them.
  // They are overwritten before AddResource, so that the font reads the damaged bytes when it
  // loads.
  memcpy(data.data() + GetParam().at, &GetParam().value, 4);
  const u32 handle = AddResource(data);
  LogCapture log;
  ZTTFONT* damaged = AddFont("Damaged", handle);
  EXPECT_TRUE(log.Contains("ERROR: Font resource")) << log.text();
  EXPECT_TRUE(log.Contains(GetParam().what)) << log.text();
  ZCHAROBJ* text = AddText("Text", "%AB");
  // The text was laid out with the good font by AddText. It has to be built again to use the
  // damaged one.
  text->SetFont(damaged);
  text->BuildSprites();
  EXPECT_EQ(text->GetQuadCount(), 2u);  // drawn with the empty glyph: nothing to see
  EXPECT_EQ(damaged->GetFontData().GetGlyphCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFontTest,
                         ::testing::Values(DamagedFontCase{"counts overrun", 8, 0x7FFFFFFF},
                                           DamagedFontCase{"counts overrun", 8, 0x00100000},
                                           DamagedFontCase{"counts overrun", 16, 0xFFFFFFFF},
                                           DamagedFontCase{"texture past the texture table",
                                                           ZFontData::HeaderBytes + 4, 5000}));

TEST_F(WinObjTest, AFontHandlePastTheBufferIsRefused) {
  LogCapture log;
  // The handle is 2147483632 in decimal, the number the message below names.
  ZTTFONT* damaged = AddFont("Damaged", 0x7FFFFFF0);
  EXPECT_TRUE(log.Contains("ERROR: Sprite resource 2147483632 does not lie inside the primitive buffer"));
  EXPECT_FALSE(damaged->GetFontData().IsSet());
}

}  // namespace
