// Game controllers in the built program: one plugged in while the sample level runs reaches the game,
// and pulling it out brings up the missing-controller dialog, which pauses the level.
//
// The controller is SDL's own virtual one, plugged and pulled by the input script. Whether the level
// runs is read from the hero's place, printed by the console's "Dir" while S is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr auto Step = &ProgramRun::Step;

bool Moved(const ZVec3& from, const ZVec3& to) { return from.x != to.x || from.z != to.z; }

TEST(ControllerProgram, PullingTheControllerInPlayShowsTheDialogAndPausesTheLevel) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(Step(5, "plug 1") + Step(10, "down S") + Step(30, "console Dir 2") + Step(45, "console Dir 2") +
              Step(46, "pull 1") + Step(50, "console Dir 2") + Step(75, "console Dir 2") + Step(76, "up S"))
      .Option("EnableConsole")
      .Option("AutoExit 1.6");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains("SysInput: Game controller \"Virtual Controller\" plugged in."))
      << run.Output();

  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(places.size(), 4u) << run.Output();
  EXPECT_TRUE(Moved(places[0], places[1])) << "the hero walks while the controller is in";
  EXPECT_FALSE(Moved(places[2], places[3])) << "the dialog holds the level";
  const std::vector<std::string> dialog = PrintedFlags(run.Output(), "ZWINDOW::MissingController");
  ASSERT_EQ(dialog.size(), 4u) << run.Output();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(dialog[i].find("Hidden") != std::string::npos, i < 2) << "shown once pulled: " << dialog[i];
}

}  // namespace
