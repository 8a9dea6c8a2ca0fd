// The sample level seen from high in the yard: a camera near the yard's ceiling stands in the yard
// and shows its floor. Looking down there (and the dead hero's camera, which pitches down over his
// body) once showed only the view's empty background, below the dead menu too, which then smeared
// as it slid in.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// Walked into the yard (as the level's play tests do).
std::string WalkIntoTheYard() {
  return ProgramRun::Step(10, "down A") + ProgramRun::Step(80, "up A") + ProgramRun::Step(85, "down W") +
         ProgramRun::Step(540, "up W");
}

// The share of the picture in the view's background colour, where no room is drawn.
double EmptyShare(const TgaPicture& picture) {
  return double(picture.PixelsNear(0x181C28, 2)) / (double(picture.width) * picture.height);
}

TgaPicture RunAndShoot(ProgramRun& run, const std::string& script, double seconds) {
  run.Scene(SampleLevel::Name)
      .Script(script)
      .Option("Resolution 640x480")
      .Option("AutoExit " + std::to_string(seconds))
      .HangGuard(900);
  EXPECT_EQ(run.Run(), 0) << run.Output();
  return run.Screenshot("pic0001.tga");
}

TEST(SampleLevelRoomView, LookingDownInTheYardShowsItsFloor) {
  ProgramRun run;
  const TgaPicture shot = RunAndShoot(
      run, WalkIntoTheYard() + ProgramRun::Step(570, "move 0 400") + ProgramRun::Step(600, "tap Ctrl+F12"),
      12.2);
  ASSERT_EQ(shot.width, 640) << run.Output();
  EXPECT_LT(EmptyShare(shot), 0.05);
}

TEST(SampleLevelRoomView, TheDeadMenuShowsTheLevelBehindIt) {
  constexpr int DeadMenuShown = 1850;
  ProgramRun run;
  const TgaPicture shot =
      RunAndShoot(run, WalkIntoTheYard() + ProgramRun::Step(DeadMenuShown, "tap Ctrl+F12"), 37.2);
  ASSERT_EQ(shot.width, 640) << run.Output();
  ASSERT_TRUE(run.OutputContains("Hero died")) << run.Output();
  EXPECT_LT(EmptyShare(shot), 0.05);
}

}  // namespace
