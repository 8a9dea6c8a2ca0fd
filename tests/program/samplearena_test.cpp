// The king-of-the-hill arena in the built program: started directly, it splits the screen between
// its two players, top and bottom, and runs headless without a fault.
#include "tools/samplescene/samplearena.h"

#include <gtest/gtest.h>

#include "tests/common/programrun.h"

namespace {

TEST(SampleArenaProgram, TwoPlayersShareTheScreenTopAndBottom) {
  ProgramRun run;
  run.Scene(SampleArena::Name).Option("Resolution 640x480").Option("AutoExit 1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Slot: 0, SViewPort 0,0,640,240")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Slot: 1, SViewPort 0,240,640,480")) << run.Output();
}

}  // namespace
