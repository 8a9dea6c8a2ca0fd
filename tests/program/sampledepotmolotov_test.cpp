// The depot's fire-bomb thrower through the built program, played with the player's keys: the hero
// walks west from his start, south of the burning barrel, until the guard there sees him; it throws a molotov
// at him, which bursts on the yard's floor into fire slots of the level's fire controller, and the hero, who
// stands in them, catches fire and loses health, far from the burning barrel's fire.
//
// Where things are, is read from what the console's "Dir" prints; the guard's script logs each throw
// (the scripts' debug print), the fire controller each fire slot it takes in.
#include "tools/samplescene/depot/sampledepotmolotov.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepotfire.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotmolotov {

using Molotov = SampleDepotMolotov;
constexpr auto Step = &ProgramRun::Step;

// A walks the hero west from frame WalkFrom to WalkTo, to within the guard's sight; once his health
// drops, Dir prints where he stands and a screenshot shows the fire about him.
constexpr int WalkFrom = 20, WalkTo = 320;

TEST(SampleDepotMolotovProgram, TheHeroSeenByTheThrowerBurnsInTheMolotovsFire) {
  const std::string script = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") +
                             Step(WalkFrom, "down A") + Step(WalkTo, "up A") +
                             Step(WalkTo + 1, "wait health Hero < 300 within 600") + "+1 console Dir 2\n" +
                             "+2 tap Ctrl+F12\n+5 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 60).Option("ScriptDebugPrint").Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("CExplodeMolotov::Init()")) << "the round holds its light and bottle";
  EXPECT_TRUE(run.OutputContains(Molotov::ThrowsText)) << run.Output();
  // The controller logs the slots it holds as one joins: the barrel's fire is the first ("Adding 0"),
  // a molotov's burst adds five more.
  EXPECT_TRUE(run.OutputContains("Adding 5")) << run.Output();

  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_LT((hero[0] - Molotov::GuardAt).Length(), Molotov::SightRange) << "within the guard's sight";
  // Clear of the barrel's fire: south of its box.
  EXPECT_LT(hero[0].z, SampleDepotFire::BarrelAt.z - SampleDepotFire::FireHalf.z);
}

}  // namespace depotmolotov
