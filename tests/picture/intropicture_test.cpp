// The sample's intro as a person watches it at 640 x 480 from the program's start: the two logo
// movies play through, then the intro film's cuts show their titles one after the other, each fading
// in. Escape does nothing in the first cut, ends the second, and in the third ends the film, which
// leads to the game menu at once. Each title and the menu after it are compared with references in
// tests/data ("intro-<n>-640x480.tga").
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/films/sampleintro.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

// The film's third cut alone lasts six seconds (300 frames): a menu open well before is one the key
// brought.
constexpr int MenuWithin = 150;

std::string IntroScript() {
  return "1 wait shown Title0 within 400\n"
         // The title is half-way through its fade in.
         "+12 tap Ctrl+F12\n"
         "+25 tap Escape\n"
         // Each title has faded in by then.
         "+40 tap Ctrl+F12\n"
         // The first cut ends by itself after its two seconds.
         "+41 wait shown Title1 within 200\n"
         "+40 tap Ctrl+F12\n"
         "+45 tap Escape\n"
         // After the second cut the film waits two seconds for the music before the third.
         "+46 wait shown Title2 within 200\n"
         "+40 tap Ctrl+F12\n"
         "+45 tap Escape\n"
         "+46 wait window " +
         std::string(SampleFrontEnd::GameMenu) + " within " + std::to_string(MenuWithin) +
         "\n"
         "+10 tap Ctrl+F12\n";
}

TEST(IntroPicture, TheMoviesPlayThenEscapeSkipsTheFilmToTheGameMenu) {
  ProgramRun run;
  run.Scene(SampleIntro::Scene)
      .Script(IntroScript())
      .Option("Resolution 640x480")
      .Option("AutoExit 16")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The movie player names the window's rectangle on the desktop as each movie starts: both
  // movies play over the whole window.
  std::istringstream lines(run.Output());
  int movies = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(")rect ");
    int left = 0, top = 0, right = 0, bottom = 0;
    if (at == std::string::npos ||
        sscanf(line.c_str() + at, ")rect %d %d %d %d", &left, &top, &right, &bottom) != 4)
      continue;
    ++movies;
    EXPECT_EQ(right - left, 640) << line;
    EXPECT_EQ(bottom - top, 480) << line;
  }
  EXPECT_EQ(movies, 2) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("Execute Push Scene ") + SampleFrontEnd::LoaderScene))
      << run.Output();
  // The script's waits held: the menu came up inside its frames after the last Escape.
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  // The first title fades in: at first its letters are grey, then white.
  const TgaPicture fading = run.Screenshot("pic0001.tga"), faded = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(fading.empty());
  ASSERT_FALSE(faded.empty());
  EXPECT_EQ(fading.PixelsNear(0xFFFFFF, 60), 0);
  EXPECT_GT(fading.width * fading.height - fading.PixelsNear(0x000000, 20), 50);
  EXPECT_GT(faded.PixelsNear(0xFFFFFF, 60), 50);
  for (int i = 2; i <= 5; ++i) {
    SCOPED_TRACE(i);
    ExpectMatchesReference(run, "pic000" + std::to_string(i) + ".tga",
                           "intro-" + std::to_string(i - 1) + "-640x480.tga", 640, 480);
  }
}

}  // namespace
