// The arena's set-up window at 640 x 480 as the played start (tools/samplescene/play/arenasetup.txt)
// shows it before "Start": the title, player 1 (the keyboard's) on Westland and player 2 (the
// controller's) on Eastland in white, the slots of the two controllers not plugged in grey, the
// focused time limit at 12 minutes and "Start", compared with the reference picture
// "arena-setup-640x480.tga" in tests/data.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/samplefrontend.h"

namespace {

TEST(SampleArenaSetUpPicture, TheSetUpWindowMatchesItsReference) {
  const std::string script = PlayScript("arenasetup.txt");
  ASSERT_FALSE(script.empty());
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script)
      .Option("UseGameController")
      .Option("Resolution 640x480")
      .Option("AutoExit 40")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "arena-setup-640x480.tga", 640, 480);
}

}  // namespace
