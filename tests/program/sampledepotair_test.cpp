// The depot's attackers north of the road in the built program: the helicopter flying its loop and
// opening fire on a hero who comes beyond the road, the flak then firing into the sky over it, and
// the mortar crew shelling the hero on the road east of the gate.
//
// The hero walks north from his start over the pad (which opens the road gate), then half right
// (W and D held together), out of the tank's reach and the gunner's arc. Where he, the helicopter and
// the flak's bursts are is read from what the console's "Dir" prints; the crews' scripts log their
// changes with ScriptDebugPrint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepotflak.h"
#include "tools/samplescene/depot/sampledepotheli.h"
#include "tools/samplescene/depot/sampledepotmortar.h"
#include "tools/samplescene/depot/sampledepottank.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotair {

constexpr auto Step = &ProgramRun::Step;
using Heli = SampleDepotHeli;
using Mortar = SampleDepotMortar;

// W walks the hero north over the pad to short of the road; W and D together then take him half
// right, up to the frame W is let go, and D alone right on up to the frame it is let go.
constexpr int NorthFrom = 20, HalfRightFrom = 235;

std::string Walk(int upW, int upD) {
  return DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") + Step(NorthFrom, "down W") +
         Step(HalfRightFrom, "down D") + Step(upW, "up W") + Step(upD, "up D");
}

// The run of the script, which ends the frames given after its last wait held.
ProgramRun& Air(ProgramRun& run, const std::string& script, int endAfter = 20) {
  return DepotPlay::Depot(run, script + "+" + std::to_string(endAfter) + " end\n", 60)
      .Option("ScriptDebugPrint");
}

float DistanceToTank(const ZVec3& at) {
  ZVec3 d = at - SampleDepotTank::TankAt;
  d.y = 0;
  return d.Length();
}

// Half right up to beyond the road's far lane, into the helicopter's zone, but west of the gate.
TEST(SampleDepotAirProgram, TheHelicopterFliesItsLoopUnderFlakAndFiresOnTheHeroBeyondTheRoad) {
  constexpr int ZoneAhead = 620, Arrive = 710;
  // Unhurt until he comes beyond the road.
  const std::string script = Walk(Arrive, Arrive + 1) + Step(HalfRightFrom, "console Dir 2") +
                             Step(ZoneAhead, "wait health Hero = 300 within 1") +
                             Step(Arrive + 2, "console Dir 2") +
                             Step(Arrive + 3, "wait health Hero < 300 within 300") + "+150 console Dir 2\n";
  ProgramRun run;
  ASSERT_EQ(Air(run, script, 151).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();

  const std::vector<ZVec3> heli = PrintedPlaces(run.Output(), "ZHeli::Heli");
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(heli.size(), 3u) << run.Output();
  ASSERT_EQ(hero.size(), 3u) << run.Output();
  // It flies its loop: high above the ground, on the ellipse, and on from one look to the next.
  for (const ZVec3& at : heli) {
    EXPECT_NEAR(at.y, Heli::Height, 30.0f);
    const float ex = (at.x - Heli::LoopCentre.x) / Heli::LoopHalfX,
                ez = (at.z - Heli::LoopCentre.z) / Heli::LoopHalfZ;
    EXPECT_NEAR(ex * ex + ez * ez, 1.0f, 0.1f) << at.x << ", " << at.z;
  }
  EXPECT_GT((heli[2] - heli[0]).Length(), 500.0f) << "it flew on";
  // The hero came beyond the road, out of the tank's reach: the helicopter's guns hurt him.
  EXPECT_GT(hero[1].z, Heli::ZoneNear);
  EXPECT_GT(DistanceToTank(hero[1]), SampleDepotTank::Reach);
  EXPECT_TRUE(run.OutputContains(Heli::AttackText)) << run.Output();
  // The flak fired on the attacking craft: a burst hangs (or hung) in its box in the sky.
  const std::vector<ZVec3> bursts =
      PrintedPlaces(run.Output(), std::string("ZGROUP::") + SampleDepotFlak::BurstName);
  EXPECT_TRUE(std::any_of(bursts.begin(), bursts.end(), [](const ZVec3& at) {
    const ZVec3 d = at - SampleDepotFlak::BoxAt;
    return std::abs(d.x) <= SampleDepotFlak::BoxHalf.x && std::abs(d.y) <= SampleDepotFlak::BoxHalf.y &&
           std::abs(d.z) <= SampleDepotFlak::BoxHalf.z;
  })) << run.Output();
}

// Half right to short of the road, then right (D alone) along it through the opened gate, into the
// mortar's zone, south of the helicopter's.
TEST(SampleDepotAirProgram, TheMortarCrewShellsTheHeroOnTheRoadEastOfTheGate) {
  constexpr int HalfRightTo = 405, ZoneAhead = 650, EastTo = 760;
  // Unhurt until he comes to the gate.
  const std::string script = Walk(HalfRightTo, EastTo) + Step(ZoneAhead, "wait health Hero = 300 within 1") +
                             Step(EastTo + 1, "console Dir 2") +
                             Step(EastTo + 2, "wait health Hero < 300 within 400");
  ProgramRun run;
  ASSERT_EQ(Air(run, script).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();

  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_GT(hero[0].x, Mortar::ZoneWest);
  EXPECT_LT(hero[0].z, Heli::ZoneNear) << "out of the helicopter's zone";
  EXPECT_GT(DistanceToTank(hero[0]), SampleDepotTank::Reach);
  EXPECT_TRUE(run.OutputContains(Mortar::FireText)) << run.Output();
  EXPECT_FALSE(run.OutputContains(Heli::AttackText)) << run.Output();
}

}  // namespace depotair
