// The end-of-round screen of a king-of-the-hill game: it decides the winning team, plays the
// winner's announcement and music, and shows for both teams the points, kills and deaths of the
// team and of each of its players (at most three), with two buttons: restart the same map or end
// the game. The multiplayer game controller opens it over the level when the round ends; from then
// on the window coordinator opens nothing more.
//
// The team and player records are the game controller's, found through its published handle
// ("GameController_Rout"); without the controller every value reads 0. In a time game the team
// that alone holds the map control wins. Otherwise (a points game, or a time game that neither team
// or both hold at its end) the winner is the team with more points, then more kills, then more
// deaths (not fewer); when all three are equal the match is a draw, shown with Westland's columns
// first and no winner's announcement or music: nobody won, and a winner named by rule would be a
// plainly wrong result.
//
// The 33 text cells are kept as GeomRefs and resolved at each use; a missing cell is skipped.
#pragma once

#include "LWGui/cbasewindow.h"

struct MPPlayerRecord;
struct MPTeamRecord;

class CMultiplayerStat : public CBaseWindow {
 public:
  static constexpr int CellCount = 33;
  static constexpr int TeamPlayers = 3;
  static constexpr s32 Westland = 3;
  static constexpr s32 Eastland = 4;
  // The first cell of the loser's columns; they mirror the winner's from its team name on.
  static constexpr int LoserCells = 17;
  static constexpr u32 CommandRestart = 0;
  static constexpr u32 CommandEndGame = 1;
  static constexpr int CellTextSize = 256;
  static constexpr const char* DrawTextKey = "DrawText";

  enum class Outcome { Westland, Eastland, Draw };

  // What the screen shows of one team.
  struct TeamSummary {
    const char* winnerTextKey = nullptr;
    const char* teamNameKey = nullptr;
    s32 announcer = 0;
    const char* music = nullptr;
    const MPTeamRecord* team = nullptr;
    int playerCount = 0;
    const MPPlayerRecord* players[TeamPlayers] = {};
    const char* playerNameKeys[TeamPlayers] = {};
  };

  // The cells, the end-game window and the two splitters, in this order.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // The base set-up; publishes the window as "rMULTIPLAYERSTAT"; no back key; the header shows the
  // player number; the splitters are sized.
  void OnInit() override;
  // The base frame step; player 1's HUD message is cleared every frame.
  void OnFrameUpdate() override;
  // 0 restarts the level, 1 hands over to the end-game window. Always false.
  bool OnCommand(u32 id) override;
  // Takes every player's keys, closes their inventory wheels, notes the round over, and fills the
  // statistics when the window is shown.
  bool Open(u32 id, bool show) override;

  void FillStatistics();
  // Who wins the round of the game type with the two teams' records.
  static Outcome Winner(s32 gameType, const MPTeamRecord& westland, const MPTeamRecord& eastland);

  u32 GetCellRef(int cell) const { return cell >= 0 && cell < CellCount ? m_cellRefs[cell] : 0; }
  u32 GetEndGameWindow() const { return m_endGameWindowRef; }

 private:
  // The cells of one team's columns from the first one on: team name, players, points, kills,
  // deaths (winner text first for the winner).
  void FillTeam(const TeamSummary& summary, int first);
  // The heading: the winner's text, announcement and music, or the draw's text alone.
  void FillHeading(const TeamSummary* winner);
  void SetCell(int cell, const char* text);

  u32 m_cellRefs[CellCount] = {};
  u32 m_endGameWindowRef = 0;
  u32 m_splitterRefs[2] = {};
};
