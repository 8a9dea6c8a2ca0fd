// The sample level's notice as a player reads it: the letters of the objective the level starts with
// stand inside the notice box's frame (once they stood below it), in a 640 x 480 and in a 1280 x 720
// window, and full screen at 1280 x 720, where the views project with pixels that are not square (there
// the texts once stood a quarter nearer the screen's middle than their frames).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/samplelevel.h"

namespace {

struct NoticeWindow {
  int width, height;
  bool fullScreen = false;
};

class NoticeFrameProgram : public ::testing::TestWithParam<NoticeWindow> {};

TEST_P(NoticeFrameProgram, TheNoticesLettersLieInsideItsFrame) {
  constexpr int Beyond = 24;  // rows above and below the frame where no letter may stand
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
  const HudNotices::FrameEdges frame = HudNotices::NoticeFrame(shot);
  ASSERT_GE(frame.top, 0) << "no notice frame";
  ASSERT_GT(frame.bottom, frame.top);
  EXPECT_GT(HudNotices::LetterPixels(shot, frame.top + 1, frame.bottom - 1), 50) << "the notice inside";
  EXPECT_EQ(HudNotices::LetterPixels(shot, frame.bottom, frame.bottom + Beyond), 0) << "below the frame";
  EXPECT_EQ(HudNotices::LetterPixels(shot, frame.top - Beyond, frame.top), 0) << "above the frame";
}

INSTANTIATE_TEST_SUITE_P(Windows, NoticeFrameProgram,
                         ::testing::Values(NoticeWindow{640, 480}, NoticeWindow{1280, 720},
                                           NoticeWindow{1280, 720, true}),
                         [](const ::testing::TestParamInfo<NoticeWindow>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.fullScreen ? "FullScreen" : "");
                         });

}  // namespace
