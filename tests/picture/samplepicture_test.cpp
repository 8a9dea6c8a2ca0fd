// The sample scene drawn by the program headless (OpenGL on Mesa's software rasteriser) and written
// as a screenshot, compared with the reference picture tests/data/samplescene.tga.
//
// Frames are one fixed step long, so the picture after frame 10 is the same on any machine. The
// comparison allows small differences per pixel and a few pixels beyond them, so that other Mesa
// versions (rounding, edge rules) pass while a changed picture fails. When the picture changes on
// purpose, refresh the reference by running this test with LW_REFRESH_PICTURES=1:
//   LW_REFRESH_PICTURES=1 ctest --test-dir build/check -R test_picture
// then look at tests/data/samplescene.tga before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/programrun.h"

namespace {

constexpr int ChannelTolerance = 24;
constexpr double AllowedBadPixels = 0.01;
const char* const ReferenceName = "samplescene.tga";

TEST(SampleScenePicture, MatchesTheReferenceWithinTheTolerance) {
  ProgramRun run;
  const std::string shot = run.File("sample.tga");
  run.Option("ScreenshotAtFrame 10 " + shot).Option("AutoExit 0.3");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  TgaPicture picture = run.Screenshot("sample.tga");
  ASSERT_EQ(picture.width, ProgramRun::Width) << "no screenshot of the expected size at " << shot;
  ASSERT_EQ(picture.height, ProgramRun::Height);

  const std::string reference = std::string(LW_SOURCE_DATA) + "/" + ReferenceName;
  if (getenv("LW_REFRESH_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written to " << reference;
  }
  TgaPicture expected = TgaPicture::Read(reference);
  ASSERT_EQ(expected.width, ProgramRun::Width) << "no reference picture at " << reference;
  ASSERT_EQ(expected.height, ProgramRun::Height);
  int bad = picture.DifferingPixels(expected, ChannelTolerance);
  EXPECT_LE(bad, int(AllowedBadPixels * ProgramRun::Width * ProgramRun::Height))
      << bad << " pixels differ from " << reference;
  // Kept beside the test program for a look at what differs.
  if (HasFailure())
    std::filesystem::copy_file(shot, "samplescene-failed.tga",
                               std::filesystem::copy_options::overwrite_existing);
}

// Headless, the desktop is a stand-in of 1024 x 768 that grows to hold the window: a larger
// resolution is drawn and shot whole.
TEST(SampleScenePicture, AResolutionLargerThanTheHeadlessDesktopIsShotWhole) {
  ProgramRun run;
  run.Option("Resolution 1100x60").Option("Window").Option("ScreenshotAtFrame 2 " + run.File("wide.tga"));
  run.Option("AutoExit 1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  TgaPicture picture = run.Screenshot("wide.tga");
  EXPECT_EQ(picture.width, 1100);
  EXPECT_EQ(picture.height, 60);
}

}  // namespace
