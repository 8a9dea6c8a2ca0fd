// A quick save in the middle of the sample level's fight and a quick load restore the same fight.
// The hero plays into the yard as the winning script plays it (tools/samplescene/play), and is
// quick-saved on the frame guard A's first hit on him shows, while the guard fires on and both
// guards walk. The saving run plays the script's next steps on (the hero turns and shoots back); a
// second run of the same folder quick-loads the save and plays the same steps at the same frames
// after the load (fightsave.h). The hero's first turn comes three frames after the save: the load
// makes the hero's control map anew, which, as on the level's first frames, takes the pointer's
// motion only from its third frame on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/common/programrun.h"
#include "tests/program/fightsave.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/level/samplelevel.h"

namespace levelfightsave {

// The winning script's wait that starts the fight: guard A's first hit.
constexpr const char* FightStarts = "health Hero < 300";
// The save, in frames after that wait; the look, in frames after the save.
constexpr int SaveAfter = 0, LookAfter = 60;
// The hero's health after the guard's one hit (300 at the start, without a profile).
constexpr const char* HeroHitOnce = "health Hero = 280";

// The winning script up to and with the fight's wait, without its pictures, and, in the fight, its
// steps from the save up to its next wait.
struct PlayedFight {
  std::string approach;
  FightSave::Fight fight;

  bool Read(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    bool fighting = false;
    while (std::getline(lines, line)) {
      if (line.find("Ctrl+F12") != std::string::npos) continue;
      if (!fighting) {
        approach += line + "\n";
        fighting = line.find(std::string("wait ") + FightStarts) != std::string::npos;
        continue;
      }
      if (line.find(" wait ") != std::string::npos) break;
      std::istringstream words(line);
      char plus = 0;
      FightSave::Step step;
      if (!(words >> plus >> step.after) || plus != '+' || step.after <= SaveAfter) continue;
      std::getline(words >> std::ws, step.action);
      step.after -= SaveAfter;
      fight.steps.push_back(step);
    }
    return fighting && !fight.steps.empty();
  }
};

// Guard A fires on the hero while he turns and shoots back. The look, before guard A falls, finds
// the hero, his view and the rounds in flight at the same places, and every other object too, the
// walking guards with them, and the same picture; guard A then falls on the same frame after the load
// as after the save, and the hero has the same health.
TEST(SampleLevelFightSaveProgram, AQuickSaveInMidFightLoadsIntoTheSameFightAndScene) {
  PlayedFight played;
  ASSERT_TRUE(played.Read(PlayScript("winthelevel.txt")));
  played.fight.lookAfter = LookAfter;
  played.fight.waits = {std::string("health ") + SampleLevelScript::GuardA + " < 1", HeroHitOnce};
  played.fight.objects = {"ZGROUP::HeroPlace", "ZCAMERA::Camera", "ZGROUP::RifleRound",
                          "ZGROUP::SquaddiePlace"};
  played.fight.wholeScene = true;
  const std::string saving =
      played.approach + "+" + std::to_string(SaveAfter) + " tap Ctrl+S\n" +
      played.fight.FromTheSave([](int n) { return "+" + std::to_string(SaveAfter + n); });

  ProgramRun run;
  run.Scene(SampleLevel::Name).Option("EnableConsole").HangGuard(1200);
  FightSave::ExpectTheSameFight(run, played.fight, saving, [](const ProgramRun& saved) {
    return saved.FrameTheWaitHeld(FightStarts) + SaveAfter;
  });
}

}  // namespace levelfightsave
