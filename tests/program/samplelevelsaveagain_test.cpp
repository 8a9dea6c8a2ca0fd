// A quick save of the sample level, quick-loaded in a second run and saved again on the frame after
// the load, holds the first save's bytes but for what moves on with that frame and what the load
// leaves for the frame to settle (listed in quicksavebytes.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/quicksavebytes.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

using QuickSaveBytes::Buffers;

constexpr int SaveAt = 60, SavedRunEnd = 65;
constexpr int LoadAt = 20;

TEST(SampleLevelSaveAgainProgram, ASaveOnTheFrameAfterAQuickLoadHoldsTheFirstSavesBytes) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(ProgramRun::Step(SaveAt, "tap Ctrl+S"))
      .Option("AutoExit " + std::to_string(SavedRunEnd * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const Buffers first = QuickSaveBytes::QuickSave(run);
  ASSERT_FALSE(first.empty());

  // The load brings back the saved game time, which the end of the run counts on from.
  run.Script(ProgramRun::Step(LoadAt, "tap Ctrl+L") + ProgramRun::Step(LoadAt + 1, "tap Ctrl+S"))
      .Option("AutoExit " + std::to_string(SavedRunEnd * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  QuickSaveBytes::ExpectSavedAgain(first, QuickSaveBytes::QuickSave(run));
}

}  // namespace
