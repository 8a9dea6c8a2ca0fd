// A question a file window asks, as a person sees it in a window of 640 x 480 and of 1280 x 720: a
// new profile named as one that exists asks "Replace it?" under "No" and "Yes", side by side and
// apart, "No" focused; Right moves the focus onto "Yes", to the right of "No".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/focusmark.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

struct QuestionScreen {
  int width, height;
};

class ConfirmationScreen : public ::testing::TestWithParam<QuestionScreen> {};

TEST_P(ConfirmationScreen, NoAndYesStandApartAndRightMovesTheFocusOntoYes) {
  // Return on "New profile", Return on OK: the question is up well before the first picture.
  constexpr int NewProfileAt = 80, OkAt = 170, AskedAt = 280;
  const QuestionScreen screen = GetParam();
  ProgramRun run;
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles");
  std::filesystem::create_directories(profiles);
  { std::ofstream(profiles + "/" + SampleFrontEnd::DefaultPlayerName + ".dat") << "old"; }
  run.Scene(SampleFrontEnd::LoaderScene)
      .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
      .Script(ProgramRun::Step(NewProfileAt, "tap Return") + ProgramRun::Step(OkAt, "tap Return") +
              ProgramRun::Step(AskedAt, "tap Ctrl+F12") + ProgramRun::Step(AskedAt + 10, "tap Right") +
              ProgramRun::Step(AskedAt + 30, "tap Ctrl+F12") + ProgramRun::Step(AskedAt + 40, "end"))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture asked = run.Screenshot("pic0001.tga"), afterRight = run.Screenshot("pic0002.tga");
  ASSERT_EQ(asked.width, screen.width) << run.Output();
  ASSERT_EQ(afterRight.width, screen.width) << run.Output();
  const FocusMark no = FocusMark::In(asked), yes = FocusMark::In(afterRight);
  ASSERT_TRUE(no.Found()) << "\"No\" focused";
  ASSERT_TRUE(yes.Found()) << "\"Yes\" focused";
  // Two letters and three, eight pixels a letter, the last five wide.
  EXPECT_NEAR(no.Columns(), 13, 1);
  EXPECT_NEAR(yes.Columns(), 21, 1);
  EXPECT_NEAR(yes.top, no.top, 1) << "on one line";
  EXPECT_GE(yes.left, no.right + 8) << "\"Yes\" to the right of \"No\", a space apart";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConfirmationScreen,
                         testing::Values(QuestionScreen{640, 480}, QuestionScreen{1280, 720}),
                         [](const testing::TestParamInfo<QuestionScreen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
