// The depot's people in the built program, played with a person's keys: the squad of two follows the
// hero to their places in his formation, a guard at the crates who sees the hero coming runs to a
// spot behind a crate, and a civilian walks the route round the south-west once the hero looks that
// way.
//
// Places are read from what the console's "Dir" prints for the groups the characters stand in (world
// places). At the start the hero faces north (+z): W walks him north, S south, D east; the mouse turns
// the view, and W then walks him along it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepotcivilians.h"
#include "tools/samplescene/depot/sampledepotcover.h"
#include "tools/samplescene/depot/sampledepotcoverguard.h"
#include "tools/samplescene/depot/sampledepotsquad.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotlife {

constexpr auto Step = &ProgramRun::Step;
constexpr const char* HeroPlace = "ZGROUP::HeroPlace";

std::string PlaceOf(const std::string& character) { return "ZGROUP::" + character + "Place"; }

float Flat(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Plays the script on the depot until the frame, with the scripts' lines logged; false when the run
// did not end cleanly.
bool Play(ProgramRun& run, const std::string& script, int lastFrame) {
  return DepotPlay::Depot(run, script, ProgramRun::FrameStep * (lastFrame + 10))
             .Option("ScriptDebugPrint")
             .Run() == 0;
}

// The hero walks north and stops short of the gate's pad; the squad, behind him at the start, follows
// and stands at its places behind him once he has stood a while: the first member on his right (east,
// as he faces north), the second on his left.
TEST(SampleDepotLifeProgram, TheSquadFollowsTheHeroToItsPlacesInHisFormation) {
  constexpr int Start = 20, WalkFrom = 30, WalkTo = 120, Stood = 420;
  const std::string script = DepotPlay::SkipTheCut() + Step(Start, "console Dir 2") +
                             Step(WalkFrom, "down W") + Step(WalkTo, "up W") + Step(Stood, "console Dir 2") +
                             Step(Stood + 1, "end");
  ProgramRun run;
  ASSERT_TRUE(Play(run, script, Stood)) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), HeroPlace);
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  EXPECT_GT(hero[1].z - hero[0].z, 100.0f) << "W walks the hero north";
  std::vector<ZVec3> members[2];
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(SampleDepotSquad::MemberNames[n]);
    members[n] = PrintedPlaces(run.Output(), PlaceOf(SampleDepotSquad::MemberNames[n]));
    ASSERT_EQ(members[n].size(), 2u) << run.Output();
    EXPECT_LT(Flat(members[n][0], SampleDepotSquad::MembersAt[n]), 20.0f) << "starts at its place";
    EXPECT_GT(members[n][1].z - members[n][0].z, 100.0f) << "followed him north";
    EXPECT_LT(members[n][1].z, hero[1].z - 50.0f) << "stands behind him";
    EXPECT_LT(Flat(members[n][1], hero[1]), 350.0f) << members[n][1].x << ", " << members[n][1].z;
  }
  EXPECT_GT(members[0][1].x, hero[1].x) << "the first on his right";
  EXPECT_LT(members[1][1].x, hero[1].x) << "the second on his left";
}

// The hero walks south-east towards the crates until the first guard sees him; it runs to a spot
// beside its crate, which hides it from him, and stays there.
TEST(SampleDepotLifeProgram, AGuardWhoSeesTheHeroRunsToACoverSpotBesideItsCrate) {
  constexpr int Start = 20, WalkFrom = 30, WalkTo = 480, InCover = 800;
  const std::string script = DepotPlay::SkipTheCut() + Step(Start, "console Dir 2") +
                             Step(WalkFrom, "down S+D") + Step(WalkTo, "up S+D") +
                             Step(InCover, "console Dir 2") + Step(InCover + 1, "end");
  ProgramRun run;
  ASSERT_TRUE(Play(run, script, InCover)) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(SampleDepotCoverGuard::TakesCoverText)) << run.Output();
  const std::vector<ZVec3> guard = PrintedPlaces(run.Output(), PlaceOf(SampleDepotCover::GuardNames[0]));
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), HeroPlace);
  ASSERT_EQ(guard.size(), 2u) << run.Output();
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  const ZVec3 crate = SampleDepotCover::CratesAt[0];
  EXPECT_LT(Flat(guard[0], SampleDepotCover::GuardsAt[0]), 20.0f) << "at its post while the hero was away";
  EXPECT_LT(Flat(guard[1], crate), SampleDepotCover::CrateHalf.x + 80.0f) << guard[1].x << ", " << guard[1].z;
  // The crate stands between them: the guard is farther from the hero than the crate is.
  EXPECT_GT(Flat(guard[1], hero[1]), Flat(crate, hero[1])) << guard[1].x << ", " << guard[1].z;
}

// The civilians wait while the hero looks north, away from their route; once the mouse turns his view
// left, towards the south-west, the list sends one off, and it walks the route's first side east and
// turns down its second.
TEST(SampleDepotLifeProgram, ACivilianWalksItsRouteOnceTheHeroLooksThatWay) {
  constexpr int Start = 40, Waited = 300, TurnFrom = 301, Turns = 15, Walked = 1000;
  using Civilians = SampleDepotCivilians;
  std::string script = DepotPlay::SkipTheCut() + Step(Start, "console Dir 2") + Step(Waited, "console Dir 2");
  for (int i = 0; i < Turns; ++i) script += Step(TurnFrom + i, "move -40 0");
  script += Step(Walked, "console Dir 2") + Step(Walked + 1, "end");
  ProgramRun run;
  ASSERT_TRUE(Play(run, script, Walked)) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount(Civilians::SetsOffText), 1) << run.Output();
  std::vector<ZVec3> civilians[2];
  for (int c = 0; c < 2; ++c) {
    civilians[c] = PrintedPlaces(run.Output(), PlaceOf(Civilians::Names[c]));
    ASSERT_EQ(civilians[c].size(), 3u) << run.Output();
    EXPECT_LT(Flat(civilians[c][1], Civilians::CiviliansAt[c]), 1.0f)
        << "waits while the route is out of view";
  }
  // The first walks from the first corner to the second and on towards the third.
  const std::vector<ZVec3>& walker = civilians[0];
  const ZVec3* corner = Civilians::Corners;
  EXPECT_NEAR(walker[2].x, corner[1].x, 40.0f) << walker[2].x << ", " << walker[2].z;
  EXPECT_LT(walker[2].z, corner[1].z - 50.0f) << walker[2].x << ", " << walker[2].z;
  EXPECT_GT(walker[2].z, corner[2].z) << walker[2].x << ", " << walker[2].z;
}

}  // namespace depotlife
