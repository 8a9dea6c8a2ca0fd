// The menus' pointer as a person meets it in a 640 x 480 window: the system's cursor is hidden over
// the game's window, so the game draws its own arrow where the mouse has moved it, on the game menu
// and on the menus over the level; before the mouse ever moves there is no arrow (it would stand in
// the corner, not where the player's mouse is).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int PointerSide = 16;
// Two places on the game menu's black ground, the second below the first.
constexpr int FirstX = 200, FirstY = 150, SecondY = 300;

int PixelsNotBlack(const TgaPicture& shot, int left, int top) {
  int count = 0;
  for (int y = top; y < top + PointerSide; ++y)
    for (int x = left; x < left + PointerSide; ++x) {
      const TgaPicture::Rgb c = shot.At(x, y);
      count += c.r + c.g + c.b > 0;
    }
  return count;
}

// The arrow's inside is white; the level's textures hold no white.
int WhitePixels(const TgaPicture& shot, int left, int top) {
  int count = 0;
  for (int y = top; y < top + PointerSide; ++y)
    for (int x = left; x < left + PointerSide; ++x) {
      const TgaPicture::Rgb c = shot.At(x, y);
      count += c.r >= 250 && c.g >= 250 && c.b >= 250;
    }
  return count;
}

TEST(MenuPointerProgram, TheArrowIsDrawnWhereTheMouseMovedItAndNotBeforeItMoved) {
  constexpr int MinimumArrow = 20;  // white pixels of the arrow at the least
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Option("Resolution 640x480")
      .Option("AutoExit 3.2")
      .Script(ProgramRun::Step(90, "tap Ctrl+F12") + ProgramRun::Step(100, "move 200 150") +
              ProgramRun::Step(110, "tap Ctrl+F12") + ProgramRun::Step(120, "move 0 150") +
              ProgramRun::Step(130, "tap Ctrl+F12"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture still = run.Screenshot("pic0001.tga"), first = run.Screenshot("pic0002.tga"),
                   second = run.Screenshot("pic0003.tga");
  ASSERT_EQ(second.width, 640) << run.Output();

  EXPECT_EQ(PixelsNotBlack(still, 0, 0), 0) << "no arrow in the corner before the mouse moved";
  EXPECT_EQ(PixelsNotBlack(still, FirstX, FirstY), 0);
  EXPECT_GE(PixelsNotBlack(first, FirstX, FirstY), MinimumArrow) << "the arrow where the mouse moved it";
  EXPECT_EQ(PixelsNotBlack(first, FirstX, SecondY), 0);
  EXPECT_EQ(PixelsNotBlack(second, FirstX, FirstY), 0) << "the arrow left its first place";
  EXPECT_GE(PixelsNotBlack(second, FirstX, SecondY), MinimumArrow);
}

// Escape opens the in-game menu over the level; the arrow comes where the mouse moves it.
TEST(MenuPointerProgram, TheInGameMenuShowsTheArrowWhereTheMouseMovedIt) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Option("AutoExit 3.2")
      .Script(ProgramRun::Step(40, "tap Escape") + ProgramRun::Step(90, "tap Ctrl+F12") +
              ProgramRun::Step(100, "move 200 150") + ProgramRun::Step(110, "tap Ctrl+F12"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture before = run.Screenshot("pic0001.tga"), after = run.Screenshot("pic0002.tga");
  ASSERT_EQ(after.width, 640) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_LT(WhitePixels(before, FirstX, FirstY), 5);
  EXPECT_GE(WhitePixels(after, FirstX, FirstY), 20) << "the arrow came where the mouse moved it";
}

// In play the mouse turns the view: no menu is open, so no arrow is drawn where it moved.
TEST(MenuPointerProgram, InPlayTheMouseTurnsTheViewWithoutAnArrow) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(ProgramRun::Step(40, "move 200 150") + ProgramRun::Step(60, "tap Ctrl+F12") +
              ProgramRun::Step(70, "end"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, 640) << run.Output();
  EXPECT_LT(WhitePixels(shot, FirstX, FirstY), 5) << "no arrow where the mouse moved";
}

}  // namespace
