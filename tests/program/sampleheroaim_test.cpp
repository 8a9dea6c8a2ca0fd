// The hero's rifle in the built program, as a player sees it from behind him: a shot bends his upper
// body toward where he aims, and a shot while aiming precisely (the right button held) kicks the
// view by the rifle's recoil.
//
// Each is read from two runs that are alike but for the shot, screenshots taken after it: the
// hero's pose shows in the middle of the picture, where the camera behind him shows him; the view's
// kick moves the whole picture, so the rooms at the picture's sides differ too.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int Width = 640, Height = 480;
// The display's boxes end above this row; below it lies the scene alone.
constexpr int Below = 200;
constexpr int AimFrom = 40, ShotAt = 60, ShotTaken = 70;

TgaPicture Shoot(bool precisionAim, bool shot) {
  std::string script = ProgramRun::Step(ShotTaken, "tap Ctrl+F12");
  if (precisionAim) script += ProgramRun::Step(AimFrom, "down MouseRight");
  if (shot) script += ProgramRun::Step(ShotAt, "tap MouseLeft");
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Script(script)
      .Option("AutoExit " + std::to_string((ShotTaken + 5) * ProgramRun::FrameStep))
      .HangGuard(600);
  EXPECT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  TgaPicture picture = run.Screenshot("pic0001.tga");
  EXPECT_EQ(picture.width, Width) << run.Output();
  return picture;
}

// Pixels that differ in the middle of the scene (where the hero is) and at its sides.
struct Difference {
  int middle, sides;
};

Difference Compare(const TgaPicture& a, const TgaPicture& b) {
  constexpr int Tolerance = 8, Quarter = Width / 4, Rows = Height - Below;
  return {a.DifferingPixelsIn(b, Quarter, Below, 2 * Quarter, Rows, Tolerance),
          a.DifferingPixelsIn(b, 0, Below, Quarter, Rows, Tolerance) +
              a.DifferingPixelsIn(b, 3 * Quarter, Below, Quarter, Rows, Tolerance)};
}

TEST(SampleHeroAimProgram, AShotBendsTheHerosUpperBodyTowardHisAimAndLeavesTheViewStill) {
  const TgaPicture still = Shoot(false, false), shot = Shoot(false, true);
  if (HasFailure()) return;
  const Difference d = Compare(still, shot);
  EXPECT_GT(d.middle, 500) << "the hero's arms and shoulders turn with the aim";
  EXPECT_LT(d.sides, 50) << "the view kicks only in precision aim";
}

TEST(SampleHeroAimProgram, AShotInPrecisionAimKicksTheView) {
  const TgaPicture aiming = Shoot(true, false), shot = Shoot(true, true);
  if (HasFailure()) return;
  const Difference d = Compare(aiming, shot);
  EXPECT_GT(d.sides, 5000) << "the whole picture moved with the view";
}

}  // namespace
