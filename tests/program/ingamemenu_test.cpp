// The in-game menu as a person leaves it: Escape opens it during play and Escape closes it again, as
// its "Resume" does, and the level runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

TEST(InGameMenuProgram, EscapeClosesTheMenuItOpenedAndTheLevelRunsOn) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(
          "1 wait health Hero > 0 within 400\n"
          "+20 down Escape\n"
          "+22 up Escape\n"
          "+23 wait window InGameMenu within 300\n"
          "+20 down Escape\n"
          "+22 up Escape\n"
          "+80 console Dir 2\n"
          "+85 down W\n"
          "+135 up W\n"
          "+145 console Dir 2\n")
      .Option("EnableConsole")
      .Option("AutoExit 10")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(places.size(), 2u) << run.Output();
  const ZVec3 moved = places[1] - places[0];
  EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 60.0f)
      << "the menu is closed: W walks the hero";
}

}  // namespace
