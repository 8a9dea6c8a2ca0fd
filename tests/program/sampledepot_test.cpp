// The sample depot in the built program, started on its own as a person starts it with
// -o "DefaultScene SampleDepot": it loads cleanly, the player's keys walk the hero, the car and the
// armoured car drive their lanes from the road's west end to the gate, where they stop, and once the
// hero steps on the pad south of the road the gate slides up and both drive on through it; the hero
// who walks into the burning barrel's fire catches fire and loses health. The game camera, raised by
// the mouse above the yard's walls and turned round, shows the yard below it in every direction.
//
// The level opens with its cut sequence, which holds the hero: each run skips it with Escape at its
// first frames, as a player would, and plays on from there.
//
// Where things are, is read from what the console's "Dir" prints (places in the yard, whose origin is
// the world's); each vehicle's script logs its line once it stands at the gate and as it drives on.
#include "tools/samplescene/depot/sampledepot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepotfire.h"
#include "tools/samplescene/depot/sampledepotgate.h"
#include "tools/samplescene/depot/sampledepotvehicles.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotprogram {

constexpr auto Step = &ProgramRun::Step;
using Vehicles = SampleDepotVehicles;
using Gate = SampleDepotGate;

// Frames at which "Dir" prints: just after the start, after a first walk that stops short of the pad,
// once the vehicles stand at the gate (they take about nine seconds), again while the second walk has
// not reached the pad yet, once it has, and once the vehicles have driven on.
constexpr int Start = 20, Walked = 120, Stopped = 520, StillStopped = 540, OnThePad = 621, DrivenOn = 900;
struct Lane {
  const char* vehicle;  // as Dir names it
  const char* arrived;
  const char* drivesOn;
  float z;
};
const Lane Lanes[] = {{"ZCar::Car", Vehicles::CarAtGateText, Vehicles::CarDrivesOnText, Vehicles::NearLaneZ},
                      {"ZPmv::ArmouredCar", Vehicles::ArmouredCarAtGateText,
                       Vehicles::ArmouredCarDrivesOnText, Vehicles::FarLaneZ}};

TEST(SampleDepotProgram, BothVehiclesStopAtTheGateAndDriveOnOnceTheHeroStepsOnThePad) {
  const std::string script =
      DepotPlay::SkipTheCut() + Step(Start, "console Dir 2") + Step(Start + 10, "down W") +
      Step(Walked, "up W") + Step(Walked + 1, "console Dir 2") + Step(Stopped, "console Dir 2") +
      Step(Stopped + 1, "down W") + Step(StillStopped, "console Dir 2") + Step(OnThePad - 1, "up W") +
      Step(OnThePad, "console Dir 2") + Step(DrivenOn, "console Dir 2");
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("ScriptDebugPrint")
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (DrivenOn + 5)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();

  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 6u) << run.Output();
  EXPECT_GT(hero[1].z - hero[0].z, 100.0f) << "W walks the hero toward the road";
  EXPECT_LT(hero[1].z, Gate::PadAt.z - Gate::PadHalf.z - 10.0f) << "the first walk stops short of the pad";
  EXPECT_NEAR(hero[4].z, Gate::PadAt.z, Gate::PadHalf.z) << "the second walk ends on the pad";

  // The gate stands in the road until the hero is on the pad, then slides up out of it.
  const std::vector<ZVec3> gate = PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + Gate::GateName);
  ASSERT_EQ(gate.size(), 6u) << run.Output();
  EXPECT_EQ(gate[3].y, 0.0f);
  EXPECT_NEAR(gate[5].y, Gate::Lift, 1.0f);

  // A vehicle's place is its body's middle; it stands with its front short of the gate's near face,
  // and has driven on past the gate at the end.
  for (const Lane& lane : Lanes) {
    SCOPED_TRACE(lane.vehicle);
    EXPECT_EQ(run.OutputCount(lane.arrived), 1) << run.Output();
    EXPECT_EQ(run.OutputCount(lane.drivesOn), 1) << run.Output();
    EXPECT_LT(run.Output().find(lane.arrived), run.Output().find(lane.drivesOn));
    const std::vector<ZVec3> places = PrintedPlaces(run.Output(), lane.vehicle);
    ASSERT_EQ(places.size(), 6u) << run.Output();
    EXPECT_LT(places[0].x, Vehicles::West + 100.0f) << "starts at the road's west end";
    for (const ZVec3& place : places) EXPECT_NEAR(place.z, lane.z, 20.0f) << "keeps to its lane";
    EXPECT_GT(places[2].x, Gate::GateX - Vehicles::StopShort - 300.0f) << "drove to the gate";
    EXPECT_LT(places[2].x, Gate::GateX - Gate::GateHalf.x - 190.0f) << "stopped before the gate";
    EXPECT_NEAR(places[3].x, places[2].x, 1.0f) << "stands still until the gate opens";
    EXPECT_GT(places[5].x, Gate::GateX + 200.0f) << "drove on through the gate";
  }
}

// The hero starts with the health of a level started without a profile (300); A takes him left to
// the barrel's line and W into its fire, where he burns: the run waits for his health to drop, and a
// wait that never holds ends it with exit code 1.
TEST(SampleDepotProgram, TheHeroWhoWalksIntoTheBurningBarrelLosesHealth) {
  const std::string script = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") +
                             Step(20, "down A") + Step(200, "up A") + Step(202, "down W") +
                             Step(300, "up W") + Step(301, "console Dir 2") +
                             Step(302, "wait health Hero < 300 within 300");
  ProgramRun run;
  run.Scene(SampleDepot::Name).Script(script).Option("EnableConsole").Option("AutoExit 12");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_NEAR(hero[0].x, SampleDepotFire::BarrelAt.x, SampleDepotFire::FireHalf.x) << "stands in the fire";
  EXPECT_NEAR(hero[0].z, SampleDepotFire::BarrelAt.z, SampleDepotFire::FireHalf.z) << "stands in the fire";
}

// The mouse pulled back tips the game camera down onto the hero and raises it high above the yard's
// walls, out of the box of the yard's room; turned round from there in five steps of about 70
// degrees, it looks down on the yard's floor every time, never into the empty sky.
TEST(SampleDepotProgram, TheYardShowsBelowTheGameCameraRaisedAboveItsWallsAndTurnedRound) {
  constexpr int Views = 5, Raised = 20, Every = 20;
  std::string script = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10");
  for (int i = 0; i < 5; ++i) script += Step(10 + i, "move 0 60");
  for (int view = 0; view < Views; ++view) {
    const int at = Raised + Every * view;
    script += Step(at, "move 60 0") + Step(at + 1, "move 60 0") + Step(at + 10, "tap Ctrl+F12") +
              Step(at + 11, "console Dir 2");
  }
  script += Step(Raised + Every * Views, "end");
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 10).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();

  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), "ZCAMERA::Camera");
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(camera.size(), size_t(Views)) << run.Output();
  ASSERT_EQ(hero.size(), size_t(Views)) << run.Output();
  const u32 sky = u32(SampleDepot::Sky[0]) << 16 | u32(SampleDepot::Sky[1]) << 8 | u32(SampleDepot::Sky[2]);
  bool lookingEast = false, lookingSouth = false;
  for (int view = 0; view < Views; ++view) {
    EXPECT_GT(camera[view].y, SampleDepot::Wall * 2) << "high above the walls";
    lookingEast = lookingEast || camera[view].x < hero[view].x - 100;
    lookingSouth = lookingSouth || camera[view].z > hero[view].z + 100;
    const TgaPicture picture = run.Screenshot("pic000" + std::to_string(view + 1) + ".tga");
    ASSERT_EQ(picture.width, ProgramRun::Width);
    EXPECT_LT(picture.PixelsNear(sky, 8), ProgramRun::Width * ProgramRun::Height / 10)
        << "view " << view << ": the yard's floor, not the sky";
  }
  EXPECT_TRUE(lookingEast) << "the camera west of the hero looked east";
  EXPECT_TRUE(lookingSouth) << "the camera north of the hero looked south";
}

// The depot's content is whole: its opening played out and a minute of play after it (walking the
// yard, turning, firing, while the vehicles drive, the tank fires and the crews and the squad act)
// log not one WARNING line.
TEST(SampleDepotProgram, TheOpeningAndAMinuteOfPlayLogNoWarning) {
  constexpr int Opened = 420, Minute = 3000;
  std::string script = Step(Opened, "down W") + Step(Opened + 150, "up W");
  for (int shot = 0; shot < 6; ++shot) script += Step(Opened + 160 + 10 * shot, "tap MouseLeft");
  script += Step(Opened + 240, "move -60 0") + Step(Opened + 250, "down D") + Step(Opened + 500, "up D") +
            Step(Opened + 510, "move 120 0") + Step(Opened + 520, "down S") + Step(Opened + 700, "up S") +
            Step(Opened + Minute, "end");
  ProgramRun run;
  run.Scene(SampleDepot::Name).Script(script);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputLinesWith("WARNING"), "");
}

}  // namespace depotprogram
