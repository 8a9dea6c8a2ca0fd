// The tutorial played from the game menu as a person plays it, by the script kept beside the sample
// content (tools/samplescene/play/playthetutorial.txt): "New profile" and its OK load the tutorial
// (the first zone), whose hint areas show each act's hint as the hero reaches them and whose
// caretaker starts each act as the level's script sees the last one done: the walk, the stay order,
// guard A shot down, the store's door opened, the dummy punched down, the C4 laid in the bomb box
// and the box broken by its blast once the HUD has counted the charge down. Its end leaves for the
// news film that closes the area, which leads to the hub of area 2. And the news film by itself: its
// texts come up, and Escape skips it to the hub.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplehub.h"
#include "tools/samplescene/sampletutorial.h"
#include "tools/samplescene/sampletutorialscript.h"
#include "tools/samplescene/sampletvstudio.h"

namespace {

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

// Where the part first stands in the output from the place on; npos when it does not.
size_t FindFrom(const std::string& output, const std::string& part, size_t from) {
  return from == std::string::npos ? from : output.find(part, from);
}

TEST(TutorialProgram, ANewProfilePlaysTheActsWithTheirHintsAndGoesOnThroughTheNewsToTheHub) {
  const std::string script = PlayScript("playthetutorial.txt");
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(script.find(" console "), std::string::npos) << "a player's hands only";
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script + "+21 end\n")
      .Option("ScriptDebugPrint")
      .HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string& out = run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << out;
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << out;
  // The first zone's loader loads the tutorial, whose acts are seen done one after the other; then
  // the film and the hub.
  size_t at = FindFrom(out, Pushed(SampleFrontEnd::FirstLevelLoader), 0);
  at = FindFrom(out, Pushed(SampleTutorial::Scene), at);
  ASSERT_NE(at, std::string::npos) << out;
  for (int act = 0; act < SampleTutorialScript::Acts - 1; ++act) {
    at = FindFrom(out, "Completed tutorial Act " + std::to_string(act), at);
    ASSERT_NE(at, std::string::npos) << act << "\n" << out;
  }
  // The C4's act: laid, the charge's countdown came up on the HUD and ran down; only then did the
  // blast break the box and the script hear it.
  for (const char* shown : {"'bombtimer = 9' held", "'bombtimer = 1' held"}) {
    at = FindFrom(out, shown, at);
    ASSERT_NE(at, std::string::npos) << shown << "\n" << out;
  }
  at = FindFrom(out, "Completed tutorial Act " + std::to_string(SampleTutorialScript::Acts - 1), at);
  ASSERT_NE(at, std::string::npos) << out;
  // Each hint came up in the hint box as the player reached it (the script waits for each).
  EXPECT_TRUE(run.OutputContains(std::string("'hint ") + SampleTutorial::StartHintText + "' held")) << out;
  for (const SampleTutorial::HintArea& area : SampleTutorial::HintAreas)
    EXPECT_TRUE(run.OutputContains(std::string("'hint ") + area.text + "' held")) << area.text << "\n" << out;
  // The dummy went down to the player's fist alone: the script only punches him.
  EXPECT_TRUE(run.OutputContains("'health Dummy < 1' held")) << out;
  EXPECT_EQ(run.OutputCount("Completed tutorial Act"), SampleTutorialScript::Acts) << out;
  at = FindFrom(out, Pushed(SampleTvStudio::Scene), at);
  at = FindFrom(out, Pushed(SampleHub::HubScene), at);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_FALSE(run.OutputContains("Hero died")) << out;
}

// Film frames are 25 a second, the run's frames 50. The texts come up in the film's first 250 frames
// of the run: skipped, the film leaves for the hub while more than 400 of its frames are left.
constexpr int FilmFrames = int(SampleTvStudio::Frames) * 2;
constexpr int Skipped = FilmFrames / 3;

TEST(TvStudioProgram, TheNewsShowsItsTextsAndEscapeSkipsItToTheHub) {
  ProgramRun run;
  run.Scene(SampleTvStudio::Scene)
      .Script(std::string("1 wait shown ") + SampleTvStudio::FirstLineName +
              " within 400\n+1 tap Ctrl+F12\n+10 tap Escape\n+11 wait window CampMenu within " +
              std::to_string(Skipped) + "\n+1 end\n")
      .Option("Resolution 640x480")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Pushed(SampleHub::HubLoader))) << run.Output();
  EXPECT_EQ(run.Screenshot("pic0001.tga").width, 640);
}

}  // namespace
