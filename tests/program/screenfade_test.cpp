// The screen fades between the game menu and a level, as a person sees it: Return on "New profile"
// and on its OK; the auto-save screen saves the profile and gives way, the menu's screen fader darkens
// the screen, and the first zone's loader is asked for only once the screen is black. The tutorial
// opens on black, which has half cleared a quarter of a second in and is gone after half a second.
//
// The fade is judged by the mean brightness of the screenshots, not by their pixels: the level's
// picture is the same at its start and after the fade but for the black over it.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplescreenfader.h"
#include "tools/samplescene/sampletutorial.h"

namespace screenfadeprogram {

// The mean of the red, green and blue of every pixel, 0-255.
double MeanBrightness(const TgaPicture& picture) {
  if (picture.empty()) return 0.0;
  double sum = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const TgaPicture::Rgb rgb = picture.At(x, y);
      sum += rgb.r + rgb.g + rgb.b;
    }
  }
  return sum / (3.0 * picture.width * picture.height);
}

// The frames of the menu's fade and of the level's.
const int FadeFrames = ProgramRun::FrameAt(SampleScreenFader::ClosingMilliseconds / 1000.0);
const int OpeningFrames = ProgramRun::FrameAt(SampleScreenFader::OpeningMilliseconds / 1000.0);

TEST(ScreenFadeProgram, TheMenuDarkensBeforeTheLevelIsAskedForAndTheLevelOpensOnBlackThatClears) {
  const std::string darkening = std::string("shown ") + SampleScreenFader::Name;
  const std::string inLevel = "health Hero > 0";
  // The level's pictures: as it opens, half way through its fade and once it is over.
  const std::string script =
      "1 wait window " + std::string(SampleFrontEnd::GameMenu) +
      " within 400\n+5 tap Return\n+6 wait window " + SampleFrontEnd::NewMenu +
      " within 400\n+10 tap Return\n+11 wait " + darkening + " within 400\n+1 wait " + inLevel +
      " within 1000\n+1 tap Ctrl+F12\n+" + std::to_string(OpeningFrames / 2) + " tap Ctrl+F12\n+" +
      std::to_string(OpeningFrames + 10) + " tap Ctrl+F12\n+" + std::to_string(OpeningFrames + 11) + " end\n";
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(script).HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Execute Push Scene " + std::string(SampleTutorial::Scene))) << run.Output();

  // The menu's cover came up as the auto-save screen gave way, and the level came a whole fade later.
  const int darkened = run.FrameTheWaitHeld(darkening), opened = run.FrameTheWaitHeld(inLevel);
  ASSERT_GT(darkened, 0) << run.Output();
  EXPECT_GE(opened - darkened, FadeFrames) << run.Output();

  const TgaPicture shots[] = {run.Screenshot("pic0001.tga"), run.Screenshot("pic0002.tga"),
                              run.Screenshot("pic0003.tga")};
  for (const TgaPicture& shot : shots) ASSERT_EQ(shot.width, ProgramRun::Width) << run.Output();
  const double start = MeanBrightness(shots[0]), half = MeanBrightness(shots[1]),
               full = MeanBrightness(shots[2]);
  EXPECT_GT(full, 20.0) << "the level's picture";
  EXPECT_LT(start, full * 0.15) << "the level opens on black";
  EXPECT_GT(half, full * 0.3) << "half cleared";
  EXPECT_LT(half, full * 0.75) << "half cleared";
}

}  // namespace screenfadeprogram
