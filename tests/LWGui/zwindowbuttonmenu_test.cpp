// The key binding window over the input actions of a synthetic keyboard and mouse: keys are fed to
// the devices (the input actions' nodes) and held in the system's key records (the toolkit's key
// events) frame by frame; the single-player map comes from the action map routine of the scene's
// "MenuActionMap" geom, the bindings from a configuration in a temporary folder.
#include "LWGui/zwindowbuttonmenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zscrollarea.h"
#include "tests/LWGui/optionwindowtestsupport.h"

namespace {

// A key as the keyboard device reports it and as the toolkit's key records hold it.
struct TestKey {
  unsigned direct;
  int virtualKey;
};
constexpr TestKey KeyA = {0x1E, 0x41};
constexpr TestKey KeyK = {0x25, 0x4B};
constexpr TestKey KeyLeftShift = {0x2A, 0xA0};
constexpr TestKey KeyEscape = {0x01, 0x1B};
// The keyboard codes of Pause and Num Lock differ only by 0x80 (0xC5 and 0x45), so code that
// dropped the high bit would confuse the two keys.
constexpr TestKey KeyPause = {0xC5, 0x13};
constexpr TestKey KeyNumLock = {0x45, 0x90};

// Rows are counted from 1, as in the commands that select them. Binding subtracts one to reach the
// list, so row 7 is element 6.
constexpr int RowJump = 7;
constexpr int RowFire = 8;
constexpr int RowAttack = 18;

// The fixture builds the key binding window with its scroll area, row template and buttons, and
// plays key presses into it frame by frame. A test calls Build, stores any bindings it needs in
// the configuration, and only then opens the window, because the rows take their keys at the
// opening. SelectRow starts a capture, Tap or Press with Step supplies the keys, and Select or
// Back ends the visit. Binding, KeyText and AcceptEnabled read the result.
class ButtonMenuTest : public OptionWindowTest {
 protected:
  // Room for the eighteen copies of the row.
  ButtonMenuTest() : OptionWindowTest(512, 1 << 19) {}

  void Build(const std::string& options = "") {
    LoadOptions(options);
    // The menu scene's action map routine holds the single-player map.
    ZGEOM* maker = Add("MenuActionMap", "ZGEOM");
    // The routine must have had its init and start events before the window opens, since the
    // single-player map comes from it. The geom is then published under the name by which it is
    // looked up.
    ZEventBase* map = maker->CreateEvent("ZGEOM_ZActionControlMap", 0);
    ASSERT_NE(map, nullptr);
    map->CallTimed(EVENT_INIT, 0, 0);
    map->CallTimed(EVENT_START, 0, 0);
    database->GetSceneCom()->SetLongTyped("MenuActionMap", s32(Ref(maker)), COMTYPE_GEOMREF);
    window = AddWindow("ButtonMenu", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    ZGEOM* subWindow = Add("SubWindow", "ZWINGROUP", overlay);
    area = AddArea(subWindow);
    ZGEOM* rowTemplate = Add("Row", "ZBUTTON", overlay);
    // The texts are added before the row is initialised and before the menu's routine is attached,
    // so the copies of the row can contain them. Text0 to Text9 hold a row's labels and key names,
    // and GetKeyText picks among them.
    for (int i = 0; i < 10; ++i) AddText(("Text" + std::to_string(i)).c_str(), "", "ZCHAROBJ", rowTemplate);
    rowTemplate->Initialise();
    up = AddButton("Up", overlay, ZWINDOW_ButtonMenu::CommandScrollUp);
    down = AddButton("Down", overlay, ZWINDOW_ButtonMenu::CommandScrollDown);
    accept = AddButton("Accept", overlay, CBaseWindow::CommandSelect);
    ZGEOM* hidden = Add("Hidden", "ZWINOBJ", overlay);
    menu = static_cast<ZWINDOW_ButtonMenu*>(AttachRoutine("ZWINDOW_ButtonMenu", [&](DBLKWriter& w) {
      // The references form a positional list without names, so their order has to match the order
      // in which the routine reads its properties.
      w.WriteGeomRef(Ref(up));
      w.WriteGeomRef(Ref(down));
      w.WriteGeomRef(Ref(rowTemplate));
      w.WriteGeomRef(Ref(hidden));
      w.WriteGeomRef(Ref(accept));
    }));
  }
  ZScrollArea* AddArea(ZGEOM* parent) {
    auto* scroll = static_cast<ZScrollArea*>(Add("ScrollArea", "ZScrollArea", parent));
    DBLKWriter writer(nullptr, 0);
    writer.WriteGroup();
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(0);
    writer.WriteGroup();
    writer.WriteLong(600);
    writer.WriteLong(200);
    writer.WriteGeomRef(0);
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    scroll->ReadProperties(&block);
    // The block passed to ReadProperties only refers to the writer's memory, so the memory may be
    // freed only once the properties have been read.
    EngineFree(writer.GetBlock());
    scroll->Initialise();
    // The rows' bounds, as the scene's rows give them: 18 rows below a 19-pixel head.
    scroll->GetNode()->SetBoundSize({300.0f, (19.0f + 18.0f * 20.0f) * 0.5f, 0.0f});
    return scroll;
  }
  // One frame: the devices, the input actions, then the scene's frame (the window system and the
  // window's routine).
  void Step(const std::function<void()>& afterActions = [] {}) {
    // Both clocks advance by the same 16 ticks, so timing based on either one sees the same frame.
    now += 16;
    system->SetClockTime(now);
    system->SetEngineTime(now);
    // The order matters: the devices take in the keys, the input actions are worked out from them,
    // and only then does the window's routine run and look at both. The end of the input frame
    // comes last, after the routine has seen the key events.
    SysInput->Update();
    system->GetInputActions()->Update();
    // The hook runs after the actions have been updated and before the window's routine, so an
    // action fired here is still set when the routine looks for it.
    afterActions();
    database->RunFrameList();
    system->EndFrameInput();
  }
  void Press(TestKey key) {
    // A key has to go down in both places, because the actions read the device while key events
    // come from the system's records. Release undoes both in the same way.
    Key(key.direct, true);
    system->HoldKey(key.virtualKey);
  }
  void Release(TestKey key) {
    Key(key.direct, false);
    system->GetKeyRecord(key.virtualKey)->flags = 0;
  }
  void Tap(TestKey key) {
    // The key is down for one whole frame and up for the next, so the window sees the press and
    // the release as separate frames.
    Press(key);
    Step();
    Release(key);
    Step();
  }
  // The row's number is itself the command, so 7 selects the seventh row.
  void SelectRow(int row) { windows->SendEvent(WINEVENT_COMMAND, u32(row), 0, window); }
  // The row must lie between 1 and the number of rows. A 0 would turn into a huge index, because
  // the difference is converted to an unsigned type.
  const ActionDefinition& Binding(int row) { return menu->GetRows()[size_t(row - 1)].binding; }
  s32 FirstKey(int row) { return Binding(row).keys[0]; }
  static s32 Node(const char* name) { return ZWINDOW_ButtonMenu::NodeOfName(name); }
  std::string KeyText(int row, int slot = 0) {
    auto* text = static_cast<ZCHAROBJ*>(menu->GetKeyText(row, slot));
    // A missing object or a missing text gives "(none)", so it cannot be mistaken for an empty
    // text.
    return text && text->GetText() ? text->GetText() : "(none)";
  }
  bool AcceptEnabled() { return !accept->IsDisabled(); }
  ZActionMap* SinglePlayerMap() { return system->GetInputActions()->FindActionMap("T1Control"); }
  // Keys are given by name and turned into nodes, in slot order. The list must not be longer than
  // the definition's key array; slots not named keep the definition's initial value.
  void StoreBinding(const char* action, std::vector<const char*> keys) {
    ActionDefinition definition;
    definition.name = action;
    definition.noActivation = 1;
    for (size_t i = 0; i < keys.size(); ++i) definition.keys[i] = Node(keys[i]);
    configuration.AddActionDefinition(definition);
  }

  ZScrollArea* area = nullptr;
  ZBUTTON* up = nullptr;
  ZBUTTON* down = nullptr;
  ZBUTTON* accept = nullptr;
  ZWINDOW_ButtonMenu* menu = nullptr;
};

TEST_F(ButtonMenuTest, BuildsEighteenRowsShowingTheDefaultKeys) {
  Build();
  // The rows are there before the window opens, since building them belongs to the routine's start
  // and not to the opening.
  ASSERT_EQ(menu->GetRows().size(), 18u);
  Open();
  EXPECT_EQ(FirstKey(RowJump), Node("K_SPACE"));
  EXPECT_EQ(FirstKey(RowFire), Node("M_LBUTTON"));
  auto* row = static_cast<ZCONTROL*>(menu->GetRowObject(RowFire));
  // The value of a row object is its number counted from 1, the same number that SelectRow sends.
  EXPECT_EQ(row->GetValue(), RowFire);
  zstring mouseButton;
  // The expected text comes from the window's own function, so the check does not depend on how
  // the system names the button.
  ZWINDOW_ButtonMenu::KeyDisplayText(&mouseButton, Node("M_LBUTTON"));
  EXPECT_EQ(KeyText(RowFire), mouseButton.c_str());
  EXPECT_TRUE(AcceptEnabled());
}

TEST_F(ButtonMenuTest, AShiftHeldBeforeTheRowWasSelectedIsIgnored) {
  Build();
  Open();
  // Shift goes down one frame before the capture starts and stays down throughout. Only keys
  // pressed after the selection may count, so A is bound alone and the second slot stays empty at
  // -1.
  Press(KeyLeftShift);
  Step();
  SelectRow(RowJump);
  ASSERT_TRUE(menu->IsCapturing());
  Tap(KeyA);
  EXPECT_FALSE(menu->IsCapturing());
  EXPECT_EQ(FirstKey(RowJump), Node("K_A"));
  EXPECT_EQ(Binding(RowJump).keys[1], -1);
}

TEST_F(ButtonMenuTest, ShiftAndAPressedTogetherBindTheLowerNode) {
  Build();
  Open();
  // This secures the premise of the test: the result only means something if A's node really is
  // the lower one.
  ASSERT_LT(Node("K_A"), Node("K_LSHIFT"));
  SelectRow(RowJump);
  Press(KeyLeftShift);
  // Both keys go down before the same Step, so the order of pressing cannot decide between them.
  // Shift was pressed first and still loses to A.
  Press(KeyA);
  Step();
  Release(KeyA);
  Step();
  EXPECT_EQ(FirstKey(RowJump), Node("K_A"));
}

TEST_F(ButtonMenuTest, AKeyTakenFromAnotherRowTakesAllItsKeysAndDisablesAccepting) {
  Build();
  StoreBinding("HoldAttack", {"K_K", "K_2"});
  Open();
  // The row must hold two keys beforehand, otherwise the loop below could not show that K_2 is
  // lost along with K_K.
  ASSERT_EQ(Binding(RowAttack).keys[1], Node("K_2"));
  SelectRow(RowJump);
  Tap(KeyK);
  EXPECT_EQ(FirstKey(RowJump), Node("K_K"));
  for (s32 key : Binding(RowAttack).keys) EXPECT_EQ(key, -1);
  EXPECT_EQ(KeyText(RowAttack), "Unassigned");
  // Row 18 is now without a key, and the window does not let the player accept while a row is
  // unassigned.
  EXPECT_FALSE(AcceptEnabled());
}

TEST_F(ButtonMenuTest, TheWheelUpBindsItsNode) {
  Build();
  Open();
  SelectRow(RowFire);
  // The suite's input has no mouse device: the wheel's action of the window's own map fires as a
  // turn of the wheel fires it.
  Step([this] { system->GetInputActions()->TriggerActionByName("BM_MOUSE_WHEEL_UP", 1); });
  EXPECT_FALSE(menu->IsCapturing());
  EXPECT_EQ(FirstKey(RowFire), Node("M_WHEEL_UP"));
}

TEST_F(ButtonMenuTest, PauseAndNumLockAreSkippedAndEscapeRestoresTheKeys) {
  Build();
  Open();
  const std::string shown = KeyText(RowJump);
  SelectRow(RowJump);
  // Each of these keys is pressed and released in full, and the capture must still be waiting
  // afterwards. The failure message prints the key as a number, 19 for Pause or 144 for Num Lock.
  for (TestKey key : {KeyPause, KeyNumLock}) {
    Tap(key);
    EXPECT_TRUE(menu->IsCapturing()) << key.virtualKey;
  }
  Tap(KeyEscape);
  EXPECT_FALSE(menu->IsCapturing());
  EXPECT_EQ(FirstKey(RowJump), Node("K_SPACE"));
  EXPECT_EQ(KeyText(RowJump), shown);
  // Restoring the keys also leaves the row unmarked, as if it had not been selected.
  EXPECT_FALSE(menu->GetRows()[RowJump - 1].changed);
}

TEST_F(ButtonMenuTest, ClosingAllWindowsIsIgnoredDuringACapture) {
  Build();
  Open();
  SelectRow(RowJump);
  window->SendMessage(window, EngineMessageId("Msg_CloseAllWindows"), 0);
  // The window gets time to run its frames, so a close that was only postponed would show here.
  Run(1024);
  EXPECT_TRUE(menu->IsCapturing());
  EXPECT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
}

TEST_F(ButtonMenuTest, RebindingTapFireMovesHoldFireAlongWhenAccepted) {
  Build();
  Open();
  SelectRow(RowFire);
  Tap(KeyK);
  Select();
  // The file is read after accepting, so this checks what was written to disk. The definitions
  // below are checked in memory.
  const std::string controls = FileText("controls.xml");
  EXPECT_NE(controls.find("TapFire"), std::string::npos) << controls;
  EXPECT_NE(controls.find("HoldFire"), std::string::npos) << controls;
  const ActionDefinition* hold = configuration.FindDefinition("HoldFire");
  // HoldFire was not selected by the test. It gets K_K only because it follows TapFire.
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->keys[0], Node("K_K"));
  ZActionMap* map = SinglePlayerMap();
  ASSERT_NE(map, nullptr);
  // The real key now drives the single-player map: one press must set both actions, which shows
  // that accepting updated the running map as well as the stored definitions.
  Press(KeyK);
  Step();
  EXPECT_TRUE(map->IsActionActive("TapFire"));
  EXPECT_TRUE(map->IsActionActive("HoldFire"));
  Release(KeyK);
  Step();
}

TEST_F(ButtonMenuTest, WithAGameControllerAcceptingStoresNothing) {
  Build();
  Open();
  SelectRow(RowFire);
  Tap(KeyK);
  // The controller is reported only after the rebinding, so the change exists in the window and it
  // is accepting that must leave it unstored.
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  Select();
  EXPECT_EQ(configuration.FindDefinition("TapFire"), nullptr);
  EXPECT_EQ(FileText("controls.xml"), "");
}

TEST_F(ButtonMenuTest, ResetGivesEveryRowItsDefaultKey) {
  Build();
  // TapJump starts with two keys that differ from its default, so the reset has to replace the
  // first and empty the second.
  StoreBinding("TapJump", {"K_K", "K_2"});
  Open();
  ASSERT_EQ(FirstKey(RowJump), Node("K_K"));
  windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_ButtonMenu::CommandReset, 0, window);
  EXPECT_EQ(FirstKey(RowJump), Node("K_SPACE"));
  EXPECT_EQ(Binding(RowJump).keys[1], -1);
  EXPECT_EQ(FirstKey(RowAttack), Node("K_2"));
  // Rows that already had their default key are marked as changed too, so a reset counts as a
  // change for the whole list.
  for (const auto& row : menu->GetRows()) EXPECT_TRUE(row.changed);
}

TEST_F(ButtonMenuTest, BackDropsTheChanges) {
  Build();
  Open();
  SelectRow(RowJump);
  Tap(KeyK);
  Back();
  EXPECT_EQ(configuration.FindDefinition("TapJump"), nullptr);
  // The second opening reads the bindings again, so the default key returns because K was not
  // stored.
  Open();
  EXPECT_EQ(FirstKey(RowJump), Node("K_SPACE"));
}

TEST_F(ButtonMenuTest, TheRowsAreSavedAndFoundAgainByName) {
  Build();
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(menu->SaveState(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  std::vector<u32> objects;
  // The references are noted before OnDeinit, so the loaded rows can be compared with the original
  // objects.
  for (const auto& row : menu->GetRows()) objects.push_back(row.objectRef);
  menu->OnDeinit();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(menu->LoadState(&reader));
  std::vector<u32> loaded;
  for (const auto& row : menu->GetRows()) loaded.push_back(row.objectRef);
  EXPECT_EQ(loaded, objects);
  // Text7 is the object expected for row 3, slot 2 and a last argument of 1. It shows that the
  // texts inside a row are found again as well as the row.
  EXPECT_EQ(menu->GetKeyText(3, 2, 1), static_cast<ZGROUP*>(menu->GetRowObject(3))->FindChild("Text7"));
}

TEST_F(ButtonMenuTest, ASavedRowListOfAnotherLengthFailsTheLoad) {
  Build();
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(menu->SaveState(&writer));
  // The copy is not const because its count is changed before loading. The first 18 bytes have the
  // indices 0 to 17, so index 18 is the low byte of the count, which turns from 18 into 17.
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // The row count follows the base window's 18 bytes.
  bytes[18] = 17;
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  EXPECT_FALSE(menu->LoadState(&reader));
  EXPECT_EQ(menu->GetRows().size(), 18u) << "the rows are kept";
}

}  // namespace

namespace {

TEST_F(ButtonMenuTest, TheArrowsScrollByARowAndAreEnabledWhileThereIsMoreToSee) {
  Build();
  Open();
  // Scrolling needs content taller than the area, otherwise both arrows would stay disabled and
  // the checks below would have no meaning.
  ASSERT_GT(area->GetContentHeight(), s32(area->GetHeight()));
  EXPECT_TRUE(up->IsDisabled());
  EXPECT_FALSE(down->IsDisabled());
  windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_ButtonMenu::CommandScrollDown, 0, window);
  // One command moves the content by exactly one row's height, and the way back ends at 0, where
  // the up arrow is disabled again.
  EXPECT_FLOAT_EQ(area->GetScroll(), ZWINDOW_ButtonMenu::RowHeight);
  EXPECT_FALSE(up->IsDisabled());
  windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_ButtonMenu::CommandScrollUp, 0, window);
  EXPECT_FLOAT_EQ(area->GetScroll(), 0.0f);
  EXPECT_TRUE(up->IsDisabled());
}

TEST_F(ButtonMenuTest, TabMovesTheFocusBetweenTheRowsAndTheOtherControls) {
  Build();
  Open();
  // The focus starts outside the rows and no row has had it yet, so Tab goes to row 1. Later, row
  // 3 has been focused, so the last Tab returns there and not to the first row.
  windows->SetFocus(accept);
  windows->SendEvent(WINEVENT_KEYDOWN, ZWINDOW_ButtonMenu::KeyTab, 0, window);
  EXPECT_EQ(windows->GetFocus(), menu->GetRowObject(1));
  windows->SetFocus(menu->GetRowObject(3));
  windows->SendEvent(WINEVENT_KEYDOWN, ZWINDOW_ButtonMenu::KeyTab, 0, window);
  EXPECT_EQ(windows->GetFocus(), accept);
  windows->SendEvent(WINEVENT_KEYDOWN, ZWINDOW_ButtonMenu::KeyTab, 0, window);
  EXPECT_EQ(windows->GetFocus(), menu->GetRowObject(3)) << "the row last focused";
}

}  // namespace
