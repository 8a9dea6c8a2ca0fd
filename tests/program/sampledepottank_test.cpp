// The depot's tank in the built program: the hero walks north from his start onto the road, within
// the tank's reach; its turret comes round onto him before the tank opens fire, and its first shell
// hits him and bursts there: the hit and the blast both hurt him, and the blast shakes the view. As he stops
// on the road the game camera behind him shows him: the flagpole he passed on his way stands off its line to
// him. The tank's shells are copies made while the level runs: quick-saved and loaded, they burst as before.
//
// Where the hero and the game camera are is read from what the console's "Dir" prints.
#include "tools/samplescene/depot/sampledepottank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepot.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depottank {

constexpr auto Step = &ProgramRun::Step;
constexpr const char* Camera = "ZCAMERA::Camera";

// W walks the hero from his start to the road's near edge, within the tank's reach.
constexpr int WalkFrom = 20, WalkTo = 340;
// Frames a shell takes at most from the muzzle to the hero, his hurt seen.
constexpr int ShellFlight = 10;
// Frames after the hit at which the camera's place is printed: the shake reaches the camera a few
// frames after the blast and moves it up and down every two or three frames.
constexpr int Looks[] = {4, 5, 6, 7, 8, 10, 12};

// The hero's health once a shell has hit him: below what its hit alone leaves him (its firing's
// damage), since its blast hurts him as well.
const std::string HurtByTheBlast = "health Hero < " + std::to_string(300 - int(SampleDepotTank::MaxDamage));
const std::string Hurt = "health Hero < 300";

// From the frame given, W walks the hero onto the road; the run waits for a shell to hurt him and
// prints where he and the camera are, as he stops (with a picture then) and on the frames after the
// hit.
std::string ToTheRoadUntilHit(int from) {
  std::string script = Step(from + WalkFrom, "down W") + Step(from + WalkTo, "up W") +
                       Step(from + WalkTo + 1, "console Dir 2") + Step(from + WalkTo + 1, "tap Ctrl+F12") +
                       Step(from + WalkTo + 2, "wait " + Hurt + " within 400");
  for (int look : Looks) script += "+" + std::to_string(look) + " console Dir 2\n";
  return script + "+20 wait health Hero > 0 within 1\n+1 wait " + HurtByTheBlast + " within 1\n";
}

// The hero stood in the tank's reach and still from the hit on; the camera above and behind him rose
// and sank.
void ExpectTheHitShookTheView(const ProgramRun& run) {
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), Camera);
  ASSERT_EQ(hero.size(), std::size(Looks) + 1) << run.Output();
  ASSERT_EQ(camera.size(), hero.size()) << run.Output();
  const ZVec3 tankToHero = hero[0] - SampleDepotTank::TankAt;
  EXPECT_LT(tankToHero.Length(), SampleDepotTank::Reach) << "the hero stands in the tank's reach";
  float low = camera[1].y, high = camera[1].y;
  for (size_t i = 1; i < camera.size(); ++i) {
    EXPECT_NEAR(hero[i].z, hero[0].z, 1.0f) << "the hero stands still";
    low = std::min(low, camera[i].y);
    high = std::max(high, camera[i].y);
  }
  EXPECT_GT(high - low, 20.0f) << "the view shakes";
  EXPECT_GE(run.FrameTheWaitHeld(HurtByTheBlast), 0) << "the blast hurt him beyond the shell's hit";
}

// The frame the tank's script logged opening fire on (from the engine's seconds it logs); -1 when
// it did not, or more than once.
int FrameTheTankOpenedFire(const ProgramRun& run) {
  const std::string said = std::string("] : ") + SampleDepotTank::OpensFireText;
  const std::string& log = run.Output();
  const size_t at = log.find(said);
  if (at == std::string::npos || log.find(said, at + 1) != std::string::npos) return -1;
  const size_t open = log.rfind('[', at);
  return open == std::string::npos ? -1 : ProgramRun::FrameAt(atof(log.c_str() + open + 1));
}

// The picture as he stopped on the road: he stands in its middle, below the centre, and his dark
// clothes fill much of it (a pole between him and the camera would fill it with its light grey).
void ExpectTheHeroInView(const ProgramRun& run, const char* size) {
  const TgaPicture picture = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(picture.empty()) << run.Output();
  const int left = picture.width * 45 / 100, top = picture.height * 55 / 100;
  EXPECT_GT(picture.DarkShareIn(left, top, picture.width / 10, picture.height * 30 / 100), 0.3)
      << "the hero is in view at " << size;
}

TEST(SampleDepotTankProgram, TheTanksFirstShellHurtsTheHeroOnTheRoadAndShakesTheView) {
  const std::string script =
      DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") + ToTheRoadUntilHit(0);
  ProgramRun run;
  DepotPlay::Depot(run, script, ProgramRun::FrameStep * (WalkTo + 450))
      .Option("Resolution 640x480")
      .Option("ScriptDebugPrint");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const int opened = FrameTheTankOpenedFire(run), hurt = run.FrameTheWaitHeld(Hurt);
  ASSERT_GE(opened, 0) << run.Output();
  EXPECT_GE(hurt, opened) << "nothing hurt him before the tank opened fire";
  EXPECT_LE(hurt, opened + ShellFlight) << "the first shell hurt him";
  ExpectTheHitShookTheView(run);
  ExpectTheHeroInView(run, "640x480");
}

// The hero quick-saved at his start, a few steps and a quick load take him back there. The shells
// come back with their properties: the load logs no WARNING, and walked onto the road he is hurt by
// a shell that shakes the view as in a run never loaded.
TEST(SampleDepotTankProgram, AfterAQuickLoadTheShellsHurtAndShakeAsBeforeAndNothingWarns) {
  constexpr int SaveAt = 10, LoadAt = 70;
  const std::string script = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") +
                             Step(SaveAt, "tap Ctrl+S") + Step(SaveAt + 10, "down W") +
                             Step(LoadAt - 10, "up W") + Step(LoadAt, "tap Ctrl+L") +
                             ToTheRoadUntilHit(LoadAt);
  ProgramRun run;
  DepotPlay::Depot(run, script, ProgramRun::FrameStep * (LoadAt + WalkTo + 450))
      .Option("Resolution 1280x720");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  EXPECT_EQ(run.OutputLinesWith("WARNING"), "");
  ExpectTheHitShookTheView(run);
  ExpectTheHeroInView(run, "1280x720");
}

}  // namespace depottank
