// Matches of three and four in the king-of-the-hill arena, started from the game menu as people
// start them (tools/samplescene/play/arenafour.txt): player 1 at the keyboard and mouse, the others
// each with a game controller of his own (SDL's virtual ones, plugged in by the input script).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/zonscreendisplay.h"
#include "tests/common/programrun.h"
#include "tests/program/arenaoutput.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/arena/samplearenascript.h"
#include "tools/samplescene/arena/samplearenastats.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/scenewriter/fontwriter.h"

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

class SampleArenaQuartersProgram : public ::testing::TestWithParam<QuartersCase> {
 protected:
  // The case's match played on the front end with the script, the match script's lines logged.
  static void SetUpMatch(ProgramRun& run, const QuartersCase& c, const std::string& script) {
    run.Scene(SampleFrontEnd::LoaderScene)
        .Script(script)
        .Option("UseGameController")
        .Option("ScriptDebugPrint")
        .Option(std::string("Resolution ") + c.resolution)
        .Option("AutoExit 60")
        .HangGuard(1800);
  }
};

// Every joined player gets his quarter of the window; each walks into a bunker with his own device
// and scores; Westland reaches the limit first and the statistics screen shows, player by player,
// the points the match script logged; "End the match" leads back to the game menu.
TEST_P(SampleArenaQuartersProgram, EveryPlayerHasHisQuarterScoresAndIsCountedOnTheStatisticsScreen) {
  const QuartersCase& c = GetParam();
  ProgramRun run;
  SetUpMatch(run, c, QuartersScript(c.players));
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

// The played match with the console's "Dir" once the felled player 2 is back: the line after the
// wait for his fall waits for his return.
std::string QuartersScriptWithDirAfterTheReturn(int players) {
  std::istringstream in(QuartersScript(players));
  std::string lines;
  bool fallen = false, listed = false;
  for (std::string line; std::getline(in, line);) {
    lines += line + "\n";
    if (fallen && !listed) {
      lines += "+1 console Dir 2\n";
      listed = true;
    }
    fallen = fallen || line.find("wait health Fighter2 <= 0") != std::string::npos;
  }
  return listed ? lines : "";
}

// Player 1 shoots player 2 dead: player 2 comes back at a corner of his team's side of the room, and
// the statistics screen counts the death for him and his team and the kill for player 1 and his.
TEST_P(SampleArenaQuartersProgram, AFelledPlayerComesBackAtHisTeamsCornerAndTheStatisticsCountIt) {
  const QuartersCase& c = GetParam();
  const std::string script = QuartersScriptWithDirAfterTheReturn(c.players);
  ASSERT_FALSE(script.empty());
  ProgramRun run;
  SetUpMatch(run, c, script);
  run.Option("EnableConsole");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const auto logged = [&run](const char* text, int player) {
    return Occurrences(run.Output(), SampleArenaScript::Line(text, player));
  };
  EXPECT_EQ(logged(SampleArenaScript::DeathText, 2), 1);
  EXPECT_EQ(logged(SampleArenaScript::KillText, 1), 1);
  EXPECT_EQ(logged(SampleArenaScript::BackText, 2), 1);
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::Fighter2Place");
  ASSERT_EQ(places.size(), 1u) << run.Output();
  bool atEasternCorner = false;
  for (int corner = 0; corner < SampleArena::MaxPlayers; ++corner) {
    const ZVec3& at = SampleArena::HeroAt[corner];
    const bool here = std::fabs(places[0].x - at.x) < 1.0f && std::fabs(places[0].z - at.z) < 1.0f;
    atEasternCorner = atEasternCorner || (here && SampleArena::CornerTeam(corner) == 1);
  }
  EXPECT_TRUE(atEasternCorner) << places[0].x << ", " << places[0].z;
  // Per team its name, three players, then points, kills and deaths, each the team's total and its
  // players' values: Westland's player 1 killed, Eastland's player 2 died.
  const std::vector<std::string> cells = StatisticsCells(run.Output());
  ASSERT_EQ(cells.size(), 33u) << run.Output();
  EXPECT_EQ(cells[1 + 8], "1") << "Westland's kills";
  EXPECT_EQ(cells[1 + 9], "1") << "player 1's kills";
  EXPECT_EQ(cells[17 + 12], "1") << "Eastland's deaths";
  EXPECT_EQ(cells[17 + 13], "1") << "player 2's deaths";
}

// The green of the rifle's crosshair as the scene's lighting leaves it, and of a full health bar.
bool LooksGreen(TgaPicture::Rgb c) { return c.g > 120 && c.g > c.r + 60 && c.g > c.b + 60; }

// The green pixels of a quarter's top-left corner, where its player's health bar stands.
int HealthBarPixels(const TgaPicture& picture, int left, int top) {
  int green = 0;
  for (int y = top; y < top + picture.height / 8; ++y)
    for (int x = left; x < left + picture.width / 8; ++x) green += LooksGreen(picture.At(x, y)) ? 1 : 0;
  return green;
}

// The match clock's letters, in the colour the HUD gives its player's team.
bool LooksLikeTheClock(TgaPicture::Rgb c) {
  const auto near = [&c](int r, int g, int b) {
    return std::abs(c.r - r) < 24 && std::abs(c.g - g) < 24 && std::abs(c.b - b) < 24;
  };
  return near(0xE1, 0x5F, 0x55) || near(0x82, 0xB4, 0xE1);
}

// The first and last rows, counted from the quarter's top, that the clock's letters span in the
// upper half of the quarter of that size; {-1, -1} when none shows.
std::pair<int, int> ClockRows(const TgaPicture& picture, int left, int top, int width, int height) {
  int first = -1, last = -1;
  for (int y = 0; y < height / 2; ++y)
    for (int x = left; x < left + width; ++x)
      if (LooksLikeTheClock(picture.At(x, top + y))) {
        first = first < 0 ? y : first;
        last = y;
      }
  return {first, last};
}

// Player 1 aims with the mouse: his crosshair stands in the middle of his quarter as large as on a
// screen of his own (bars from 3 to 11 pixels out). Each player's HUD is laid out in his quarter's
// own pixels, as on a screen of his own: his match clock stands at its place below the quarter's top
// in letters of the HUD font's full height (not the whole window's layout squeezed into the
// quarter). The fourth quarter draws player 4's HUD in a match of four; in a match of three it is
// the overview's, which draws no HUD.
TEST_P(SampleArenaQuartersProgram, EachPlayersHudFillsHisQuarterAtItsOwnSizeAndTheOverviewDrawsNone) {
  const QuartersCase& c = GetParam();
  ProgramRun run;
  SetUpMatch(run, c, QuartersScript(c.players));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  // The second picture: the quarters while the players hold the bunkers.
  const TgaPicture quarters = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(quarters.empty()) << run.Output();
  const int x = quarters.width / 4, y = quarters.height / 4;
  const std::pair<int, int> bars[] = {{x + 7, y}, {x - 8, y}, {x, y + 7}, {x - 1, y - 8}};
  // In a quarter 240 rows tall the match clock's line, 100 rows down as the HUD lays it out, lies
  // over the upper bar: that bar is looked for only where the clock leaves it free.
  const int clockBottom = ZOnScreenDisplay::TimerFrameTop + ZOnScreenDisplay::TimerFrameHeight;
  for (const auto& [bx, by] : bars)
    if (by >= clockBottom) EXPECT_TRUE(LooksGreen(quarters.At(bx, by))) << "a bar at " << bx << ", " << by;
  EXPECT_FALSE(LooksGreen(quarters.At(x + 14, y))) << "past its end";
  // The clock's words and numbers have no descenders: its letters span the rows above the baseline.
  const int letterRows = SmallBitmapFont::AboveBaseline * SampleLevelNames::TextHeightScale;
  const int width = quarters.width / 2, height = quarters.height / 2;
  for (int slot = 0; slot < 4; ++slot) {
    const int left = (slot / 2) * width, top = (slot % 2) * height;
    const bool overview = c.players == 3 && slot == 3;
    const int bar = HealthBarPixels(quarters, left, top);
    EXPECT_EQ(bar > 20, !overview) << "slot " << slot << ": " << bar << " green pixels";
    const auto [first, last] = ClockRows(quarters, left, top, width, height);
    if (overview) {
      EXPECT_EQ(first, -1) << "the overview's quarter shows no clock";
      continue;
    }
    // The letters' top and bottom rows are blended with the frame behind them where the font's
    // texture is stretched to the HUD's letters.
    EXPECT_NEAR(first, ZOnScreenDisplay::TimerFrameTop, 1) << "slot " << slot;
    EXPECT_GE(last - first + 1, letterRows - 2) << "slot " << slot;
    EXPECT_LE(last - first + 1, letterRows) << "slot " << slot;
  }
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
