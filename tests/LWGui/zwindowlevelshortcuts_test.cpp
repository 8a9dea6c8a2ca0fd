// The level shortcut windows and the build watermark in the front end's scene.
#include "LWGui/zwindowlevelshortcuts.h"

#include <algorithm>

#include "LWBackground/cprofilestore.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/LWGui/frontendtestsupport.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// Builds the level shortcut windows in a test front end, sends them commands and checks which
// buttons are locked, which level is chosen and which messages go out. A test sets the options
// first, since the locks are checked straight after Build, then sends commands through Send and
// reads the outcome from NextLevel, Heard, the log or the scene requests. Build stores the window
// that Button later searches, so it has to run before Button. The last tests attach the watermark
// routine to three labels and compare their texts.
class ShortcutTest : public FrontEndTest {
 protected:
  template <class T>
  T* Build(const char* className, const std::vector<s32>& ids, const std::vector<u32>& refs = {}) {
    // The ids become the command buttons, while refs go to the routine as its properties. The cast
    // is unchecked, so T has to be the class that className names.
    window = AddCommandWindow(className, ids);
    return static_cast<T*>(AttachRoutine(window, className, refs));
  }
  ZCONTROL* Button(int id) {
    return AsControl(Find(window, ("Overlay/Buttons/Button" + std::to_string(id)).c_str()));
  }
  // The command's answer; the level it chose is the controller's next level.
  bool Send(CBaseWindow* menu, u32 id) {
    // Clearing the level first means an empty NextLevel afterwards shows that this command chose
    // nothing, rather than leaving the choice of an earlier Send in place.
    controller->SetNextLevel("");
    return menu->OnCommand(id);
  }
  std::string NextLevel() const { return controller->GetNextLevelName(); }
  // Counts the recorded lines for one message, so the receiving geom has to be named "Target". The
  // colon after the id keeps message 12 from also matching 123.
  static size_t Heard(const char* message) {
    const std::string prefix = "Target:OnMessage:" + std::to_string(EngineMessageId(message)) + ":";
    return size_t(std::count_if(g_seen.begin(), g_seen.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

  // Set by Build, or by hand in the test that needs its buttons linked before the routine is
  // attached.
  ZWINDOW* window = nullptr;
};

struct StartZoneCase {
  const char* options;
  u32 id;
  // Whether the SetStartZone message reaches the target; the answer of OnCommand is false in both
  // cases.
  bool accepted;
};

class SetStartZoneTest : public ShortcutTest, public testing::WithParamInterface<StartZoneCase> {};

TEST_P(SetStartZoneTest, OnlyAreasTwoToEightFromTheStartZoneOnAreSent) {
  SetOptions(GetParam().options);
  ZGEOM* target = Add("Target", "RecordingGeom");
  auto* menu = Build<ZWINDOW_SetStartZone>("ZWINDOW_SetStartZone", {2, 3}, {Ref(target)});
  // Area 2 lies before start zone 3, so its button is locked in the cases with options and free in
  // those with an empty string.
  EXPECT_EQ(Button(2)->IsDisabled(), *GetParam().options != '\0');
  // Drops whatever building the window recorded, so that the count below belongs to this command.
  g_seen.clear();
  EXPECT_FALSE(Send(menu, GetParam().id));
  EXPECT_EQ(Heard("SetStartZone"), GetParam().accepted ? 1u : 0u);
}

// The ids sit on both sides of each limit: with start zone 3, area 2 is refused and 3 accepted, 8
// is accepted and 9 refused; without options the lower limit is 2, so 1 is refused.
INSTANTIATE_TEST_SUITE_P(Areas, SetStartZoneTest,
                         testing::Values(StartZoneCase{"StartZone 3", 2, false},
                                         StartZoneCase{"StartZone 3", 3, true},
                                         StartZoneCase{"StartZone 3", 8, true},
                                         StartZoneCase{"StartZone 3", 9, false}, StartZoneCase{"", 1, false},
                                         StartZoneCase{"", 2, true}, StartZoneCase{"", 9, false}));

TEST_F(ShortcutTest, TheCutSequenceChooserRefusesSequencesBeforeTheStartZone) {
  SetOptions("StartZone 3");
  auto* menu = Build<ZWINDOW_CutSequenceMenu>("ZWINDOW_CutSequenceMenu", {22, 31});
  EXPECT_TRUE(Button(22)->IsDisabled());
  EXPECT_FALSE(Button(31)->IsDisabled());
  EXPECT_FALSE(Send(menu, 22));
  EXPECT_EQ(NextLevel(), "");
  EXPECT_FALSE(Send(menu, 31));
  EXPECT_EQ(NextLevel(), "MC02");
  LogCapture log;
  // Id 33 lies past the start zone but names no sequence, so the refusal is logged and the level
  // stays empty.
  EXPECT_FALSE(Send(menu, 33));
  EXPECT_EQ(NextLevel(), "");
  EXPECT_TRUE(log.Contains("ZCutSequence::OnCommand, no cutsequencefound."));
}

TEST_F(ShortcutTest, TheLevelMenuLocksZonesBeforeTheStartZoneButKeepsThePlayground) {
  SetOptions("StartZone 3");
  auto* menu = Build<ZWINDOW_LevelMenuSinglePlayer>("ZWINDOW_LevelMenuSinglePlayer", {1, 21, 31, 91}, {0});
  // With start zone 3, 21 is locked and 31 is open, yet 1 stays open although it is the lowest id,
  // and 91 is locked.
  const std::pair<int, bool> locks[] = {{1, false}, {21, true}, {31, false}, {91, true}};
  for (const auto& [id, locked] : locks) EXPECT_EQ(Button(id)->IsDisabled(), locked) << id;
  EXPECT_FALSE(Send(menu, 21));
  EXPECT_EQ(NextLevel(), "");
  EXPECT_FALSE(Send(menu, 31));
  EXPECT_EQ(NextLevel(), "C03A");
  // Forgets the earlier scene requests, so the push found below must come from the playground
  // command.
  database->ClearSceneRequests();
  EXPECT_FALSE(Send(menu, ZWINDOW_LevelMenuSinglePlayer::CommandPlayground));
  // With a start zone the playground is pushed as a scene without choosing a next level; the next
  // test shows the same command also choosing C00A when there is none.
  EXPECT_EQ(NextLevel(), "");
  const std::vector<std::string> scenes = database->SceneList();
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), "push _Test\\HeroPlayground"), scenes.end());
}

TEST_F(ShortcutTest, WithoutAStartZoneThePlaygroundAlsoGoesToZoneOne) {
  auto* menu = Build<ZWINDOW_LevelMenuSinglePlayer>("ZWINDOW_LevelMenuSinglePlayer", {1, 91}, {0});
  EXPECT_FALSE(Button(91)->IsDisabled());
  EXPECT_FALSE(Send(menu, ZWINDOW_LevelMenuSinglePlayer::CommandPlayground));
  EXPECT_EQ(NextLevel(), "C00A");
  const std::vector<std::string> scenes = database->SceneList();
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), "push _Test\\HeroPlayground"), scenes.end());
  EXPECT_FALSE(Send(menu, ZWINDOW_LevelMenuSinglePlayer::CommandFirstDemo));
  EXPECT_EQ(NextLevel(), "C02A");
  // Choosing a demo also leaves a mark in the profile store, here DEMO2A set to 1 beside level
  // C02A.
  EXPECT_EQ(CProfileStore::GetLong("DEMO2A"), 1);
}

TEST_F(ShortcutTest, AnUnknownDemoIsLoggedAndLoadsNothing) {
  auto* menu = Build<ZWINDOW_LWDemoMenu>("ZWINDOW_LWDemoMenu", {21, 71});
  LogCapture log;
  // 50 matches no demo, so the level cleared by Send stays empty; 71 afterwards shows that the
  // menu still answers.
  EXPECT_FALSE(Send(menu, 50));
  EXPECT_EQ(NextLevel(), "");
  EXPECT_TRUE(log.Contains("No demo with id: 50"));
  EXPECT_FALSE(Send(menu, 71));
  EXPECT_EQ(NextLevel(), "C07A");
  EXPECT_EQ(CProfileStore::GetLong("DEMO7A"), 1);
}

// The demo menu is the first window of the front end in demo mode: back leaves it open.
TEST_F(ShortcutTest, BackLeavesTheDemoMenuOpen) {
  Build<ZWINDOW_LWDemoMenu>("ZWINDOW_LWDemoMenu", {21, 97});
  Open(window);
  ASSERT_EQ(windows->GetWindowStack(), std::vector<u32>{Ref(window)});
  KeyDown(window, CBaseWindow::KeyBack);
  // Gives a closing window time to finish, so a close that had merely begun would show in the
  // stack.
  Run(1024);
  EXPECT_EQ(windows->GetWindowStack(), std::vector<u32>{Ref(window)});
  EXPECT_FALSE(Hidden(window));
}

TEST_F(ShortcutTest, TheFixedDemoHidesTheSecondDemo) {
  SetOptions("Demo 3");
  controller->ReadLevelName();
  window = AddMenuWindow("DemoMenu");
  ZGEOM* buttons = Add("Buttons", "ZWINGROUP", window->FindChild("Overlay"));
  ZBUTTON* first = AddButton("Demo2A", buttons, 21);
  ZBUTTON* second = AddButton("Demo7A", buttons, 71);
  // Both sides of the first button lead to the second. They are linked before the routine is
  // attached, because attaching it has to cut both links, or the focus could move onto a hidden
  // button.
  first->SetNeighbour(second, ZCONTROL::NEIGHBOUR_RIGHT);
  first->SetNeighbour(second, ZCONTROL::NEIGHBOUR_LEFT);
  AttachRoutine(window, "ZWINDOW_LWDemoMenu", {});
  EXPECT_TRUE(second->IsDisabled());
  // The control being disabled and its node being inactive are separate states, and hiding the
  // demo sets both.
  EXPECT_TRUE(second->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(first->GetNeighbour(ZCONTROL::NEIGHBOUR_RIGHT), nullptr);
  EXPECT_EQ(first->GetNeighbour(ZCONTROL::NEIGHBOUR_LEFT), nullptr);
}

struct WaterMarkCase {
  const char* options;
  const char* version;
  const char* number;
  const char* date;
};

class WaterMarkTest : public ShortcutTest, public testing::WithParamInterface<WaterMarkCase> {};

TEST_P(WaterMarkTest, TheTextsCarryTheBuildAndAreHidden) {
  SetOptions(GetParam().options);
  ZGEOM* holder = Add("WaterMark", "ZGEOM");
  ZCHAROBJ* texts[3] = {AddLabel("Version", windows), AddLabel("Number", windows), AddLabel("Date", windows)};
  // The order of the references decides which label gets which text: version, number, date.
  AttachRoutine(holder, "ZGEOM_WaterMark", {Ref(texts[0]), Ref(texts[1]), Ref(texts[2])});
  EXPECT_EQ(TextOf(texts[0]), GetParam().version);
  EXPECT_EQ(TextOf(texts[1]), GetParam().number);
  EXPECT_EQ(TextOf(texts[2]), GetParam().date);
  for (ZCHAROBJ* text : texts) EXPECT_TRUE(Hidden(text));
}

// Without options each text falls back to a built-in value, such as "N/A" for the number; with
// them, one key and value per line replaces all three.
INSTANTIATE_TEST_SUITE_P(Options, WaterMarkTest,
                         testing::Values(WaterMarkCase{"", "Build version: Internal", "Build number: N/A",
                                                       "Build date: Aug 21 2003"},
                                         WaterMarkCase{"BuildVersion 1.2\nBuildNumber 77\nBuildDate Today",
                                                       "Build version: 1.2", "Build number: 77",
                                                       "Build date: Today"}));

}  // namespace
