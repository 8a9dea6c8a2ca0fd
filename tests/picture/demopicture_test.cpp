// The sample's demo mode as a person switches it at 640 x 480: the keys J, A, B, U on the game menu
// put the demo window in its place, the same keys bring the game menu back, and once more the demo
// window, whose button plays the sample level as the first demo's zone. The demo window and the
// game menu after it are compared with references in tests/data ("demo-<n>-640x480.tga").
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/frontend/sampledemo.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

// The key sequence, a key every four frames from the frame, and the wait for the window it opens.
std::string Sequence(int from, const std::string& window) {
  std::string script;
  for (const char* key : {"J", "A", "B", "U"}) {
    script += "+" + std::to_string(from) + " tap " + key + "\n";
    from += 4;
  }
  return script + "+" + std::to_string(from) + " wait window " + window + " within 200\n";
}

TEST(DemoPicture, TheKeySequenceSwitchesDemoModeOnAndOffAndTheDemoPlaysTheLevel) {
  const std::string menu = SampleFrontEnd::GameMenu, demo = SampleDemo::WindowName;
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script("1 wait window " + menu + " within 400\n" + Sequence(10, demo) + "+10 tap Ctrl+F12\n" +
              Sequence(20, menu) + "+10 tap Ctrl+F12\n" + Sequence(20, demo) + "+10 tap Return\n" +
              "+11 wait health Hero > 0 within 2000\n")
      .Option("Resolution 640x480")
      .Option("AutoExit 20")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("Execute Push Scene ") + SampleDemo::LevelLoader))
      << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    ExpectMatchesReference(run, "pic000" + std::to_string(i) + ".tga",
                           "demo-" + std::to_string(i) + "-640x480.tga", 640, 480);
  }
}

}  // namespace
