// The arena started from the game menu as two people start it (tools/samplescene/play/arenasetup.txt):
// "Multiplayer" opens the set-up window, the keyboard's player is in, the controller's player joins
// with square, Left shortens the time limit to 12 minutes and "Start" loads the arena through its
// loading screen, split between the two players, with the match running for the time chosen.
// The window at 640 x 480 before "Start" shows the title, player 1 (the keyboard's) on Westland and
// player 2 (the controller's) on Eastland in white, the slots of the two controllers not plugged in
// grey, the focused time limit at 12 minutes and "Start", compared with the reference picture
// "arena-setup-640x480.tga" in tests/data. One run shows both.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/arena/samplearenascript.h"
#include "tools/samplescene/frontend/samplearenasetup.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

TEST(SampleArenaSetUpPicture, TheSetUpWindowMatchesItsReferenceAndStartsATwoPlayerMatchOfTheTimeChosen) {
  const std::string script = PlayScript("arenasetup.txt");
  ASSERT_FALSE(script.empty());
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script)
      .Option("UseGameController")
      .Option("ScriptDebugPrint")
      .Option("Resolution 640x480")
      .Option("AutoExit 40")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "arena-setup-640x480.tga", 640, 480);
  EXPECT_TRUE(run.OutputContains("'window " + std::string(SampleArenaSetup::Name) + "' held before frame"))
      << run.Output();
  // The set-up window, then the arena through its loader, split top and bottom for two players.
  const std::string order[] = {std::string("Push Scene ") + SampleArena::LoaderScene,
                               std::string("Push Scene ") + SampleArena::Name,
                               "Slot: 0, SViewPort 0,0,640,240", "Slot: 1, SViewPort 0,240,640,480"};
  size_t at = 0;
  for (const std::string& step : order) {
    at = run.Output().find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << run.Output();
  }
  EXPECT_FALSE(run.OutputContains("Slot: 2")) << "two players joined, no more";
  // 12 minutes, not the window's 15 nor the arena's own 3 when started directly.
  const size_t match = run.Output().find(SampleArenaScript::MatchText);
  ASSERT_NE(match, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(": 720.0", match), std::string::npos) << run.Output().substr(match, 200);
}

}  // namespace
