// The credits roll's bookkeeping: how far a frame scrolls, which line is first, the wrap and the
// rewind.
#include "LWBackground/ccreditstext.h"

#include "tests/enginedata/enginetestsupport.h"

namespace {

class CreditsTextTest : public EngineTest {
 protected:
  void Lines(int count) {
    for (int i = 0; i < count; ++i) i % 2 ? text.AddLine2("right") : text.AddLine("left");
  }
  void Scroll(float seconds) {
    // Scroll takes its step from the system's frame time, which therefore has to be set before
    // each call.
    system->SetTimeDelta(seconds);
    text.Scroll();
  }
  CCreditsText text;
};

TEST_F(CreditsTextTest, HalfASecondScrollsSixteenPixelsToTheNextLine) {
  Lines(4);
  Scroll(0.25f);
  EXPECT_EQ(text.GetScrollPosition(), 8.0f);
  EXPECT_EQ(text.GetPosition(), 0);
  Scroll(0.25f);
  EXPECT_EQ(text.GetScrollPosition(), 16.0f);
  EXPECT_EQ(text.GetPosition(), 1);
  EXPECT_EQ(text.GetLine(0).kind, CCreditsText::KIND_LEFT);
  EXPECT_EQ(text.GetLine(1).kind, CCreditsText::KIND_RIGHT);
}

TEST_F(CreditsTextTest, PastTheLastLineTheRollStartsAgainAndARewindGoesBackToTheStart) {
  Lines(3);
  Scroll(1.0f);  // 2 lines
  EXPECT_EQ(text.GetPosition(), 2);
  Scroll(0.5f);  // 3 lines: round to the first
  EXPECT_EQ(text.GetPosition(), 0);
  Scroll(0.5f);
  EXPECT_EQ(text.GetPosition(), 1);
  text.Rewind();
  EXPECT_EQ(text.GetPosition(), 0);
  EXPECT_EQ(text.GetScrollPosition(), 0.0f);
}

TEST_F(CreditsTextTest, AnEmptyRollScrollsWithoutALine) {
  // Three seconds would be six lines down; with nothing to wrap around, the position has to stay
  // 0.
  Scroll(3.0f);
  EXPECT_EQ(text.GetPosition(), 0);
}

}  // namespace

namespace {

class CreditsRollTest : public EngineTest {
 protected:
  CreditsRollTest() { text.Layout(0, 0); }
  void Scroll(float seconds) {
    system->SetTimeDelta(seconds);
    text.Scroll();
  }
  CCreditsText text;
};

TEST_F(CreditsRollTest, ALeftThenARightColumnLineSitEitherSideOfTheCentre) {
  text.AddLine("Director");
  text.AddLine2("Someone");
  text.Draw(nullptr, nullptr);
  EXPECT_EQ(text.GetRowsUsed(), 2);
  const s32 left = text.GetRow(0)->GetWidth(), right = text.GetRow(1)->GetWidth();
  // The halves are whole numbers: a left width of 41 gives -(20) - 5 = -25, and the same width on
  // the right gives 25.
  EXPECT_EQ(text.GetRow(0)->GetXOffset(), -(left / 2) - 5);
  EXPECT_EQ(text.GetRow(1)->GetXOffset(), right / 2 + 5);
}

TEST_F(CreditsRollTest, TheTopFiveRowsFadeInAndTheBottomFourFadeOut) {
  text.AddLine("a");
  Scroll(0.25f);  // 8 pixels into a row
  for (int i = 0; i < CCreditsText::RowCount; ++i) {
    // Row i stands at 16 * i - 8, held at 0 for the first. Row 4 is at 56 and gets 56 / 64 =
    // 0.875, row 5 at 72 is full; row 24 at 376 gets (432 - 376) / 64 = 0.875 and row 27 only
    // 0.125.
    const float h = float(std::max(0, 16 * i - 8));
    const float expected = i < 5 ? h / 64.0f : (i >= 24 ? (432.0f - h) / 64.0f : 1.0f);
    EXPECT_FLOAT_EQ(text.GetRow(i)->GetAlpha(), expected) << "row " << i;
    EXPECT_EQ(text.GetRow(i)->GetYOffset(), int(text.GetTop()) + 16 * i - 8) << "row " << i;
  }
  // The 448 pixels of rows are centred in a height of 480, which leaves 16 above them.
  EXPECT_EQ(text.GetTop(), float((480 - 448) / 2));
}

TEST_F(CreditsRollTest, TheRollKeepsItsOwnCopiesAndAnEmptyRollDrawsNothing) {
  std::string line = "Producer";
  text.AddLine(line.c_str());
  // Changing the caller's string after the call shows that the roll does not point into it.
  line = "changed";
  EXPECT_STREQ(text.GetLine(0).text, "Producer");
  CCreditsText empty;
  empty.Layout(0, 0);
  system->SetTimeDelta(1.0f);
  empty.Scroll();
  // The scroll position advances by the usual 32 pixels a second even when there are no lines.
  EXPECT_EQ(empty.GetScrollPosition(), 32.0f);
  EXPECT_EQ(empty.Draw(nullptr, nullptr), 0);
  EXPECT_EQ(empty.GetRowsUsed(), 0);
}

}  // namespace
