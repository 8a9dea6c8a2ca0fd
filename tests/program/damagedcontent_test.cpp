// Every damaged copy of each file of the sample content (the sample scene, the level, the front end
// and the scenes between them, the error scene, the films, their scripts and the stream file): cut to
// nothing, to half or by one byte, its header zeroed, a folder in its place, bytes flipped by three seeds.
// Each copy is played by the damage sweep (tools/scenerun), which loads the scenes that read the
// file in the engine as the program does and draws a few frames of them: a copy either runs or is
// refused with its line, none ends the sweep with a signal, a trap or a sanitizer report, and none
// keeps blocks of the engine's heap. One sweep a group of files, one engine for all its copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "tests/common/programrun.h"

namespace {

constexpr int DamagesPerFile = 8;

// Files of a folder of the project whose names start with the prefix.
struct FileSet {
  const char* folder;  // below the project; "" for the project's own folder
  const char* prefix;
};

struct ContentGroup {
  const char* name;
  const char* scenes;  // the scenes that read the group's files, as the sweep takes them
  std::vector<FileSet> files;
};

// The files of the sets, named below the project, in order.
std::vector<std::string> FilesOf(const std::string& project, const std::vector<FileSet>& sets) {
  std::vector<std::string> files;
  for (const FileSet& set : sets) {
    const std::string folder = set.folder[0] ? std::string(set.folder) + "/" : "";
    for (const auto& entry : std::filesystem::directory_iterator(project + "/" + folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.rfind(set.prefix, 0) == 0) files.push_back(folder + name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class DamagedContent : public ::testing::TestWithParam<ContentGroup> {};

std::string GroupName(const ::testing::TestParamInfo<ContentGroup>& info) { return info.param.name; }

TEST_P(DamagedContent, EveryCopyRunsOrIsRefusedWithItsLine) {
  const ContentGroup& group = GetParam();
  ProgramRun run;
  const std::vector<std::string> files = FilesOf(run.ProjectPath(), group.files);
  ASSERT_FALSE(files.empty());
  std::vector<std::string> arguments = {run.ProjectPath(), group.scenes};
  arguments.insert(arguments.end(), files.begin(), files.end());
  EXPECT_EQ(run.RunProgram(testpaths::DamageSweep, arguments), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("Sanitizer")) << run.Output();
  EXPECT_FALSE(run.OutputContains("runtime error")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  const int copies = int(files.size()) * DamagesPerFile;
  EXPECT_TRUE(run.OutputContains(std::to_string(copies) + " damaged copies:")) << run.Output();
  // Every copy has its outcome.
  std::istringstream lines(run.Output());
  int outcomes = 0;
  for (std::string line; std::getline(lines, line);)
    outcomes += line.find(": ran") != std::string::npos || line.find(": refused: ") != std::string::npos;
  EXPECT_EQ(outcomes, copies) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Sample, DamagedContent,
    ::testing::Values(
        ContentGroup{"Scene", "Sample", {{"SCENES", "Sample."}, {"SCRIPTS", "Crate."}}},
        ContentGroup{
            "Level", "SampleLevel", {{"SCENES", "SampleLevel."}, {"SCRIPTS", "Sample"}, {"", "streams.wav"}}},
        ContentGroup{"Menu", "LW-Startup", {{"SCENES", "LW-Startup."}, {"SCRIPTS", "SampleMenuOpening."}}},
        ContentGroup{"Loaders",
                     "StartLoader,Cutscenes\\MovieCuts\\LW_MC01A\\Loader",
                     {{"SCENES", "StartLoader."}, {"SCENES/Cutscenes/MovieCuts/LW_MC01A", ""}}},
        // The scene a scene that cannot be loaded gives way to.
        ContentGroup{"ErrorScene", "AllLevels\\ScratchedDisc", {{"SCENES/AllLevels", ""}}}),
    GroupName);

// The intro film and the credits film; the two news films on the TV studio's layer.
INSTANTIATE_TEST_SUITE_P(
    Films, DamagedContent,
    ::testing::Values(ContentGroup{"Films",
                                   "LW-Intro,Cutscenes\\MovieCuts\\LW_MC10\\Loader",
                                   {{"SCENES", "LW-Intro."}, {"SCENES/Cutscenes/MovieCuts/LW_MC10", ""}}},
                      ContentGroup{
                          "News",
                          "Cutscenes\\MovieCuts\\LW_MC01B\\Loader,Cutscenes\\MovieCuts\\LW_MC02\\Loader",
                          {{"SCENES/Cutscenes/MovieCuts/LW_MC01B", ""},
                           {"SCENES/Cutscenes/MovieCuts/LW_MC02", ""}}}),
    GroupName);

}  // namespace
