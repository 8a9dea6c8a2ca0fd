// The depot's camera box over the road gate's pad through the built program, played with the
// player's keys: the game camera keeps its usual distance behind the hero at his start, and once he
// has walked onto the pad, into the box, it eases in to the box's distance behind him.
//
// Where things are, is read from what the console's "Dir" prints.
#include "tools/samplescene/depot/sampledepotcamerabox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotcamerabox {

using Box = SampleDepotCameraBox;
constexpr auto Step = &ProgramRun::Step;

// W walks the hero north from WalkFrom to WalkTo, onto the pad; the camera eases over three seconds,
// so the second print comes four seconds later.
constexpr int Before = 15, WalkFrom = 20, WalkTo = 210, Settled = WalkTo + 200;
constexpr float UsualDistance = 500.0f;

float Across(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(SampleDepotCameraBoxProgram, TheCameraComesInToTheBoxsDistanceOnceTheHeroStandsInIt) {
  const std::string script = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") +
                             Step(Before, "console Dir 2") + Step(WalkFrom, "down W") + Step(WalkTo, "up W") +
                             Step(Settled, "console Dir 2") + Step(Settled + 1, "end");
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 30).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), "ZCAMERA::Camera");
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  ASSERT_EQ(camera.size(), 2u) << run.Output();
  EXPECT_NEAR(hero[1].x, Box::At.x, Box::Half.x) << "in the box";
  EXPECT_NEAR(hero[1].z, Box::At.z, Box::Half.z) << "in the box";
  EXPECT_GT(Across(camera[0], hero[0]), UsualDistance - 100.0f) << "out of the box";
  EXPECT_NEAR(Across(camera[1], hero[1]), Box::Distance, 60.0f) << "in the box";
}

}  // namespace depotcamerabox
