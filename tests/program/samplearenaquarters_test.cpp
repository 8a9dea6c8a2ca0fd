// Matches of three and four in the king-of-the-hill arena, started from the game menu as people
// start them (tools/samplescene/play/arenafour.txt): player 1 at the keyboard and mouse, the others
// each with a game controller of his own (SDL's virtual ones, plugged in by the input script).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/arenaoutput.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearenascript.h"
#include "tools/samplescene/arena/samplearenastats.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

using ArenaOutput::Occurrences;
using ArenaOutput::StatisticsCells;

// The played match of four, or of three without the lines of the third controller.
std::string QuartersScript(int players) {
  std::istringstream in(PlayScript("arenafour.txt"));
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    const bool fourth = line.find("plug 3") != std::string::npos || line.find("pad 3 ") != std::string::npos;
    if (players == 3 && fourth) continue;
    lines += line + "\n";
  }
  return lines;
}

struct QuartersCase {
  int players;
  const char* resolution;
  // The view logged for each slot, in slot order; the fourth is the overview's in a match of three.
  const char* slots[4];
  // Per team (Westland, then Eastland), its players' names as the statistics screen shows them.
  const char* west[2];
  const char* east[2];
};

class SampleArenaQuartersProgram : public ::testing::TestWithParam<QuartersCase> {};

// Every joined player gets his quarter of the window; each walks into a bunker with his own device
// and scores; Westland reaches the limit first and the statistics screen shows, player by player,
// the points the match script logged; "End the match" leads back to the game menu.
TEST_P(SampleArenaQuartersProgram, EveryPlayerHasHisQuarterScoresAndIsCountedOnTheStatisticsScreen) {
  const QuartersCase& c = GetParam();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(QuartersScript(c.players))
      .Option("UseGameController")
      .Option("ScriptDebugPrint")
      .Option(std::string("Resolution ") + c.resolution)
      .Option("AutoExit 60")
      .HangGuard(1800);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_TRUE(run.OutputContains(c.slots[slot])) << c.slots[slot] << "\n" << run.Output();
  EXPECT_EQ(Occurrences(run.Output(), "SViewPort"), 4) << run.Output();
  int points[5] = {};
  for (int player = 1; player <= 4; ++player) {
    points[player] = Occurrences(run.Output(), SampleArenaScript::Line(SampleArenaScript::HoldText, player));
    if (player <= c.players) EXPECT_GT(points[player], 0) << "player " << player << " scores";
  }
  EXPECT_EQ(points[4] > 0, c.players == 4) << "the overview's hero stays out of the match";
  EXPECT_EQ(points[1] + points[3], SampleArenaScript::PointsLimit) << "Westland's points";
  const std::vector<std::string> cells = StatisticsCells(run.Output());
  ASSERT_EQ(cells.size(), 33u) << run.Output();
  EXPECT_EQ(cells[0], "Westland wins the match");
  const size_t teams[2] = {1, 17};
  const char* const* names[2] = {c.west, c.east};
  const int firstPlayer[2] = {1, 2};
  for (int team = 0; team < 2; ++team) {
    for (int p = 0; p < 2; ++p) {
      const int player = firstPlayer[team] + 2 * p;
      const std::string name = names[team][p] ? names[team][p] : "";
      EXPECT_EQ(cells[teams[team] + 1 + size_t(p)], name) << "team " << team << " player " << p;
      if (player <= c.players)
        EXPECT_EQ(cells[teams[team] + 5 + size_t(p)], std::to_string(points[player])) << "points of " << name;
    }
  }
  EXPECT_TRUE(run.OutputContains("'window " + std::string(SampleFrontEnd::GameMenu) + "' held before frame"));
}

INSTANTIATE_TEST_SUITE_P(
    PlayerCounts, SampleArenaQuartersProgram,
    ::testing::Values(QuartersCase{4,
                                   "640x480",
                                   {"Slot: 0, SViewPort 0,0,320,240", "Slot: 1, SViewPort 0,240,320,480",
                                    "Slot: 2, SViewPort 320,0,640,240", "Slot: 3, SViewPort 320,240,640,480"},
                                   {"Player 1", "Player 3"},
                                   {"Player 2", "Player 4"}},
                      QuartersCase{
                          3,
                          "1280x720",
                          {"Slot: 0, SViewPort 0,0,640,360", "Slot: 1, SViewPort 0,360,640,720",
                           "Slot: 2, SViewPort 640,0,1280,360", "Slot: 3, SViewPort 640,360,1280,720"},
                          {"Player 1", "Player 3"},
                          {"Player 2", nullptr}}),
    [](const ::testing::TestParamInfo<QuartersCase>& info) {
      return std::to_string(info.param.players) + "Players";
    });

}  // namespace
