// The screen fades between the game menu and a level, as a person sees it: Return on "New profile"
// and on its OK; the auto-save screen saves the profile and gives way, the menu's screen fader darkens
// the screen, and the first zone's loader is asked for only once the screen is black. The tutorial
// opens on black, which has half cleared a quarter of a second in and is gone after half a second.
// A game quick-saved while that black clears loads with it clearing on. Back from a level the game
// menu opens on black that clears too, while the program's first start shows it at once.
//
// The fade is judged by the mean brightness of the screenshots, not by their pixels: the level's
// picture is the same at its start and after the fade but for the black over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace screenfadeprogram {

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
  const double start = shots[0].MeanBrightness(), half = shots[1].MeanBrightness(),
               full = shots[2].MeanBrightness();
  EXPECT_GT(full, 20.0) << "the level's picture";
  EXPECT_LT(start, full * 0.15) << "the level opens on black";
  EXPECT_GT(half, full * 0.3) << "half cleared";
  EXPECT_LT(half, full * 0.75) << "half cleared";
}

// A quick save a quarter of a second into the sample level catches its black half cleared. Loaded in a
// second run, the black goes on clearing: a second after the saved frame the level shows as bright as
// it did a second after the save in the run that saved.
TEST(ScreenFadeProgram, ASaveTakenAsTheLevelOpensLoadsWithTheBlackClearing) {
  const int savedAt = ProgramRun::FrameAt(0.25), later = ProgramRun::FrameAt(1.0);
  // The frame after the load is the saved frame again.
  constexpr int LoadAt = 20, ResumedAt = LoadAt + 1;
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(ProgramRun::Step(savedAt, "tap Ctrl+S") + ProgramRun::Step(savedAt, "tap Ctrl+F12") +
              ProgramRun::Step(savedAt + later, "tap Ctrl+F12") +
              ProgramRun::Step(savedAt + later + 1, "end"))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const double saved = run.Screenshot("pic0001.tga").MeanBrightness(),
               unbroken = run.Screenshot("pic0002.tga").MeanBrightness();
  for (const char* name : {"pic0001.tga", "pic0002.tga"}) std::filesystem::remove(run.File(name));
  EXPECT_GT(unbroken, 20.0) << "the level's picture";
  EXPECT_GT(saved, unbroken * 0.2) << "saved with the black half cleared";
  EXPECT_LT(saved, unbroken * 0.8) << "saved with the black half cleared";

  run.Script(ProgramRun::Step(LoadAt, "tap Ctrl+L") + ProgramRun::Step(ResumedAt, "tap Ctrl+F12") +
             ProgramRun::Step(ResumedAt + later, "tap Ctrl+F12") +
             ProgramRun::Step(ResumedAt + later + 1, "end"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  const double loaded = run.Screenshot("pic0001.tga").MeanBrightness(),
               cleared = run.Screenshot("pic0002.tga").MeanBrightness();
  EXPECT_NEAR(loaded, saved, unbroken * 0.1) << "the load shows the black as the save caught it";
  EXPECT_NEAR(cleared, unbroken, unbroken * 0.05) << "the black has cleared as in the unbroken run";
}

// The game menu reached from a level opens on black, which clears as a level's does; at the
// program's first start it shows at once. Both runs look at the menu scene's first frame, at a
// quarter of a second, as the menu's texts come up, and once the menu has opened.
TEST(ScreenFadeProgram, TheGameMenuOpensOnBlackAfterALevelAndAtOnceAtTheFirstStart) {
  const std::string menuScene = std::string("shown ") + SampleFrontEnd::MenuSystemName;
  const std::string looks = "+0 tap Ctrl+F12\n+" + std::to_string(OpeningFrames / 2) + " tap Ctrl+F12\n+" +
                            std::to_string(OpeningFrames + 10) + " tap Ctrl+F12\n+" +
                            std::to_string(OpeningFrames + 11) + " end\n";
  const auto brightness = [](const ProgramRun& run) {
    std::vector<double> means;
    for (const char* name : {"pic0001.tga", "pic0002.tga", "pic0003.tga"})
      means.push_back(run.Screenshot(name).MeanBrightness());
    return means;
  };
  ProgramRun first;
  first.Scene(SampleFrontEnd::LoaderScene)
      .Script("1 wait " + menuScene + " within 600\n" + looks)
      .HangGuard(600);
  ASSERT_EQ(first.Run(), 0) << first.Output();
  const std::vector<double> atStart = brightness(first);

  // Escape opens the in-game menu, whose third entry leads back to the game menu.
  ProgramRun back;
  back.Scene(SampleLevel::Name)
      .Script("1 wait health Hero > 0 within 400\n+20 down Escape\n+22 up Escape\n+23 wait window " +
              std::string(SampleLevelMenus::InGameMenuName) +
              " within 300\n+40 tap Down\n+50 tap Down\n+60 tap Return\n+61 wait " + menuScene +
              " within 1500\n" + looks)
      .HangGuard(600);
  ASSERT_EQ(back.Run(), 0) << back.Output();
  EXPECT_FALSE(back.OutputContains("ERROR")) << back.Output();
  const std::vector<double> afterLevel = brightness(back);

  EXPECT_EQ(afterLevel[0], 0.0) << "the menu opens on black";
  EXPECT_GT(atStart[1], 0.0) << "at the first start the menu's texts come up at once";
  EXPECT_LT(afterLevel[1], atStart[1] * 0.7) << "after a level the black is half cleared";
  EXPECT_GT(afterLevel[1], atStart[1] * 0.3) << "after a level the black is half cleared";
  EXPECT_GT(atStart[2], 0.0);
  EXPECT_NEAR(afterLevel[2], atStart[2], atStart[2] * 0.05) << "the black is gone";
}

}  // namespace screenfadeprogram
