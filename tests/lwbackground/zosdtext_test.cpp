// The HUD text row: key names for "$action$" tokens, the split of a row with icons, what an empty
// row draws, and its saved record.
#include "LWBackground/zosdtext.h"

#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

// It knows a single action. For others it returns false and leaves the name untouched, which the
// row shows as <N/A>. The square brackets around a known key are added by the expansion, not here.
bool TestKeyName(const char* action, std::string* keyName) {
  if (std::string(action) != "TapJump") return false;
  *keyName = "E";
  return true;
}

struct ExpandCase {
  std::string text;
  std::string expected;
};
class OSDTextExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(OSDTextExpandTest, TokensBecomeKeyNamesAndTheRestStays) {
  EXPECT_EQ(ZOSDText::ExpandTokens(GetParam().text.c_str(), TestKeyName), GetParam().expected);
}

// These two lie on either side of the longest name a token may have. With 31 letters it is still a
// token, here an unknown one; with 32 the text stays as it is, dollar signs included.
const std::string Name31(31, 'n');
const std::string Name32(32, 'n');
// The last three cases fix the length limit. 1020 letters and "[E]" make 1023 and fit whole, while
// 1021 and "[E]" would make 1024, so the closing bracket is cut. A key name can therefore be cut
// in the middle.
INSTANTIATE_TEST_SUITE_P(
    Texts, OSDTextExpandTest,
    ::testing::Values(ExpandCase{"Press $TapJump$ to jump", "Press [E] to jump"},
                      ExpandCase{"$Unknown$ here", "<N/A> here"}, ExpandCase{"$TapJump$$TapJump$", "[E][E]"},
                      ExpandCase{"costs 5$ only", "costs 5$ only"}, ExpandCase{"$" + Name31 + "$!", "<N/A>!"},
                      ExpandCase{"$" + Name32 + "$!", "$" + Name32 + "$!"},
                      ExpandCase{std::string(1030, 'x'), std::string(ZOSDText::MaxText, 'x')},
                      ExpandCase{std::string(1020, 'x') + "$TapJump$", std::string(1020, 'x') + "[E]"},
                      ExpandCase{std::string(1021, 'x') + "$TapJump$", std::string(1021, 'x') + "[E"}));

class OSDTextTest : public OSDTest {
 protected:
  OSDTextTest() {
    parent = Ref(AddGroup("Hud"));
    ZOSDText::SetKeyNameLookup(TestKeyName);
  }
  // The lookup is static and shared by all rows, so it would stay set for later tests if it were
  // not taken back here.
  ~OSDTextTest() override { ZOSDText::SetKeyNameLookup(nullptr); }
  // A missing object or text reads as an empty string, which keeps the string comparisons from
  // being handed a null pointer.
  static const char* TextOf(ZCHAROBJ* object) { return object && object->GetText() ? object->GetText() : ""; }
  u32 parent = 0;
};

TEST_F(OSDTextTest, ARowShowsTheExpandedTextInItsFirstObjectAndShadow) {
  ZOSDText row(3);
  row.Create(parent, 0, nullptr, true);
  row.SetText("Press $TapJump$, not $Fly$");
  ASSERT_NE(row.GetTextObject(0), nullptr);
  EXPECT_STREQ(TextOf(row.GetTextObject(0)), "Press [E], not <N/A>");
  EXPECT_STREQ(TextOf(row.GetShadowObject(0)), "Press [E], not <N/A>");
  // Without an icon texture the tokens are replaced inside the text, so two tokens still leave one
  // segment although the row has three objects.
  EXPECT_EQ(row.GetSegments().size(), 1u);
}

TEST_F(OSDTextTest, AnEmptyTextLeavesARowThatDrawsNothing) {
  ZOSDText row(1);
  row.Create(parent, 0, nullptr, false);
  row.SetText("");
  EXPECT_TRUE(row.GetSegments().empty());
  EXPECT_EQ(row.GetWidth(), 0);
  EXPECT_EQ(row.GetHeight(), 0);
  row.Draw(view.get(), nullptr);
  EXPECT_TRUE(view->draws.empty());
}

// The row's height is its text's, which the box's line spacing and frame follow: not the text
// object's scale.
TEST_F(OSDTextTest, ARowIsAsTallAsItsTextsBounds) {
  ZOSDText row(1);
  row.Create(parent, 0, nullptr, false);
  row.SetText("SPEAKER NAME");
  ASSERT_NE(row.GetTextObject(0), nullptr);
  // The bound size counts from the centre, so the height is twice its y: 2 * 8 = 16.
  row.GetTextObject(0)->GetNode()->SetBoundSize({40.0f, 8.0f, 0.0f});
  EXPECT_EQ(row.GetHeight(), 16);
}

TEST_F(OSDTextTest, ARowWithIconsSplitsItsTextAtTokensAndTheLastObjectTakesTheRest) {
  constexpr ZOSDTexture icons = {3, 256, 128};
  ZOSDText row(2);
  row.Create(parent, 0, &icons, false);
  ASSERT_NE(row.GetIcons(), nullptr);
  // With icons a token ends a segment instead of becoming a key name. The row has two objects, so
  // after "A" the second must take everything left, and the token $y$ stays in it as plain text.
  row.SetText("A$x$B$y$C");
  ASSERT_EQ(row.GetSegments().size(), 2u);
  EXPECT_STREQ(TextOf(row.GetTextObject(0)), "A");
  EXPECT_STREQ(TextOf(row.GetTextObject(1)), "B$y$C");
}

TEST_F(OSDTextTest, ARowSavesAndLoadsBackEqualAndRefusesTooManySegments) {
  constexpr ZOSDTexture icons = {3, 256, 128};
  ZOSDText row(3), back(3);
  row.Create(parent, 0, &icons, true);
  row.SetAnchor(3, 1, 4, 20);
  row.SetAlpha(0.5f);
  row.SetText("one$a$two");
  ExpectSavesAndLoadsBackEqual(row, back);
  // The pointers are equal, so the load finds the text object that already exists in the engine
  // and does not make another.
  EXPECT_EQ(back.GetTextObject(1), row.GetTextObject(1));
  EXPECT_EQ(back.GetSegments().size(), 2u);

  // The record comes from a row of three objects with two segments in use, more than this row of
  // one can hold, so the load must return false.
  ZOSDText small(1);
  EXPECT_FALSE(ReadBack(SavedRecord(row), [&](ZLoadGame* reader) { return small.Load(reader); }));
}

}  // namespace
