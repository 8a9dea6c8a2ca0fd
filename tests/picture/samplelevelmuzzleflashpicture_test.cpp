// The rifle's muzzle flash, drawn by the program headless at 640 x 480: the hero clicks in the hall
// and his rifle fires, the display's round count going down; the first picture drawn after the shot
// shows the fire's bright spots at the muzzle, ahead of his hands beside his head, where the picture
// a few frames before the shot shows the hall. That picture is compared with its reference.
//
// The flash is told by the pixels it brightens: it is drawn adding its light to what lies behind it,
// while the few pixels the rest of the picture changes in (the guard walking in the doorway, the
// hero's arms turning to his aim) brighten no more than they darken.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int FlashWidth = 640, FlashHeight = 480;
// The first click after the level's start is taken by the rifle's readiness; the second fires.
constexpr int FirstClick = 60, SecondClick = 68, Before = 66;
// The muzzle as the camera behind the hero shows it: left of his head, at the height of his shoulders.
constexpr int MuzzleLeft = 200, MuzzleTop = 260, MuzzleWidth = 140, MuzzleHeight = 100;
// A pixel the flash lights: its red, green and blue together this much brighter.
constexpr int Lit = 150;

int PixelsBrightenedIn(const TgaPicture& before, const TgaPicture& after) {
  int count = 0;
  for (int y = MuzzleTop; y < MuzzleTop + MuzzleHeight; ++y)
    for (int x = MuzzleLeft; x < MuzzleLeft + MuzzleWidth; ++x) {
      const TgaPicture::Rgb a = before.At(x, y), b = after.At(x, y);
      if ((b.r + b.g + b.b) - (a.r + a.g + a.b) > Lit) ++count;
    }
  return count;
}

TEST(SampleLevelMuzzleFlashPicture, TheFirstPictureAfterAShotShowsTheFlashAtTheMuzzle) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(ProgramRun::Step(FirstClick, "tap MouseLeft") + ProgramRun::Step(Before, "tap Ctrl+F12") +
              ProgramRun::Step(SecondClick, "tap MouseLeft") +
              ProgramRun::Step(FirstClick, "wait rounds < 30 within 40") + "+0 tap Ctrl+F12\n")
      .Option("Resolution " + std::to_string(FlashWidth) + "x" + std::to_string(FlashHeight))
      .Option("AutoExit " + std::to_string((FirstClick + 50) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << "the shot takes a round\n" << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  const TgaPicture before = run.Screenshot("pic0001.tga"), flash = run.Screenshot("pic0002.tga");
  ASSERT_EQ(flash.width, FlashWidth) << run.Output();
  // Measured: about 840 with the flash, under 90 without.
  EXPECT_GT(PixelsBrightenedIn(before, flash), 400) << "the flash lights the muzzle";
  ExpectMatchesReference(run, "pic0002.tga", "muzzle-flash-640x480.tga", FlashWidth, FlashHeight);
}

}  // namespace
