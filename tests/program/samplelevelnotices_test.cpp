// The sample level's first notice as a player meets it in a window: the objective the level starts
// with is still on the screen, in the level locale's words, four and a half seconds after the start,
// in a 640 x 480 and in a 1280 x 720 window (the notice box keeps its place and size in both).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

struct WindowSize {
  int width, height;
};

class LevelNoticeProgram : public ::testing::TestWithParam<WindowSize> {};

TEST_P(LevelNoticeProgram, TheObjectiveIsStillReadableFourAndAHalfSecondsAfterTheStart) {
  const WindowSize size = GetParam();
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution " + std::to_string(size.width) + "x" + std::to_string(size.height))
      .Option("AutoExit 4.7")
      .Script(std::to_string(ProgramRun::FrameAt(4.5)) + " tap Ctrl+F12\n");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, size.width) << run.Output();
  EXPECT_TRUE(HudNotices::Shows(shot, SampleLevelScript::ObjectiveTextEn))
      << ::testing::PrintToString(HudNotices::LineWidths(shot)) << " for "
      << HudNotices::TextWidth(SampleLevelScript::ObjectiveTextEn);
}

INSTANTIATE_TEST_SUITE_P(Windows, LevelNoticeProgram,
                         ::testing::Values(WindowSize{640, 480}, WindowSize{1280, 720}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
