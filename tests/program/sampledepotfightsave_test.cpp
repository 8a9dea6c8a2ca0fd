// A quick save in the middle of the depot's fight and a quick load restore the same fight. The hero
// walks, as a player does, over the pad and along the road east of the gate into the mortar's zone
// and stands there; the crew shell him round after round. He is quick-saved while a round is in
// flight (the mortar fired it after its first one hit him, and it lands about a second and a half
// later) and the helicopter flies its loop above the yard. The saving run goes on; a second run of
// the same folder quick-loads the save and goes on as long (fightsave.h): the helicopter at the same
// place, the round landing on the same frame after the load as after the save.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tests/program/fightsave.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotfightsave {

constexpr auto Step = &ProgramRun::Step;

// W walks the hero north over the pad to short of the road, W and D half right up to HalfRightTo,
// and D alone east along the road through the opened gate, into the mortar's zone, to EastTo.
constexpr int NorthFrom = 20, HalfRightFrom = 235, HalfRightTo = 405, EastTo = 760;
// The first round's hit, which the save follows by SaveAfter frames, with the next round in flight.
constexpr const char* FirstHit = "health Hero < 300";
// The rounds land about 143 frames apart, each 75 frames after it leaves.
constexpr int SaveAfter = 100, LookAfter = 20;
// The hero's health after the first round (278.4), which the next one takes from.
constexpr const char* SecondHit = "health Hero < 278";

TEST(SampleDepotFightSaveProgram, AQuickSaveWithAMortarRoundInFlightLoadsIntoTheSameFight) {
  const std::string walk = DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") +
                           Step(NorthFrom, "down W") + Step(HalfRightFrom, "down D") +
                           Step(HalfRightTo, "up W") + Step(EastTo, "up D") +
                           Step(EastTo + 2, std::string("wait ") + FirstHit + " within 400");
  FightSave::Fight fight;
  fight.lookAfter = LookAfter;
  fight.waits = {SecondHit};
  fight.objects = {"ZHeli::Heli", "ZGROUP::HeroPlace", "ZCAMERA::Camera", "ZGROUP::MortarImpact",
                   "ZSTDOBJ::MortarShell"};
  const std::string saving = walk + "+" + std::to_string(SaveAfter) + " tap Ctrl+S\n" +
                             fight.FromTheSave([](int n) { return "+" + std::to_string(SaveAfter + n); });

  ProgramRun run;
  run.Scene(SampleDepot::Name).Option("EnableConsole").HangGuard(1200);
  FightSave::ExpectTheSameFight(
      run, fight, saving,
      [](const ProgramRun& saved) { return saved.FrameTheWaitHeld(FirstHit) + SaveAfter; },
      DepotPlay::SkipTheCut());
}

}  // namespace depotfightsave
