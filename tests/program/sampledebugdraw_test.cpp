// Debug displays of the sample level in the built program: a console variable switches a display
// on, its lines and boxes are drawn over the scene in the display's colour, and switching it off
// takes them away again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

struct Display {
  const char* variable;
  u32 colour;  // of its lines; nothing in the level's picture has it
  int pixels;  // at least this many when shown
};

// The box around the room the hero stands in (the hall: its edges run along the hall's walls), and
// the follow slots' boxes with the red ring around the hero.
constexpr Display Displays[] = {{"ShowHeroRoom", 0xAA8800, 500}, {"Show_Follow", 0xFF0000, 100}};

TEST(SampleDebugDrawProgram, TheConsoleSwitchesTheDisplaysLinesOnAndOff) {
  // For each display: a picture with it shown, then one after it was switched off.
  constexpr int First = 40, Step = 8;
  std::string script;
  int frame = First;
  for (const Display& d : Displays) {
    script += ProgramRun::Step(frame, std::string("console ") + d.variable + " 1") +
              ProgramRun::Step(frame + 3, "tap Ctrl+F12") +
              ProgramRun::Step(frame + 4, std::string("console ") + d.variable + " 0") +
              ProgramRun::Step(frame + 7, "tap Ctrl+F12");
    frame += Step;
  }
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((frame + 4) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();

  int shot = 1;
  for (const Display& d : Displays) {
    SCOPED_TRACE(d.variable);
    char on[32], off[32];
    snprintf(on, sizeof on, "pic%04d.tga", shot++);
    snprintf(off, sizeof off, "pic%04d.tga", shot++);
    const TgaPicture shown = run.Screenshot(on), hidden = run.Screenshot(off);
    ASSERT_EQ(shown.width, 640) << run.Output();
    ASSERT_EQ(hidden.width, 640) << run.Output();
    EXPECT_GE(shown.PixelsNear(d.colour, 40), d.pixels) << "shown";
    EXPECT_EQ(hidden.PixelsNear(d.colour, 40), 0) << "switched off";
  }
}

}  // namespace
