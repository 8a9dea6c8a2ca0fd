// The king-of-the-hill set-up window in the front end: the keyboard's player in from the start, the
// controllers' players joining, changing team and leaving with their controllers, the time limit and map
// buttons, what starting writes into the global values, and backing out when it is the only window.
#include "LWGui/cmultiplayerkoth.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWGui/lwguiwindowclasses.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/LWGui/multiplayertestsupport.h"

namespace {

// Colours are compared by their lower 24 bits only; ColourOf masks off the top byte.
constexpr u32 Grey = 0x969696;
constexpr u32 White = 0xFFFFFF;

class KothTest : public MultiplayerMenuTest {
 protected:
  // The front end with the scan-line bars, the game menu, the choice window and the set-up window,
  // and the connected controllers.
  void Build(u32 connected = 0xF) {
    BuildLevel("xxLW-Startup");
    // One bit stands for each controller, and the keyboard has player 1, so bit 0 belongs to
    // player 2. The mask 0b0011 gives controllers to players 2 and 3 and none to player 4.
    pads.SetConnected(connected);
    ZGEOM* scanLines = Add("ScanLines", "ZWINGROUP", windows);
    for (const char* name : {"Top", "Buttom"}) {
      ZGEOM* bar = Add(name, "ZWINGROUP", scanLines);
      Add("ScanLines", "ZWINOBJ", bar);
      Add("BlackSquare", "ZWINOBJ", bar);
    }
    gameMenu = AddWindow("GameMenu", windows, nullptr, windows);
    // Backing out of the window finds the game menu through this scene value, so it has to hold a
    // reference to the menu's geom.
    database->GetSceneCom()->SetLongTyped("rGameMenu", s32(Ref(gameMenu)), COMTYPE_GEOMREF);
    choiceWindow = AddWindow("MapChoice", windows, nullptr, windows);
    window = AddWindow("KOTH", windows, nullptr, windows);
    ZGEOM* overlay = Add("Overlay", "ZWINGROUP", window);
    timeButton = Add("TimeLimit", "ZBUTTON", overlay);
    timeText = AddText("Text", "", "ZCHAROBJ", timeButton);
    mapButton = Add("Map", "ZBUTTON", overlay);
    mapText = AddText("Text", "", "ZCHAROBJ", mapButton);
    // The routine takes its properties by position: two zeros, the time button, the four player
    // texts in order, the choice window and the map button. An entry added or moved here shifts
    // the ones after it.
    std::vector<u32> properties = {0, 0, Ref(timeButton)};
    for (int p = 0; p < 4; ++p) {
      playerTexts[p] = AddText(("Player" + std::to_string(p + 1)).c_str(), "", "ZCHAROBJ", overlay);
      properties.push_back(Ref(playerTexts[p]));
    }
    properties.insert(properties.end(), {Ref(choiceWindow), Ref(mapButton)});
    koth = static_cast<CMultiplayerKOTH*>(AttachWindowRoutine(window, "ZWINDOW_MultiplayerKOTH", properties));
    ASSERT_NE(koth, nullptr);
    // The bars are laid out by hand here, after the scan-line groups and the routine exist.
    koth->LayoutBars();
  }
  // Opens the window as the only one and runs until it takes keys.
  void Open() {
    windows->PushWindow(window);
    Steps(100);
    ASSERT_EQ(koth->GetStatus(), CBaseWindow::STATUS_OPEN);
  }
  // Each controller player's presses of join, in player order from player 2 (on controller 1).
  void Join(const std::vector<int>& presses) {
    // Entry 0 is player 2, whose controller is number 0. One press joins and a second switches
    // team, so {1, 2} puts player 2 in once and makes player 3 join and then change sides; a 0
    // leaves a player out.
    for (size_t p = 0; p < presses.size(); ++p)
      for (int n = 0; n < presses[p]; ++n) Press(int(p), PlainInput::Square);
  }
  void Key(u32 key) { windows->SendEvent(WINEVENT_KEYDOWN, key, 0, window); }
  void Command(u32 id) { windows->SendEvent(WINEVENT_COMMAND, id, 0, window); }
  static std::string TextOf(ZCHAROBJ* text) { return text->GetText() ? text->GetText() : ""; }
  static u32 ColourOf(ZCHAROBJ* text) { return text->GetColour() & 0xFFFFFF; }
  // A value without text reads as "(none)", which keeps it apart from an empty one.
  static std::string GlobalText(const std::string& name) {
    const char* text = GlobalCom.GetText(name.c_str());
    return text ? text : "(none)";
  }
  // The fallback of -1 marks a value that was not written; the start rows use it for the charisma
  // of missing players.
  static s32 GlobalLong(const std::string& name) { return CProfileStore::GetLong(name.c_str(), -1); }

  ZWINDOW* gameMenu = nullptr;
  ZWINDOW* choiceWindow = nullptr;
  ZWINDOW* window = nullptr;
  ZGEOM* timeButton = nullptr;
  ZGEOM* mapButton = nullptr;
  ZCHAROBJ* timeText = nullptr;
  ZCHAROBJ* mapText = nullptr;
  ZCHAROBJ* playerTexts[4] = {};
  CMultiplayerKOTH* koth = nullptr;
};

// The keyboard's player is in on Westland as the window opens; the controllers' players who join
// after him land on Eastland, Westland, Eastland.
TEST_F(KothTest, PlayersJoiningInTurnAfterTheKeyboardsLandOnAlternateTeams) {
  Build(0b0011);
  // The ready text is a format filled with the player's number and the team's name. The join
  // prompt has no entry here, so its default wording shows up below.
  SetLocale({{"Multiplayer", "Ready", "P%d ready for %s"},
             {"Multiplayer", "Westland", "West"},
             {"Multiplayer", "Eastland", "East"}});
  Open();
  EXPECT_TRUE(koth->IsAddOnInstalled());
  EXPECT_TRUE(koth->IsJoined(1));
  EXPECT_TRUE(koth->IsWestland(1));
  EXPECT_EQ(TextOf(playerTexts[0]), "P1 ready for West");
  EXPECT_EQ(TextOf(playerTexts[1]), "Player 2 Join");
  EXPECT_EQ(ColourOf(playerTexts[1]), Grey);
  Join({1, 1});
  EXPECT_FALSE(koth->IsWestland(2));
  EXPECT_TRUE(koth->IsWestland(3));
  EXPECT_EQ(TextOf(playerTexts[1]), "P2 ready for East");
  EXPECT_EQ(TextOf(playerTexts[2]), "P3 ready for West");
  EXPECT_EQ(ColourOf(playerTexts[1]), White);
  // The third controller (player 4's) is not connected: his slot only names him.
  EXPECT_EQ(TextOf(playerTexts[3]), "Player 4");
  EXPECT_EQ(ColourOf(playerTexts[3]), Grey);
}

TEST_F(KothTest, JoiningAgainSwitchesTeamWhileLeavingAndUnpluggingRemove) {
  Build();
  Open();
  Join({1, 1});
  // Player 2 landed on Eastland as the first to join, so his second press takes him to Westland.
  // He stays joined throughout.
  Press(0, PlainInput::Square);
  EXPECT_TRUE(koth->IsJoined(2));
  EXPECT_TRUE(koth->IsWestland(2));
  // Leaving keeps the controller connected, so the slot offers joining again. The unplugged
  // player's slot further down shows only his name.
  Press(0, PlainInput::Circle);
  EXPECT_FALSE(koth->IsJoined(2));
  EXPECT_EQ(TextOf(playerTexts[1]), "Player 2 Join");
  // Clearing bit 1 pulls out controller 1, which belongs to player 3. The window notices in the
  // next step.
  pads.SetConnected(0b1101);
  Step();
  EXPECT_FALSE(koth->IsJoined(3));
  EXPECT_EQ(TextOf(playerTexts[2]), "Player 3");
  EXPECT_EQ(ColourOf(playerTexts[2]), Grey);
  EXPECT_TRUE(koth->IsJoined(1)) << "the keyboard cannot be pulled out";
}

TEST_F(KothTest, WithoutGameControllersOnlyTheKeyboardsPlayerIsIn) {
  Build();
  // The pads still report as connected and Join still presses their buttons. It is the system's
  // flag alone that keeps their players out.
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, false);
  Open();
  Join({1, 1});
  EXPECT_TRUE(koth->IsJoined(1));
  EXPECT_FALSE(koth->IsJoined(2));
  EXPECT_FALSE(koth->IsJoined(3));
}

// The lists are indexed by player from 0. Team 3 is Westland and 4 is Eastland; a player who is
// not in has slot 3, team 3, the first skin and no charisma.
struct StartRow {
  const char* name;
  std::vector<int> presses;                 // join presses per player; player 1 is always in
  std::vector<s32> slots, teams, charisma;  // charisma -1: not written
  std::vector<const char*> skins;
};

// A row prints as its name in the test report.
void PrintTo(const StartRow& row, std::ostream* out) { *out << row.name; }

class KothStart : public KothTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(KothStart, StartingWritesTheSetUpAndLoadsTheMap) {
  const StartRow& row = GetParam();
  Build();
  Open();
  // Player 1's entry is dropped because Join counts from player 2. He is in without a press, and
  // his 1 in the row only serves the counting below.
  Join(std::vector<int>(row.presses.begin() + 1, row.presses.end()));
  Command(CMultiplayerKOTH::CommandStart);
  int joined = 0;
  for (int p = 0; p < 4; ++p) {
    const std::string player = "MP_Player" + std::to_string(p);
    // A row's number of presses can be 2 for a player who changed team, so he is counted as one
    // and not by his presses.
    joined += row.presses[size_t(p)] ? 1 : 0;
    EXPECT_EQ(CProfileStore::GetFlag((player + "Active").c_str()), row.presses[size_t(p)] != 0) << p;
    EXPECT_EQ(GlobalLong(player + "Slot"), row.slots[size_t(p)]) << p;
    EXPECT_EQ(GlobalLong(player + "Team"), row.teams[size_t(p)]) << p;
    EXPECT_EQ(GlobalText(player + "Skin"), row.skins[size_t(p)]) << p;
    EXPECT_EQ(GlobalLong(player + "Charisma"), row.charisma[size_t(p)]) << p;
  }
  EXPECT_EQ(GlobalLong("Multiplayer"), 1);
  EXPECT_EQ(GlobalLong("MP_NumberOfPlayers"), joined);
  EXPECT_FALSE(CProfileStore::GetFlag("UseMultiTap"));
  EXPECT_EQ(GlobalLong("MP_KOTHGameType"), 1);
  // The limit starts at zero, so 15 must have been written by the start. It is the time the button
  // shows when the window opens.
  float limit = 0.0f;
  GlobalCom.GetFloatValue("MP_KOTHLimit", &limit);
  EXPECT_EQ(limit, 15.0f);
  EXPECT_EQ(GlobalLong("MP_Map"), 0);
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 3);
  EXPECT_EQ(system->MultiplayerMode, 1);
  // Map index 0, the first on the button, leads to this level name.
  EXPECT_STREQ(controller->GetNextLevelName(), "KH04");
  EXPECT_TRUE(koth->IsLevelChangePending());
}

// Slots are handed out in player order to those who are in: in the row with gaps, player 3 gets
// slot 1. Skins run within a team, Hero1 to Hero3 for Westland and from Hero4 for Eastland.
// Charisma evens out the teams: three players with 3 each face one with 9, and two with 4 each
// face one with 8. In ThreeAgainstOne, player 4 lands on Eastland and his second press moves him
// to Westland.
INSTANTIATE_TEST_SUITE_P(
    Rows, KothStart,
    ::testing::Values(StartRow{"TwoAgainstOne",
                               {1, 1, 1, 0},
                               {0, 1, 2, 3},
                               {3, 4, 3, 3},
                               {4, 8, 4, -1},
                               {"Hero1\\Ground", "Hero4\\Ground", "Hero2\\Ground", "Hero1\\Ground"}},
                      StartRow{"ThreeAgainstOne",
                               {1, 1, 1, 2},
                               {0, 1, 2, 3},
                               {3, 4, 3, 3},
                               {3, 9, 3, 3},
                               {"Hero1\\Ground", "Hero4\\Ground", "Hero2\\Ground", "Hero3\\Ground"}},
                      StartRow{"TwoAgainstTwo",
                               {1, 1, 1, 1},
                               {0, 1, 2, 3},
                               {3, 4, 3, 4},
                               {4, 4, 4, 4},
                               {"Hero1\\Ground", "Hero4\\Ground", "Hero2\\Ground", "Hero5\\Ground"}},
                      StartRow{"OneAgainstOneWithGaps",
                               {1, 0, 1, 0},
                               {0, 3, 1, 3},
                               {3, 3, 4, 3},
                               {8, -1, 8, -1},
                               {"Hero1\\Ground", "Hero1\\Ground", "Hero4\\Ground", "Hero1\\Ground"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KothTest, StartingWithAnEmptyTeamDoesNothing) {
  Build();
  Open();
  Join({2});  // player 2 switches to Westland, where the keyboard's player is
  Command(CMultiplayerKOTH::CommandStart);
  // The 0 is a value that exists, since a missing one would read as -1. The player count does read
  // as -1, so the refused start wrote nothing there.
  EXPECT_EQ(GlobalLong("Multiplayer"), 0);
  EXPECT_EQ(GlobalLong("MP_NumberOfPlayers"), -1);
  EXPECT_STREQ(controller->GetNextLevelName(), "");
  EXPECT_FALSE(koth->IsLevelChangePending());
}

TEST_F(KothTest, TheTimeLimitStartsAtFifteenMinutesAndWrapsAtBothEnds) {
  Build();
  Open();
  EXPECT_EQ(TextOf(timeText), "TimeLimit: 15 Minutes");
  windows->SetFocus(timeButton);
  // The index runs from 1 to 10 in steps of three minutes. Fifteen minutes is index 5, and five
  // presses lead to index 10, which is 30 minutes.
  for (int i = 0; i < 5; ++i) Key(WINKEY_RIGHT);
  EXPECT_EQ(TextOf(timeText), "TimeLimit: 30 Minutes");
  Key(WINKEY_RIGHT);
  EXPECT_EQ(koth->GetTimeIndex(), 1);
  EXPECT_EQ(TextOf(timeText), "TimeLimit: 3 Minutes");
  Key(WINKEY_LEFT);
  EXPECT_EQ(koth->GetTimeIndex(), 10);
  // Left and right act on the focused button only, so the seven presses above leave the map alone.
  EXPECT_EQ(koth->GetMapIndex(), 0) << "the map button was not focused";
}

TEST_F(KothTest, TheMapButtonStepsThroughThreeMapsAndTheChoiceWindowSetsOne) {
  Build();
  Open();
  EXPECT_EQ(TextOf(mapText), "Map: KOTHMap01");
  windows->SetFocus(mapButton);
  Key(WINKEY_RIGHT);
  EXPECT_EQ(TextOf(mapText), "Map: KOTHMap02");
  // From index 1 the first press goes back to 0 and the second wraps to the last map, index 2.
  Key(WINKEY_LEFT);
  Key(WINKEY_LEFT);
  EXPECT_EQ(koth->GetMapIndex(), 2);
  EXPECT_EQ(TextOf(mapText), "Map: KOTHMap03");
  s32 chosen = 1;
  // The choice window's answer travels as a record around the number, not as the number itself.
  ZMsgRecord<s32> record(&chosen);
  window->SendMessage(window, EngineMessageId("DataSelected"), record.Data());
  EXPECT_EQ(koth->GetMapIndex(), 1);
  // 2 would be a valid map index, so it is the missing record and not the range that makes the
  // window ignore this message.
  window->SendMessage(window, EngineMessageId("DataSelected"), 2);  // a number, not a record
  EXPECT_EQ(koth->GetMapIndex(), 1);
}

TEST_F(KothTest, BackingOutAsTheOnlyWindowOpensTheGameMenu) {
  Build();
  Open();
  Key(CBaseWindow::KeyBack);
  // The window needs these steps to close before the stack holds the game menu alone.
  Steps(200);
  EXPECT_EQ(windows->GetWindowStack(), (std::vector<u32>{Ref(gameMenu)}));
  // The same query was true while the window was open, so closing has undone it.
  EXPECT_FALSE(koth->IsAddOnInstalled());
}

}  // namespace
