// Two runs of the sample level with the same input script and a fixed frame step are the same run:
// the same pictures and the same log, line for line, whatever else the machine is doing. A scripted
// player can then be written against one run and hold in every other.
//
// The run walks the hero through the hall into the yard behind the game camera, turns the view with
// the mouse, and fights guard A there (he fires at the hero, the hero punches him), while the squad
// member follows; places are printed along the way, so the log shows where any run went another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// The frames of the screenshots: in the hall, after the mouse turned the view, in the fight, after it.
constexpr int RepeatShots[] = {150, 330, 700, 950};
constexpr int RepeatEndFrame = 960;

std::string RepeatScript() {
  std::vector<std::pair<int, std::string>> steps = {{10, "down A"},     {80, "up A"},        {85, "down W"},
                                                    {200, "move 40 0"}, {260, "move -40 0"}, {600, "up W"}};
  for (int frame = 610; frame < 900; frame += 15)
    steps.insert(steps.end(), {{frame, "down Q"}, {frame + 2, "up Q"}});
  for (int frame : RepeatShots)
    steps.insert(steps.end(), {{frame - 1, "console Dir 2"}, {frame, "tap Ctrl+F12"}});
  // The reader wants the lines in the order of their frames.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string script;
  for (const auto& [frame, action] : steps) script += ProgramRun::Step(frame, action);
  return script;
}

void RunRepeatLevel(ProgramRun& run) {
  run.Scene(SampleLevel::Name)
      .Script(RepeatScript())
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((RepeatEndFrame + 0.5) * ProgramRun::FrameStep))
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
}

TEST(SampleLevelRepeatProgram, TwoRunsOfTheSameScriptShowAndLogTheSame) {
  ProgramRun first, second;
  RunRepeatLevel(first);
  RunRepeatLevel(second);
  if (HasFatalFailure()) return;
  for (size_t i = 0; i < std::size(RepeatShots); ++i) {
    char name[32];
    snprintf(name, sizeof name, "pic%04zu.tga", i + 1);
    const TgaPicture a = first.Screenshot(name), b = second.Screenshot(name);
    ASSERT_FALSE(a.empty()) << name << first.Output();
    EXPECT_EQ(a.DifferingPixels(b), 0) << "the picture at frame " << RepeatShots[i];
  }
  const std::string a = first.OutputWithoutFolder(), b = second.OutputWithoutFolder();
  EXPECT_TRUE(a == b) << FirstDifferingLine(a, b);
  EXPECT_GT(first.OutputCount("ZGROUP::HeroPlace ["), 3) << "the places were printed";
}

}  // namespace
