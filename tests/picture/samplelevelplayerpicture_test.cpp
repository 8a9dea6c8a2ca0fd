// The scripted player's winning run of the sample level, started on the level
// (tools/samplescene/play/winthelevel.txt), drawn at five points and compared with reference
// pictures of their own in tests/data, at the two window sizes a person plays in: the hall at the
// level's start (still under most of the black the level opens on), the display after the ammunition box is
// picked up, the fight in the yard's doorway, the end window, and the game menu it leads back to. The script
// takes the pictures itself (Ctrl+F12, pic0001.tga to pic0005.tga in the run's folder).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/samplelevel.h"

namespace {

struct Size {
  int width, height;
};

class SampleLevelPlayerPicture : public ::testing::TestWithParam<Size> {};

std::string WinningScript() {
  std::ifstream in(std::string(LW_SAMPLE_PLAY) + "/winthelevel.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(SampleLevelPlayerPicture, FivePointsOfTheWinningRunMatchTheirReferences) {
  const auto [width, height] = GetParam();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(WinningScript() + "+21 end\n")  // after the last screenshot, 20 frames after the last wait
      .Option("Resolution " + size)
      .HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const char* points[] = {"hall", "pickup", "fight", "end", "menu"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(points[i]);
    ExpectMatchesReference(run, "pic000" + std::to_string(i + 1) + ".tga",
                           std::string("player-") + points[i] + "-" + size + ".tga", width, height);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleLevelPlayerPicture, testing::Values(Size{640, 480}, Size{1280, 720}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
