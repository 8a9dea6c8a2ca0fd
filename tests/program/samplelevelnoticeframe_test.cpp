// The sample level's framed texts as a player reads them: the letters of the objective the level
// starts with stand inside the notice box's frame (once they stood below it), and the rifle's round
// count inside the weapon box (once it hung over the box's lower edge), in a 640 x 480 and in a
// 1280 x 720 window, and full screen at 1280 x 720, where the views project with pixels that are not
// square (there the texts once stood a quarter nearer the screen's middle than their frames).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

struct NoticeWindow {
  int width, height;
  bool fullScreen = false;
};

class NoticeFrameProgram : public ::testing::TestWithParam<NoticeWindow> {};

// Letters inside the box's frame and none in the rows just above and below it.
void ExpectLettersInside(const TgaPicture& shot, const HudNotices::Box& box, const char* what) {
  constexpr int Beyond = 24;  // rows above and below the frame where no letter may stand
  const HudNotices::FrameEdges frame = HudNotices::Frame(shot, box);
  ASSERT_GE(frame.top, 0) << "no frame around " << what;
  ASSERT_GT(frame.bottom, frame.top);
  EXPECT_GT(HudNotices::LetterPixels(shot, box, frame.top + 1, frame.bottom - 1), 50) << what << " inside";
  EXPECT_EQ(HudNotices::LetterPixels(shot, box, frame.bottom, frame.bottom + Beyond), 0)
      << what << " below the frame at " << frame.bottom;
  EXPECT_EQ(HudNotices::LetterPixels(shot, box, frame.top - Beyond, frame.top), 0)
      << what << " above the frame at " << frame.top;
}

TEST_P(NoticeFrameProgram, TheNoticesAndTheRoundCountsLettersLieInsideTheirFrames) {
  const NoticeWindow size = GetParam();
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution " + std::to_string(size.width) + "x" + std::to_string(size.height))
      .Option(size.fullScreen ? "Window 0" : "Window")
      .Option("AutoExit 2.2")
      .Script(std::to_string(ProgramRun::FrameAt(2.0)) + " tap Ctrl+F12\n");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, size.width) << run.Output();
  ExpectLettersInside(shot, HudNotices::NoticeBox, "the notice");
  ExpectLettersInside(shot, HudNotices::WeaponBox(size.width), "the round count");
}

INSTANTIATE_TEST_SUITE_P(Windows, NoticeFrameProgram,
                         ::testing::Values(NoticeWindow{640, 480}, NoticeWindow{1280, 720},
                                           NoticeWindow{1280, 720, true}),
                         [](const ::testing::TestParamInfo<NoticeWindow>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.fullScreen ? "FullScreen" : "");
                         });

}  // namespace
