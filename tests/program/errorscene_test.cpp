// A scene that cannot be loaded, as a person meets it: the game menu's new profile leads to the
// tutorial, whose files are gone; the error scene comes up in its place with a window that says which
// scene could not be loaded, and its button leads back to the game menu. Without the error scene the
// game goes back to the game menu at once; without the loader scene as well, no scene is left and
// the program ends with a line and an exit code that say so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/sampleerrorscene.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

std::string PushLine(const std::string& scene) { return "Execute Push Scene " + scene; }

// The scene's part files (the scene named as the engine asks for it) taken out of the run's project.
void RemoveSceneFiles(const ProgramRun& run, const std::string& scene) {
  std::string path = run.ProjectPath() + "/SCENES/" + scene;
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::filesystem::path base = path;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base.parent_path()))
    if (entry.path().stem() == base.filename()) removed += std::filesystem::remove(entry.path());
  ASSERT_GT(removed, 0) << path;
}

void ExpectLinesInOrder(const ProgramRun& run, const std::vector<std::string>& steps) {
  size_t at = 0;
  for (const std::string& step : steps) {
    at = run.Output().find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << run.Output();
  }
}

const std::string SampleErrorSceneName =
    std::string(SampleErrorScene::Folder) + "\\" + SampleErrorScene::Base;

TEST(ErrorSceneProgram, ASceneThatCannotBeLoadedIsSaidAndItsWindowLeadsBackToTheGameMenu) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(RemoveSceneFiles(run, SampleTutorial::Scene));
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(std::string("1 wait window ") + SampleFrontEnd::GameMenu +
              " within 600\n"
              "+5 tap Return\n"
              "+6 wait window NewMenu within 400\n"
              "+10 tap Return\n"
              "+11 wait window " +
              SampleErrorScene::WindowName +
              " within 1500\n"
              "+1 wait says Message The scene " +
              SampleTutorial::Scene +
              ".gms could not be loaded. within 10\n"
              "+30 tap Ctrl+F12\n"
              "+40 tap Return\n"
              "+41 wait window " +
              SampleFrontEnd::GameMenu +
              " within 600\n"
              "+5 end\n")
      .Option("Resolution 640x480")
      .Option("AutoExit 60")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR: The error scene")) << "the error scene itself loads\n"
                                                             << run.Output();
  ExpectLinesInOrder(run, {PushLine(SampleFrontEnd::FirstLevelLoader), PushLine(SampleTutorial::Scene),
                           "Unable to find sup file", PushLine(SampleErrorSceneName),
                           PushLine(SampleFrontEnd::LoaderScene), PushLine(SampleFrontEnd::MenuScene)});
  // The window's title, its message of two lines and its button.
  const TgaPicture window = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(window.empty()) << run.Output();
  EXPECT_GT(window.PixelsNear(0xFFFFFF, 8), 600) << "the window's letters";
}

// The loader scene damaged (its buf part cut short): the run starts on it, so the error
// window comes up, and its button leads to the loader scene again. That fails too: rather than the
// error window once more, round and round, the program ends saying so.
TEST(ErrorSceneProgram, ADamagedLoaderSceneEndsTheProgramRatherThanLoopingOnTheErrorWindow) {
  ProgramRun run;
  const std::filesystem::path buf = std::filesystem::path(run.ProjectPath()) / "SCENES" /
                                    (std::string(SampleFrontEnd::LoaderScene) + ".buf");
  ASSERT_TRUE(std::filesystem::exists(buf)) << buf;
  std::filesystem::resize_file(buf, 8);
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(std::string("1 wait window ") + SampleErrorScene::WindowName +
              " within 600\n"
              "+5 tap Return\n"
              "+600 end\n")
      .Option("AutoExit 60")
      .HangGuard(600);
  EXPECT_EQ(run.Run(), ZEngineDataBase::NoSceneExitCode) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: The loader scene StartLoader could not be loaded either"))
      << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  ExpectLinesInOrder(run, {PushLine(SampleErrorSceneName), PushLine(SampleFrontEnd::LoaderScene)});
  const size_t again = run.Output().find(PushLine(SampleErrorSceneName));
  EXPECT_EQ(run.Output().find(PushLine(SampleErrorSceneName), again + 1), std::string::npos)
      << "the error window came up once\n"
      << run.Output();
}

// Scenes missing from the project: the run starts on a scene that is not there either.
struct MissingCase {
  const char* name;
  std::vector<std::string> removed;
  int exitCode;
  const char* line;
};

class MissingFallbackProgram : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFallbackProgram, TheGameGoesBackToTheGameMenuOrEndsSayingSo) {
  const MissingCase& c = GetParam();
  ProgramRun run;
  for (const std::string& scene : c.removed) ASSERT_NO_FATAL_FAILURE(RemoveSceneFiles(run, scene));
  // A run that is not ended by its missing scenes ends on the game menu.
  run.Scene("NoSuchScene")
      .Script(std::string("1 wait window ") + SampleFrontEnd::GameMenu + " within 600\n+5 end\n")
      .Option("AutoExit 60")
      .HangGuard(600);
  EXPECT_EQ(run.Run(), c.exitCode) << run.Output();
  EXPECT_TRUE(run.OutputContains(c.line)) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Sanitizer")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, MissingFallbackProgram,
    ::testing::Values(
        MissingCase{"ErrorScene",
                    {SampleErrorSceneName},
                    0,
                    "ERROR: The error scene AllLevels\\ScratchedDisc could not be loaded; back to the loader "
                    "scene StartLoader"},
        MissingCase{"ErrorSceneAndLoader",
                    {SampleErrorSceneName, SampleFrontEnd::LoaderScene},
                    ZEngineDataBase::NoSceneExitCode,
                    "ERROR: The loader scene StartLoader could not be loaded either"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
