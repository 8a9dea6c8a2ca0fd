// The sample's load menu played as a person plays it: the profile made with the new-profile menu is
// listed, and "Continue" resumes it: its zone's loading screen swaps itself for the zone, the
// tutorial. (A damaged profile among others is said and removed in FrontEndProgram.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/sampletutorial.h"

namespace {

using Keys = OptionWindowKeys;

// Frames by which each step has long come: the new profile's OK after its menu opened; the profile
// shown once the search and the load have been said (a second each).
constexpr int OkAt = 170, ContinueAt = 310;

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

// Makes the offered profile with the new-profile menu, as a person does.
void MakeProfile(ProgramRun& run) {
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Keys::Press(Keys::MenuAt, "Return") + Keys::Press(OkAt, "Return"))
      .Option("AutoExit 5")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles/");
  ASSERT_TRUE(std::filesystem::exists(profiles + SampleFrontEnd::DefaultPlayerName + ".dat")) << run.Output();
}

// The bands of rows holding a lit pixel, from the top: the lines of text the picture shows.
int TextLines(const TgaPicture& picture) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < picture.height; ++y) {
    bool lit = false;
    for (int x = 0; x < picture.width && !lit; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      lit = std::max({c.r, c.g, c.b}) > 100;
    }
    lines += lit && !inLine;
    inLine = lit;
  }
  return lines;
}

// The profile's page: its number, its name, its zone, difficulty and charisma each on a line of its
// own, not written over each other in the layout's corner.
TEST(LoadMenuProgram, TheProfilesPageShowsEachOfItsTextsOnALineOfItsOwn) {
  ProgramRun run;
  MakeProfile(run);
  if (HasFatalFailure()) return;
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             ProgramRun::Step(ContinueAt + 90, "tap Ctrl+F12"))
      .Option("Resolution 640x480")
      .Option("AutoExit 9");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture page = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(page.empty()) << run.Output();
  EXPECT_GE(TextLines(page), 5);
}

TEST(LoadMenuProgram, AProfileContinuedFromTheLoadMenuLoadsItsZoneThroughItsLoadingScreen) {
  ProgramRun run;
  MakeProfile(run);
  if (HasFatalFailure()) return;

  // Right from "New profile" to "Load profile"; with one profile "Continue" has the focus.
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             Keys::Press(ContinueAt, "Return"))
      .Option("AutoExit 10");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const size_t loader = run.Output().find(Pushed(SampleFrontEnd::ResumeLevelLoader));
  ASSERT_NE(loader, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(Pushed(SampleTutorial::Scene), loader), std::string::npos) << run.Output();
}

}  // namespace
