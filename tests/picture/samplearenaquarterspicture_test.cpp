// The arena shared by four players (tools/samplescene/play/arenafour.txt), at 640 x 480 and at
// 1280 x 720: the window in quarters, each with its player's hero before him in his corner of the
// room and his HUD (player 1 top left, 2 bottom left, 3 top right, 4 bottom right) while they hold
// the bunkers, and the statistics screen at the match's end, both teams with their two players,
// compared with the reference pictures "arena-quarters-<size>.tga" and
// "arena-quarters-stats-<size>.tga" in tests/data.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

struct QuartersPictureCase {
  int width, height;
};

class SampleArenaQuartersPicture : public ::testing::TestWithParam<QuartersPictureCase> {};

TEST_P(SampleArenaQuartersPicture, TheQuartersAndTheStatisticsMatchTheirReferences) {
  const QuartersPictureCase& c = GetParam();
  const std::string script = PlayScript("arenafour.txt");
  ASSERT_FALSE(script.empty());
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script)
      .Option("UseGameController")
      .Option("Resolution " + size)
      .Option("AutoExit 60")
      .HangGuard(1800);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The second picture: the four quarters in the match; the third: the statistics screen.
  ExpectMatchesReference(run, "pic0002.tga", "arena-quarters-" + size + ".tga", c.width, c.height);
  ExpectMatchesReference(run, "pic0003.tga", "arena-quarters-stats-" + size + ".tga", c.width, c.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleArenaQuartersPicture,
                         ::testing::Values(QuartersPictureCase{640, 480}, QuartersPictureCase{1280, 720}),
                         [](const ::testing::TestParamInfo<QuartersPictureCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
