// A game quick-saved while the hero punches loads with him in his punch: after the quick load the
// hero's body shows the punch's pose, not his stance at rest, and the load replaced the level cleanly.
// The punch goes on from where it was saved: its blow lands on the guard as many frames after the
// load as the unbroken punch's did after the save.
//
// The pose is read from two pairs of runs alike but for the punch before the save: each saves
// (Ctrl+S), then a second run of the same folder quick-loads it (Ctrl+L) and takes pictures. Both
// loads restore the same scene, so what differs between their pictures is the hero's pose. The
// pictures do not tell a punch resumed at its saved progress from one started over (the restored
// animation drives the pose either way); the frame the guard takes the blow in does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int PunchAt = 40, SaveAt = 43, SavedRunEnd = 50;
constexpr int LoadAt = 20, FirstShot = 28, Shots = 3;
// The hero's body and arms in the picture's lower middle, seen by the camera behind him.
constexpr int Left = 250, Top = 320, AreaWidth = 280, AreaHeight = 160;

// Saves at SaveAt (after a punch when asked), then loads in a run of its own and takes the pictures.
void SaveThenLoad(ProgramRun& run, bool punch) {
  std::string save = ProgramRun::Step(SaveAt, "tap Ctrl+S");
  if (punch) save = ProgramRun::Step(PunchAt, "tap Q") + save;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(save)
      .Option("AutoExit " + std::to_string(SavedRunEnd * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  std::string load = ProgramRun::Step(LoadAt, "tap Ctrl+L");
  for (int i = 0; i < Shots; ++i) load += ProgramRun::Step(FirstShot + i, "tap Ctrl+F12");
  // The load brings back the saved game time, which the end of the run counts on from.
  const int loadedFrames = FirstShot + Shots + 2 - LoadAt;
  run.Script(load).Option("AutoExit " + std::to_string((SaveAt + loadedFrames) * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
}

TEST(SampleLevelSavePunchProgram, AGameSavedMidPunchLoadsWithTheHeroInHisPunch) {
  ProgramRun atRest, punching;
  SaveThenLoad(atRest, false);
  SaveThenLoad(punching, true);
  if (HasFatalFailure()) return;
  for (int i = 1; i <= Shots; ++i) {
    SCOPED_TRACE(i);
    char name[16];
    snprintf(name, sizeof name, "pic%04d.tga", i);
    const TgaPicture rest = atRest.Screenshot(name), punch = punching.Screenshot(name);
    ASSERT_EQ(punch.width, 640) << punching.Output();
    EXPECT_GT(punch.DifferingPixelsIn(rest, Left, Top, AreaWidth, AreaHeight, 8), 4000)
        << "the punch's pose, not the stance at rest";
  }
}

// The hero walks into the yard to guard A, who halts to fire at him, and punches him once. The blow
// lands at the punch's hit frame, about forty frames after the key; the game is saved halfway. The
// saving run plays on to the blow; the loading run quick-loads that save and waits for it again. A
// punch started over at the load would land its blow later by the frames before the save, and a
// punch dropped at the load never lands it.
TEST(SampleLevelSavePunchProgram, APunchSavedMidwayLandsItsBlowAsLongAfterTheLoadAsAfterTheSave) {
  constexpr int InTheYard = 600, Punch = 805, MidPunchSave = 825, Load = 20, Within = 80;
  // A guard's hit points at the start, which the blow takes from.
  const std::string hit = std::string("health ") + SampleLevelScript::GuardA + " < 100";
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(ProgramRun::Step(10, "down A") + ProgramRun::Step(80, "up A") + ProgramRun::Step(85, "down W") +
              ProgramRun::Step(InTheYard, "up W") + ProgramRun::Step(Punch, "down Q") +
              ProgramRun::Step(Punch + 2, "up Q") + ProgramRun::Step(MidPunchSave, "tap Ctrl+S") +
              ProgramRun::Step(MidPunchSave + 1, "wait " + hit + " within " + std::to_string(Within)))
      .Option("AutoExit " + std::to_string((MidPunchSave + Within + 5) * ProgramRun::FrameStep))
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << "the blow lands after the save\n" << run.Output();
  const int afterTheSave = run.FrameTheWaitHeld(hit) - MidPunchSave;
  ASSERT_GT(afterTheSave, 10) << "the save comes well before the blow";

  run.Script(ProgramRun::Step(Load, "tap Ctrl+L") +
             ProgramRun::Step(Load + 1, "wait " + hit + " within " + std::to_string(Within)))
      // The load brings back the saved game time, which the end of the run counts on from.
      .Option("AutoExit " + std::to_string((MidPunchSave + Within + 5) * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << "the blow lands after the load\n" << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_NEAR(run.FrameTheWaitHeld(hit) - Load, afterTheSave, 1) << "the punch resumed where it was saved";
}

}  // namespace
