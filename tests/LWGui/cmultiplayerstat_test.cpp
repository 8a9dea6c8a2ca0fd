// The multiplayer statistics window over a king-of-the-hill level with its game controller: the
// winner of each kind of game, the cells of both teams' columns, what opening does to the players
// and the window coordinator, and the restart and end-game commands.
#include "LWGui/cmultiplayerstat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/zgameosd.h"
#include "LWGui/lwguiwindowclasses.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/LWGui/multiplayertestsupport.h"

// A routine on the level's geom that records the names of the music messages it hears.
class ZGEOM_MusicProbe : public ZRoutineBase {
 public:
  // Message numbers are looked up by name at run time, so the probe compares against both names
  // and stores the one that matches. Other messages pass without a trace.
  int OnMessage(u16 message, uword) override {
    for (const char* name : {"Msg_Music_SpecialCase1", "Msg_Music_SpecialCase2"})
      if (message == EngineMessageId(name)) heard.push_back(name);
    return 0;
  }
  std::vector<std::string> heard;
};

// The registration lets Build create the probe by class name on the level's geom, where the
// window's music messages arrive.
ZROUT_CLASSINFO(ZGEOM_MusicProbe, "MusicProbe", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// A HUD that records what the statistics window asks of it.
class StatHud : public ZGameOSD {
 public:
  // The base is not called, so an announcement is only noted and nothing is played. The wheel and
  // message overrides below work the same way.
  u32 PlayAnnouncer(s32 index) override {
    announcers.push_back(index);
    return 0;
  }
  void OpenInventoryWheel(u8 open) override { wheels.push_back(open); }
  void ClearMessage() override { ++clears; }
  std::vector<s32> announcers;
  std::vector<u8> wheels;
  int clears = 0;
};

// The order within a row is points, kills, deaths. SetPlayer takes deaths before kills, so numbers
// cannot be copied from one to the other as they stand.
struct TeamRow {
  u8 marker;
  s32 points, kills, deaths;
};

// A team's deaths are kept in iTally and the marker of the time game in bControlsMap; the other
// fields keep their defaults.
MPTeamRecord Team(const TeamRow& row) {
  MPTeamRecord team;
  team.bControlsMap = row.marker;
  team.iPoints = row.points;
  team.iKills = row.kills;
  team.iTally = row.deaths;
  return team;
}

class MultiplayerStatTest : public MultiplayerMenuTest {
 protected:
  // The level with its game controller and the players' HUDs, the players' set-up of the global
  // values (team 3 or 4 per player, 0 for one not joined), the window and the end-game window.
  void Build(const std::vector<s32>& teams, const char* sceneName = MultiplayerScene) {
    // The vector needs four entries, one per player. The controller, HUDs and global values are
    // set before the window's routine is attached, so all of them are in place when it sets itself
    // up.
    BuildLevel(sceneName);
    music = static_cast<ZGEOM_MusicProbe*>(level->CreateEvent("ZGEOM_MusicProbe", 0));
    ZGEOM* gameGeom = Add("GameController", "ZGEOM");
    game = dynamic_cast<MP_GameController*>(gameGeom->CreateEvent("ZGEOM_MP_GameController", 0));
    ASSERT_NE(game, nullptr);
    for (int n = 0; n < 4; ++n) data->SetGameOSD(n, &huds[n]);
    for (int i = 0; i < 4; ++i) {
      const std::string player = "MP_Player" + std::to_string(i);
      CProfileStore::PutFlag((player + "Active").c_str(), teams[size_t(i)] != 0);
      // A player who is not in gets team 3 all the same, as when the set-up window starts a game.
      // Only the Active flag tells him from a real member of Westland.
      CProfileStore::PutLong((player + "Team").c_str(), teams[size_t(i)] ? teams[size_t(i)] : 3);
    }
    // Each build starts with the points game; a test that wants the time game changes this value
    // before it pushes the window.
    CProfileStore::PutLong("MP_KOTHGameType", 0);
    endGameWindow = AddWindow("EndGame", windows, nullptr, windows);
    window = AddWindow("Stats", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    ZGEOM* buttons = Add("Buttons", "ZWINGROUP", overlay);
    Add("Restart", "ZWINGROUP", buttons);
    Add("EndGame", "ZWINGROUP", buttons);
    std::vector<u32> properties;
    // The cells are the first properties, so a cell's number is also its place in the routine's
    // list. The end-game window and the two splitters must follow in this order.
    for (int i = 0; i < CMultiplayerStat::CellCount; ++i) {
      cells.push_back(AddText(("Cell" + std::to_string(i)).c_str(), "", "ZCHAROBJ", overlay));
      properties.push_back(Ref(cells.back()));
    }
    splitters[0] = static_cast<ZWINOBJ*>(Add("Splitter1", "ZWINOBJ", overlay));
    splitters[1] = static_cast<ZWINOBJ*>(Add("Splitter2", "ZWINOBJ", overlay));
    properties.insert(properties.end(), {Ref(endGameWindow), Ref(splitters[0]), Ref(splitters[1])});
    stat = static_cast<CMultiplayerStat*>(AttachWindowRoutine(window, "ZWINDOW_MultiplayerStat", properties));
  }
  // Players count from 1 here. A player's deaths are in iTally1 and his kills in iTally2, unlike
  // the team record with its named kills field.
  void SetPlayer(int player, s32 points, s32 deaths, s32 kills) {
    MPPlayerRecord* record = game->GetPlayerRecord(player);
    record->iScore = points;
    record->iTally1 = deaths;
    record->iTally2 = kills;
  }
  std::vector<std::string> CellTexts() {
    std::vector<std::string> texts;
    for (ZCHAROBJ* cell : cells) texts.push_back(cell->GetText() ? cell->GetText() : "");
    return texts;
  }

  StatHud huds[4];
  ZGEOM_MusicProbe* music = nullptr;
  MP_GameController* game = nullptr;
  ZWINDOW* window = nullptr;
  ZWINDOW* endGameWindow = nullptr;
  ZGROUP* overlay = nullptr;
  std::vector<ZCHAROBJ*> cells;
  ZWINOBJ* splitters[2] = {};
  CMultiplayerStat* stat = nullptr;
};

using Outcome = CMultiplayerStat::Outcome;

struct WinnerRow {
  const char* name;
  s32 gameType;
  TeamRow westland, eastland;
  Outcome outcome;
};

// A row prints as its name in the test report.
void PrintTo(const WinnerRow& row, std::ostream* out) { *out << row.name; }

// Winner is a static function of the game type and two records, so these cases need neither a
// scene nor a window.
class StatWinner : public ::testing::TestWithParam<WinnerRow> {};

TEST_P(StatWinner, TheWinnerFollowsTheGameType) {
  const WinnerRow& row = GetParam();
  EXPECT_EQ(CMultiplayerStat::Winner(row.gameType, Team(row.westland), Team(row.eastland)), row.outcome);
}

// In game type 0 the marker has no say: 12 points beat 10 although the other side is marked and
// has more kills and deaths. Ties go on to kills and then to deaths, where the higher number wins,
// 4 against 3. In game type 1 a marker held by one side alone decides, even against 50 points;
// with both or neither marked, the points do.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatWinner,
    ::testing::Values(
        WinnerRow{"MorePoints", 0, {0, 12, 0, 0}, {1, 10, 9, 9}, Outcome::Westland},
        WinnerRow{"EqualPointsMoreKills", 0, {0, 10, 4, 9}, {0, 10, 5, 0}, Outcome::Eastland},
        WinnerRow{"EqualPointsAndKillsMoreDeaths", 0, {0, 10, 5, 3}, {0, 10, 5, 4}, Outcome::Eastland},
        WinnerRow{"AllEqualIsADraw", 0, {0, 10, 5, 3}, {0, 10, 5, 3}, Outcome::Draw},
        WinnerRow{"TimeGameWestlandMarked", 1, {1, 0, 0, 0}, {0, 50, 50, 50}, Outcome::Westland},
        WinnerRow{"TimeGameEastlandMarked", 1, {0, 50, 50, 50}, {1, 0, 0, 0}, Outcome::Eastland},
        WinnerRow{"TimeGameNobodyHeldNorScoredIsADraw", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, Outcome::Draw},
        WinnerRow{"TimeGameNobodyHeldMorePoints", 1, {0, 0, 0, 0}, {0, 2, 0, 0}, Outcome::Eastland},
        WinnerRow{"TimeGameBothHeldMorePoints", 1, {1, 8, 0, 0}, {1, 5, 0, 0}, Outcome::Westland}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiplayerStatTest, OpeningShowsBothTeamsWithEmptyCellsForMissingPlayers) {
  Build({3, 4, 3, 0});
  game->GetTeam(3)->iPoints = 9;
  game->GetTeam(3)->iKills = 5;
  game->GetTeam(3)->iTally = 1;
  game->GetTeam(4)->iPoints = 3;
  game->GetTeam(4)->iKills = 1;
  game->GetTeam(4)->iTally = 2;
  SetPlayer(1, 4, 1, 2);
  SetPlayer(2, 3, 2, 1);
  SetPlayer(3, 5, 0, 3);
  windows->PushWindow(window);
  // Cell 0 is the heading, followed by 16 cells for the winner and 16 for the other team. Each
  // block has four groups of four: names, points, kills and deaths, with the team first and then
  // up to three players. Westland's points are 9, 4 and 5, then an empty cell for the third player
  // it lacks. No step is run, so opening alone has filled the cells.
  const std::vector<std::string> expected = {"WinnerTextWestland",
                                             "WinnerTeamWestland",
                                             "Player1",
                                             "Player3",
                                             "",
                                             "9",
                                             "4",
                                             "5",
                                             "",
                                             "5",
                                             "2",
                                             "3",
                                             "",
                                             "1",
                                             "1",
                                             "0",
                                             "",
                                             "WinnerTeamEastland",
                                             "Player2",
                                             "",
                                             "",
                                             "3",
                                             "3",
                                             "",
                                             "",
                                             "1",
                                             "1",
                                             "",
                                             "",
                                             "2",
                                             "2",
                                             "",
                                             ""};
  EXPECT_EQ(CellTexts(), expected);
  // Only the first player's HUD is asked to announce. A win by Westland gives 15 and the first
  // piece of music, one by Eastland 16 and the second.
  EXPECT_EQ(huds[0].announcers, (std::vector<s32>{15}));
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_SpecialCase1"}));
}

TEST_F(MultiplayerStatTest, EqualPointsAndKillsGiveTheRoundToTheTeamWithMoreDeaths) {
  Build({3, 4, 0, 0});
  // The heading is run through text formatting, so a doubled percent sign in the locale comes out
  // as a single one.
  SetLocale({{"MPStatMenu", "WinnerTextEastland", "100%% Eastland"}});
  game->GetTeam(3)->iPoints = game->GetTeam(4)->iPoints = 10;
  game->GetTeam(3)->iKills = game->GetTeam(4)->iKills = 5;
  // Points and kills are level, so the deaths decide: 4 against 3 gives Eastland the round.
  game->GetTeam(3)->iTally = 3;
  game->GetTeam(4)->iTally = 4;
  windows->PushWindow(window);
  EXPECT_EQ(CellTexts()[0], "100% Eastland");
  EXPECT_EQ(CellTexts()[1], "WinnerTeamEastland");
  // Cell 17 begins the second block, so the losing team's name stands there even when that team is
  // Westland.
  EXPECT_EQ(CellTexts()[17], "WinnerTeamWestland");
  EXPECT_EQ(huds[0].announcers, (std::vector<s32>{16}));
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_SpecialCase2"}));
}

// A draw names no winner: its own heading, Westland's columns first, no announcement, no music.
TEST_F(MultiplayerStatTest, ADrawIsShownAsADrawWithoutAWinnersAnnouncementOrMusic) {
  Build({3, 4, 0, 0});
  // In the time game nobody is marked and nobody has scored, so every comparison is level.
  CProfileStore::PutLong("MP_KOTHGameType", 1);
  windows->PushWindow(window);
  EXPECT_EQ(CellTexts()[0], CMultiplayerStat::DrawTextKey);
  EXPECT_EQ(CellTexts()[1], "WinnerTeamWestland");
  EXPECT_EQ(CellTexts()[17], "WinnerTeamEastland");
  EXPECT_TRUE(huds[0].announcers.empty());
  EXPECT_TRUE(music->heard.empty());
}

TEST_F(MultiplayerStatTest, SetUpPublishesTheWindowWithoutBackKeyAndSizesTheSplitters) {
  Build({3, 4, 0, 0});
  s32 published = 0;
  // The window has not been pushed in this test; what is checked here is the work of attaching the
  // routine.
  database->GetSceneCom()->GetLongValue("rMULTIPLAYERSTAT", &published);
  EXPECT_EQ(u32(published), Ref(window));
  EXPECT_FALSE(stat->GetCanPop());
  EXPECT_STREQ(stat->GetHelpGroup(), "HelpGroup4");
  EXPECT_TRUE(controller->IsMultiplayerHeader());
  for (ZWINOBJ* splitter : splitters) {
    EXPECT_EQ(splitter->GetSize().x, 320.0f);
    EXPECT_EQ(splitter->GetSize().y, 0.5f);
  }
}

TEST_F(MultiplayerStatTest, OpeningTakesEveryPlayersKeysClosesTheWheelsAndEndsTheRound) {
  Build({3, 4, 0, 0});
  windows->PushWindow(window);
  EXPECT_EQ(windows->GetActionMapId(), 5);
  // Comparing the whole list checks that each HUD was asked exactly once, and with 0 for closed.
  for (const StatHud& hud : huds) EXPECT_EQ(hud.wheels, (std::vector<u8>{0}));
  EXPECT_TRUE(Coordinator()->roundOver);
  EXPECT_TRUE(controller->IsMultiplayerStatisticsShown());
  // The header was on after the set-up and goes off as the statistics come up.
  EXPECT_FALSE(controller->IsMultiplayerHeader());
  // The message is cleared as steps run, so two steps give at least two clears; the comparison
  // leaves room for one made by the opening itself.
  Steps(2);
  EXPECT_GE(huds[0].clears, 2);
}

TEST_F(MultiplayerStatTest, RestartRequestsTheSameMap) {
  Build({3, 4, 0, 0}, "xxLW_MP_KOTH_03");
  windows->PushWindow(window);
  // The window must be fully open before the command is sent, hence the steps and the assertion on
  // its status.
  Steps(100);
  ASSERT_EQ(stat->GetStatus(), CBaseWindow::STATUS_OPEN);
  windows->SendEvent(WINEVENT_COMMAND, CMultiplayerStat::CommandRestart, 0, window);
  // The level name follows the scene's number: scene 03 gives KH03.
  EXPECT_STREQ(controller->GetNextLevelName(), "KH03");
  EXPECT_TRUE(stat->IsLevelChangePending());
}

TEST_F(MultiplayerStatTest, EndGameHandsOverToTheEndGameWindow) {
  Build({3, 4, 0, 0});
  windows->PushWindow(window);
  Steps(100);
  ASSERT_EQ(stat->GetStatus(), CBaseWindow::STATUS_OPEN);
  windows->SendEvent(WINEVENT_COMMAND, CMultiplayerStat::CommandEndGame, 0, window);
  // The end-game window is only noted as the next one. No level change is requested, which is what
  // separates this command from a restart.
  EXPECT_EQ(stat->GetNextWindow(), Ref(endGameWindow));
  EXPECT_FALSE(stat->IsLevelChangePending());
}

}  // namespace
