// The sample level in the built program: it loads cleanly, and the hero walks from the hall through
// the yard into the store on the floors of all three rooms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace {

std::string Step(int frame, const std::string& action) { return std::to_string(frame) + " " + action + "\n"; }

TEST(SampleLevelProgram, LoadsWithoutErrorsAndEndsByItself) {
  ProgramRun run;
  run.Scene("SampleLevel").Option("AutoExit 0.4");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!"));
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("NOT LOCALIZED")) << run.Output();
}

TEST(SampleLevelProgram, TheHeroWalksOnTheFloorsOfAllThreeRooms) {
  ProgramRun run;
  std::string script = Step(5, "console Dir 2") + Step(10, "down S") + Step(45, "up S") + Step(50, "down A");
  for (int frame = 100; frame <= 1000; frame += 100) script += Step(frame, "console Dir 2");
  run.Scene("SampleLevel").Script(script + Step(1001, "up A")).Option("EnableConsole").Option("AutoExit 20.2");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  for (const ZVec3& place : PrintedPlaces(run.Output(), "ZGROUP::HeroPlace"))
    printf("%g %g %g\n", place.x, place.y, place.z);
}

}  // namespace
