// The hero's collision volume in the built program: the console's "PlayerDisplayColiBounds 1" draws
// it over the scene as a white box around him with a line down to his feet, and "0" takes it away.
//
// Read against a run alike but for the console lines: the display's texts are white too, and the
// characters move between the pictures.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// The view's plain debug colour.
constexpr u32 White = 0xFFFFFF;
constexpr int On = 42, Shown = 45, Off = 46, Hidden = 49;

// Screenshots at Shown and Hidden; with the display switched on between them when asked.
void Play(ProgramRun& run, bool display) {
  std::string script = ProgramRun::Step(Shown, "tap Ctrl+F12") + ProgramRun::Step(Hidden, "tap Ctrl+F12");
  if (display)
    script += ProgramRun::Step(On, "console PlayerDisplayColiBounds 1") +
              ProgramRun::Step(Off, "console PlayerDisplayColiBounds 0");
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((Hidden + 3) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
}

TEST(SampleHeroCollisionProgram, TheConsoleShowsTheHerosCollisionBoxAndTakesItAway) {
  ProgramRun plain, switched;
  Play(plain, false);
  Play(switched, true);
  if (HasFatalFailure()) return;
  const TgaPicture shown = switched.Screenshot("pic0001.tga"), hidden = switched.Screenshot("pic0002.tga");
  ASSERT_EQ(hidden.width, 640) << switched.Output();
  const TgaPicture without = plain.Screenshot("pic0001.tga"), later = plain.Screenshot("pic0002.tga");
  ASSERT_EQ(later.width, 640) << plain.Output();
  EXPECT_GE(shown.PixelsNear(White, 40) - without.PixelsNear(White, 40), 1000) << "the box's edges";
  EXPECT_EQ(hidden.DifferingPixels(later, 8), 0) << "switched off";
}

}  // namespace
