// The news film that closes the tutorial's area, by itself: its texts, the channel's logo and the
// film grain come up, and Escape skips it to the hub. (The tutorial played through to it is the campaign
// test's first part.)
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/films/sampletvstudio.h"
#include "tools/samplescene/hub/samplehub.h"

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

// The logo's corner of a 640 x 480 picture: the fader puts the logo's 32 pixels at (32, 27).
constexpr int LogoLeft = 16, LogoTop = 12, LogoSide = 64;
// The film grain's first row of specks along the picture's top edge, where nothing else is drawn.
constexpr int GrainLeft = 100, GrainWidth = 400, GrainHeight = 10;

int BrightPixelsIn(const TgaPicture& picture, int left, int top, int width, int height) {
  int count = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const TgaPicture::Rgb p = picture.At(x, y);
      if (p.r + p.g + p.b > 3 * 128) ++count;
    }
  return count;
}

// The corner is black before the cut's first frames; the logo fades in as the cut starts and out
// again before it ends, when the corner is black again. The grain's specks lie over the film.
TEST(TvStudioProgram, ShowsTheFilmGrainAndTheChannelLogoFadingInAndOut) {
  ProgramRun run;
  run.Scene(SampleTvStudio::Scene)
      .Script(std::string("2 tap Ctrl+F12\n3 wait shown ") + SampleTvStudio::LogoName +
              " within 400\n+60 tap Ctrl+F12\n+560 tap Ctrl+F12\n+561 end\n")
      .Option("Resolution 640x480")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture before = run.Screenshot("pic0001.tga"), shown = run.Screenshot("pic0002.tga"),
                   after = run.Screenshot("pic0003.tga");
  ASSERT_FALSE(after.empty()) << run.Output();
  EXPECT_GT(shown.DifferingPixelsIn(before, LogoLeft, LogoTop, LogoSide, LogoSide, 24), 300);
  EXPECT_EQ(after.DifferingPixelsIn(before, LogoLeft, LogoTop, LogoSide, LogoSide, 24), 0);
  EXPECT_GT(BrightPixelsIn(shown, GrainLeft, 0, GrainWidth, GrainHeight), 4);
}

}  // namespace
