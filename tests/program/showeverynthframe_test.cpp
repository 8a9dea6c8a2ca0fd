// "ShowEveryNthFrame": a run that shows only every nth frame's picture is the run that shows them
// all. Every frame is still walked for drawing (what the game decides from it, the guards' sight
// among it, stays the same); only the pictures between go nowhere, so the screen keeps the last one
// shown until the next.
//
// The run walks the hero from the hall into the yard behind the game camera, turns the view with
// the mouse and fights guard A there, printing the places on the way, as the repeat test's run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// Screenshots after frames that are no multiple of 7, the last one before the script ends the run.
constexpr int Shots[] = {330, 702};
constexpr int EndFrame = 703;

std::string WalkAndFightScript() {
  std::vector<std::pair<int, std::string>> steps = {
      {10, "down A"},
      {80, "up A"},
      {85, "down W"},
      {200, "move 40 0"},
      {260, "move -40 0"},
      {600, "up W"},
      {149, "console Dir 2"},
      // What the screen shows after frames 99 and 101, both walking.
      {100, "console Dump walk99.tga"},
      {102, "console Dump walk101.tga"},
      {EndFrame, "end"}};
  for (int frame = 610; frame < 700; frame += 15)
    steps.insert(steps.end(), {{frame, "down Q"}, {frame + 2, "up Q"}});
  for (int frame : Shots) steps.insert(steps.end(), {{frame - 1, "console Dir 2"}, {frame, "tap Ctrl+F12"}});
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string script;
  for (const auto& [frame, action] : steps) script += ProgramRun::Step(frame, action);
  return script;
}

// The run's log without its folder and without the command line, which names the option.
std::string LogWithoutCommandLine(const ProgramRun& run) {
  std::string log = run.OutputWithoutFolder();
  const size_t line = log.find("Starting engine, Commandline=");
  if (line != std::string::npos) log.erase(line, log.find('\n', line) - line);
  return log;
}

TEST(ShowEveryNthFrameProgram, EverySeventhFrameShownLogsAndEndsAsEveryFrameShown) {
  ProgramRun every, seventh;
  for (ProgramRun* run : {&every, &seventh}) {
    run->Scene(SampleLevel::Name).Script(WalkAndFightScript()).Option("EnableConsole").HangGuard(900);
    if (run == &every) run->ShowEveryFrame();
    ASSERT_EQ(run->Run(), 0) << run->Output();
    EXPECT_TRUE(run->OutputContains("the run ends before frame " + std::to_string(EndFrame)))
        << run->Output();
  }
  for (const char* name : {"pic0001.tga", "pic0002.tga"}) {
    const TgaPicture a = every.Screenshot(name), b = seventh.Screenshot(name);
    ASSERT_FALSE(a.empty()) << name << every.Output();
    EXPECT_EQ(a.DifferingPixels(b), 0) << name;
  }
  const std::string a = LogWithoutCommandLine(every), b = LogWithoutCommandLine(seventh);
  EXPECT_TRUE(a == b) << FirstDifferingLine(a, b);
  EXPECT_GT(every.OutputCount("ZGROUP::HeroPlace ["), 2) << "the places were printed";
  // Frames 99 and 101 were not shown: the screen kept frame 98's picture.
  for (ProgramRun* run : {&every, &seventh})
    ASSERT_FALSE(run->Screenshot("walk99.tga").empty()) << run->Output();
  EXPECT_GT(every.Screenshot("walk99.tga").DifferingPixels(every.Screenshot("walk101.tga")), 0);
  EXPECT_EQ(seventh.Screenshot("walk99.tga").DifferingPixels(seventh.Screenshot("walk101.tga")), 0);
}

}  // namespace
