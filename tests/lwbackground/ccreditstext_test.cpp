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
  Scroll(3.0f);
  EXPECT_EQ(text.GetPosition(), 0);
}

}  // namespace
