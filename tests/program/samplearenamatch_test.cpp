// A match in the king-of-the-hill arena as two people play it: player 1 at the keyboard, player 2
// with a game controller (SDL's virtual one, plugged in by the input script). Where a hero stands is
// read from the places the console's "Dir" prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "tests/common/programrun.h"
#include "tests/program/arenaoutput.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/arena/samplearenascript.h"
#include "tools/samplescene/arena/samplearenastats.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

using ArenaOutput::Occurrences;
using ArenaOutput::StatisticsCells;

bool Walked(const ZVec3& from, const ZVec3& to) { return from.x != to.x || from.z != to.z; }

// W walks player 1's hero alone and the controller's left stick player 2's alone: two people can
// share the screen without steering each other's hero.
TEST(SampleArenaMatchProgram, TheKeysWalkPlayerOneAndTheControllerPlayerTwo) {
  ProgramRun run;
  const std::string script = ProgramRun::Step(5, "plug 1") + ProgramRun::Step(20, "console Dir 2") +
                             ProgramRun::Step(21, "down W") + ProgramRun::Step(50, "up W") +
                             ProgramRun::Step(65, "console Dir 2") +
                             ProgramRun::Step(66, "pad 1 lefty -32768") +
                             ProgramRun::Step(95, "pad 1 lefty 0") + ProgramRun::Step(110, "console Dir 2");
  run.Scene(SampleArena::Name)
      .Script(script)
      .Option("UseGameController")
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(115 * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const std::vector<ZVec3> one = PrintedPlaces(run.Output(), "ZGROUP::Fighter1Place");
  const std::vector<ZVec3> two = PrintedPlaces(run.Output(), "ZGROUP::Fighter2Place");
  ASSERT_EQ(one.size(), 3u) << run.Output();
  ASSERT_EQ(two.size(), 3u) << run.Output();
  EXPECT_TRUE(Walked(one[0], one[1])) << "W walks player 1";
  EXPECT_FALSE(Walked(two[0], two[1])) << "W leaves player 2 standing";
  EXPECT_FALSE(Walked(one[1], one[2])) << "the stick leaves player 1 standing";
  EXPECT_TRUE(Walked(two[1], two[2])) << "the stick walks player 2";
}

// Player 2's controller pulled out mid-match brings up the missing-controller dialog, which holds
// the match; plugged in again it changes nothing until its player presses its start button, which
// dismisses the dialog and lets the match go on. Player 1 walks on W throughout, read at each "Dir".
TEST(SampleArenaMatchProgram, APulledControllerHoldsTheMatchUntilItsPlayerPressesStartOnItAgain) {
  ProgramRun run;
  std::string script = ProgramRun::Step(5, "plug 1") + ProgramRun::Step(10, "down W");
  struct Pair {
    int from, to;
    const char* after;
  };
  const Pair pairs[4] = {{30, 45, "pull 1"}, {50, 65, "plug 1"}, {68, 78, "pad 1 start 1"}, {90, 105, ""}};
  for (const Pair& pair : pairs) {
    script += ProgramRun::Step(pair.from, "console Dir 2") + ProgramRun::Step(pair.to, "console Dir 2");
    if (*pair.after) script += ProgramRun::Step(pair.to + 1, pair.after);
  }
  run.Scene(SampleArena::Name)
      .Script(script + ProgramRun::Step(82, "pad 1 start 0") + ProgramRun::Step(106, "up W"))
      .Option("UseGameController")
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(110 * ProgramRun::FrameStep));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::Fighter1Place");
  const std::vector<std::string> dialog = PrintedFlags(run.Output(), "ZWINDOW::MissingController");
  const std::vector<std::string> menu = PrintedFlags(run.Output(), "ZWINDOW::InGameMenu");
  ASSERT_EQ(places.size(), 8u) << run.Output();
  ASSERT_EQ(dialog.size(), 8u) << run.Output();
  ASSERT_EQ(menu.size(), 8u) << run.Output();
  const bool walks[4] = {true, false, false, true};
  for (size_t pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(Walked(places[2 * pair], places[2 * pair + 1]), walks[pair]) << "pair " << pair;
    const bool shown = dialog[2 * pair + 1].find("Hidden") == std::string::npos;
    EXPECT_EQ(shown, !walks[pair]) << "pair " << pair << ": " << dialog[2 * pair + 1];
    EXPECT_NE(menu[2 * pair + 1].find("Hidden"), std::string::npos) << "the answer opens no menu";
  }
}

std::string ArenaPlay(const std::string& name) {
  std::ifstream in(std::string(testpaths::SamplePlay) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A match played by the script of the name, a player's hands only, with a controller for player 2 and
// the match script's lines logged; it ends after the seconds.
void SetUpPlayedMatch(ProgramRun& run, const std::string& played, int seconds, int hangGuard) {
  const std::string script = ArenaPlay(played);
  ASSERT_FALSE(script.empty()) << played;
  ASSERT_EQ(script.find(" console "), std::string::npos) << "a player's hands only";
  run.Scene(SampleArena::Name)
      .Script(script)
      .Option("UseGameController")
      .Option("ScriptDebugPrint")
      .Option("AutoExit " + std::to_string(seconds))
      .HangGuard(hangGuard);
}

// The played match (tools/samplescene/play/arenamatch.txt): each player walks into a bunker, holds it
// and scores a point a second; player 1's team reaches the limit first and the match ends with the
// statistics screen, whose points are the points the match script logged, player by player. "End the
// match" and the end window lead back to the game menu.
TEST(SampleArenaMatchProgram, APlayedMatchEndsOnPointsWithTheLoggedScoresAndReturnsToTheMenu) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(SetUpPlayedMatch(run, "arenamatch.txt", 30, 1200));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_TRUE(run.OutputContains(SampleArenaScript::OverText)) << run.Output();
  const int points[2] = {Occurrences(run.Output(), SampleArenaScript::Line(SampleArenaScript::HoldText, 1)),
                         Occurrences(run.Output(), SampleArenaScript::Line(SampleArenaScript::HoldText, 2))};
  EXPECT_EQ(points[0], SampleArenaScript::PointsLimit);
  EXPECT_GT(points[1], 0);
  EXPECT_LT(points[1], points[0]);
  // Westland (player 1) won: its cells first, then Eastland's from the loser's team name on.
  const std::vector<std::string> cells = StatisticsCells(run.Output());
  ASSERT_EQ(cells.size(), 33u) << run.Output();
  EXPECT_EQ(cells[0], "Westland wins the match");
  EXPECT_EQ(cells[2], "Player 1");
  EXPECT_EQ(cells[5], std::to_string(points[0])) << "Westland's points";
  EXPECT_EQ(cells[6], std::to_string(points[0])) << "player 1's points";
  EXPECT_EQ(cells[18], "Player 2");
  EXPECT_EQ(cells[21], std::to_string(points[1])) << "Eastland's points";
  EXPECT_EQ(cells[22], std::to_string(points[1])) << "player 2's points";
  for (const std::string& window :
       {std::string(SampleArenaStats::Name), std::string(SampleLevelEndWindow::Name),
        std::string(SampleFrontEnd::GameMenu)})
    EXPECT_TRUE(run.OutputContains("'window " + window + "' held before frame")) << window;
}

// The played match's lines up to the statistics screen, which opens with "Play again" focused.
std::string MatchToItsStatistics() {
  std::istringstream in(ArenaPlay("arenamatch.txt"));
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    lines += line + "\n";
    if (line.find(std::string("wait window ") + SampleArenaStats::Name) != std::string::npos) return lines;
  }
  return "";
}

// "Play again" on the statistics screen loads the same arena afresh through its loading screen: the
// match starts over with both heroes in it, where it used to ask for a level that does not exist.
TEST(SampleArenaMatchProgram, PlayAgainOnTheStatisticsScreenStartsTheArenaAfresh) {
  const std::string match = MatchToItsStatistics();
  ASSERT_FALSE(match.empty());
  ProgramRun run;
  run.Scene(SampleArena::Name)
      .Script(match + "+20 tap Return\n+21 wait shown LoadInfo1 within 300\n" +
              "+1 wait health Fighter1 > 0 within 600\n+1 wait health Fighter2 > 0 within 5\n+10 end\n")
      .Option("UseGameController")
      .Option("ScriptDebugPrint")
      .HangGuard(1200);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("could not be loaded")) << run.Output();
  const size_t statistics = run.Output().find("'window " + std::string(SampleArenaStats::Name) + "' held");
  ASSERT_NE(statistics, std::string::npos) << run.Output();
  const size_t loader = run.Output().find(std::string("Push Scene ") + SampleArena::LoaderScene, statistics);
  ASSERT_NE(loader, std::string::npos) << run.Output().substr(statistics);
  EXPECT_NE(run.Output().find(std::string("Push Scene ") + SampleArena::Name, loader), std::string::npos)
      << run.Output().substr(loader);
  EXPECT_EQ(Occurrences(run.Output(), SampleArenaScript::MatchText), 2) << "the match starts over";
}

// The played fight (tools/samplescene/play/arenafight.txt): player 2 hits player 1 with the
// controller's fire button, player 1 shoots player 2 dead with the mouse, player 2 comes back at his
// corner and player 1 wins the match in the west bunker. The statistics screen's kills and deaths are
// those the match script logged, player by player and team by team.
TEST(SampleArenaMatchProgram, AFightsKillsAndDeathsAreCountedAndTheDeadPlayerComesBack) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(SetUpPlayedMatch(run, "arenafight.txt", 60, 1800));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  const auto logged = [&run](const char* text, int player) {
    return Occurrences(run.Output(), SampleArenaScript::Line(text, player));
  };
  EXPECT_EQ(logged(SampleArenaScript::DeathText, 2), 1);
  EXPECT_EQ(logged(SampleArenaScript::KillText, 1), 1);
  EXPECT_EQ(logged(SampleArenaScript::DeathText, 1), 0);
  EXPECT_EQ(logged(SampleArenaScript::KillText, 2), 0);
  EXPECT_EQ(logged(SampleArenaScript::BackText, 2), 1);
  EXPECT_EQ(logged(SampleArenaScript::HoldText, 1), SampleArenaScript::PointsLimit);
  // Westland (player 1) won: per team its name, three players, then points, kills and deaths, each the
  // team's total and three players' values.
  const std::vector<std::string> cells = StatisticsCells(run.Output());
  ASSERT_EQ(cells.size(), 33u) << run.Output();
  EXPECT_EQ(cells[0], "Westland wins the match");
  const size_t teams[2] = {1, 17};
  for (int player = 1; player <= 2; ++player) {
    const size_t team = teams[player - 1];
    const std::string kills = std::to_string(logged(SampleArenaScript::KillText, player));
    const std::string deaths = std::to_string(logged(SampleArenaScript::DeathText, player));
    EXPECT_EQ(cells[team + 8], kills) << "team kills of player " << player;
    EXPECT_EQ(cells[team + 9], kills) << "kills of player " << player;
    EXPECT_EQ(cells[team + 12], deaths) << "team deaths of player " << player;
    EXPECT_EQ(cells[team + 13], deaths) << "deaths of player " << player;
  }
  EXPECT_TRUE(run.OutputContains("'window " + std::string(SampleFrontEnd::GameMenu) + "' held before frame"));
}

// The played fight's lines up to player 2's first hit on player 1.
std::string FightToTheFirstHit() { return PlayScriptUpTo("arenafight.txt", "wait health Fighter1 < 600"); }

// The arena is heard: the match's start and a bunker taken are called out on the HUD, the rifle's
// shots sound, and a hero hit cries out. The played fight waits for each sound while it plays; a wait
// that never holds ends the run with an error.
TEST(SampleArenaMatchProgram, TheFightIsHeardFromTheStartCallToTheFirstHit) {
  const std::string fight = FightToTheFirstHit();
  ASSERT_FALSE(fight.empty());
  ProgramRun run;
  run.Scene(SampleArena::Name).Script(fight + "+2 end\n").Option("UseGameController").HangGuard(1200);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  for (const char* sound : {"Hud_Startup", "Hud_BunkerTakeover", "Rifle_Shot", "Voice_Pain"})
    EXPECT_TRUE(run.OutputContains("'sound " + std::string(sound) + "' held before frame")) << sound;
}

}  // namespace
