// The sample level played to its end with a person's keys and mouse, by the scripts kept beside the
// sample content (tools/samplescene/play, which docs/sample-content.md names for replaying them):
// no god mode, no teleport, no console. Each script waits on what a player sees (the guards'
// health, the hero's, a notice, a window), and a wait that does not hold ends the run with exit
// code 1. The winning run (winthelevel.txt) is checked where it is drawn, with the picture tests'
// run of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

// Runs the script from the scene; the run ends after the script's last step (each script's last wait
// is its last, with at most 20 frames of steps after it), and logs no error.
void Play(ProgramRun& run, const std::string& scene, const std::string& script) {
  const std::string text = PlayScript(script);
  ASSERT_FALSE(text.empty()) << script;
  ASSERT_EQ(text.find(" console "), std::string::npos) << "a player's hands only: " << script;
  run.Scene(scene).Script(text + "+21 end\n").Option("ScriptDebugPrint").HangGuard(1200);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
}

std::string Held(const std::string& condition) { return "'" + condition + "' held before frame"; }

// The tutorial a new profile starts with is the level taught in acts: counted from the frame the hero
// is there, the same walk puts the hero and both guards at the same places in the tutorial, reached
// through the game menu's "New profile", as in the level started on its own (the first zone changes
// the hero's health only). The script's steps wait for the hero, as the winning script does.
TEST(SampleLevelPlayerProgram, TheTutorialFromTheGameMenuPlaysAsTheLevelStartedOnItsOwn) {
  const std::string inLevel = "+9 down W\n+60 up W\n+61 console Dir\n+200 console Dir\n";
  const std::string fromMenu =
      "1 wait window GameMenu within 400\n+5 tap Return\n+6 wait window NewMenu within 400\n+10 tap Return\n";
  const std::string heroThere = "+11 wait health Hero > 0 within 2000\n";
  ProgramRun level, menu;
  level.Scene(SampleLevel::Name).Script("1 wait health Hero > 0 within 10\n" + inLevel);
  menu.Scene(SampleFrontEnd::LoaderScene).Script(fromMenu + heroThere + inLevel);
  for (ProgramRun* run : {&level, &menu}) {
    run->Option("EnableConsole").Option("ScriptDebugPrint").Option("AutoExit 12").HangGuard(600);
    ASSERT_EQ(run->Run(), 0) << run->Output();
  }
  ASSERT_TRUE(menu.OutputContains(std::string("Execute Push Scene ") + SampleTutorial::Scene))
      << menu.Output();
  for (const char* place : {"ZGROUP::HeroPlace", "ZGROUP::GuardAPlace", "ZGROUP::GuardBPlace"}) {
    const std::vector<ZVec3> alone = PrintedPlaces(level.Output(), place);
    const std::vector<ZVec3> throughMenu = PrintedPlaces(menu.Output(), place);
    ASSERT_EQ(alone.size(), 2u) << place << "\n" << level.Output();
    ASSERT_EQ(throughMenu.size(), 2u) << place << "\n" << menu.Output();
    for (size_t i = 0; i < alone.size(); ++i) {
      EXPECT_EQ(alone[i].x, throughMenu[i].x) << place << " " << i;
      EXPECT_EQ(alone[i].z, throughMenu[i].z) << place << " " << i;
    }
  }
}

// The guards win: the hero dies in guard A's fire, the dead menu opens with its one entry, and
// Return on it leads back to the game menu. The rifle he drops lies on its own, without an error.
TEST(SampleLevelPlayerProgram, WhenTheGuardsWinTheDeadMenuLeadsBackToTheGameMenu) {
  ProgramRun run;
  Play(run, SampleLevel::Name, "guardswin.txt");
  EXPECT_TRUE(run.OutputContains("Hero died")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Held(std::string("window ") + SampleLevelMenus::DeadMenuName)))
      << run.Output();
  EXPECT_TRUE(run.OutputContains(Held(std::string("window ") + SampleFrontEnd::GameMenu))) << run.Output();
  EXPECT_FALSE(run.OutputContains(SampleLevelScript::ObjectiveMetText)) << run.Output();
}

}  // namespace
