// The hero's stance with the rifle, drawn by the program headless at 640 x 480 and compared with
// reference pictures of its own: standing, he holds the rifle before him in both hands; running (W
// held), he keeps it there while his legs run, instead of swinging his arms as the run alone would.
//
// The whole picture is compared as the other picture tests compare it; the hero's upper body, a small
// part of it, is compared again more closely, so that a pose that differs only there is seen.
#include <gtest/gtest.h>

#include <string>

#include "testpaths.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int StanceWidth = 640, StanceHeight = 480;
constexpr int StandShot = 40, RunFrom = 45, RunShot = 75;

struct StanceArea {
  int left, top, width, height;
};
// The hero's shoulders, arms and rifle as the camera behind him shows them.
constexpr StanceArea UpperBody = {270, 200, 100, 100};

TEST(SampleLevelStancePicture, TheHeroHoldsAndRunsWithTheRifleInHisHoldPose) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(ProgramRun::Step(StandShot, "tap Ctrl+F12") + ProgramRun::Step(RunFrom, "down W") +
              ProgramRun::Step(RunShot, "tap Ctrl+F12"))
      .Option("Resolution " + std::to_string(StanceWidth) + "x" + std::to_string(StanceHeight))
      .Option("AutoExit " + std::to_string((RunShot + 5) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const struct {
    const char* shot;
    const char* reference;
  } stances[] = {{"pic0001.tga", "hero-stand-rifle-640x480.tga"},
                 {"pic0002.tga", "hero-run-rifle-640x480.tga"}};
  for (const auto& stance : stances) {
    SCOPED_TRACE(stance.reference);
    ExpectMatchesReference(run, stance.shot, stance.reference, StanceWidth, StanceHeight);
    if (IsSkipped()) continue;
    const TgaPicture expected = TgaPicture::Read(std::string(testpaths::SourceData) + "/" + stance.reference);
    const int differing = run.Screenshot(stance.shot)
                              .DifferingPixelsIn(expected, UpperBody.left, UpperBody.top, UpperBody.width,
                                                 UpperBody.height, 24);
    EXPECT_LE(differing, UpperBody.width * UpperBody.height / 100) << "the arms and the rifle";
  }
}

}  // namespace
