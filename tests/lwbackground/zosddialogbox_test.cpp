// The subtitle box: line breaking at spaces, pages of two lines timed over the duration, the
// closing page, its own copies of the texts, and its saved record.
#include "LWBackground/zosddialogbox.h"

#include <string>

#include "engine/zwindows/zcharobj.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr ZOSDTexture BorderTexture = {7, 128, 32};

// Every byte 10 pixels wide: a line holds at most 34 bytes on a 640-pixel screen.
class MeasuredDialogBox : public ZOSDDialogBox {
 protected:
  s32 MeasureWidth(const char*, u32 bytes) override { return s32(bytes) * 10; }
};

// Words of 9 letters, a space after each but the last.
std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(i ? " " : "") + "abcdefghi";
  return text;
}

class OSDDialogBoxTest : public OSDTest {
 protected:
  OSDDialogBoxTest() {
    box.Create(Ref(AddGroup("Hud")), 0, nullptr, true, &BorderTexture);
    At(0.0f);
  }
  void At(float seconds) { system->SetEngineTime(ZTime(seconds * 1024.0f)); }
  static std::string Shown(ZOSDText* row) {
    ZCHAROBJ* object = row->GetTextObject(0);
    return row->IsVisible() && object && object->GetText() ? object->GetText() : "";
  }
  MeasuredDialogBox box;
};

TEST_F(OSDDialogBoxTest, ATextOfTwoLinesShowsForExactlyItsDuration) {
  box.ShowText("Warden", Words(5).c_str(), 4.0f);
  ASSERT_TRUE(box.IsActive());
  EXPECT_EQ(box.GetLineStart(1), 29);
  EXPECT_EQ(Shown(box.GetLine1()), Words(3) + " ");
  EXPECT_EQ(Shown(box.GetLine2()), " " + Words(2));
  EXPECT_EQ(Shown(box.GetSpeaker()), "Warden");
  At(4.0f - 1.0f / 1024.0f);
  box.Update();
  EXPECT_TRUE(box.IsActive());
  At(4.0f);
  box.Update();
  EXPECT_FALSE(box.IsActive());
  EXPECT_FALSE(box.GetLine1()->IsVisible());
}

// A split screen's quarter (320 pixels wide) is its player's screen: drawn there, the text breaks
// at its width less twice the margin (20 pixels: a word a line); drawn over the whole window again,
// at the window's.
TEST_F(OSDDialogBoxTest, TheLinesBreakAtTheWidthOfTheViewTheBoxIsDrawnIn) {
  box.ShowText("Warden", Words(5).c_str(), 4.0f);
  view->SetViewport({320, 240, 640, 480});
  box.Draw(view.get(), nullptr);
  EXPECT_EQ(box.GetLineStart(1), 9);
  EXPECT_EQ(Shown(box.GetLine1()), Words(1) + " ");
  EXPECT_EQ(Shown(box.GetLine2()), " " + Words(1) + " ");
  view->SetViewport({0, 0, 640, 480});
  box.Draw(view.get(), nullptr);
  EXPECT_EQ(box.GetLineStart(1), 29);
  EXPECT_EQ(Shown(box.GetLine1()), Words(3) + " ");
  EXPECT_EQ(Shown(box.GetLine2()), " " + Words(2));
}

// The page being shown stays in view as the text breaks anew: the quarter's last page, its fifth
// line, lies in the window's first page.
TEST_F(OSDDialogBoxTest, ATextBrokenAnewGoesOnFromThePageItShowed) {
  view->SetViewport({320, 240, 640, 480});
  box.Draw(view.get(), nullptr);
  box.ShowText(nullptr, Words(5).c_str(), 4.0f);
  box.NextPage();
  box.NextPage();
  EXPECT_EQ(Shown(box.GetLine1()), " " + Words(1));
  view->SetViewport({0, 0, 640, 480});
  box.Draw(view.get(), nullptr);
  EXPECT_EQ(Shown(box.GetLine1()), Words(3) + " ");
  EXPECT_TRUE(box.IsActive());
}

TEST_F(OSDDialogBoxTest, ATextOfFiveLinesHasThreePagesTheLastWithOneLine) {
  box.ShowText(nullptr, Words(15).c_str(), 10.0f);
  EXPECT_EQ(box.GetLineStart(4), 119);
  EXPECT_EQ(box.GetLineStart(5), 148);
  EXPECT_FALSE(box.GetSpeaker()->IsVisible());
  // The last page holds 30 of 149 characters, 2 seconds of the 10: the others share 8.
  EXPECT_NEAR(box.GetPageTime(), (10.0f - 10.0f * 30.0f / 149.0f) / 2.0f, 1e-4f);
  EXPECT_TRUE(box.GetLine2()->IsVisible());
  box.NextPage();
  EXPECT_TRUE(box.GetLine2()->IsVisible());
  box.NextPage();
  EXPECT_TRUE(box.IsActive());
  EXPECT_EQ(Shown(box.GetLine1()), " " + Words(3));
  EXPECT_FALSE(box.GetLine2()->IsVisible());
  box.NextPage();
  EXPECT_FALSE(box.IsActive());
}

TEST_F(OSDDialogBoxTest, AnEmptyTextShowsNothingAndALongOneNeverReadsPastTheLineStarts) {
  box.ShowText("Warden", "", 3.0f);
  EXPECT_FALSE(box.IsActive());
  // 40 lines: the line starts stop at 32 and the pages stop with them.
  box.ShowText(nullptr, Words(120).c_str(), 60.0f);
  EXPECT_TRUE(box.IsActive());
  int pages = 1;
  while (box.IsActive() && pages < 100) box.NextPage(), ++pages;
  EXPECT_EQ(pages, 17);
}

TEST_F(OSDDialogBoxTest, TheBoxKeepsItsOwnCopyOfTheText) {
  std::string text = Words(15), speaker = "Warden";
  box.ShowText(speaker.c_str(), text.c_str(), 10.0f);
  text.assign(text.size(), 'x');
  speaker = "gone";
  box.NextPage();
  EXPECT_EQ(Shown(box.GetLine1()), " " + Words(3) + " ");
  EXPECT_EQ(Shown(box.GetSpeaker()), "Warden");
}

TEST_F(OSDDialogBoxTest, ADialogBoxSavesAndLoadsBackEqual) {
  box.ShowText("Warden", Words(15).c_str(), 10.0f);
  MeasuredDialogBox back;
  ExpectSavesAndLoadsBackEqual(box, back);
  EXPECT_TRUE(back.IsActive());
  EXPECT_EQ(back.GetLineStart(4), 119);
}

}  // namespace
