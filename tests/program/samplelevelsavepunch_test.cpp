// A game quick-saved while the hero punches loads with him in his punch: after the quick load the
// hero's body shows the punch's pose, not his stance at rest, and the load replaced the level cleanly.
//
// Read from two pairs of runs alike but for the punch before the save: each saves (Ctrl+S), then a
// second run of the same folder quick-loads it (Ctrl+L) and takes pictures. Both loads restore the
// same scene, so what differs between their pictures is the hero's pose. A loaded game's view is not
// the unbroken run's, so their pictures are not compared; a punch resumed at its saved progress is
// told from one started over or dropped by the frames the hero's pose still moves in: after the save
// in the saving run, which plays on, and after the load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/samplelevel.h"

namespace {

constexpr int PunchAt = 40, SaveAt = 43, SavedRunEnd = 50;
constexpr int LoadAt = 20, FirstShot = 28, Shots = 3;
// The hero's body and arms in the picture's lower middle, seen by the camera behind him.
constexpr int Left = 250, Top = 320, AreaWidth = 280, AreaHeight = 160;
// Fewer pixels than this changing between two frames is a still pose.
constexpr int StillPixels = 100;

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

// Pictures taken every frame from the frame after the first one: how many of them the hero's pose
// still changes in, counted to the last change (the pose is still once the punch has ended). The
// pictures are removed, so that a later run of the folder numbers its own from 1 again.
int FramesTheHeroMovesIn(const ProgramRun& run, int shots) {
  int last = 0;
  TgaPicture previous = run.Screenshot("pic0001.tga");
  for (int i = 2; i <= shots; ++i) {
    char name[16];
    snprintf(name, sizeof name, "pic%04d.tga", i);
    TgaPicture picture = run.Screenshot(name);
    if (picture.DifferingPixelsIn(previous, Left, Top, AreaWidth, AreaHeight, 8) > StillPixels) last = i;
    previous = std::move(picture);
  }
  for (int i = 1; i <= shots; ++i) {
    char name[16];
    snprintf(name, sizeof name, "pic%04d.tga", i);
    std::filesystem::remove(run.File(name));
  }
  return last;
}

std::string ShotEveryFrame(int first, int shots) {
  std::string script;
  for (int i = 0; i < shots; ++i) script += ProgramRun::Step(first + i, "tap Ctrl+F12");
  return script;
}

// The punch saved midway goes on from its saved progress after the load and ends when the unbroken
// punch does: the saving run plays on past the save, and the load's pose changes for as many frames
// after the load as the saving run's did after the save. A punch that started over after the load
// would move for longer; a state loaded idle lets the pose rest at once.
TEST(SampleLevelSavePunchProgram, APunchSavedMidwayEndsAfterTheLoadWhenTheUnbrokenPunchEnds) {
  // The punch takes about 25 frames; the squad member walks into the hero's part of the picture from
  // about frame 75 of the level.
  constexpr int MidPunchSave = 50, MovingShots = 22;
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(ProgramRun::Step(PunchAt, "tap Q") + ProgramRun::Step(MidPunchSave, "tap Ctrl+S") +
              ShotEveryFrame(MidPunchSave + 1, MovingShots))
      .Option("AutoExit " + std::to_string((MidPunchSave + MovingShots + 2) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const int unbroken = FramesTheHeroMovesIn(run, MovingShots);
  ASSERT_GE(unbroken, 8) << "the punch goes on well past the save";
  ASSERT_LT(unbroken, MovingShots) << "and ends within the pictures";

  run.Script(ProgramRun::Step(LoadAt, "tap Ctrl+L") + ShotEveryFrame(LoadAt + 1, MovingShots))
      .Option("AutoExit " + std::to_string((MidPunchSave + MovingShots + 2) * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_NEAR(FramesTheHeroMovesIn(run, MovingShots), unbroken, 2) << "the punch resumed where it was saved";
}

}  // namespace
