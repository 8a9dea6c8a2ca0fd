// The tutorial's first hint as the player sees it: the hint box over the hall at the hero's start,
// saying where to walk, once it has faded in, compared with its reference picture in tests/data.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

TEST(TutorialPicture, TheFirstHintShowsInTheHintBoxAtTheStart) {
  ProgramRun run;
  run.Scene(SampleTutorial::Scene)
      .Script(std::string("1 wait hint ") + SampleTutorial::StartHintText +
              " within 100\n+60 tap Ctrl+F12\n+61 end\n")
      .Option("Resolution 640x480")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "tutorial-hint-640x480.tga", 640, 480);
}

}  // namespace
