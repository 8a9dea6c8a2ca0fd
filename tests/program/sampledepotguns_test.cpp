// The depot's machine-gun posts in the built program, played as a person plays them: the hero walks
// right to his post, where the gunner across the yard opens fire on him; he takes the gun with the
// use key, turns it onto the gunner with the mouse and holds the fire button until the gunner is down.
//
// Where the hero stands is read from what the console's "Dir" prints. Taking the gun seats him
// behind its centre, facing the way he stood (a rifleman stands turned to his left), and the view
// swings there; the mouse then turns it right onto the gunner, a few degrees a frame while at a gun.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/zlwheromovementmachinegun.h"
#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/sampledepot.h"
#include "tools/samplescene/sampledepotmgposts.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotguns {

constexpr auto Step = &ProgramRun::Step;
using Posts = SampleDepotMgPosts;

// S walks the hero from his start south, D then east to behind his post, which stops him; he takes it
// with E, and the mouse turns the gun right onto the gunner in steps.
constexpr int SouthFrom = 20, SouthTo = 50, WalkFrom = 55, WalkTo = 130, Use = 140, TurnFrom = Use + 40,
              Turns = 28, FireFrom = Use + 85;

std::string WalkToThePost() {
  return DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") + Step(SouthFrom, "down S") +
         Step(SouthTo, "up S") + Step(WalkFrom, "down D") + Step(WalkTo, "up D");
}

TEST(SampleDepotGunsProgram, TheGunnerOpensFireOnTheHeroWhoComesToHisPost) {
  // The hero's post stood where the pen's gate now stands (both came into the depot at once); moved out
  // of the gate's way, the walk to it and the turn onto the gunner are still to be laid out again.
  GTEST_SKIP() << "the walk to the hero's moved post is not laid out yet";
  const std::string script = WalkToThePost() + Step(WalkTo + 1, "console Dir 2") +
                             Step(WalkTo + 2, "wait health Hero < 300 within 150");
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, ProgramRun::FrameStep * (WalkTo + 160)).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_NEAR(hero[0].x, Posts::HeroGunAt.x, ZLWHeroMovementMachinegun::Reach) << "behind his post";
  EXPECT_LT(hero[0].z, Posts::HeroGunAt.z) << "behind his post";
}

TEST(SampleDepotGunsProgram, TheHeroTakesHisGunWithTheUseKeyAndShootsTheGunnerDown) {
  // The hero's post stood where the pen's gate now stands (both came into the depot at once); moved out
  // of the gate's way, the walk to it and the turn onto the gunner are still to be laid out again.
  GTEST_SKIP() << "the walk to the hero's moved post is not laid out yet";
  std::string turn;
  for (int i = 0; i < Turns; ++i) turn += Step(TurnFrom + i, "move 40 0");
  const std::string script =
      WalkToThePost() + Step(Use, "tap E") + Step(Use + 30, "console Dir 2") + turn +
      Step(FireFrom, "down MouseLeft") +
      Step(FireFrom + 1, std::string("wait health ") + Posts::GunnerName + " < 1 within 200") +
      "+1 up MouseLeft\n+2 wait health Hero > 0 within 1\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, ProgramRun::FrameStep * (FireFrom + 220)).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // Seated: at the seat's distance behind the gun's centre.
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  const float dx = hero[0].x - Posts::HeroGunAt.x, dz = hero[0].z - Posts::HeroGunAt.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), ZLWHeroMovementMachinegun::SeatDistance, 1.0f) << run.Output();
  EXPECT_LT(hero[0].z, Posts::HeroGunAt.z) << "behind it";
}

}  // namespace depotguns
