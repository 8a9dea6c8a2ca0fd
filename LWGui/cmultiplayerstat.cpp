/*
 * Shows the result of a multiplayer round: it picks the winner, fills a grid of text cells and
 * offers a restart or the end of the game. Open switches the heroes, HUDs and level controller
 * over to the end of the round, then has FillStatistics read the team and player records from the
 * game controller. Winner compares the two teams, FillHeading announces the result and FillTeam
 * writes one block of cells per team, the winner's first. Who played and on which team comes from
 * the global values written at the match's set-up, not from the records.
 */
#include "LWGui/cmultiplayerstat.h"

#include <cstdio>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

constexpr const char* StatSection = "Menu/MPStatMenu";
constexpr const char* PlayerNameKeys[] = {"Player1", "Player2", "Player3", "Player4"};
// The key map of the window system that every player's controller drives.
constexpr s32 AllPlayersKeyMap = 5;
constexpr float SplitterWidth = 320.0f;
constexpr float SplitterHeight = 0.5f;
// Announcer sounds of the HUD's table.
constexpr s32 AnnounceWestlandWins = 15;
constexpr s32 AnnounceEastlandWins = 16;

// A reference of the properties; 0 once they run out or hold something else.
u32 ReadRef(DBREAD* reader) {
  const int type = reader->PeekType();
  return type == DBLK_GEOMREF || type == DBLK_LONG ? u32(reader->GetInt()) : 0;
}

// These take the place of a team or player record that cannot be found, so the code that fills the
// cells can follow its pointers without further checks.
const MPTeamRecord NoTeam;
const MPPlayerRecord NoPlayer;

ZGameOSD* HudOf(int player) {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(player) : nullptr;
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void CMultiplayerStat::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The entries are read by position: all cells, then the window that follows the end of the game,
  // then the two splitters.
  for (u32& cell : m_cellRefs) cell = ReadRef(reader);
  m_endGameWindowRef = ReadRef(reader);
  for (u32& splitter : m_splitterRefs) splitter = ReadRef(reader);
}

void CMultiplayerStat::CopyFrom(ZEventBase* other) {
  // The references are taken over only from another statistics window; the base copies its own
  // part whatever the source is.
  if (auto* source = dynamic_cast<CMultiplayerStat*>(other)) {
    for (int i = 0; i < CellCount; ++i) m_cellRefs[i] = source->m_cellRefs[i];
    m_endGameWindowRef = source->m_endGameWindowRef;
    for (int i = 0; i < 2; ++i) m_splitterRefs[i] = source->m_splitterRefs[i];
  }
  CBaseWindow::CopyFrom(other);
}

void CMultiplayerStat::OnInit() {
  CBaseWindow::OnInit();
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("rMULTIPLAYERSTAT", s32(ZGEOM::RefOf(GetWindow())),
                                          COMTYPE_GEOMREF);
  SetHelpGroup("HelpGroup4");
  SetCanPop(false);
  ZWINGROUP* overlay = GetOverlay();
  auto* buttons = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("Buttons") : nullptr);
  if (buttons)
    Align(ZGEOM::RefOf(buttons->FindChild("Restart")), ZGEOM::RefOf(buttons->FindChild("EndGame")));
  // Open switches this header off again when the statistics appear.
  if (ZLWLevelController* controller = LevelController()) controller->SetMultiplayerHeader(true);
  for (u32 ref : m_splitterRefs) {
    if (auto* splitter = dynamic_cast<ZWINOBJ*>(ZGEOM::GeomOf(ref)))
      splitter->SetSize(SplitterWidth, SplitterHeight);
  }
}

// Frames, commands, open ------------------------------------------------------------------------------

void CMultiplayerStat::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  // Repeated each frame, so a message that reaches the first player's HUD during the statistics is
  // cleared at the next update.
  if (ZGameOSD* hud = HudOf(0)) hud->ClearMessage();
}

// Answers false for each command, including the two it carries out, and does not hand any to the
// base.
bool CMultiplayerStat::OnCommand(u32 id) {
  if (IsBusy()) return false;
  if (id == CommandRestart) {
    // Restarting loads the current level again by its name; without a level controller the command
    // does nothing.
    if (ZLWLevelController* controller = LevelController()) GoToLevel(controller->GetLevelName());
  } else if (id == CommandEndGame) {
    RequestClose(m_endGameWindowRef);
  }
  return false;
}

bool CMultiplayerStat::Open(u32 id, bool show) {
  if (show) LayoutBars();
  CBaseWindow::Open(id, show);
  if (ZWINDOWS* system = GetWindowSystem()) system->SetActionMap(AllPlayersKeyMap);
  if (ZLWGameData* data = ZLWGameData::Get()) {
    const u16 enable = EngineMessageId("Msg_EnableInGameMenu");
    for (int n = 0; n < ZLWGameData::Players; ++n) {
      SendFromWindow(data->GetHero(n), enable);
      if (ZGameOSD* hud = data->GetGameOSD(n)) hud->OpenInventoryWheel(0);
    }
  }
  if (ZLWLevelController* controller = LevelController()) {
    controller->SetMultiplayerStatisticsShown(true);
    controller->SetMultiplayerHeader(false);
    controller->GetWindowCoordinator()->roundOver = true;
  }
  // Filling also starts the announcer and the music, so it is done only when the window is really
  // shown.
  if (show) FillStatistics();
  return false;
}

// Statistics ------------------------------------------------------------------------------------------

CMultiplayerStat::Outcome CMultiplayerStat::Winner(s32 gameType, const MPTeamRecord& westland,
                                                   const MPTeamRecord& eastland) {
  const auto first = [](bool westlandAhead) { return westlandAhead ? Outcome::Westland : Outcome::Eastland; };
  const bool westHolds = westland.bControlsMap != 0, eastHolds = eastland.bControlsMap != 0;
  // Holding the map comes before points, but only in a game type other than 0 and when exactly one
  // team holds it. If Westland alone holds it with 10 points against 40, Westland wins; if both or
  // neither hold it, Eastland wins with its 40.
  if (gameType != 0 && westHolds != eastHolds) return first(westHolds);
  if (westland.iPoints != eastland.iPoints) return first(westland.iPoints > eastland.iPoints);
  if (westland.iKills != eastland.iKills) return first(westland.iKills > eastland.iKills);
  // More deaths win a tie of points and kills.
  if (westland.iTally != eastland.iTally) return first(westland.iTally > eastland.iTally);
  return Outcome::Draw;
}

void CMultiplayerStat::FillStatistics() {
  const s32 gameType = CProfileStore::GetLong("MP_KOTHGameType", 0);
  s32 handle = 0;
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->GetLongValue(MP_GameController::PublishedName, &handle);
  // The handle stays 0 without a database. A null game controller is allowed for below: the window
  // then shows the empty records.
  MP_GameController* game = MP_GameController::FromHandle(u32(handle));

  TeamSummary westland{"WinnerTextWestland", "WinnerTeamWestland", AnnounceWestlandWins,
                       "Msg_Music_SpecialCase1"};
  TeamSummary eastland{"WinnerTextEastland", "WinnerTeamEastland", AnnounceEastlandWins,
                       "Msg_Music_SpecialCase2"};
  const MPTeamRecord* westTeam = game ? game->GetTeam(Westland) : nullptr;
  const MPTeamRecord* eastTeam = game ? game->GetTeam(Eastland) : nullptr;
  westland.team = westTeam ? westTeam : &NoTeam;
  eastland.team = eastTeam ? eastTeam : &NoTeam;

  for (int i = 0; i < 4; ++i) {
    char name[32];
    snprintf(name, sizeof name, "MP_Player%dActive", i);
    // This test has to come before the team is read, because the set-up stores Westland for
    // players who did not join; without it they would be listed there.
    if (!CProfileStore::GetFlag(name)) continue;
    snprintf(name, sizeof name, "MP_Player%dTeam", i);
    // Any value other than Westland counts as Eastland, including the 0 returned for a missing
    // entry.
    TeamSummary& summary = CProfileStore::GetLong(name, 0) == Westland ? westland : eastland;
    // A team shows three players at most.
    if (summary.playerCount == TeamPlayers) continue;
    // Records count players from 1, the global values from 0: "MP_Player2Team" belongs to record
    // 3.
    const MPPlayerRecord* record = game ? game->GetPlayerRecord(i + 1) : nullptr;
    summary.players[summary.playerCount] = record ? record : &NoPlayer;
    summary.playerNameKeys[summary.playerCount] = PlayerNameKeys[i];
    ++summary.playerCount;
  }

  const Outcome outcome = Winner(gameType, *westland.team, *eastland.team);
  // A draw also puts Westland in the first block; only the heading tells it from a Westland win.
  const bool westFirst = outcome != Outcome::Eastland;
  FillHeading(outcome == Outcome::Draw ? nullptr : westFirst ? &westland : &eastland);
  // Cell 0 holds the heading, so the first team's block starts at 1.
  FillTeam(westFirst ? westland : eastland, 1);
  FillTeam(westFirst ? eastland : westland, LoserCells);
}

void CMultiplayerStat::FillHeading(const TeamSummary* winner) {
  char text[CellTextSize];
  ZFormatFromData(text, sizeof text, LocalizedText(StatSection, winner ? winner->winnerTextKey : DrawTextKey),
                  {});
  SetCell(0, text);
  // A draw has its heading text but no announcer and no music.
  if (!winner) return;
  if (ZGameOSD* hud = HudOf(0)) hud->PlayAnnouncer(winner->announcer);
  if (ZLWLevelController* controller = LevelController())
    SendFromWindow(controller->GetAttachedGeom(), EngineMessageId(winner->music));
}

// A block takes 16 cells: the team's name, three player names, then three groups of a total and
// three player values. With first = 1 the names are cells 1 to 4, points 5 to 8, kills 9 to 12 and
// deaths 13 to 16, so the second player's kills are in cell 11.
void CMultiplayerStat::FillTeam(const TeamSummary& summary, int first) {
  int cell = first;
  char text[CellTextSize];
  SetCell(cell++, LocalizedText(StatSection, summary.teamNameKey));
  for (int p = 0; p < TeamPlayers; ++p)
    SetCell(cell++, p < summary.playerCount ? LocalizedText(StatSection, summary.playerNameKeys[p]) : "");
  // Points, kills and deaths: the team's total, then each player's.
  const s32 totals[3] = {summary.team->iPoints, summary.team->iKills, summary.team->iTally};
  for (int column = 0; column < 3; ++column) {
    snprintf(text, sizeof text, "%d", int(totals[column]));
    SetCell(cell++, text);
    for (int p = 0; p < TeamPlayers; ++p) {
      const MPPlayerRecord* player = p < summary.playerCount ? summary.players[p] : nullptr;
      // The order must match totals above, since column indexes both: iTally2 goes with the kills
      // and iTally1 with the deaths.
      const s32 values[3] = {player ? player->iScore : 0, player ? player->iTally2 : 0,
                             player ? player->iTally1 : 0};
      if (player) snprintf(text, sizeof text, "%d", int(values[column]));
      // For an absent player the buffer still holds the number written before, so an empty text is
      // passed instead. Writing it also clears whatever the cell showed earlier.
      SetCell(cell++, player ? text : "");
    }
  }
}

void CMultiplayerStat::SetCell(int cell, const char* text) {
  // The text goes to the log even when its cell cannot be resolved. It is passed as an argument to
  // "%s", so a percent sign in a localized text is not taken for a format.
  SysCom->SetSource(ZSRC)->Printf("%s", text);
  if (ZCHAROBJ* object = AsCharObj(ZGEOM::GeomOf(GetCellRef(cell)))) object->SetText(text);
}
