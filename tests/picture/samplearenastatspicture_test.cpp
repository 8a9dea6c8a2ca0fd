// The arena's statistics screen at 640 x 480 at the end of the played match
// (tools/samplescene/play/arenamatch.txt): the winner's heading, both teams' names, players, points,
// kills and deaths, and the two buttons, over the split screen, compared with the reference picture
// "arena-stats-640x480.tga" in tests/data.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testpaths.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/arena/samplearena.h"

namespace {

std::string ArenaMatchScript() {
  std::ifstream in(std::string(testpaths::SamplePlay) + "/arenamatch.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SampleArenaStatsPicture, TheStatisticsScreenMatchesItsReference) {
  ProgramRun run;
  const std::string script = ArenaMatchScript();
  ASSERT_FALSE(script.empty());
  run.Scene(SampleArena::Name)
      .Script(script)
      .Option("UseGameController")
      .Option("Resolution 640x480")
      .Option("AutoExit 15")
      .HangGuard(1200);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The second picture: the statistics screen as it opened.
  ExpectMatchesReference(run, "pic0002.tga", "arena-stats-640x480.tga", 640, 480);
}

}  // namespace
