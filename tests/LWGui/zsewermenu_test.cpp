// The sewer menu and the sub-zone completed screen: which window the entrance opens, the options
// each level offers, what continuing records and where it leads, and the statistics table.
#include "LWGui/zsewermenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/LWGui/maptestsupport.h"
#include "tests/audio/soundscenetest.h"

namespace {

// Notes whether the level controller's name heard the flag-raised music cue.
class FlagMusicProbe : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // The cue is counted and then passed on, so the base class still handles each message as usual.
  void* OnMessage(u32 message, uword data) override {
    if (message == EngineMessageId("Msg_Music_FlagRaised")) ++flagRaised;
    return ZSTDOBJ::OnMessage(message, data);
  }
  int flagRaised = 0;
};

}  // namespace

// The registration stands at file scope, so the unnamed namespace is closed before it and reopened
// after it. Build then creates the probe by this class name.
ZGEOM_CLASSINFO(FlagMusicProbe, "ZSTDOBJ", 0x207F94, 0);

namespace {

// The HUD controller whose display is the test's.
class SewerHud : public ZGameOSD {
 public:
  // The base class asks for its display through this override, so display must be set before the
  // controller is handed to the engine data.
  ZOnScreenDisplay* GetDisplay() override { return display; }
  ZOnScreenDisplay* display = nullptr;
};

// The statistics are an array of u32, but the time in it is a float. It is stored as its bit
// pattern, not as a converted number: 61.0f becomes 0x42740000 and not 61. Copying the bytes
// avoids reading a float through an integer pointer.
u32 BitsOf(float seconds) {
  u32 bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  return bits;
}

// Build sets up one level with two instances of the same menu class, told apart by the isSewer
// property: sewer is the menu at the entrance and completed is the finished-level screen. The
// tests drive them by messages to the sewer window, by Open or by OnCommand, then read the stack,
// the profile and the next level's name.
class SewerMenuTest : public MapTest {
 protected:
  ~SewerMenuTest() override {
    // The engine data holds a pointer to osd, a member that is destroyed right after this body, so
    // the pointer is cleared here. The auto-save switch is static and would otherwise stay off for
    // later tests.
    if (data) data->SetGameOSD(0, nullptr);
    CBaseWindow::SetAutoSaveEnabled(true);
  }

  // The level, the HUD controller, the music probe under the level controller's name, and both
  // instances of the menu.
  void Build(const char* scene) {
    BuildLevel(scene);
    CBaseWindow::SetAutoSaveEnabled(false);
    // The display is filled in before the controller is registered, and both are in place before
    // the menus are made and started.
    osd.display = hud;
    data->SetGameOSD(0, &osd);
    music = static_cast<FlagMusicProbe*>(Add("Music", "FlagMusicProbe"));
    // The probe takes the level controller's published name, so a cue sent to that name arrives at
    // the probe and can be counted.
    Publish(ZLWLevelController::PublishedName, music);
    sewer = MakeMenu("SewerWindow", true, &sewerWindow);
    completed = MakeMenu("CompletedWindow", false, &completedWindow);
  }

  // A window with its overlay: header, the statistics group (the cells and separators given) and
  // the buttons A, B, C.
  ZSewerMenu* MakeMenu(const char* name, bool isSewer, ZWINDOW** window, int cells = 26, int separators = 3) {
    *window = AddWindow(name, windows, nullptr, windows);
    ZGEOM* overlay = Add("Overlay", "ZWINGROUP", *window);
    ZGEOM* header = Add("HeaderText", "ZWINGROUP", overlay);
    AddText("Text", "%", "ZCHAROBJ", header);
    ZGEOM* content = Add("WindowContent", "ZWINGROUP", overlay);
    ZGEOM* stats = Add("GameStats", "ZWINGROUP", content);
    // The default of 26 cells is two more than the menu takes, which lets the table test check the
    // limit.
    for (int i = 0; i < cells; ++i) AddText(("Cell" + std::to_string(i)).c_str(), "%", "ZCHAROBJ", stats);
    for (int i = 0; i < separators; ++i) Add(("Line" + std::to_string(i)).c_str(), "ZWINOBJ", stats);
    ZGEOM* row = Add("Buttons", "ZWINGROUP", overlay);
    // The references are read back by position, so their order matters: the header, then buttons
    // A, B and C. A null reference and the isSewer number follow them below.
    std::vector<u32> refs = {Ref(header)};
    for (const char* button : {"A", "B", "C"}) {
      ZGEOM* control = Add(button, "ZBUTTON", row);
      AddText("Text", button, "ZCHAROBJ", control);
      refs.push_back(Ref(control));
    }
    auto* menu = dynamic_cast<ZSewerMenu*>((*window)->CreateEvent("ZWINDOW_SewerMenu", 0));
    // This is an EXPECT with a separate return because ASSERT can't be used in a function that
    // returns a value.
    EXPECT_NE(menu, nullptr);
    if (!menu) return nullptr;
    DBLKWriter writer(nullptr, 0);
    for (u32 ref : refs) writer.WriteGeomRef(ref);
    writer.WriteGeomRef(0);
    writer.WriteLong(isSewer ? 1 : 0);
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    menu->ReadProperties(&reader);
    // The block and the reader work on the writer's memory, so it is freed only after
    // ReadProperties has finished.
    EngineFree(writer.GetBlock());
    // The two events follow the property read, and in this order, because the menu needs its
    // references and its isSewer flag by the time it starts.
    menu->CallTimed(EVENT_INIT, 0, 0);
    menu->CallTimed(EVENT_START, 0, 0);
    return menu;
  }

  void Complete(std::initializer_list<const char*> flags) {
    for (const char* flag : flags) controller->SetMissionVar(flag, 1);
  }
  void SendToSewer(const char* message) {
    sewerWindow->SendMessage(sewerWindow, EngineMessageId(message), 0);
  }
  bool Stacked(ZWINDOW* window) {
    const auto& stack = windows->GetWindowStack();
    // The whole stack is searched, so a window counts even when another one lies on top of it.
    return std::find(stack.begin(), stack.end(), Ref(window)) != stack.end();
  }
  // "ABC" with the offered buttons (the visible ones after an open).
  std::string Offered(ZSewerMenu* menu) const {
    std::string offered;
    for (int i = 0; i < 3; ++i) {
      // A reference that resolves to no object counts as not offered. Visibility follows an Open,
      // so before one this can differ from Flags, which reads the menu's option flags directly.
      ZGEOM* button = ZGEOM::GeomOf(menu->GetButtonRef(i));
      if (button && Shown(button)) offered += char('A' + i);
    }
    return offered;
  }
  static std::string Flags(ZSewerMenu* menu) {
    return std::string(menu->ShowsA() ? "A" : "") + (menu->ShowsB() ? "B" : "") + (menu->ShowsC() ? "C" : "");
  }
  std::string HeaderOf(ZWINDOW* window) {
    // The search goes down level by level because the name "Text" is not unique: each button has a
    // child of that name as well.
    auto* overlay = static_cast<ZGROUP*>(static_cast<ZGROUP*>(window)->FindChild("Overlay"));
    return TextOf(static_cast<ZGROUP*>(overlay->FindChild("HeaderText"))->FindChild("Text"));
  }

  TestSoundModule sounds{system};
  SewerHud osd;
  FlagMusicProbe* music = nullptr;
  ZWINDOW* sewerWindow = nullptr;
  ZWINDOW* completedWindow = nullptr;
  ZSewerMenu* sewer = nullptr;
  ZSewerMenu* completed = nullptr;
};

TEST_F(SewerMenuTest, EnteringAnUnfinishedLevelsSewerPausesAndOffersTheMenu) {
  Build("xxC02A");
  // The button is pressed first, since otherwise the check for its release would hold without the
  // menu doing anything.
  hero->SetFirePressed(true);
  SendToSewer("CheckInsideEnter");
  EXPECT_FALSE(hero->IsFirePressed()) << "the hero's use button is released";
  EXPECT_TRUE(Stacked(sewerWindow));
  EXPECT_FALSE(Stacked(completedWindow));
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_TRUE(sounds.sound->IsPaused());
  EXPECT_EQ(music->flagRaised, 0);
}

TEST_F(SewerMenuTest, EnteringAFinishedLevelsSewerOpensTheCompletedScreenWithTheFlagMusic) {
  Build("xxC02A");
  // With its one flag set the level counts as finished, and the same entrance message that opened
  // the sewer menu in the test above now leads to the other window.
  Complete({"C02A_Flag"});
  hero->SetFirePressed(true);
  SendToSewer("CheckInsideEnter");
  EXPECT_FALSE(hero->IsFirePressed()) << "the hero's use button is released";
  EXPECT_TRUE(Stacked(completedWindow));
  EXPECT_FALSE(Stacked(sewerWindow));
  EXPECT_EQ(music->flagRaised, 1);
  // The groups are a bit mask: bit 0 gives 1 and bit 2 gives 4, which makes 5.
  EXPECT_EQ(sounds.sound->GetFadeGroups(), 5) << "groups 0 and 2";
  EXPECT_EQ(sounds.sound->fadeSeconds, 4.0f);
  EXPECT_FALSE(database->IsPauseRequested());
  EXPECT_FALSE(completed->GetCanPop()) << "no back key on the completed screen";
}

struct OpenNoteRow {
  bool isSewer;
  // Passed to Open as its second argument. When it is false the completed screen still releases
  // the use button but leaves no note, as the second row shows.
  bool show;
  bool released;  // the hero's use button
  bool noted;     // the level controller's note that the completed screen was shown
};

class SewerMenuOpenTest : public SewerMenuTest, public ::testing::WithParamInterface<OpenNoteRow> {};

TEST_P(SewerMenuOpenTest, OnlyTheCompletedScreenReleasesTheUseButtonAndNotesItWasShown) {
  const OpenNoteRow& row = GetParam();
  Build("xxC02A");
  hero->SetFirePressed(true);
  (row.isSewer ? sewer : completed)->Open(0, row.show);
  EXPECT_EQ(!hero->IsFirePressed(), row.released);
  EXPECT_EQ(controller->IsSubzoneCompletedShown(), row.noted);
}

INSTANTIATE_TEST_SUITE_P(Windows, SewerMenuOpenTest,
                         ::testing::Values(OpenNoteRow{false, true, true, true},
                                           OpenNoteRow{false, false, true, false},
                                           OpenNoteRow{true, true, false, false}));

TEST_F(SewerMenuTest, ASavePointOnlyEntranceOffersOnlyQuickSaveUntilLeft) {
  Build("xxC02A");
  EXPECT_EQ(Flags(sewer), "ABC");
  // No window has been opened yet: the message changes the flags at once, and the Open below turns
  // them into visible buttons.
  SendToSewer("Msg_SavePointOnlyEnter");
  EXPECT_EQ(Flags(sewer), "C");
  sewer->Open(0, true);
  EXPECT_EQ(Offered(sewer), "C");
  SendToSewer("Msg_SavePointOnlyLeave");
  EXPECT_EQ(Flags(sewer), "ABC");
}

struct LevelOptionsRow {
  const char* scene;
  bool isSewer;
  const char* offered;
};

class SewerMenuOptionsTest : public SewerMenuTest, public ::testing::WithParamInterface<LevelOptionsRow> {};

TEST_P(SewerMenuOptionsTest, LevelsNarrowTheOptions) {
  const LevelOptionsRow& row = GetParam();
  Build(row.scene);
  // The flags are read without an Open, so the level must have narrowed them by the time MakeMenu
  // has started the menu.
  EXPECT_EQ(Flags(row.isSewer ? sewer : completed), row.offered);
}

// C05A loses B, and C06A loses both B and C. The completed screen in C02A has no C, though the
// sewer menu in the same level does.
INSTANTIATE_TEST_SUITE_P(Levels, SewerMenuOptionsTest,
                         ::testing::Values(LevelOptionsRow{"xxC02A", true, "ABC"},
                                           LevelOptionsRow{"xxC05A", true, "AC"},
                                           LevelOptionsRow{"xxC06A", true, "A"},
                                           LevelOptionsRow{"xxC02A", false, "AB"}));

TEST_F(SewerMenuTest, TheTutorialsOpenRequestRecordsTheResultsAndContinuesWithoutOpening) {
  Build("xxC01A");
  osd.SetCharismaExperience(40);
  // In this level the open request acts like the continue command: the results are recorded and
  // the next level is set, with no window in between.
  SendToSewer("Msg_OpenWindow");
  EXPECT_FALSE(Stacked(sewerWindow));
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaExperience(), 40);
  EXPECT_STREQ(controller->GetNextLevelName(), "MC01B");
}

TEST_F(SewerMenuTest, RecordingTheResultsPutsCharismaAndStatisticsIntoTheProfile) {
  Build("xxC02B");
  osd.SetCharismaExperience(40);
  osd.SetCharismaLevel(3);
  // The slots hold pairs for the table's two columns: 0 and 1 are enemies killed, 4 and 5 shots
  // fired, 6 and 7 medic kits used. Slot 3 is the single time, stored as float bits.
  const u32 stats[ZOnScreenDisplay::StatCount] = {7, 12, 0, BitsOf(61.0f), 30, 44, 2, 5};
  hud->SetStats(stats);
  completed->CaptureResults();
  CPlayerStats* profile = controller->GetProfile()->GetStats();
  EXPECT_EQ(profile->GetCharismaExperience(), 40);
  EXPECT_EQ(profile->GetCharismaLevel(), 3);
  const s32* record = profile->GetAreaRecord(1);
  ASSERT_NE(record, nullptr);
  u32 readBack[ZOnScreenDisplay::StatCount] = {};
  // The profile is compared with what the display reports and not with the array above, so the
  // test holds even if the display alters a counter on the way. The cast to u32 compares bit
  // patterns, which the time slot needs.
  hud->GetStats(readBack);
  for (int i = 0; i < ZOnScreenDisplay::StatCount; ++i) EXPECT_EQ(u32(record[i]), readBack[i]) << i;
}

TEST_F(SewerMenuTest, QuickSaveCapturesNothingWhileContinueDoes) {
  Build("xxC02A");
  osd.SetCharismaExperience(40);
  const s32 before = controller->GetProfile()->GetStats()->GetCharismaExperience();
  // If the profile already held 40, neither of the two comparisons below would prove anything.
  ASSERT_NE(before, 40);
  EXPECT_TRUE(sewer->OnCommand(ZSewerMenu::CommandQuickSave));
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaExperience(), before);
  EXPECT_TRUE(sewer->OnCommand(ZSewerMenu::CommandContinue));
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaExperience(), 40);
  // A command the menu does not know is refused with false.
  EXPECT_FALSE(sewer->OnCommand(4));
}

struct GameCompleteRow {
  const char* scene;
  // C08D reaches the game-complete form only with the four C08E flags set, while C09A needs no
  // flag for it.
  bool c08eDone;
};

class SewerMenuGameCompleteTest : public SewerMenuTest,
                                  public ::testing::WithParamInterface<GameCompleteRow> {};

TEST_P(SewerMenuGameCompleteTest, OffersOnlyOkUnderTheGameCompleteHeader) {
  Build(GetParam().scene);
  if (GetParam().c08eDone) Complete({"C08E_Flag1", "C08E_Flag2", "C08E_Flag3", "C08E_Flag4"});
  completed->Open(0, true);
  EXPECT_EQ(Offered(completed), "A");
  // MakeMenu gave this button the caption "A", so "Ok" must have been written by the Open.
  EXPECT_EQ(TextOf(static_cast<ZGROUP*>(ZGEOM::GeomOf(completed->GetButtonRef(0)))->FindChild("Text")), "Ok");
  EXPECT_EQ(HeaderOf(completedWindow), "GameComplete");
}

INSTANTIATE_TEST_SUITE_P(Levels, SewerMenuGameCompleteTest,
                         ::testing::Values(GameCompleteRow{"xxC08D", true},
                                           GameCompleteRow{"xxC09A", false}));

TEST_F(SewerMenuTest, TheOfferedButtonsFormACircularChain) {
  Build("xxC02A");
  sewer->Open(0, true);
  auto* a = AsControl(ZGEOM::GeomOf(sewer->GetButtonRef(0)));
  auto* b = AsControl(ZGEOM::GeomOf(sewer->GetButtonRef(1)));
  auto* c = AsControl(ZGEOM::GeomOf(sewer->GetButtonRef(2)));
  // Direction 2 leads forward, from A to B to C and back to A, and direction 1 leads backward, so
  // A's neighbour that way is C. Focus starts on A, the first button offered.
  EXPECT_EQ(a->GetNeighbour(2), b);
  EXPECT_EQ(b->GetNeighbour(2), c);
  EXPECT_EQ(c->GetNeighbour(2), a);
  EXPECT_EQ(a->GetNeighbour(1), c);
  EXPECT_EQ(windows->GetFocus(), a);
}

struct NextLevelRow {
  const char* level;
  bool areaDone;
  const char* next;
  s32 startupParam;  // -1: left as it was
};

class SewerMenuNextLevelTest : public ::testing::TestWithParam<NextLevelRow> {};

TEST_P(SewerMenuNextLevelTest, ChoosesTheHubOrTheAreasClosingScene) {
  const NextLevelRow& row = GetParam();
  // The startup parameter is static, so it is set to 0 before the call and again at the end.
  // Without that, the 6 from the C09A row would carry over into other tests.
  ZEngineDataBase::SetStartupParam(0);
  char next[8];
  ZSewerMenu::NextLevelName(row.level, row.areaDone, next);
  EXPECT_STREQ(next, row.next);
  // A row with -1 expects the 0 set above to be untouched.
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), row.startupParam < 0 ? 0 : row.startupParam);
  ZEngineDataBase::SetStartupParam(0);
}

// The area in the level's name and areaDone pick the result together. C08A leads to MC10 when the
// area is done and to the hub C09R when it is not. C03B leads to its own area's hub, C03R, so area
// eight is the one whose hub here carries another number. C09A returns to MENU and is the row that
// sets the startup parameter.
INSTANTIATE_TEST_SUITE_P(
    Areas, SewerMenuNextLevelTest,
    ::testing::Values(NextLevelRow{"C08A", true, "MC10", -1}, NextLevelRow{"C08A", false, "C09R", -1},
                      NextLevelRow{"C03B", false, "C03R", -1}, NextLevelRow{"C01A", true, "MC01B", -1},
                      NextLevelRow{"C05A", true, "RB06", -1}, NextLevelRow{"C09A", true, "MENU", 6},
                      NextLevelRow{"C0XA", true, "", -1}));

TEST_F(SewerMenuTest, ContinuingACompletedAreaEightLoadsItsClosingScene) {
  Build("xxC08D");
  // Each sub-zone of area eight needs its flag, and C08E has four of them. With all eight set the
  // area counts as done, so the result is the table's MC10 row and not the hub.
  Complete({"C08A_Flag", "C08B_Flag", "C08C_Flag", "C08D_Flag", "C08E_Flag1", "C08E_Flag2", "C08E_Flag3",
            "C08E_Flag4"});
  EXPECT_TRUE(completed->OnCommand(ZSewerMenu::CommandContinue));
  EXPECT_STREQ(controller->GetNextLevelName(), "MC10");
}

TEST_F(SewerMenuTest, ContinuingAnUnfinishedAreaEightLevelLoadsTheHub) {
  // No flag is set, so continuing takes the unfinished branch to the hub.
  Build("xxC08B");
  EXPECT_TRUE(sewer->OnCommand(ZSewerMenu::CommandContinue));
  EXPECT_STREQ(controller->GetNextLevelName(), "C09R");
}

struct TimeRow {
  float seconds;
  const char* shown;
};

class SewerMenuTimeTest : public ::testing::TestWithParam<TimeRow> {};

TEST_P(SewerMenuTimeTest, ShowsTheTimeOnLevel) {
  // FormatTime writes into the caller's buffer, so it is declared with the size the menu uses for
  // its own cells.
  char text[ZSewerMenu::CellTextSize];
  ZSewerMenu::FormatTime(GetParam().seconds, text);
  EXPECT_STREQ(text, GetParam().shown);
}

// 3725.4 seconds are one hour (3600), two minutes (120) and 5.4 seconds, shown as 01:02:05. The
// fraction is cut and not rounded, so 59.9 stays at 59. Negative, NaN and infinite times show
// zeros; converting the last two to an integer is undefined in C++, so they have to be caught
// before that.
INSTANTIATE_TEST_SUITE_P(Times, SewerMenuTimeTest,
                         ::testing::Values(TimeRow{3725.4f, "01:02:05"}, TimeRow{59.9f, "00:00:59"},
                                           TimeRow{0.0f, "00:00:00"}, TimeRow{-12.0f, "00:00:00"},
                                           TimeRow{std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
                                           TimeRow{std::numeric_limits<float>::infinity(), "00:00:00"}));

TEST_F(SewerMenuTest, TheTableShowsTheCountersInTheirColumnsAndDropsCellsPastItsRoom) {
  Build("xxC02A");
  const u32 stats[ZOnScreenDisplay::StatCount] = {7, 12, 0, BitsOf(3725.4f), 30, 44, 2, 5};
  hud->SetStats(stats);
  completed->Open(0, true);
  EXPECT_EQ(completed->GetCellCount(), ZSewerMenu::MaxCells) << "26 text children, 24 taken";
  // Four rows of counters; the line of column titles is not counted.
  EXPECT_EQ(completed->GetRows(), 4);
  std::vector<std::string> shown;
  for (int i = 0; i < completed->GetCellCount(); ++i) {
    ZCHAROBJ* cell = completed->GetCell(i);
    // The table needs 15 cells, five lines of three, so nine of the 24 taken stay hidden and must
    // not enter the comparison.
    if (!Shown(cell)) continue;
    const ZVec3 at = cell->GetNode()->GetPos();
    // Each cell becomes "y x align text", so "28 300 2 7" is the 7 in the first counter row,
    // middle column. Position, alignment and text are then checked in one comparison.
    shown.push_back(std::to_string(int(at.y)) + " " + std::to_string(int(at.x)) + " " +
                    std::to_string(int(cell->GetAlign())) + " " + TextOf(cell));
  }
  // Both lists are sorted as text, so the test doesn't depend on which cell the menu uses for
  // which entry.
  std::sort(shown.begin(), shown.end());
  // The titles are at height 0, the first counter row at 28, and the others follow in steps of 20.
  // Labels start at 0 with alignment 1, values at 300 and 520 with alignment 2. The one time
  // counter fills both value columns.
  const std::vector<std::string> expected = {
      "0 0 1 Stats",        "0 300 2 Rowan",     "0 520 2 LW",           "28 0 1 EnemiesKilled",
      "28 300 2 7",         "28 520 2 12",       "48 0 1 MedicKitsUsed", "48 300 2 2",
      "48 520 2 5",         "68 0 1 ShotsFired", "68 300 2 30",          "68 520 2 44",
      "88 0 1 TimeOnLevel", "88 300 2 01:02:05", "88 520 2 01:02:05"};
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(shown, sortedExpected);
  ASSERT_NE(completed->GetSeparator(1), nullptr);
  // Separators lie 12 below a line of text: the last row is at 88, which gives 100, and the titles
  // are at 0, which gives 12.
  EXPECT_EQ(completed->GetSeparator(1)->GetNode()->GetPos().y, 100.0f);
  EXPECT_EQ(completed->GetSeparator(0)->GetNode()->GetPos().y, 12.0f);
  EXPECT_EQ(static_cast<ZWINOBJ*>(completed->GetSeparator(0))->GetSize().x, 260.0f);
}

TEST_F(SewerMenuTest, TheOptionFlagsAreSavedAndLoaded) {
  Build("xxC02A");
  SendToSewer("Msg_SavePointOnlyEnter");
  ZSaveGame writer;
  // The buffer is selected before saving, because the state goes into whichever buffer is current.
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(sewer->SaveState(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // 18 bytes come before the flags, then three flags of one byte each and five values of four
  // bytes, 41 in total. As an ASSERT it also keeps the slice below within the buffer.
  ASSERT_EQ(bytes.size(), 18u + 3u + 5u * 4u);
  EXPECT_EQ(std::vector<u8>(bytes.begin() + 18, bytes.begin() + 21), (std::vector<u8>{1, 0, 0})) << "C, B, A";
  // The live flags go back to "ABC" before the load, so the "C" found afterwards can have come
  // only from the saved bytes.
  SendToSewer("Msg_SavePointOnlyLeave");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(sewer->LoadState(&reader));
  EXPECT_EQ(Flags(sewer), "C");
  // The loaded reference must still resolve to a live object whose own reference is the same
  // value.
  EXPECT_EQ(sewer->GetButtonRef(2), Ref(ZGEOM::GeomOf(sewer->GetButtonRef(2))));
}

}  // namespace
