// The sample's load menu played as a person plays it: the profile made with the new-profile menu is
// listed, and "Continue" resumes it: its zone's loading screen swaps itself for the level. (A damaged
// profile among others is said and removed in FrontEndProgram.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"

namespace {

using Keys = OptionWindowKeys;

// Frames by which each step has long come: the new profile's OK after its menu opened; the profile
// shown once the search and the load have been said (a second each).
constexpr int OkAt = 170, ContinueAt = 310;

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

TEST(LoadMenuProgram, AProfileContinuedFromTheLoadMenuLoadsTheLevelThroughItsLoadingScreen) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Keys::Press(Keys::MenuAt, "Return") + Keys::Press(OkAt, "Return"))
      .Option("AutoExit 5")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles/");
  const std::string made = profiles + SampleFrontEnd::DefaultPlayerName + ".dat";
  ASSERT_TRUE(std::filesystem::exists(made)) << run.Output();

  // Right from "New profile" to "Load profile"; with one profile "Continue" has the focus.
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             Keys::Press(ContinueAt, "Return"))
      .Option("AutoExit 10");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const size_t loader = run.Output().find(Pushed(SampleFrontEnd::ResumeLevelLoader));
  ASSERT_NE(loader, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(Pushed(SampleFrontEnd::LevelScene), loader), std::string::npos) << run.Output();
}

}  // namespace
