// The input script a run is played from: what cannot be read is said, and a long script of bad lines
// does not bury the log; mouse buttons are keys of their own, and waits on the game's state hold the
// steps counted from them until the state is there, or end the run when it does not come.
#include <gtest/gtest.h>

#include <string>

#include "engine/system/_wintel/zinputscript.h"
#include "engine/system/zinputscriptcondition.h"
#include "engine/system/zrunexitcode.h"
#include "engine/zstdlib/zstring.h"
#include "tests/common/lwtest.h"

namespace {

// "level <n>": holds once the test's level has reached n.
class LevelCondition : public ZInputScriptCondition {
 public:
  LevelCondition() : ZInputScriptCondition("level", "<whole number>") {}
  bool Reads(const std::string& argument) const override {
    return !argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos;
  }
  bool Holds(const std::string& argument) const override { return level >= std::stoi(argument); }
  int level = 0;
};

class InputScriptTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
  TempDir dir;
  ZInputScript script;
  LevelCondition level;
  ~InputScriptTest() override { SetRunExitCode(0); }

  // The console lines carried out so far: without a console each is said as one it cannot run.
  int CarriedLines() { return log.Count("ERROR: No console to run"); }
};

// The first line of each kind of fault is said with its number; the others of that kind are
// counted in one line. The good lines still run.
TEST_F(InputScriptTest, BadLinesAreSaidOncePerKindAndCounted) {
  std::string text = "5 tap S\n";
  for (int i = 0; i < 30000; ++i) text += "soon tap S\n";
  for (int i = 0; i < 3; ++i) text += "7 wiggle S\n";
  text += "9 console Dir\n";
  script.Parse(text, "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 2u);
  EXPECT_EQ(log.Count("ERROR: Input script"), 4) << log.text();
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 2 needs a frame number from 1: 'soon tap S'; the "
                   "line is left out"));
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt: 29999 more lines need a frame number from 1; they are "
                   "left out"));
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 30002 needs down, up, tap, console, plug, pull, pad, "
                   "move, wait or end"));
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt: 2 more lines need down, up, tap, console, plug, pull, pad, "
                   "move, wait or end"));
  EXPECT_LT(log.text().size(), 2000u);
}

// A controller is named by its number in the script, 1 to 8.
TEST_F(InputScriptTest, ControllersArePluggedAndPulledByTheirNumber) {
  script.Parse("3 plug 1\n4 pull 8\n5 plug 0\n6 pull 9\n7 plug one\n", "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 2u);
  EXPECT_EQ(script.GetSteps()[0].action, ZInputScript::ACTION_PLUG);
  EXPECT_EQ(script.GetSteps()[0].controller, 1);
  EXPECT_EQ(script.GetSteps()[1].action, ZInputScript::ACTION_PULL);
  EXPECT_EQ(script.GetSteps()[1].controller, 8);
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 3 needs a controller number from 1 to 8: '5 plug 0'"))
      << log.text();
}

// A controller's control is named as SDL's controller database names it and given a value within an
// axis's range; a controller not plugged in is said when the step comes.
TEST_F(InputScriptTest, AControllersControlIsMovedByItsSdlNameToAValue) {
  script.Parse(
      "3 pad 2 dpup 1\n4 pad 1 leftx -32768\n5 pad 2 dpup\n6 pad 9 a 1\n7 pad 1 wheel 1\n"
      "8 pad 1 lefty 40000\n9 pad 1 a 1 2\n",
      "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 2u);
  EXPECT_EQ(script.GetSteps()[0].action, ZInputScript::ACTION_PAD);
  EXPECT_EQ(script.GetSteps()[0].controller, 2);
  EXPECT_EQ(script.GetSteps()[0].line, "dpup");
  EXPECT_EQ(script.GetSteps()[0].value, 1);
  EXPECT_EQ(script.GetSteps()[1].line, "leftx");
  EXPECT_EQ(script.GetSteps()[1].value, -32768);
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 3 needs a controller number from 1 to 8, a "
                   "control SDL names and its value from -32768 to 32767: '5 pad 2 dpup'"))
      << log.text();
  EXPECT_TRUE(log.Contains("ERROR: Input script play.txt: 4 more lines need a controller number"))
      << log.text();
  script.Feed(3);
  EXPECT_TRUE(log.Contains("ERROR: Controller 2 is not plugged in to move its dpup (line 1)")) << log.text();
}

// A mouse movement is two whole counts, right and down; anything else in the line leaves it out.
TEST_F(InputScriptTest, MouseMovementsAreTwoWholeCounts) {
  script.Parse(
      "3 move 40 -12\n4 move -7 0\n5 move 40\n6 move 4.5 1\n7 move 1 2 3\n8 move left 2\n"
      "9 move 999999999 0\n",
      "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 2u);
  EXPECT_EQ(script.GetSteps()[0].action, ZInputScript::ACTION_MOVE);
  EXPECT_EQ(script.GetSteps()[0].dx, 40);
  EXPECT_EQ(script.GetSteps()[0].dy, -12);
  EXPECT_EQ(script.GetSteps()[1].dx, -7);
  EXPECT_EQ(script.GetSteps()[1].dy, 0);
  EXPECT_TRUE(log.Contains(
      "ERROR: Input script play.txt line 3 needs two whole numbers of mouse counts: '5 move 40'"))
      << log.text();
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt: 4 more lines need two whole numbers of mouse counts"))
      << log.text();
}

// A folder named as the script, or a file that cannot be opened, is said; no input is played.
TEST_F(InputScriptTest, AScriptThatIsAFolderOrCannotBeOpenedIsSaid) {
  EXPECT_FALSE(script.Load(dir.path().c_str()));
  EXPECT_TRUE(log.Contains("ERROR: Unable to read the input script " + dir.path() +
                           " (it is a folder); no input is played"))
      << log.text();
  EXPECT_FALSE(script.Load(dir.File("missing.txt").c_str()));
  EXPECT_TRUE(log.Contains("(No such file or directory); no input is played")) << log.text();
  EXPECT_TRUE(script.IsEmpty());
}

// A script saved by an editor that puts a byte-order mark in front keeps its first step.
TEST_F(InputScriptTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
  dir.Write("marked.txt", std::string(Utf8Bom) + "3 tap S\n5 console Dir\n");
  ASSERT_TRUE(script.Load(dir.File("marked.txt").c_str()));
  ASSERT_EQ(script.GetSteps().size(), 2u) << log.text();
  EXPECT_EQ(script.GetSteps()[0].frame, 3);
  EXPECT_EQ(script.GetSteps()[0].lineNumber, 1);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The mouse's buttons are named as keys are and go with them in a chord; other mouse names are
// refused with the keys' fault.
TEST_F(InputScriptTest, MouseButtonsAreKeysOfTheirOwnNames) {
  script.Parse("3 down MouseLeft\n4 up mouseleft\n5 tap Ctrl+MouseRight\n6 tap MouseMiddle\n7 tap Mouse4\n",
               "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 4u) << log.text();
  const int left = ZInputScript::MouseButtonBase + 1, middle = left + 1, right = left + 2;
  EXPECT_EQ(script.GetSteps()[0].keys, std::vector<int>{left});
  EXPECT_EQ(script.GetSteps()[1].keys, std::vector<int>{left});
  ASSERT_EQ(script.GetSteps()[2].keys.size(), 2u);
  EXPECT_EQ(script.GetSteps()[2].keys[1], right);
  EXPECT_EQ(script.GetSteps()[3].keys, std::vector<int>{middle});
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 5 needs keys named as SDL names them or mouse "
                   "buttons (MouseLeft, MouseMiddle, MouseRight), joined by '+': '7 tap Mouse4'"))
      << log.text();
}

struct BadWaitLine {
  const char* line;
  const char* fault;
};

class BadWaitLineTest : public InputScriptTest, public ::testing::WithParamInterface<BadWaitLine> {};

// A wait names a condition the game registered, in that condition's form, and the most frames it
// may take; a frame counted with '+' needs a wait above it.
TEST_P(BadWaitLineTest, IsLeftOutWithWhatItLacks) {
  script.Parse(std::string("1 tap S\n") + GetParam().line + "\n", "play.txt");
  EXPECT_EQ(script.GetSteps().size(), 1u);
  EXPECT_TRUE(log.Contains(std::string("ERROR: Input script play.txt line 2 needs ") + GetParam().fault))
      << log.text();
  EXPECT_TRUE(log.Contains(std::string("'") + GetParam().line + "'; the line is left out")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadWaitLineTest,
    ::testing::Values(
        BadWaitLine{"5 wait level 3", "'within' and the most frames to wait (1 or more) at the end"},
        BadWaitLine{"5 wait level 3 within 0", "'within' and the most frames to wait (1 or more) at the end"},
        BadWaitLine{"5 wait level 3 within ten",
                    "'within' and the most frames to wait (1 or more) at the end"},
        BadWaitLine{"5 wait level three within 10", "a condition of the form level <whole number>"},
        BadWaitLine{
            "5 wait weather sunny within 10",
            "a condition the game knows (health, notice, hint, window, mapicon, rounds, bombtimer, shown, "
            "sound, says, clock, settled, level)"},
        BadWaitLine{"+5 tap S", "a wait above it for its frame counted with '+'"},
        BadWaitLine{"+x tap S", "a whole number of frames after '+'"},
        BadWaitLine{"5 end now", "nothing after end"}),
    [](const ::testing::TestParamInfo<BadWaitLine>& info) { return "Line" + std::to_string(info.index); });

// The steps after a wait count from the frame it first held, however late that is; a wait among
// them starts where they put it, and steps of the run's start keep their own frames meanwhile.
TEST_F(InputScriptTest, StepsAfterAWaitCountFromTheFrameItHeld) {
  script.Parse(
      "5 wait level 1 within 100\n"
      "+0 console A\n"
      "+2 console B\n"
      "+2 wait level 2 within 100\n"
      "+1 console C\n"
      "7 console D\n",
      "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 6u) << log.text();
  auto feedTo = [&](int from, int to) {
    for (int frame = from; frame <= to; ++frame) script.Feed(frame);
  };
  feedTo(1, 20);
  EXPECT_EQ(CarriedLines(), 1) << "only the line of frame 7 runs while the level is 0";
  EXPECT_EQ(script.HeldAt(0), -1);
  level.level = 1;
  feedTo(21, 21);
  EXPECT_EQ(script.HeldAt(0), 21);
  EXPECT_EQ(CarriedLines(), 2) << "+0 runs on the frame the wait holds";
  feedTo(22, 22);
  EXPECT_EQ(CarriedLines(), 2);
  level.level = 2;  // the second wait starts checking at 23
  feedTo(23, 23);
  EXPECT_EQ(CarriedLines(), 3) << "+2: frame 23";
  EXPECT_EQ(script.HeldAt(1), 23);
  feedTo(24, 24);
  EXPECT_EQ(CarriedLines(), 4) << "+1 after the second wait: frame 24";
  EXPECT_FALSE(script.HasFailed());
  EXPECT_EQ(RunExitCode(), 0);
}

// A wait that does not hold in its frames ends the run with a line that names it and exit code 1;
// the steps counted from it never run.
TEST_F(InputScriptTest, AWaitThatDoesNotHoldInTimeEndsTheRun) {
  script.Parse("5 wait level 3 within 10\n+1 console A\n", "play.txt");
  for (int frame = 1; frame <= 14; ++frame) script.Feed(frame);
  EXPECT_FALSE(script.HasFailed());
  script.Feed(15);
  EXPECT_TRUE(script.HasFailed());
  EXPECT_EQ(RunExitCode(), ZInputScript::WaitFailedExitCode);
  EXPECT_TRUE(
      log.Contains("ERROR: Input script play.txt line 1: 'level 3' did not hold within 10 frames "
                   "(frames 5 to 15); the run ends"))
      << log.text();
  level.level = 3;
  for (int frame = 16; frame <= 30; ++frame) script.Feed(frame);
  EXPECT_EQ(CarriedLines(), 0);
  EXPECT_EQ(log.Count("did not hold"), 1);
}

// An end step ends the run before its frame with exit code 0: no step after it runs, and the run
// knows beforehand when it comes (a step counted from a wait once that wait has held).
TEST_F(InputScriptTest, AnEndStepEndsTheRunBeforeItsFrame) {
  script.Parse(
      "3 console A\n"
      "5 wait level 1 within 100\n"
      "+2 end\n"
      "30 end\n"
      "31 console B\n",
      "play.txt");
  ASSERT_EQ(script.GetSteps().size(), 5u) << log.text();
  for (int frame = 1; frame <= 9; ++frame) script.Feed(frame);
  EXPECT_FALSE(script.EndsBefore(29)) << "the wait has not held";
  EXPECT_TRUE(script.EndsBefore(30));
  level.level = 1;
  script.Feed(10);
  EXPECT_EQ(script.HeldAt(0), 10);
  EXPECT_FALSE(script.EndsBefore(11));
  EXPECT_TRUE(script.EndsBefore(12)) << "+2 from frame 10";
  script.Feed(11);
  EXPECT_FALSE(script.HasEnded());
  script.Feed(12);
  EXPECT_TRUE(script.HasEnded());
  EXPECT_TRUE(log.Contains("Input script play.txt line 3: the run ends before frame 12")) << log.text();
  for (int frame = 13; frame <= 40; ++frame) script.Feed(frame);
  EXPECT_EQ(CarriedLines(), 1) << "only the line before the end ran";
  EXPECT_EQ(log.Count("the run ends"), 1);
  EXPECT_FALSE(script.HasFailed());
  EXPECT_EQ(RunExitCode(), 0);
}

}  // namespace
