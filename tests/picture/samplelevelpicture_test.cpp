// The sample level drawn by the program headless and compared with the reference picture
// tests/data/samplelevel.tga: the hero's display (health, ammunition, the hand's panel and the
// objective's notice) over the hall, with the hero standing before the yard's doorway and the squad
// member, ordered to form up, walking to him.
//
// Frames are one fixed step long, so the picture after frame 400 is the same on any machine. The
// level is shot at 320 x 240: smaller, the display covers the rooms.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/samplelevel.h"

namespace {

constexpr int Width = 320, Height = 240;

TEST(SampleLevelPicture, TheHudOverTheLevelWithTheSquadMemberMatchesTheReference) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script("5 console Goto -60,0,250\n10 down 1\n12 up 1\n")
      .Option("EnableConsole")
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("ScreenshotAtFrame 400 " + run.File("level.tga"))
      .Option("AutoExit 8.1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "level.tga", "samplelevel.tga", Width, Height);
}

}  // namespace
