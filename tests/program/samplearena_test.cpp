// The king-of-the-hill arena in the built program: started directly, it splits the screen between
// its two players, top and bottom, and runs headless without a fault; a game controller (SDL's
// virtual one, plugged and pulled by the input script) that goes missing pauses the match. Where a
// hero stands is read from the places the console's "Dir" prints. A quick load in the match's own run
// shows the split screen again, and the match goes on as a match.
#include "tools/samplescene/arena/samplearena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/arenaoutput.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearenascript.h"

namespace {

TEST(SampleArenaProgram, TwoPlayersShareTheScreenTopAndBottom) {
  ProgramRun run;
  run.Scene(SampleArena::Name).Option("Resolution 640x480").Option("AutoExit 1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Slot: 0, SViewPort 0,0,640,240")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Slot: 1, SViewPort 0,240,640,480")) << run.Output();
}

// The arena's content is whole: its start and a short match (player 1 walking, turning and firing
// while player 2's hero stands) log not one WARNING line.
TEST(SampleArenaProgram, TheStartAndAShortMatchLogNoWarning) {
  std::string script = ProgramRun::Step(10, "down W") + ProgramRun::Step(120, "up W");
  for (int shot = 0; shot < 6; ++shot) script += ProgramRun::Step(130 + 10 * shot, "tap MouseLeft");
  script += ProgramRun::Step(200, "move 120 0") + ProgramRun::Step(210, "down D") +
            ProgramRun::Step(330, "up D") + ProgramRun::Step(400, "end");
  ProgramRun run;
  run.Scene(SampleArena::Name).Script(script);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputLinesWith("WARNING"), "");
}

bool Moved(const ZVec3& from, const ZVec3& to) { return from.x != to.x || from.z != to.z; }

// A player's controller pulled out mid-match brings up the missing-controller dialog, which holds
// the match; plugging it in again does not dismiss the dialog by itself (the player does, with the
// controller's menu button). The heroes walk on W, read at each "Dir".
TEST(SampleArenaProgram, APulledControllerShowsTheDialogAndHoldsTheMatch) {
  ProgramRun run;
  std::string script = ProgramRun::Step(5, "plug 1") + ProgramRun::Step(10, "down W");
  int frame = 30;
  for (const char* change : {"pull 1", "plug 1", ""}) {
    script += ProgramRun::Step(frame, "console Dir 2") + ProgramRun::Step(frame + 15, "console Dir 2");
    if (*change) script += ProgramRun::Step(frame + 16, change);
    frame += 20;
  }
  run.Scene(SampleArena::Name)
      .Script(script + ProgramRun::Step(frame, "up W"))
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((frame + 5) * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::Fighter1Place");
  const std::vector<std::string> dialog = PrintedFlags(run.Output(), "ZWINDOW::MissingController");
  ASSERT_EQ(places.size(), 6u) << run.Output();
  ASSERT_EQ(dialog.size(), 6u) << run.Output();
  // Pairs of prints: before the pull, after it, after the controller came back.
  const bool walks[3] = {true, false, false};
  for (int pair = 0; pair < 3; ++pair) {
    EXPECT_EQ(Moved(places[size_t(2 * pair)], places[size_t(2 * pair + 1)]), walks[pair]) << "pair " << pair;
    const bool shown = dialog[size_t(2 * pair + 1)].find("Hidden") == std::string::npos;
    EXPECT_EQ(shown, !walks[pair]) << "pair " << pair << ": " << dialog[size_t(2 * pair + 1)];
  }
}

// The dialog names the player whose controller went missing as the set-up window names him (the
// second player, on the first controller) and tells him what to do.
TEST(SampleArenaProgram, TheMissingControllersDialogNamesThePlayerAndSaysWhatToDo) {
  ProgramRun run;
  run.Scene(SampleArena::Name)
      .Script(ProgramRun::Step(5, "plug 1") + ProgramRun::Step(30, "pull 1") +
              "31 wait says Message Player 2's controller is not connected within 100\n"
              "+1 wait says Message press its start button within 5\n+2 end\n")
      .Option("UseGameController");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
}

// The load's progress bar (0x7F0000) is drawn over the last picture shown; a window whose views were
// not made again after a quick load would show that picture, bar and all, from then on.
constexpr u32 LoadingBarColour = 0x7F0000;

// A quick save loaded twice in the run that made it: after each load both players' views are made
// again and drawn, with nothing of the loading bar left, and the game menu shows over them.
TEST(SampleArenaProgram, AQuickLoadInTheSameRunShowsTheSplitScreenAgain) {
  ProgramRun run;
  run.Scene(SampleArena::Name)
      .Option("Resolution 640x480")
      .Script(ProgramRun::Step(10, "down W") + ProgramRun::Step(100, "up W") +
              ProgramRun::Step(110, "tap Ctrl+S") + ProgramRun::Step(130, "down W") +
              ProgramRun::Step(200, "up W") + ProgramRun::Step(210, "tap Ctrl+L") +
              "300 wait settled within 600\n+1 tap Ctrl+F12\n+20 tap Ctrl+L\n"
              "+40 wait settled within 600\n+1 tap Ctrl+F12\n+10 tap Escape\n+40 tap Ctrl+F12\n+41 end\n");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 2) << "both loads replaced the match";
  EXPECT_EQ(run.OutputCount("SViewPort"), 6) << "two views at the start and after each load";
  for (const char* shot : {"pic0001.tga", "pic0002.tga", "pic0003.tga"}) {
    const TgaPicture picture = run.Screenshot(shot);
    ASSERT_FALSE(picture.empty()) << shot << "\n" << run.Output();
    EXPECT_EQ(picture.PixelsNear(LoadingBarColour, 8), 0) << shot;
  }
  EXPECT_LT(run.Screenshot("pic0003.tga").MeanBrightness(), run.Screenshot("pic0002.tga").MeanBrightness())
      << "the menu dims the match behind it";
}

// The played match of four's lines from after its start (its first wait on a clock) to player 2's
// return: player 1 turns to face player 2 and shoots him dead. The players of the arena started
// directly stand where they stand there.
std::string ShootPlayer2Dead() {
  return PlayScriptBetween("arenafour.txt", "wait clock 2 Points 0", "wait health Fighter2 > 0 within 300");
}

// A match saved at its start and loaded again goes on as a match: the shots that fell a player
// without the load fell him after it too, his death and his killer's kill are counted, and he comes
// back (no single player's dead menu).
TEST(SampleArenaProgram, AfterAQuickLoadAPlayerShotDeadComesBack) {
  const std::string fight = ShootPlayer2Dead();
  ASSERT_FALSE(fight.empty());
  ProgramRun run;
  run.Scene(SampleArena::Name)
      .Option("UseGameController")
      .Option("ScriptDebugPrint")
      .Script(ProgramRun::Step(5, "plug 1") + ProgramRun::Step(20, "tap Ctrl+S") +
              ProgramRun::Step(30, "tap Ctrl+L") + "100 wait settled within 600\n" + fight + "+5 end\n")
      .HangGuard(1200);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the load replaced the match";
  EXPECT_FALSE(run.OutputContains("Window rDEADMENU shows")) << run.Output();
  for (const char* text : {SampleArenaScript::DeathText, SampleArenaScript::BackText})
    EXPECT_EQ(ArenaOutput::Occurrences(run.Output(), SampleArenaScript::Line(text, 2)), 1) << text;
  EXPECT_EQ(ArenaOutput::Occurrences(run.Output(), SampleArenaScript::Line(SampleArenaScript::KillText, 1)),
            1);
}

}  // namespace
