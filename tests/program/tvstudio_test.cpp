// The news film that closes the tutorial's area, by itself: its texts come up, and Escape skips it
// to the hub. (The tutorial played through to it is the campaign test's first part.)
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/samplehub.h"
#include "tools/samplescene/sampletvstudio.h"

namespace {

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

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
