// The text boxes: lines appended and inserted, expiring one every 3 seconds, backslash-n pieces
// shown top to bottom, the box hiding itself without rows, the hint box's fades, and their records.
#include "LWBackground/zosdtextbox.h"

#include <string>

#include "LWBackground/zosdfadingtextbox.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr ZOSDTexture BorderTexture = {7, 128, 32};

class OSDTextBoxTest : public OSDTest {
 protected:
  OSDTextBoxTest() { parent = Ref(AddGroup("Hud")); }
  std::string RowText(const ZOSDTextBox& box, int row) {
    ZCHAROBJ* object = box.GetRow(row)->GetTextObject(0);
    return object && object->GetText() ? object->GetText() : "";
  }
  // This only sets the length of a step. The time passes with each later update, so two updates
  // after it count twice.
  void Pass(float seconds) { system->SetTimeDelta(seconds); }
  u32 parent = 0;
};

TEST_F(OSDTextBoxTest, AFourthLineInAThreeRowAppendBoxDropsTheOldestAndOneLineGoesEveryThreeSeconds) {
  ZOSDTextBox box;
  box.Create(parent, 0, &BorderTexture, 3, nullptr);
  for (const char* line : {"one", "two", "three", "four"}) box.AddText(line, 0xFFFFFFFFu);
  ASSERT_EQ(box.GetUsedRows(), 3);
  EXPECT_EQ(RowText(box, 0), "two");
  EXPECT_EQ(RowText(box, 2), "four");
  Pass(1.0f);
  for (int i = 0; i < 3; ++i) box.Update();
  EXPECT_EQ(box.GetUsedRows(), 3) << "3 seconds is not past the limit";
  // The fourth update brings the time to 4 seconds, past the limit of 3. Only the oldest line
  // goes, and the others move up a row.
  box.Update();
  ASSERT_EQ(box.GetUsedRows(), 2);
  EXPECT_EQ(RowText(box, 0), "three");
  EXPECT_EQ(RowText(box, 1), "four");
}

TEST_F(OSDTextBoxTest, ABackslashNTextShowsItsPiecesTopToBottom) {
  ZOSDTextBox box;
  box.Create(parent, 0, &BorderTexture, 3, nullptr);
  // The text holds a backslash and the letter n as two characters, not a line break, and the box
  // splits it there.
  box.AddText("A\\nB", 0xFFFFFFFFu);
  ASSERT_EQ(box.GetUsedRows(), 2);
  EXPECT_EQ(RowText(box, 0), "A");
  EXPECT_EQ(RowText(box, 1), "B");
  box.AddText("C", 0xFFFFFFFFu);
  EXPECT_EQ(RowText(box, 2), "C") << "the add mode comes back to appending";
}

TEST_F(OSDTextBoxTest, ABoxWithoutRowsHidesItsFrameAndItself) {
  ZOSDTextBox box;
  box.Create(parent, 0, &BorderTexture, 2, nullptr);
  box.AddText("x", 0xFFFFFFFFu);
  box.Draw(view.get(), nullptr);
  EXPECT_TRUE(box.GetFrame()->IsVisible());
  ASSERT_EQ(view->draws.size(), 1u) << "the frame";
  // One step longer than 3 seconds is enough to expire the only line in a single update.
  Pass(3.5f);
  box.Update();
  box.Draw(view.get(), nullptr);
  EXPECT_FALSE(box.GetFrame()->IsVisible());
  EXPECT_FALSE(box.IsVisible());
  // The count is still the one from the first draw, so the second added nothing.
  EXPECT_EQ(view->draws.size(), 1u);
}

TEST_F(OSDTextBoxTest, AVerticallyCentredBoxPutsItsRowsNearTheMiddle) {
  ZOSDTextBox box;
  box.Create(parent, 0, &BorderTexture, 2, nullptr);
  box.SetHeight(100);
  box.SetAnchor(1, 3, 0, 20);
  box.AddText("x", 0xFFFFFFFFu);
  box.Draw(view.get(), nullptr);
  // The middle of the 480-pixel view is 240. (20 - 100) / 2 is -40, so the top is at 240 + 40 =
  // 280.
  EXPECT_EQ(box.GetTop(), 240 - (20 - 100) / 2);
}

TEST_F(OSDTextBoxTest, AHintBoxIsFullAfterASecondHoldsTenAndIsGoneThreeAfter) {
  ZOSDFadingTextBox box;
  box.Create(parent, 0, &BorderTexture, 2, nullptr);
  box.Show("Hint", 0xFFFFFFFFu);
  Pass(0.5f);
  auto run = [&](float seconds) {
    // The divisor must match the step set above, or the run would cover another time than it says.
    // A half is exact in binary, so 10 seconds are 20 updates with no rounding.
    for (int steps = int(seconds / 0.5f); steps > 0; --steps) box.Update();
  };
  run(1.0f);
  EXPECT_EQ(box.GetAlpha(), 1.0f);
  EXPECT_EQ(box.GetState(), ZOSDFadingTextBox::STATE_HOLDING);
  run(10.0f);
  EXPECT_EQ(box.GetAlpha(), 1.0f);
  // After 11 seconds the box is still full. The extra second carries it over the end of the hold,
  // and only then is the state checked, so the test does not depend on the exact update in which
  // it changes.
  run(1.0f);
  EXPECT_EQ(box.GetState(), ZOSDFadingTextBox::STATE_FADING_OUT);
  run(3.0f);
  // The bound is loose because part of the fade may remain at this point; only after one more
  // second must the alpha be exactly 0.
  EXPECT_LT(box.GetAlpha(), 0.25f);
  run(1.0f);
  EXPECT_EQ(box.GetAlpha(), 0.0f);
  EXPECT_FALSE(box.IsVisible());
}

TEST_F(OSDTextBoxTest, FadeTimesOfZeroFadeAtOnce) {
  ZOSDFadingTextBox box;
  box.Create(parent, 0, &BorderTexture, 1, nullptr);
  // Zero and a negative time are both covered. With a step of 0 seconds as well, the fade cannot
  // advance by elapsed time, so it has to jump to its end.
  box.SetFadeTimes(0.0f, -1.0f);
  box.SetHold(false);
  box.Show("Hint", 0xFFFFFFFFu);
  Pass(0.0f);
  box.Update();
  EXPECT_EQ(box.GetAlpha(), 1.0f);
  // With the hold switched off the box does not count down but stays shown until it is closed.
  EXPECT_EQ(box.GetState(), ZOSDFadingTextBox::STATE_SHOWN);
  // Closing starts the fade out, and the update after it carries it through to hidden.
  box.Close();
  box.Update();
  EXPECT_EQ(box.GetAlpha(), 0.0f);
  EXPECT_FALSE(box.IsVisible());
}

TEST_F(OSDTextBoxTest, TextBoxesSaveAndLoadBackEqual) {
  ZOSDTextBox box, back;
  box.Create(parent, 0, &BorderTexture, 3, nullptr);
  box.AddText("A\\nB", 0xFF00FF00u);
  box.Draw(view.get(), nullptr);
  ExpectSavesAndLoadsBackEqual(box, back);
  EXPECT_EQ(back.GetUsedRows(), 2);
  // Row 1 came from the second piece of the split text, so each piece takes the colour given for
  // the whole, and the record keeps it.
  EXPECT_EQ(back.GetRowColour(1), 0xFF00FF00u);

  ZOSDFadingTextBox hint, hintBack;
  hint.Create(parent, 0, &BorderTexture, 2, nullptr);
  // No update has run yet, so the hint box is saved at the very start of its fade in.
  hint.Show("Hint", 0xFFFFFFFFu);
  ExpectSavesAndLoadsBackEqual(hint, hintBack);
  ZOSDTextBox other(2);
  EXPECT_FALSE(ReadBack(SavedRecord(box), [&](ZLoadGame* reader) { return other.Load(reader); }))
      << "rows of another object count";
}

}  // namespace
