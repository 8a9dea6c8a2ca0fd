// The sample's load menu played as a person plays it: a damaged profile among the profiles is said
// (the load error message with "Retry" and "Remove"), "Remove" takes it away and the list loads again
// without it, and the profile left is continued: its zone's loading screen swaps itself for the level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"

namespace {

using Keys = OptionWindowKeys;

// Frames by which each step has long come: the new profile's OK after its menu opened; the damaged
// file's message after the search and the load have been shown (a second each); the list loaded
// again after the removal.
constexpr int OkAt = 170, RemoveAt = 300, ContinueAt = 460;

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

TEST(LoadMenuProgram, AfterADamagedProfileIsRemovedTheOtherIsContinuedThroughItsLoadingScreen) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Keys::Press(Keys::MenuAt, "Return") + Keys::Press(OkAt, "Return"))
      .Option("AutoExit 5")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles/");
  const std::string made = profiles + SampleFrontEnd::DefaultPlayerName + ".dat";
  ASSERT_TRUE(std::filesystem::exists(made)) << run.Output();
  std::filesystem::copy_file(made, profiles + "Broken.dat");
  std::filesystem::resize_file(profiles + "Broken.dat", std::filesystem::file_size(made) / 2);

  // Right from "New profile" to "Load profile"; the message's second button removes the damaged
  // file; the one profile left has "Continue" focused.
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             Keys::Press(RemoveAt, "Right") + Keys::Press(RemoveAt + 10, "Return") +
             Keys::Press(ContinueAt, "Return"))
      .Option("AutoExit 12");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputCount("Broken.dat is damaged; the other profiles are loaded"), 1) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(profiles + "Broken.dat"));
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const size_t loader = run.Output().find(Pushed(SampleFrontEnd::ResumeLevelLoader));
  ASSERT_NE(loader, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(Pushed(SampleFrontEnd::LevelScene), loader), std::string::npos) << run.Output();
}

}  // namespace
