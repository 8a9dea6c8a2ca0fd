// The sample's front end played as a person plays it: the program starts on the loader scene, which
// swaps itself for the menu scene; Return on the game menu's first button opens the new-profile
// menu, whose name is offered and is edited here (up from OK to the name, a letter, down to OK); its
// OK saves the profile in the run's home and starts the first zone, the tutorial, through its loader,
// after asking whether to replace a profile of that name. The menu's "Quit" ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

constexpr auto Step = &ProgramRun::Step;

// A key pressed on one frame and let go two frames later.
std::string Press(int frame, const std::string& key) {
  return Step(frame, "down " + key) + Step(frame + 2, "up " + key);
}

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

// The profiles folder below the documents folder the run's environment names, and whether it holds
// the file.
bool ProfileWritten(const ProgramRun& run, const std::string& file) {
  return std::filesystem::exists(run.File("documents/Larkspur Wardens/Profiles/" + file));
}

// Frames by which each step has long come: the menus open within a second, the profile is saved
// within two more, and the level is loaded a few frames after the loader.
constexpr int NewProfileAt = 80, EditAt = 140, OkAt = 190;

// From OK up to the name (past Space, the two rows of letters), a K typed there, and down again to
// OK, from the frame on: the keys are pressed within 45 frames.
std::string TypeKIntoTheName(int frame) {
  std::string script;
  for (int i = 0; i < 4; ++i, frame += 5) script += Press(frame, "Up");
  script += Press(frame, "K");
  for (int i = 0; i < 4; ++i) script += Press(frame += 5, "Down");
  return script;
}
// The frame by which the load menu has long shown a damaged profile's message.
constexpr int RemoveAt = 300;

TEST(FrontEndProgram, ANewProfileLeadsFromTheMenuToTheTutorial) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Press(NewProfileAt, "Return") + TypeKIntoTheName(EditAt) + Press(OkAt, "Return"))
      .Option("AutoExit 8")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  // The loader swapped for the menu scene, then the first zone's loader and the tutorial, in that order.
  const std::string steps[] = {Pushed(SampleFrontEnd::MenuScene), Pushed(SampleFrontEnd::FirstLevelLoader),
                               Pushed(SampleTutorial::Scene)};
  size_t at = 0;
  for (const std::string& step : steps) {
    at = run.Output().find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << run.Output();
  }
  // The offered name and the letter typed (the keyboard's unshifted K).
  EXPECT_TRUE(ProfileWritten(run, std::string(SampleFrontEnd::DefaultPlayerName) + "k.dat")) << run.Output();
}

// A profiles folder that cannot be written: the new profile's save is said, with what to do.
TEST(FrontEndProgram, AProfileThatCannotBeWrittenIsSaid) {
  if (geteuid() == 0) GTEST_SKIP() << "a folder's permissions do not hold for root";
  ProgramRun run;
  const std::string profiles = run.File("Documents/Larkspur Wardens/Profiles");
  std::filesystem::create_directories(profiles);
  std::filesystem::permissions(profiles,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Press(NewProfileAt, "Return") + Press(OkAt, "Return"))
      .Option("AutoExit 6")
      .HangGuard(600);
  const int exitCode = run.Run();
  std::filesystem::permissions(profiles, std::filesystem::perms::owner_all);
  ASSERT_EQ(exitCode, 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: The profile could not be saved in ")) << run.Output();
  EXPECT_TRUE(run.OutputContains("check that the folder can be written and the disk has room"))
      << run.Output();
}

// A new profile named as one that exists: the auto-save screen asks "Replace it?" under "No" and
// "Yes" (the first focused). Yes (Right, Return) replaces the profile and starts the level; No
// (Return) or Escape goes back to the new-profile menu, where another name makes a profile of its own.
struct ReplaceCase {
  const char* name;
  std::string answer;  // the keys from the frame the question is up
  bool replaces;
};

class FrontEndReplaceProgram : public ::testing::TestWithParam<ReplaceCase> {};

constexpr int AskedAt = OkAt + 110, EditAgainAt = AskedAt + 60, OkAgainAt = EditAgainAt + 50;

TEST_P(FrontEndReplaceProgram, TheReplaceQuestionIsAnsweredByItsButtonsAndEscape) {
  ProgramRun run;
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles");
  const std::string existing = std::string(SampleFrontEnd::DefaultPlayerName) + ".dat";
  std::filesystem::create_directories(profiles);
  { std::ofstream(profiles + "/" + existing) << "old"; }
  const std::string otherName = TypeKIntoTheName(EditAgainAt) + Press(OkAgainAt, "Return");
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Press(NewProfileAt, "Return") + Press(OkAt, "Return") + GetParam().answer +
              (GetParam().replaces ? "" : otherName))
      .Option("AutoExit 14")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Pushed(SampleFrontEnd::FirstLevelLoader))) << "not stuck\n" << run.Output();
  EXPECT_EQ(std::filesystem::file_size(profiles + "/" + existing) != 3, GetParam().replaces);
  EXPECT_EQ(ProfileWritten(run, std::string(SampleFrontEnd::DefaultPlayerName) + "k.dat"),
            !GetParam().replaces);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FrontEndReplaceProgram,
    testing::Values(ReplaceCase{"Yes", Press(AskedAt, "Right") + Press(AskedAt + 10, "Return"), true},
                    ReplaceCase{"No", Press(AskedAt, "Return"), false},
                    ReplaceCase{"Escape", Press(AskedAt, "Escape"), false}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Started on the level, Control+L with no quick save leads through the loader to the menu, which
// says that the game could not be loaded; its "Ok" leads to the game menu, where Return on "New
// profile" and Return on its OK (auto-save on) end nothing: the auto-save screen writes the profile
// and moves on to the level's loader, as it does after a start on the loader.
TEST(FrontEndProgram, AQuickLoadWithoutASaveLeadsToTheMenuWhoseNewProfileIsSaved) {
  constexpr int QuickLoadAt = 20;
  ProgramRun run;
  run.Scene(SampleFrontEnd::LevelScene)
      .Script(Step(QuickLoadAt, "tap Ctrl+L") + Step(QuickLoadAt + 1, "wait window LoadError within 1000") +
              "+5 tap Return\n+6 wait window GameMenu within 400\n+5 tap Return\n"
              "+6 wait window NewMenu within 400\n+10 tap Return\n")
      .Option("AutoExit 14")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Pushed(SampleFrontEnd::MenuScene))) << run.Output();
  EXPECT_TRUE(ProfileWritten(run, std::string(SampleFrontEnd::DefaultPlayerName) + ".dat")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Pushed(SampleFrontEnd::FirstLevelLoader))) << "not stuck\n" << run.Output();
}

TEST(FrontEndProgram, WithoutAnAnswerTheMenuStays) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Option("AutoExit 4").HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(Pushed(SampleFrontEnd::MenuScene))) << run.Output();
  EXPECT_FALSE(run.OutputContains(Pushed(SampleFrontEnd::FirstLevelLoader))) << run.Output();
  EXPECT_FALSE(ProfileWritten(run, std::string(SampleFrontEnd::DefaultPlayerName) + ".dat"));
}

// A damaged profile among good ones: the load menu says it (the load error window, its buttons' texts,
// and its line), and the others stay: its "Remove" takes the damaged file away and the profiles load again
// without an error. The good profiles are made the way a person makes them, with the new-profile menu.
TEST(FrontEndProgram, ADamagedProfileIsSaidAndTheOthersStayLoadable) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Press(NewProfileAt, "Return") + Press(OkAt, "Return"))
      .Option("AutoExit 6")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string profiles = run.File("documents/Larkspur Wardens/Profiles/");
  const std::string made = profiles + SampleFrontEnd::DefaultPlayerName + ".dat";
  ASSERT_TRUE(std::filesystem::exists(made)) << run.Output();
  std::filesystem::copy_file(made, profiles + "Second.dat");
  std::filesystem::copy_file(made, profiles + "Broken.dat");
  std::filesystem::resize_file(profiles + "Broken.dat", std::filesystem::file_size(made) / 2);

  // Right from "New profile" to "Load profile"; then, once the search and the load have been
  // shown (a second each), the damaged file's message, whose second button removes the file.
  // Its buttons read as texts, not as the keys of the texts.
  const std::string buttons =
      ProgramRun::Step(NewProfileAt + 30, std::string("wait says Text ") + SampleFrontEnd::RetryLoadingText +
                                              " within " + std::to_string(RemoveAt - 120)) +
      "+0 wait says TextLocked " + SampleFrontEnd::RemoveDamagedFileText + " within 5\n";
  run.Script(Press(NewProfileAt, "Right") + Press(NewProfileAt + 20, "Return") + buttons +
             Press(RemoveAt, "Right") + Press(RemoveAt + 10, "Return"))
      .Option("AutoExit 12");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputCount("Broken.dat is damaged; the other profiles are loaded"), 1) << run.Output();
  EXPECT_FALSE(run.OutputContains("Sanitizer")) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(profiles + "Broken.dat")) << run.Output();
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_TRUE(std::filesystem::exists(profiles + "Second.dat"));
}

TEST(FrontEndProgram, QuitOnTheGameMenuEndsTheProgram) {
  ProgramRun run;
  // Right twice moves from "New profile" past "Load profile" to "Quit" (the menu's buttons form a
  // row). The run would end by itself only much later.
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Press(NewProfileAt, "Right") + Press(NewProfileAt + 10, "Right") +
              Press(NewProfileAt + 20, "Return"))
      .Option("AutoExit 60")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("AutoExit OK")) << "ended by the menu\n" << run.Output();
  const size_t menu = run.Output().find(Pushed(SampleFrontEnd::MenuScene));
  ASSERT_NE(menu, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find("Execute Pop Scene", menu), std::string::npos) << run.Output();
}

}  // namespace
