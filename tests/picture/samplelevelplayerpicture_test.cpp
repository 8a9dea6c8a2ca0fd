// The scripted player's winning run of the sample level, started on the level
// (tools/samplescene/play/winthelevel.txt, which the guide names for replaying it), played with a
// person's keys and mouse alone, at the two window sizes a person plays in. Each run wins the level as
// the script's waits show in its log: ammunition picked up, the squad member told to hold and to
// follow, guard A shot down from the yard's doorway, the store's door opened with the use key, guard
// B shot down through it, the kit picked up and, the hero being hurt, taken in hand and used: his
// health back at its maximum (300 without a profile, at "Medium"); the exit reached: "Objective met",
// the end window, and Return leads to the game menu. A wait that does not hold ends the run with exit
// code 1.
//
// The run is drawn at five points and compared with reference pictures of their own in tests/data:
// the hall at the level's start (still under most of the black the level opens on), the display after
// the ammunition box is picked up, the fight in the yard's doorway, the end window, and the game menu
// it leads back to. The script takes the pictures itself (Ctrl+F12, pic0001.tga to pic0005.tga in the
// run's folder). The run is long: one serves both the log's checks and the pictures.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

struct Size {
  int width, height;
};

class SampleLevelPlayerPicture : public ::testing::TestWithParam<Size> {};

std::string Held(const std::string& condition) { return "'" + condition + "' held before frame"; }

// The log tells that the run won the level and went on to the game menu, the hero alive.
void ExpectTheLevelWon(const ProgramRun& run) {
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  for (const std::string& condition :
       {std::string("health ") + SampleLevelScript::GuardA + " < 1",
        std::string("health ") + SampleLevelScript::GuardB + " < 1", std::string("health Hero < 300"),
        std::string("health Hero >= 300"), std::string("notice ") + SampleLevelScript::MetTextEn,
        std::string("window ") + SampleLevelEndWindow::Name,
        std::string("window ") + SampleFrontEnd::GameMenu})
    EXPECT_TRUE(run.OutputContains(Held(condition))) << condition << "\n" << run.Output();
  EXPECT_TRUE(run.OutputContains(SampleLevelScript::ObjectiveMetText)) << run.Output();
  EXPECT_FALSE(run.OutputContains("Hero died")) << run.Output();
}

TEST_P(SampleLevelPlayerPicture, TheScriptedPlayerWinsTheLevelAndFivePointsOfTheRunMatchTheirReferences) {
  const auto [width, height] = GetParam();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string script = PlayScript("winthelevel.txt");
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(script.find(" console "), std::string::npos) << "a player's hands only";
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(script + "+21 end\n")  // after the last screenshot, 20 frames after the last wait
      .Option("Resolution " + size)
      .Option("ScriptDebugPrint")
      .HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectTheLevelWon(run);
  const char* points[] = {"hall", "pickup", "fight", "end", "menu"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(points[i]);
    ExpectMatchesReference(run, "pic000" + std::to_string(i + 1) + ".tga",
                           std::string("player-") + points[i] + "-" + size + ".tga", width, height);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleLevelPlayerPicture, testing::Values(Size{640, 480}, Size{1280, 720}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
