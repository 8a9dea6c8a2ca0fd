// The input script a run is played from: what cannot be read is said, and a long script of bad lines
// does not bury the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/system/_wintel/zinputscript.h"
#include "tests/common/lwtest.h"

namespace {

class InputScriptTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
  TempDir dir;
  ZInputScript script;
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
  EXPECT_TRUE(log.Contains(
      "ERROR: Input script play.txt line 30002 needs down, up, tap, console, plug, pull or move"));
  EXPECT_TRUE(log.Contains(
      "ERROR: Input script play.txt: 2 more lines need down, up, tap, console, plug, pull or move"));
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

}  // namespace
