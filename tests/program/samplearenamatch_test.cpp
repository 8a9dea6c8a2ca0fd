// A match in the king-of-the-hill arena as two people play it: player 1 at the keyboard, player 2
// with a game controller (SDL's virtual one, plugged in by the input script). Where a hero stands is
// read from the places the console's "Dir" prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/samplearena.h"

namespace {

bool Walked(const ZVec3& from, const ZVec3& to) { return from.x != to.x || from.z != to.z; }

// W walks player 1's hero alone and the controller's left stick player 2's alone: two people can
// share the screen without steering each other's hero.
TEST(SampleArenaMatchProgram, TheKeysWalkPlayerOneAndTheControllerPlayerTwo) {
  ProgramRun run;
  const std::string script = ProgramRun::Step(5, "plug 1") + ProgramRun::Step(20, "console Dir 2") +
                             ProgramRun::Step(21, "down W") + ProgramRun::Step(50, "up W") +
                             ProgramRun::Step(65, "console Dir 2") +
                             ProgramRun::Step(66, "pad 1 lefty -32768") +
                             ProgramRun::Step(95, "pad 1 lefty 0") + ProgramRun::Step(110, "console Dir 2");
  run.Scene(SampleArena::Name)
      .Script(script)
      .Option("UseGameController")
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(115 * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const std::vector<ZVec3> one = PrintedPlaces(run.Output(), "ZGROUP::Hero0Place");
  const std::vector<ZVec3> two = PrintedPlaces(run.Output(), "ZGROUP::Hero1Place");
  ASSERT_EQ(one.size(), 3u) << run.Output();
  ASSERT_EQ(two.size(), 3u) << run.Output();
  EXPECT_TRUE(Walked(one[0], one[1])) << "W walks player 1";
  EXPECT_FALSE(Walked(two[0], two[1])) << "W leaves player 2 standing";
  EXPECT_FALSE(Walked(one[1], one[2])) << "the stick leaves player 1 standing";
  EXPECT_TRUE(Walked(two[1], two[2])) << "the stick walks player 2";
}

}  // namespace
