#include "tools/samplescene/arena/samplearenastats.h"

#include <memory>
#include <string>
#include <vector>

#include "LWGui/cmultiplayerstat.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// Where the columns and the rows stand on the 640 x 480 screen.
constexpr float NameColumn = 90.0f;
constexpr float ValueColumns[3] = {330.0f, 420.0f, 510.0f};
constexpr float HeadingRow = 110.0f;
constexpr float TeamRows[2] = {140.0f, 270.0f};
constexpr float RowStep = 22.0f;
constexpr float SplitterRow = 250.0f;

// The cells of one team from its team name on: name, three players, then points, kills and deaths,
// each its total and three players' values (the window's order).
void AddTeamCells(SampleWindowScene& s, int overlay, float top, std::vector<int>& cells) {
  cells.push_back(s.Text("TeamName", overlay, "% ", {NameColumn, top, 0}));
  for (int p = 0; p < CMultiplayerStat::TeamPlayers; ++p)
    cells.push_back(s.Text("Player", overlay, "% ", {NameColumn + 20, top + RowStep * float(p + 1), 0}));
  for (float column : ValueColumns) {
    for (int row = 0; row <= CMultiplayerStat::TeamPlayers; ++row)
      cells.push_back(s.Text("Value", overlay, "% ", {column, top + RowStep * float(row), 0}));
  }
}

}  // namespace

void SampleArenaStats::Add(SampleWindowScene& s, int system, int endGameWindow) {
  // The cells are filled in once the window's block is written, when every object is in place.
  auto cells = std::make_shared<std::vector<int>>();
  auto splitters = std::make_shared<std::vector<int>>();
  const int window =
      s.Window(Name, system, "ZWINDOW_MultiplayerStat", [&s, cells, splitters, endGameWindow](DBLKWriter& w) {
        for (int cell : *cells) w.WriteGeomRef(s.Ref(cell));
        w.WriteGeomRef(s.Ref(endGameWindow));
        for (int splitter : *splitters) w.WriteGeomRef(s.Ref(splitter));
      });
  const int overlay = s.scene().Find("Overlay", window);
  // The screen opens over the running split screen: its rows lie on a shade to read over the level.
  SampleWindowBackdrop::AddPanel(s, overlay, SampleSceneHud::ShadeTexture);
  cells->push_back(s.Text("WinnerText", overlay, "% ", {NameColumn, 60, 0}));
  AddTeamCells(s, overlay, TeamRows[0], *cells);
  AddTeamCells(s, overlay, TeamRows[1], *cells);
  const char* headings[3] = {"Menu/MPStatMenu/Points", "Menu/MPStatMenu/Kills", "Menu/MPStatMenu/Deaths"};
  for (int c = 0; c < 3; ++c)
    s.Text("Heading", overlay, headings[c], {ValueColumns[c], HeadingRow - RowStep, 0});
  for (int n = 0; n < 2; ++n)
    splitters->push_back(s.Marker("Splitter", overlay, {NameColumn, SplitterRow, 0}));
  const int buttons = s.Group("Buttons", overlay);
  const int restart =
      s.Button("Restart", buttons, s32(CMultiplayerStat::CommandRestart), RestartKey, {160, 400, 0});
  const int endGame =
      s.Button("EndGame", buttons, s32(CMultiplayerStat::CommandEndGame), EndGameKey, {360, 400, 0});
  s.Column({restart, endGame});
  s.SetFocus(Name, restart);
}

void SampleArenaStats::AddLocale(LocaleNode& menu) {
  LocaleNode& stat = menu.Node("MPStatMenu");
  stat.Leaf("WinnerTextWestland", "Westland wins the match");
  stat.Leaf("WinnerTextEastland", "Eastland wins the match");
  stat.Leaf(CMultiplayerStat::DrawTextKey, "The match is a draw");
  stat.Leaf("WinnerTeamWestland", "Westland");
  stat.Leaf("WinnerTeamEastland", "Eastland");
  for (const char* player : {"Player1", "Player2", "Player3", "Player4"})
    stat.Leaf(player, (std::string("Player ") + player[6]).c_str());
  stat.Leaf("Points", "Points");
  stat.Leaf("Kills", "Kills");
  stat.Leaf("Deaths", "Deaths");
  LocaleNode& sample = menu.Node("Sample");
  sample.Leaf("PlayAgain", "Play again");
  sample.Leaf("EndMatch", "End the match");
}
