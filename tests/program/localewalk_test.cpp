// Every scene of the sample finds in its own locale each text its windows and its display ask for:
// started on the scene, the program runs its first seconds (its windows' texts are looked up as the
// scene loads, its display's and its characters' as they first show) without a "failing to get
// locale resource" line. The scenes are those the sample writes, found in its project folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace {

// The scenes below the sample's SCENES folder, named as the engine asks for them (the depot as
// "Singleplayer\\C02B\\C02B-Depot"): one a packed scene part.
std::vector<std::string> SampleScenes() {
  const std::filesystem::path scenes = std::filesystem::path(ProgramRun::SampleProjectFolder()) / "SCENES";
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scenes, error)) {
    if (entry.path().extension() != ".buf") continue;
    std::string name = entry.path().lexically_relative(scenes).replace_extension().string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SceneLocale : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneLocale, EveryTextTheSceneAsksForIsInItsLocale) {
  ProgramRun run;
  run.Scene(GetParam()).Script("400 end\n").HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Sample, SceneLocale, testing::ValuesIn(SampleScenes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
