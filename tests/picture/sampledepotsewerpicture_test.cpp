// The depot's sewer menu over the level, drawn by the program headless and compared with the
// reference picture tests/data/depot-sewer-menu-640x480.tga: the hero has played the objectives'
// chain and climbed into the opened manhole in the pen; the game camera looks out over the pen's
// fence, whose top edge runs across the middle of the view (the red beyond it is the yard's, not the
// menu's), the lamp's flares over it, the menu's shade over both, and the menu's title and its one
// button stand over all of it.
// The window system draws over the level's picture without clearing it: its texts come after the
// level and nothing of the level hides them, neither the fence nor the flares.
//
// Frames are one fixed step long, so the picture is the same on any machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/depot/sampledepotfence.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace depotsewerpicture {

constexpr int Width = 640, Height = 480;
// The manhole has been opened and climbed into within these frames of the gate's notice, and the
// menu has opened within the next 300.
constexpr int SewerMenuWithin = DepotPlay::ManholeOpened + 300;

// The fence's colour, or that colour under the shade the menu lies on (SampleWindowBackdrop), which
// covers the menus' layout while the menu is open.
bool IsFence(TgaPicture::Rgb c) {
  constexpr u32 fence = SampleDepotFence::FenceColour;
  const auto near = [c](int kept) {
    const auto channel = [kept](int shift) { return int((fence >> shift) & 0xFF) * kept / 255; };
    return std::abs(c.r - channel(16)) <= 6 && std::abs(c.g - channel(8)) <= 6 &&
           std::abs(c.b - channel(0)) <= 6;
  };
  return near(255) || near(255 - int(SampleWindowBackdrop::ShadeAlpha));
}

// A letter of the focused button: its text is drawn in the focus colour (255, 200, 40), which the
// window system's focus pulse blends with no less than 150 of 255 over whatever lies below, so that
// it stays a strong yellow over the sky, the fence and the flares alike (where the red of the yard
// beyond the fence, or the flares' white, is never that yellow).
bool IsFocusLetter(TgaPicture::Rgb c) {
  static_assert(SampleFrontEnd::FocusColour.r == 255 && SampleFrontEnd::FocusColour.g == 200 &&
                SampleFrontEnd::FocusColour.b == 40);
  return c.r >= 160 && c.g >= 118 && c.r >= c.g && c.b <= 130 && c.r - c.b >= 90;
}

// The first row from the top at which the column shows the fence; -1 when it shows none.
int FenceTop(const TgaPicture& picture, int x) {
  for (int y = 0; y < picture.height; ++y)
    if (IsFence(picture.At(x, y))) return y;
  return -1;
}

// The button's letters in the middle third of the view, in the rows from top to bottom (included).
int FocusLetters(const TgaPicture& picture, int top, int bottom) {
  int count = 0;
  for (int y = std::max(top, 0); y <= std::min(bottom, picture.height - 1); ++y)
    for (int x = Width / 3; x < Width * 2 / 3; ++x) count += IsFocusLetter(picture.At(x, y));
  return count;
}

TEST(SampleDepotSewerPicture, TheSewerMenuStandsWholeOverTheFenceAndTheFlares) {
  const std::string script = DepotPlay::SkipTheCut() +
                             ProgramRun::Step(5, "wait health Hero = 300 within 10") + DepotPlay::TheChain() +
                             "+1 wait window " + SampleDepotEnd::SewerMenuName + " within " +
                             std::to_string(SewerMenuWithin) + "\n+40 tap Ctrl+F12\n+42 end\n";
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("AutoExit 60");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "depot-sewer-menu-640x480.tga", Width, Height);

  const TgaPicture picture = run.Screenshot("pic0001.tga");
  ASSERT_EQ(picture.width, Width);
  // The fence fills the view below its top edge (the column at the right is clear of the menu's texts).
  const int fenceTop = FenceTop(picture, Width - 20);
  ASSERT_GT(fenceTop, Height / 4) << "the fence's top edge";
  ASSERT_LT(fenceTop, Height * 3 / 4) << "the fence's top edge";
  EXPECT_TRUE(IsFence(picture.At(Width / 2, Height - 20))) << "the fence below the menu";
  // The button's text row runs across the fence's top edge: its letters show above the edge and,
  // the lower half of the row, over the fence, where the flares shine too.
  EXPECT_GT(FocusLetters(picture, fenceTop - 10, fenceTop - 1), 40) << "above the fence's edge";
  EXPECT_GT(FocusLetters(picture, fenceTop, fenceTop + 10), 40) << "over the fence";
}

}  // namespace depotsewerpicture
