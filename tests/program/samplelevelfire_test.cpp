// The hero's rifle in the built program, played with a person's mouse and keys: he turns the view
// onto guard A with the mouse and clicks the left button until the guard is down, the display's
// round count going down with the shots; R reloads the rifle at once. The script waits on the
// game's state (the guard's health, the rounds the display shows) rather than on counted frames:
// a wait that does not hold in its frames ends the run with exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// A step counted from the wait above it ("+<frames> <action>").
std::string CountedFromTheWait(int frames, const std::string& action) {
  return "+" + std::to_string(frames) + " " + action + "\n";
}

// Left-button clicks every eight frames, from the first frame to before the last.
std::string LeftClicks(int from, int to) {
  std::string script;
  for (int frame = from; frame < to; frame += 8) script += ProgramRun::Step(frame, "tap MouseLeft");
  return script;
}

void RunLevelToFire(ProgramRun& run, const std::string& script, double seconds) {
  run.Scene(SampleLevel::Name).Script(script).Option("AutoExit " + std::to_string(seconds)).HangGuard(900);
  EXPECT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("did not hold")) << run.Output();
}

// A to the rooms' middle line, then W into the yard, where guard A halts to fire at the hero.
constexpr int HeroInTheYard = 540;
std::string WalkIntoTheGuardsYard() {
  return ProgramRun::Step(10, "down A") + ProgramRun::Step(80, "up A") + ProgramRun::Step(85, "down W") +
         ProgramRun::Step(HeroInTheYard, "up W");
}

// Standing in the yard the hero turns the view right, onto the guard who fires at him, and clicks
// until the guard is down: the display counts the rounds down from the first shot, and the guard's
// health drops to nothing well before the clip is empty.
TEST(SampleLevelFireProgram, TheHeroAimsWithTheMouseAndClicksGuardADown) {
  const std::string guardDown = std::string("health ") + SampleLevelScript::GuardA + " < 1";
  const std::string script = WalkIntoTheGuardsYard() + ProgramRun::Step(HeroInTheYard + 1, "move 45 0") +
                             LeftClicks(HeroInTheYard + 5, HeroInTheYard + 110) +
                             ProgramRun::Step(HeroInTheYard + 5, "wait rounds < 30 within 40") +
                             ProgramRun::Step(HeroInTheYard + 5, "wait " + guardDown + " within 150");
  ProgramRun run;
  RunLevelToFire(run, script, 14.0);
  EXPECT_TRUE(run.OutputContains("'rounds < 30' held before frame")) << run.Output();
  EXPECT_TRUE(run.OutputContains("'" + guardDown + "' held before frame")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Hero died")) << run.Output();
}

// Shots in the hall, then R: the clip is full again sooner than the rifle would fill it at
// rest (a second after the last shot, then the reload's own time), so only the key can meet the wait.
TEST(SampleLevelFireProgram, TheReloadKeyFillsTheClipAtOnce) {
  const std::string script = LeftClicks(60, 84) + ProgramRun::Step(60, "wait rounds <= 28 within 60") +
                             CountedFromTheWait(2, "tap R") +
                             CountedFromTheWait(3, "wait rounds = 30 within 120");
  ProgramRun run;
  RunLevelToFire(run, script, 6.0);
  EXPECT_TRUE(run.OutputContains("'rounds = 30' held before frame")) << run.Output();
}

// The level's first notice is waited for by its text; a window that never opens ends the run at the
// end of its wait, with a line that names it and exit code 1, instead of playing on.
TEST(SampleLevelFireProgram, AWaitThatNeverHoldsEndsTheRunWithExitCodeOne) {
  const std::string script =
      ProgramRun::Step(5, "wait notice Beat both guards within 200") +
      CountedFromTheWait(1, std::string("wait window ") + SampleLevelEndWindow::Name + " within 30");
  ProgramRun run;
  run.Scene(SampleLevel::Name).Script(script).Option("AutoExit 20").HangGuard(900);
  EXPECT_EQ(run.Run(), 1) << run.Output();
  EXPECT_TRUE(run.OutputContains("'notice Beat both guards' held before frame")) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("'window ") + SampleLevelEndWindow::Name +
                                 "' did not hold within 30 frames"))
      << run.Output();
  EXPECT_FALSE(run.OutputContains("AutoExit OK")) << "the run ends at the failed wait";
}

// The loader leads to the game menu, whose window a script waits for by its name.
TEST(SampleLevelFireProgram, TheGameMenuIsWaitedForByItsWindow) {
  const std::string script =
      ProgramRun::Step(1, std::string("wait window ") + SampleFrontEnd::GameMenu + " within 500");
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(script).Option("AutoExit 12").HangGuard(900);
  EXPECT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("'window ") + SampleFrontEnd::GameMenu + "' held before frame"))
      << run.Output();
}

}  // namespace
