// The sample scene drawn by the program headless (OpenGL on Mesa's software rasteriser) and written
// as a screenshot, compared with the reference picture tests/data/samplescene.tga.
//
// Frames are one fixed step long, so the picture after frame 10 is the same on any machine.
#include <gtest/gtest.h>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"

namespace {

TEST(SampleScenePicture, MatchesTheReferenceWithinTheTolerance) {
  ProgramRun run;
  run.Option("ScreenshotAtFrame 10 " + run.File("sample.tga")).Option("AutoExit 0.3");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectMatchesReference(run, "sample.tga", "samplescene.tga");
}

// Headless, the desktop is a stand-in of 1024 x 768 that grows to hold the window: a larger
// resolution is drawn and shot whole.
TEST(SampleScenePicture, AResolutionLargerThanTheHeadlessDesktopIsShotWhole) {
  ProgramRun run;
  run.Option("Resolution 1100x60")
      .Option("ScreenshotAtFrame 2 " + run.File("wide.tga"))
      .Option("AutoExit 0.1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  TgaPicture picture = run.Screenshot("wide.tga");
  EXPECT_EQ(picture.width, 1100);
  EXPECT_EQ(picture.height, 60);
}

}  // namespace
