// The arena's split screen at 640 x 480: player 1's view above, player 2's below, each with the HUD
// of its own player, compared with the reference picture "arena-split-640x480.tga" in tests/data.
#include <gtest/gtest.h>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/arena/samplearena.h"

namespace {

TEST(SampleArenaPicture, TheSplitScreenMatchesItsReference) {
  ProgramRun run;
  run.Scene(SampleArena::Name)
      .Script(ProgramRun::Step(40, "tap Ctrl+F12"))
      .Option("Resolution 640x480")
      .Option("AutoExit 1")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "arena-split-640x480.tga", 640, 480);
}

}  // namespace
