// The default input action map on a hero of a loaded scene, driven by synthetic keyboard, mouse and
// pad input frame by frame through the real input runtime: the default tables and the maps they
// build, crouch toggle, squad taps and holds, the direction pad's wheel, mouse steering of the
// wheel, walking, item slots, precision aim, the modes, cheats, the aim stance, the player maps of
// a split-screen game and of the start-up menu, and the saved values.
#include "LWBackground/zactioncontrolmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LWBackground/cmodecontrolingameoptions.h"
#include "LWBackground/cmodecontrolmap.h"
#include "LWBackground/cprofilestore.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zdefaultactiontables.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/zcontrolshortcut.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zinputnodes.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zregionheap.h"
#include "engine/zwindows/zwinsounds.h"
#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputfeed.h"
#include "platform/win/pwinkeys.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

using Map = ZGEOM_ZActionControlMap;

// A hero that notes the hand calls of the item selection.
class ActionMapHero : public ZLWHERO {
 public:
  // The scene writer creates the hero by this id, so a loaded scene contains this class in place
  // of the plain hero.
  static constexpr u32 TypeId = 0x2F0E73;
  using ZLWHERO::ResolveContextAction;
  using ZLWHERO::ZLWHERO;
  // The three overrides write to one list instead of acting, which lets a test check the order of
  // the calls, such as a cancel before a use.
  void CancelHandAction() override { calls.push_back("cancel"); }
  void UseItem(u32 ref) override { calls.push_back("use " + std::to_string(ref)); }
  void ReloadHandWeapon() override { calls.push_back("reload"); }
  std::vector<std::string> calls;
};
ZGEOM_CLASSINFO(ActionMapHero, "ZLWHERO", ActionMapHero::TypeId, 0);

// What the recording mode controls note, and whether the level has the windows they open.
struct OpenedWindows {
  std::vector<std::string> names;
  // What the recorders return when asked to open a window. False plays the part of a level that
  // has none, and the routine must then stay in play mode.
  bool shown = true;
};

// Mode controls that note what they open.
class MenuControlRecorder : public CModeControlIngameOptions {
 public:
  MenuControlRecorder(ZInputActions* actions, OpenedWindows* opened)
      : CModeControlIngameOptions(actions), m_opened(opened) {}
  bool OpenMenu() override {
    m_opened->names.push_back("menu");
    return m_opened->shown;
  }

 private:
  // Borrowed from the routine that makes this control; the routine owns the record and the control
  // only adds to it.
  OpenedWindows* m_opened;
};

// Both ways to open a window are overridden, because this control can open the menu as well as the
// map. Its entries go to the same list as those of the menu control, so the list gives the order
// across both.
class MapControlRecorder : public CModeControlMap {
 public:
  MapControlRecorder(ZInputActions* actions, OpenedWindows* opened)
      : CModeControlMap(actions), m_opened(opened) {}
  bool OpenMap() override {
    m_opened->names.push_back("map");
    return m_opened->shown;
  }
  bool OpenMenu() override {
    m_opened->names.push_back("menu");
    return m_opened->shown;
  }

 private:
  OpenedWindows* m_opened;
};

// The routine with recording mode controls. Its class takes no frame events: the tests run each
// frame's update themselves, after the input.
class TestActionControlMap : public ZGEOM_ZActionControlMap {
 public:
  OpenedWindows opened;

 protected:
  // The routine gets its mode controls through these two factory methods. Overriding them puts the
  // recorders in place while the rest of the routine runs unchanged.
  std::unique_ptr<CModeControlIngameOptions> MakeMenuControl(ZInputActions* actions) override {
    return std::make_unique<MenuControlRecorder>(actions, &opened);
  }
  std::unique_ptr<CModeControlMap> MakeMapControl(ZInputActions* actions) override {
    return std::make_unique<MapControlRecorder>(actions, &opened);
  }
};
// The mask leaves out EVENT_FRAME. With it the engine's frame could update the routine a second
// time, or before the test's input has been read.
ZROUT_CLASSINFO(TestActionControlMap, "TestActionControlMap", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

using Names = std::vector<std::string>;

// A HUD that notes the wheel, squad orders, notices and sounds, over a display whose inventory the
// test sets.
class ActionMapHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  // Left empty so that the counts a test puts into the display are not replaced.
  void UpdateInventoryCounts() override {}
  void OpenInventoryWheel(u8 open) override { wheelOpen = open != 0; }
  void SelectWheelSegment(s32 segment) override { segments.push_back(segment); }
  // For the three squad orders the argument separates a hold, which is non-zero, from a tap, and
  // the recorded words keep the two apart.
  void CommandForm(u8 all) override { orders.push_back(all ? "form hold" : "form tap"); }
  void CommandStay(u8 all) override { orders.push_back(all ? "stay hold" : "stay tap"); }
  void CommandAttack(u8 all) override { orders.push_back(all ? "attack hold" : "attack tap"); }
  void CommandRecruit(u8) override { orders.push_back("recruit"); }
  void ShowNotice(const char* text, u32 colour, s32 announcer) override {
    // A notice in the usual colour and announcer is stored by its bare name. One in another style
    // gets a suffix, so a test that compares names also fails on a wrong style.
    notices.push_back(std::string(text) + (colour == 0xFFFFFF00u && announcer == 1 ? "" : " (other style)"));
  }
  u32 PlayGuiSound(int sound) override {
    // Stored by the sound table's name rather than its number, so expectations can be read as
    // text.
    sounds.push_back(ZWinSounds::Names[sound]);
    return 0;
  }
  ZGEOM* GetRecruitPosition(float*) override { return nullptr; }

  ZOnScreenDisplay display;
  bool wheelOpen = false;
  std::vector<s32> segments;
  Names orders, notices, sounds;
};

// DirectInput key codes.
enum : unsigned {
  KeyEscape = 0x01,
  Key1 = 0x02,
  KeyQ = 0x10,
  KeyW = 0x11,
  KeyE = 0x12,
  KeyR = 0x13,
  KeyU = 0x16,
  KeyI = 0x17,
  KeyP = 0x19,
  KeyLControl = 0x1D,
  KeyA = 0x1E,
  KeyS = 0x1F,
  KeyK = 0x25,
  KeyLShift = 0x2A,
  KeyC = 0x2E,
  KeyM = 0x32,
  KeySpace = 0x39,
  KeyF2 = 0x3C,
  KeyF3 = 0x3D,
};
// The pad's direction buttons (controller nodes 20-23 are buttons 12-15).
enum : int {
  PadUp = 12,
  PadRight = 13,
  PadDown = 14,
  PadLeft = 15,
  PadCross = 2,
  PadCircle = 1,
  PadSelect = 8,
  // Through player 2's table the first of these buttons arrives as GC1_LEFT2, which uses, and the
  // second as GC1_RIGHT1, which fires.
  PadLeftTrigger = 4,
  PadRightShoulder = 7
};

// The hero's property block for a player number.
std::vector<u8> PlayerBlock(s32 player) {
  // The values have to follow the order in which the hero reads its properties. Only the player
  // number varies; the groups are empty and the other number is 0.
  return SceneWriter::Block([player](DBLKWriter& w) {
    w.WriteString("Hero.anm");
    for (int i = 0; i < 3; i++) w.WriteGroup();
    w.WriteLong(0);
    w.WriteGroup();
    w.WriteGroup();
    w.WriteLong(player);
    w.WriteGroup();
  });
}

class ActionMapTest : public HeroSceneTest {
 protected:
  // Ticks in one ordinary frame. At 1024 ticks a second this is 1/64 s, and 256 ticks are a
  // quarter of a second.
  static constexpr ZTime Step = 16;

  ActionMapTest() {
    // The machine's own devices are shut out and the foreground is forced, so a run depends
    // neither on what is plugged in nor on which window has the focus. The virtual devices and the
    // device flags are set up before the input runtime is created and acquires its devices.
    PlatformDInputUseSystemDevices(false);
    PlatformDInputForceForeground(1);
    PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false),
                                   "Board", 0, 0);
    PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_MOUSE, PDI8DEVTYPEMOUSE_TRADITIONAL, false),
                                   "Rodent", 0, 0);
    // Four axes and sixteen buttons: the direction buttons go up to index 15, so fewer buttons
    // would leave PadLeft out.
    pad = PlatformDInputAddVirtualDevice(
        PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_STANDARD, true), "Pad", 4, 16);
    system->SetDeviceFlag(DEVICEFLAG_MOUSE, true);
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
    input = new ZSysInputWintel();
    input->AcquireAll();
    // The action system is made before a scene is loaded, because the hero's routine looks for its
    // action map there.
    system->CreateInputActions();
    actions = system->GetInputActions();
    // Console lines that a test executes, such as the one for GtaAutoStrafeOnFire, need a console
    // attached to the system.
    system->SetConsole(&console);
  }
  // Undoes what outlives the fixture: the fed mouse buttons, the stored Multiplayer value and the
  // time multiplier would otherwise reach the next test.
  ~ActionMapTest() override {
    // The mouse's buttons outlive its device.
    for (int button = 0; button < 3; ++button) PlatformDInputFeedMouseButton(button, false);
    // The HUD and the console are members of this fixture and are destroyed after this body, so
    // the pointers to them are cleared first.
    if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, nullptr);
    system->SetConsole(nullptr);
    CProfileStore::PutLong("Multiplayer", 0);
    if (SysInterface) SysInterface->SetTimeMultiplier(1.0f);
    // The input runtime goes before the virtual devices it has acquired.
    delete input;
    PlatformDInputRemoveAllVirtualDevices();
    PlatformDInputForceForeground(-1);
    PlatformDInputUseSystemDevices(true);
  }

  // The hero with its aiming helper, its game camera and the routine, the HUD as player 1's.
  void Load(bool controller = false) {
    // HeroScene fills in both indices: the place the hero stands in and the hero's own entry,
    // which is then given its routines.
    int place = 0, heroIndex = 0;
    SceneWriter scene = HeroScene(ActionMapHero::TypeId, &place, &heroIndex);
    scene[heroIndex].routines = {{"ZGEOM_ZCamHelper", 0.0f}, {"TestActionControlMap", 0.0f}};
    const int camera = scene.Add("MainCamera", TestTypeStdObj);
    scene[camera].routines = {{"TestGameCamera", 0.0f}};
    // The cast gives null when the scene did not produce the recording hero, and the assertion
    // then stops Load with the engine's log. It returns from Load alone, so the test body goes on
    // after it.
    hero = dynamic_cast<ActionMapHero*>(LoadHeroScene(scene, place));
    ASSERT_NE(hero, nullptr) << log.text();
    routine = RoutineOf(hero);
    ASSERT_NE(routine, nullptr) << log.text();
    ASSERT_NE(ZLWGameData::Get(), nullptr);
    ZLWGameData::Get()->SetGameOSD(0, &hud);
    helper = hero->GetCamHelper();
    ASSERT_NE(helper, nullptr);
    // The constructor switched the controller on so that it would be set up. Each test now chooses
    // whether it counts, and by default it is off.
    UseController(controller);
    // The test clock starts from the engine's time, so the first frame moves time forward rather
    // than jumping back.
    now = system->GetEngineTime();
  }
  // A split-screen match's two heroes, players 1 and 2, each with its action-map routine.
  void LoadSplitScreenHeroes(TestActionControlMap** one, TestActionControlMap** two) {
    // Written before the scene is loaded, since the heroes choose between the single-player map
    // and the player maps while they start.
    CProfileStore::PutLong("Multiplayer", 1);
    int place = 0, first = 0;
    SceneWriter scene = HeroScene(ActionMapHero::TypeId, &place, &first);
    scene[first].routines = {{"TestActionControlMap", 0.0f}};
    const int second = scene.Add("Hero2", ActionMapHero::TypeId, place);
    // Only the second hero needs a block of its own; the first keeps the one from HeroScene and is
    // player 1.
    scene[second].properties = PlayerBlock(2);
    scene[second].routines = {{"TestActionControlMap", 0.0f}};
    ASSERT_NE(LoadHeroScene(scene, place), nullptr) << log.text();
    *one = RoutineOf(Find("HeroPlace\\Hero"));
    *two = RoutineOf(Find("HeroPlace\\Hero2"));
    // The routines are handed out through the two pointers, while the members hero, routine and
    // helper stay null. A test that uses this must therefore update both routines itself instead
    // of calling Frame.
    ASSERT_TRUE(*one && *two);
  }
  static TestActionControlMap* RoutineOf(ZGEOM* geom) {
    TestActionControlMap* found = nullptr;
    if (geom) {
      // The callback returns true to go on to the next event, so the walk ends at the first
      // routine of this class. Without one, or without a geom, the result is null.
      geom->ForEachEvent([&found](ZEventBase* event) {
        found = dynamic_cast<TestActionControlMap*>(event);
        return found == nullptr;
      });
    }
    return found;
  }
  void UseController(bool on) {
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, on);
    // The flag alone is not enough: the input runtime has to apply it to its devices.
    input->ApplyDeviceEnables();
  }
  // One frame: the clock moves, the devices and the actions are read, the Control shortcut of the
  // key (when given) is asked for as the engine's frame asks for Ctrl+S, the routine runs.
  void Frame(ZTime ticks = Step) {
    // The order matters. Time moves first, because the routine measures holds against it; then
    // devices are read, and the actions are worked out from them. The shortcut comes before the
    // routine, so the routine can take back a crouch in the same frame. The input frame is closed
    // last, once the routine has seen it.
    now = ZTimeAdd(now, ticks);
    system->SetEngineTime(now);
    system->SetClockTime(now);
    SysInput->Update();
    actions->Update();
    if (shortcutKey) ControlShortcut(system, shortcutKey);
    routine->Update();
    system->EndFrameInput();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void Key(unsigned code, bool down) { PlatformDInputFeedKey(code, down); }
  void Button(int button, bool down) { PlatformDInputSetVirtualButton(pad, button, down); }
  // Each key of the text pressed in one frame and let go in the next.
  void Type(const std::vector<unsigned>& keys) {
    // Letting each key go for a frame makes every letter a press of its own. The last release
    // matters too, because a sequence completes as its last key comes up.
    for (unsigned key : keys) {
      Key(key, true);
      Frame();
      Key(key, false);
      Frame();
    }
  }
  const Map::Controls& C() const { return routine->GetControls(); }
  u16 Message(const char* name) { return EngineMessageId(name); }

  int pad = 0;
  ZSysInputWintel* input = nullptr;
  // Borrowed from the system. Loading a saved game builds a new object, after which this has to be
  // fetched again.
  ZInputActions* actions = nullptr;
  ZConsole console;
  ActionMapHud hud;
  ActionMapHero* hero = nullptr;
  TestActionControlMap* routine = nullptr;
  ZCamHelper* helper = nullptr;
  ZTime now = 0;
  // While non-zero, Frame asks for the Control shortcut of this key each frame; 0 asks for none.
  int shortcutKey = 0;
};

// The default tables -------------------------------------------------------------------------------

const ZInputActionDesc* Table(int index) { return ZDefaultActionTables::Receiver(index)->GetActionTable(); }

// The node names a row names: keys and not-keys joined by "+", steps by ">".
Names RowNodes(const ZInputActionDesc& row) {
  // Collects the names from all three lists, so a check covers the keys that must be up as well as
  // those that must be down. K_F9+K_LSHIFT with the not-key K_LCONTROL gives three names.
  Names nodes;
  for (const auto& [text, separator] : {std::pair{row.keys, '+'}, {row.notKeys, '+'}, {row.members, '>'}}) {
    for (std::string& name : SplitActionList(text, separator)) nodes.push_back(std::move(name));
  }
  return nodes;
}

std::string RowText(const ZInputActionDesc& row) {
  // A row may leave a list null, and a std::string must not be built from null, so "(null)" stands
  // in for it. The parts follow the order name, mode, keys, not-keys, members, flags.
  const auto text = [](const char* t) { return std::string(t ? t : "(null)"); };
  return text(row.name) + " " + std::to_string(row.mode) + " " + text(row.keys) + " " + text(row.notKeys) +
         " " + text(row.members) + " " + std::to_string(row.flags);
}

// The tables exist before the engine's memory system: asking for them while it runs takes nothing of
// its heap, which would otherwise hold them until after it reports what was not freed.
TEST(DefaultActionTablesTest, TheTablesAreBuiltBeforeTheMemorySystem) {
  CoreEnvironment core;
  // Measured after the memory system has started, so the comparison at the end covers just the
  // requests for the tables.
  const size_t before = SysMem->Heap()->BytesInUse();
  for (int index = 0; index < ZDefaultActionTables::Count; ++index) {
    ASSERT_NE(Table(index), nullptr);
    EXPECT_FALSE(SysMem->Heap()->Contains(Table(index))) << ZDefaultActionTables::MapName(index);
  }
  EXPECT_EQ(SysMem->Heap()->BytesInUse(), before);
}

TEST(DefaultActionTablesTest, TheSinglePlayerTableListsItsActionsInOrder) {
  Names names;
  // A row with a null name ends the table, here and in the other loops over tables.
  for (const ZInputActionDesc* row = Table(0); row->name; ++row) names.push_back(row->name);
  const Names expected = {"TapDropItem",
                          "HoldInventoryWheelMode",
                          "HoldPrecisionAim",
                          "HoldFire",
                          "TapFire",
                          "TapCloseCombat",
                          "TapUse",
                          "TapReload",
                          "TapJump",
                          "HoldJump",
                          "HoldCrouch",
                          "HoldFormFormation",
                          "HoldAttack",
                          "HoldDefend",
                          "TapActivateMap",
                          "TapActivateMenu",
                          "TapToggleHelpMode",
                          "HoldMoveForward1",
                          "HoldMoveBackward1",
                          "HoldMoveLeft1",
                          "HoldMoveRight1",
                          "HoldMoveForward2",
                          "HoldMoveBackward2",
                          "HoldMoveLeft2",
                          "HoldMoveRight2",
                          "WalkModifier",
                          "PS2_HoldPointerUp",
                          "PS2_HoldPointerDown",
                          "PS2_HoldPointerLeft",
                          "PS2_HoldPointerRight",
                          "PS2_HoldL1",
                          "PS2_HoldStrafeMode",
                          "PC_TapMWheelUp",
                          "PC_TapMWheelDown",
                          "TapSelectItem0",
                          "TapSelectItem1",
                          "TapSelectItem2",
                          "TapSelectItem3",
                          "TapSelectItem4",
                          "TapSelectItem5",
                          "TapSelectItem6",
                          "TapSelectItem7",
                          "TapSelectItem8",
                          "TapSelectItem9",
                          "ToggleT1Display",
                          "CheatMove",
                          "CheatInfo",
                          "CheatInfoNext",
                          "CheatInfoPrev",
                          "CheatInfoNextGroup",
                          "CheatInfoPrevGroup",
                          "CheatInfoUse",
                          "Resurrect",
                          "ToggleAspect",
                          "Rifle",
                          "Sniper",
                          "HGun",
                          "Rocket",
                          "ShotGun",
                          "SlowMo",
                          "FastMo",
                          "Blind",
                          "Spawn",
                          "Ammo",
                          "Charisma",
                          "NailGun",
                          "Flymo",
                          "God"};
  EXPECT_EQ(names, expected);
  std::vector<std::string> rows;
  for (const ZInputActionDesc* row = Table(0); row->name; ++row) {
    const std::string name = row->name;
    // The chosen rows cover the different shapes: a single key, two keys held together, and a
    // sequence. The two F9 rows each name the other's modifier as a not-key, so F9 with both left
    // Shift and left Control held matches neither.
    if (name == "ToggleT1Display" || name == "CheatMove" || name == "CheatInfo" || name == "ToggleAspect" ||
        name == "God" || name == "TapSelectItem9")
      rows.push_back(RowText(*row));
  }
  EXPECT_EQ(
      rows,
      (Names{"TapSelectItem9 2 K_F10 0 (null) 0", "ToggleT1Display 2 K_F9+K_LSHIFT K_LCONTROL (null) 1",
             "CheatMove 2 K_F9+K_LCONTROL K_LSHIFT (null) 1", "CheatInfo 2 K_LCONTROL+K_RCONTROL 0 (null) 0",
             "ToggleAspect 0 (null) 0 GC1_UP>GC1_UP>GC1_CROSS>GC1_CIRCLE>GC1_SELECT 8",
             "God 0 (null) 0 K_Q>K_U>K_Q>K_W>K_E>K_B 8"}));
}

// Player 1 plays with the keyboard and the mouse, player k with controller k - 1 alone: no node is
// in two players' tables, so one key or one stick never steers two heroes.
TEST(DefaultActionTablesTest, SplitScreenPlayersShareNoInputAndEachControllerPlayerHasTheSameRows) {
  Names first;
  for (const ZInputActionDesc* row = Table(1); row->name; ++row) {
    first.push_back(row->name);
    // Player 1 must not name a controller node at all, since the controllers belong to the players
    // after him.
    for (const std::string& node : RowNodes(*row)) EXPECT_FALSE(node.starts_with("GC")) << row->name;
  }
  EXPECT_EQ(first.size(), 22u);
  // These actions exist in the single-player table and must be missing here.
  for (const char* absent : {"HoldJump", "TapActivateMap", "TapToggleHelpMode", "WalkModifier",
                             "TapSelectItem0", "CheatInfo", "God", "PS2_HoldPointerUp"}) {
    for (const std::string& name : first) EXPECT_NE(name, absent);
  }
  Names second;
  for (const ZInputActionDesc* row = Table(2); row->name; ++row) second.push_back(RowText(*row));
  EXPECT_EQ(
      second,
      (Names{"TapActivateMenu 2 GC1_START 0 (null) 0", "HoldFire 1 GC1_RIGHT1 0 (null) 0",
             "TapFire 2 GC1_RIGHT1 0 (null) 0", "TapUse 2 GC1_LEFT2 0 (null) 0",
             "HoldMoveForward1 1 GC1_AXIS1_UP 0 (null) 0", "HoldMoveBackward1 1 GC1_AXIS1_DOWN 0 (null) 0",
             "HoldMoveLeft1 1 GC1_AXIS1_LEFT 0 (null) 0", "HoldMoveRight1 1 GC1_AXIS1_RIGHT 0 (null) 0",
             "HoldMoveForward2 1 GC1_UP 0 (null) 0", "HoldMoveBackward2 1 GC1_DOWN 0 (null) 0",
             "HoldMoveLeft2 1 GC1_LEFT 0 (null) 0", "HoldMoveRight2 1 GC1_RIGHT 0 (null) 0",
             "PS2_HoldPointerUp 1 GC1_AXIS2_UP 0 (null) 0", "PS2_HoldPointerDown 1 GC1_AXIS2_DOWN 0 (null) 0",
             "PS2_HoldPointerLeft 1 GC1_AXIS2_LEFT 0 (null) 0",
             "PS2_HoldPointerRight 1 GC1_AXIS2_RIGHT 0 (null) 0", "PS2_HoldL1 1 GC1_LEFT1 0 (null) 0",
             "PS2_HoldStrafeMode 1 GC1_RIGHT2 0 (null) 0",
             "ToggleAspect 0 (null) 0 GC1_UP>GC1_UP>GC1_CROSS>GC1_CIRCLE>GC1_SELECT 8"}));
  for (int player = 3; player <= 4; ++player) {
    Names own;
    // Player 3 has controller 2 and player 4 has controller 3.
    const std::string controller = "GC" + std::to_string(player - 1);
    for (const ZInputActionDesc* row = Table(player); row->name; ++row) {
      std::string text = RowText(*row);
      for (const std::string& node : RowNodes(*row)) EXPECT_TRUE(node.starts_with(controller + "_")) << node;
      // Rewrites the controller number to 1 so the row can be compared with player 2's. The search
      // can resume at the same place, because the changed text no longer matches: GC2_UP has
      // become GC1_UP.
      for (size_t at = text.find(controller); at != std::string::npos; at = text.find(controller, at))
        text[at + 2] = '1';
      own.push_back(text);
    }
    EXPECT_EQ(own, second) << "P" << player << "Control";
  }
  EXPECT_STREQ(ZDefaultActionTables::MapName(0), "T1Control");
  EXPECT_STREQ(ZDefaultActionTables::MapName(4), "P4Control");
  // The valid indices are 0 to 4, and the next one gives null.
  EXPECT_EQ(ZDefaultActionTables::Receiver(5), nullptr);
}

TEST(DefaultActionTablesTest, EveryKeyOfEveryTableIsAnInputNodeAndNoMenuButtonPlays) {
  for (int index = 0; index < ZDefaultActionTables::Count; ++index) {
    for (const ZInputActionDesc* row = Table(index); row->name; ++row) {
      for (const std::string& node : RowNodes(*row)) {
        // The lookup returns a negative index for a name it does not know, so a misspelt key in a
        // table is caught here.
        EXPECT_GE(FindInputNodeByName(node.c_str()), 0) << row->name << ": " << node;
        // The four face buttons belong to the menus. ToggleAspect may name them because it needs
        // them within a longer sequence, where a single press does nothing.
        const bool menuButton = node.ends_with("_CROSS") || node.ends_with("_TRIANGLE") ||
                                node.ends_with("_SQUARE") || node.ends_with("_CIRCLE");
        if (menuButton) {
          EXPECT_STREQ(row->name, "ToggleAspect") << node;
        }
      }
    }
  }
}

// Maps, keys and controls ---------------------------------------------------------------------------

TEST_F(ActionMapTest, TheHeroTakesTheSinglePlayerMapEnabledWithEveryAction) {
  Load();
  ZActionMap* map = routine->GetActionMap();
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->GetName(), "T1Control");
  EXPECT_TRUE(map->IsEnabled());
  // As many as the names listed for the single-player table, so no row was lost when the map was
  // built.
  EXPECT_EQ(map->GetActions().size(), 68u);
  EXPECT_NE(routine->GetActionId(Map::CheatGod), nullptr);
  // Names no default table defines never fire.
  EXPECT_EQ(routine->GetActionId(Map::ToggleTestCam), nullptr);
  EXPECT_EQ(routine->GetActionId(Map::SniperZoomIn), nullptr);
}

// The press itself toggles the crouch, and the length of the hold decides at release whether the
// toggle stays. The limit is 256 ticks: a release 200 ticks after the press keeps it, while the
// last press here lasts 316 ticks and is undone.
TEST_F(ActionMapTest, AShortCrouchPressTogglesAndALongOneCrouchesWhileHeld) {
  Load();
  Key(KeyLControl, true);
  Frame();
  EXPECT_TRUE(hero->IsWalkModifier());
  Key(KeyLControl, false);
  Frame(200);  // 0.2 s after the press
  EXPECT_EQ(C().m_cCrouch, 127) << "a short press toggles";
  EXPECT_TRUE(hero->IsWalkModifier());
  Key(KeyLControl, true);
  Frame();
  EXPECT_FALSE(hero->IsWalkModifier()) << "the next press toggles back";
  Key(KeyLControl, false);
  Frame();
  Key(KeyLControl, true);
  Frame();
  EXPECT_TRUE(hero->IsWalkModifier());
  Frame(300);
  Key(KeyLControl, false);
  Frame();
  EXPECT_EQ(C().m_cCrouch, 0) << "held past 0.25 s it crouched only while held";
  EXPECT_FALSE(hero->IsWalkModifier());
}

// Control held for Ctrl+S crouches at first, as Control alone does; once S makes it a shortcut the
// toggle its press made is taken back, standing or crouching alike.
TEST_F(ActionMapTest, AControlPressHeldForAShortcutTakesItsCrouchToggleBack) {
  Load();
  // From now on each frame asks for this shortcut, but it takes effect only once the key records
  // show Control and S down.
  shortcutKey = 'S';
  ZSysInterface* keys = system;  // the key records the engine's frame reads
  const auto controlS = [&](bool crouching) {
    Key(KeyLControl, true);
    // The shortcut reads the system's key records while the actions read the input device, so each
    // press and release has to be given to both.
    keys->PressKey(keys->GetKeyRecord(VK_CONTROL), KEYREC_DOWN);
    Frame();
    // The hero now differs from how he stood before: a standing hero crouches and a crouching one
    // stands up, as with a plain Control press.
    EXPECT_NE(hero->IsWalkModifier(), crouching) << "Control toggles at once";
    Key(KeyS, true);
    keys->PressKey(keys->GetKeyRecord('S'), KEYREC_DOWN | KEYREC_PRESSED);
    Frame();
    EXPECT_EQ(hero->IsWalkModifier(), crouching);
    Key(KeyS, false);
    Key(KeyLControl, false);
    keys->ReleaseKey(keys->GetKeyRecord('S'), KEYREC_DOWN | KEYREC_PRESSED);
    keys->ReleaseKey(keys->GetKeyRecord(VK_CONTROL), KEYREC_DOWN);
    // The frames after the release must not toggle again, nor take the restored state away.
    Frames(2);
    EXPECT_EQ(C().m_cCrouch, crouching ? 127 : 0);
    EXPECT_EQ(hero->IsWalkModifier(), crouching);
  };
  controlS(false);
  // A tap of Control alone still toggles.
  Key(KeyLControl, true);
  Frame();
  Key(KeyLControl, false);
  Frame();
  ASSERT_EQ(C().m_cCrouch, 127);
  // The second round starts from a crouch made by a tap, where taking the toggle back has to leave
  // 127 rather than 0.
  controlS(true);
}

TEST_F(ActionMapTest, ASquadKeyTapsUpToTheHoldTimeAndHoldsOnceAfterIt) {
  Load();
  Key(Key1, true);
  Frame();
  Key(Key1, false);
  // The press was seen in the frame before, so this release falls exactly on the limit and still
  // counts as a tap. A hold needs more than 256 ticks.
  Frame(256);  // released exactly 256 ticks after the press
  EXPECT_EQ(hud.orders, (Names{"form tap"}));
  hud.orders.clear();
  Key(Key1, true);
  Frame();
  // Held for exactly 256 ticks and still no order; the single extra tick in the next frame turns
  // it into a hold. The five frames after that must not repeat the order, and the release must not
  // add a tap.
  Frame(256);
  EXPECT_TRUE(hud.orders.empty()) << "not yet past the hold time";
  Frame(1);
  Frames(5);
  Key(Key1, false);
  Frame();
  EXPECT_EQ(hud.orders, (Names{"form hold"})) << "one hold, no tap";
}

TEST_F(ActionMapTest, TheDirectionPadPointsTheWheelDiagonallyAndClosesItAfterTheHoldOver) {
  Load(true);
  // A direction counts for 102 ticks, about a tenth of a second, after the last frame that saw it
  // pressed. Up is last seen in the second frame, and right arrives 50 + 50 = 100 ticks later, so
  // the two combine into a diagonal although they are never down together.
  Button(PadUp, true);
  Frame();
  Frame();
  EXPECT_TRUE(hud.wheelOpen) << "open from the second frame";
  Button(PadUp, false);
  Frame(50);
  Button(PadRight, true);
  Frame(50);  // right within 102 ticks of the last frame up was seen
  ASSERT_FALSE(hud.segments.empty());
  EXPECT_EQ(hud.segments.back(), 1) << "up-right";
  Button(PadRight, false);
  Frame(50);
  EXPECT_TRUE(hud.wheelOpen) << "the released direction still counts";
  // 50 + 60 = 110 ticks since right was last seen, past the 102. The control value drops in this
  // frame and the HUD closes the wheel in the one after.
  Frame(60);
  EXPECT_EQ(C().m_cInventoryWheelMode, 0) << "102 ticks without a press";
  Frame();
  EXPECT_FALSE(hud.wheelOpen);
}

TEST_F(ActionMapTest, TheMouseDeltaOfTheFirstTwoFramesIsIgnored) {
  Load();
  for (int frame = 0; frame < 3; ++frame) {
    // The same motion is fed in all three frames, so the zeros in the first two come from the
    // routine ignoring them and not from a still mouse.
    PlatformDInputFeedMouseMotion(100, -50);
    Frame();
    if (frame < 2) {
      EXPECT_EQ(routine->GetMouseDelta()[0], 0.0f) << frame;
    } else {
      EXPECT_FLOAT_EQ(routine->GetMouseDelta()[0], 1.0f);  // 100 counts x speed 1 x 0.01
      EXPECT_FLOAT_EQ(routine->GetMouseDelta()[1], -0.5f);
    }
  }
}

TEST_F(ActionMapTest, TheWalkModifierLimitsAFullKeyTo31) {
  Load();
  Key(KeyW, true);
  Frame();
  EXPECT_EQ(C().m_cMoveForward, 127);
  Key(KeyLShift, true);
  Frame();
  // The key is still fully down. The modifier lowers the value that moves the hero.
  EXPECT_EQ(C().m_cMoveForward, 31);
}

TEST_F(ActionMapTest, TheMouseSteersTheWheelPastItsLengthAndLettingGoBlocksMovement) {
  Load();
  Frames(2);  // past the ignored mouse frames
  PlatformDInputFeedMouseButton(2, true);
  Frame();
  Frame();
  ASSERT_TRUE(hud.wheelOpen);
  // The segment shown before any steering, which a movement that is too short must leave selected.
  const s32 shown = hud.display.GetWheelSegment();
  hud.segments.clear();
  PlatformDInputFeedMouseMotion(6, 0);  // steering 5 x 0.06 = 0.3: too short
  Frame();
  ASSERT_FALSE(hud.segments.empty());
  EXPECT_EQ(hud.segments.back(), shown);
  // The steering becomes (0.3, -1.0), because the sideways part from the frame before is kept. Its
  // length is about 1.04, now long enough to choose, and normalised it is about (0.29, -0.96),
  // nearest to the segment for up.
  PlatformDInputFeedMouseMotion(0, -20);  // up by 1.0: the vector, normalised, points mostly up
  Frame();
  EXPECT_EQ(hud.segments.back(), 2) << "up";
  // Counted before the button is let go, so the check below can show that closing points the wheel
  // once and later frames leave it alone.
  const size_t pointed = hud.segments.size();
  PlatformDInputFeedMouseButton(2, false);
  // W goes down in the same frame as the wheel is let go, so any movement that slipped through the
  // block would show at once.
  Key(KeyW, true);
  Frame();
  EXPECT_FALSE(hud.wheelOpen) << "letting go closes the wheel";
  Frame();
  Frame();
  EXPECT_EQ(C().m_cMoveForward, 0) << "moves blocked after the wheel closed";
  EXPECT_FALSE(hud.wheelOpen);
  EXPECT_EQ(hud.segments.size(), pointed + 1) << "pointed once more as it closed, then left alone";
  Frame(300);
  Frame();
  EXPECT_EQ(C().m_cMoveForward, 127) << "0.3 s after the wheel was last held";
}

// Fast motion turns off only if the multiplier is above 1, slow motion only if it is below 1;
// otherwise each sets its own value. From 0.2 the fast sequence gives 2, from 2 the slow one gives
// 0.2, and the slow one again finds 0.2 and returns to 1.
TEST_F(ActionMapTest, FastAndSlowMotionSwitchEachOtherByTheMultipliersTest) {
  Load();
  SysInterface->SetTimeMultiplier(0.2f);
  Type({KeyQ, KeyU, KeyQ, KeyW, KeyI, KeyC, KeyK, KeyE, KeyR});
  EXPECT_FLOAT_EQ(SysInterface->GetTimeMultiplier(), 2.0f) << "slow motion is not above 1";
  Type({KeyQ, KeyU, KeyQ, KeyP, KeyA, KeyR, KeyS, KeyE, KeyC});
  EXPECT_FLOAT_EQ(SysInterface->GetTimeMultiplier(), 0.2f) << "fast motion is not below 1";
  Type({KeyQ, KeyU, KeyQ, KeyP, KeyA, KeyR, KeyS, KeyE, KeyC});
  EXPECT_FLOAT_EQ(SysInterface->GetTimeMultiplier(), 1.0f);
  EXPECT_EQ(hud.notices, (Names{"FastMoOn", "SlowMoOn", "SlowMoOff"}));
}

TEST_F(ActionMapTest, ASlotKeyEquipsItsItemAndTheCarriedOneWithoutSound) {
  Load();
  s32 counts[ZOnScreenDisplay::InventoryCountValues] = {};
  counts[15] = 4242;  // the secondary weapon: slot 2
  counts[14] = 4141;  // the wrench: slot 1
  hud.display.SetInventoryCounts(counts);
  // The hero already carries kind 2, the secondary weapon. F2 picks slot 1 and so changes the item
  // with a sound, while F3 picks slot 2, the one he carries: the hand calls are still made but no
  // sound is played.
  hero->SetWeaponKind(2);
  Key(KeyF2, true);
  Frame();
  Key(KeyF2, false);
  Frame();
  // The hand's current action is cancelled before the new item is used.
  EXPECT_EQ(hero->calls, (Names{"cancel", "use 4141"}));
  EXPECT_EQ(hud.sounds, (Names{"*Select*"}));
  hero->calls.clear();
  hud.sounds.clear();
  Key(KeyF3, true);
  Frame();
  EXPECT_EQ(hero->calls, (Names{"cancel", "use 4242"}));
  EXPECT_TRUE(hud.sounds.empty()) << "the hero carries kind 2 already";
}

// R asks the hero to reload once for each press, however long it is held.
TEST_F(ActionMapTest, TheReloadKeyAsksTheHeroToReloadOncePerPress) {
  Load();
  Key(KeyR, true);
  Frame();
  // A second frame with the key still down, which would record another reload if the routine
  // looked at the key's state instead of its press.
  Frame();
  Key(KeyR, false);
  Frame();
  EXPECT_EQ(hero->calls, (Names{"reload"}));
}

TEST_F(ActionMapTest, PrecisionAimMasksTheJumpUntilItsTimeIsOld) {
  Load();
  Frame();  // the aim stance allows precision aim from here
  PlatformDInputFeedMouseButton(1, true);
  Key(KeySpace, true);
  Frame();
  EXPECT_EQ(C().m_cPrecisionAim, 127);
  EXPECT_EQ(C().m_cJump, 0) << "no precision-aim time: the jump is masked";
  Key(KeySpace, false);
  Frame();
  // A time of 0 means there is none and masks the jump. A time one second in the past is old
  // enough to let it through, after which the jump sets it back to 0.
  hero->SetPrecisionAimTime(ZTimeToSeconds(now) - 1.0f);
  Key(KeySpace, true);
  Frame();
  EXPECT_EQ(C().m_cJump, 127);
  EXPECT_EQ(hero->GetPrecisionAimTime(), 0.0f) << "the jump ends the aim's time";
}

TEST_F(ActionMapTest, AutoStrafeOnFireIsAConsoleVariable) {
  Load();
  // The button stays down throughout, so the strafe that follows comes from the changed variable
  // and not from a new press.
  PlatformDInputFeedMouseButton(0, true);
  Frame();
  EXPECT_FALSE(helper->IsStrafe());
  SysInterface->ExecuteConsoleLine("GtaAutoStrafeOnFire 1");
  Frame();
  EXPECT_TRUE(helper->IsStrafe());
  EXPECT_TRUE(hero->IsFirePressed());
}

TEST_F(ActionMapTest, ToggleAspectIsThePadSequence) {
  Load(true);
  for (int button : {PadUp, PadUp, PadCross, PadCircle}) {
    Button(button, true);
    Frame();
    Button(button, false);
    Frame();
    // Checked after every key but the last: a part of the sequence must not activate the action.
    EXPECT_FALSE(actions->IsActive(routine->GetActionId(Map::ToggleAspect)));
  }
  Button(PadSelect, true);
  Frame();
  Button(PadSelect, false);
  Frame();  // a sequence completes as its last key comes up
  EXPECT_TRUE(actions->IsActive(routine->GetActionId(Map::ToggleAspect)));
}

// Modes ---------------------------------------------------------------------------------------------

TEST_F(ActionMapTest, TheMapAndMenuKeysSwitchModesAndLeavingTheMapConsumesItsKeys) {
  Load();
  Frame();
  Key(KeyM, true);
  // The map key reaches the recorder, which reports a window, and only then does the routine enter
  // map mode.
  Frame();
  EXPECT_EQ(routine->GetMode(), Map::ModeMap);
  EXPECT_EQ(routine->opened.names, (Names{"map"}));
  Key(KeyE, true);
  Frame();
  // A precondition: the use action has to be active before the map closes, or finding it inactive
  // afterwards would prove nothing.
  ASSERT_TRUE(actions->IsActive(routine->GetActionId(Map::TapUse)));
  routine->OnMessage(Message("Msg_DisableInGameMenu"), 0);
  EXPECT_EQ(routine->GetMode(), Map::ModePlay);
  // Without this the key that closed the map would also make the hero use something in his first
  // frame back in play.
  EXPECT_FALSE(actions->IsActive(routine->GetActionId(Map::TapUse))) << "the key that closed the map";
  Key(KeyM, false);
  Key(KeyE, false);
  // A frame with M and E up, so that Escape is the one key pressed next.
  Frame();
  Key(KeyEscape, true);
  Frame();
  EXPECT_EQ(routine->GetMode(), Map::ModeMenu);
  EXPECT_EQ(routine->opened.names, (Names{"map", "menu"}));
  routine->OnMessage(Message("Msg_DisableInGameMenu"), 0);
  EXPECT_EQ(routine->GetMode(), Map::ModePlay);
  EXPECT_TRUE(routine->HasModeChanged());
}

// A level without a map or an in-game menu: the keys ask for the window, but with none to show the
// hero stays in play and walks on.
TEST_F(ActionMapTest, WithoutAWindowToShowTheMapAndMenuKeysLeaveTheHeroPlaying) {
  Load();
  // Changed before any key is pressed, so the very first request already finds no window.
  routine->opened.shown = false;
  Frame();
  for (unsigned key : {KeyM, KeyEscape}) {
    Key(key, true);
    Frame();
    EXPECT_EQ(routine->GetMode(), Map::ModePlay) << key;
    Key(key, false);
    Frame();
  }
  EXPECT_EQ(routine->opened.names, (Names{"map", "menu"}));
  Key(KeyW, true);
  Frame();
  EXPECT_GT(C().m_cInForward, 0) << "the hero still takes the movement keys";
}

TEST_F(ActionMapTest, InvertMessagesReadTheirNumberOnlyFromARecord) {
  Load();
  s32 on = 1;
  {
    // The number is wrapped in a message record, and the message is sent while the record still
    // exists. The address of the plain variable, sent below, is not taken for a record even though
    // a 1 lies behind it.
    ZMsgRecord<s32> record(&on);
    routine->OnMessage(Message("Msg_InvertVertical"), record.Data());
  }
  EXPECT_TRUE(routine->IsInvertVertical());
  routine->OnMessage(Message("Msg_InvertHorizontal"), uword(&on));
  EXPECT_FALSE(routine->IsInvertHorizontal()) << "a bare address is a number";
}

// Aim stance ----------------------------------------------------------------------------------------

struct StanceRow {
  // The weapon kind and precision aim are the inputs. The other two fields are the expected
  // pointer mode of the camera helper and the expected stance.
  s32 weaponKind;
  bool precision;
  s32 aimKind;
  s32 stance;
};

class AimStanceTest : public ActionMapTest, public ::testing::WithParamInterface<StanceRow> {};

TEST_P(AimStanceTest, TheWeaponKindChoosesAimKindAndStance) {
  const StanceRow row = GetParam();
  Load();
  hero->SetWeaponKind(row.weaponKind);
  // One frame with the weapon in hand comes before the button, because the stance worked out in it
  // decides whether precision aim is allowed in the next.
  Frame();
  if (row.precision) PlatformDInputFeedMouseButton(1, true);
  Frame();
  EXPECT_EQ(helper->GetPointerMode(), row.aimKind);
  EXPECT_EQ(hero->GetAimStance(), row.stance);
  // The stance is kept by both the hero and the routine, and the two must agree.
  EXPECT_EQ(routine->GetAimStance(), row.stance);
}

// Kind 8 is listed twice because precision aim changes its stance from 2 to 3 while its aim kind
// stays 4. Many kinds share stance 16 and differ only in aim kind.
INSTANTIATE_TEST_SUITE_P(WeaponKinds, AimStanceTest,
                         ::testing::Values(StanceRow{0, false, 0, 16}, StanceRow{1, true, 11, 16},
                                           StanceRow{4, false, 1, 16}, StanceRow{5, false, 3, 16},
                                           StanceRow{7, false, 2, 16}, StanceRow{8, false, 4, 2},
                                           StanceRow{8, true, 4, 3}, StanceRow{10, false, 6, 16},
                                           StanceRow{11, true, 7, 16}, StanceRow{13, false, 8, 6},
                                           StanceRow{14, false, 0, 9}, StanceRow{15, true, 12, 16},
                                           StanceRow{16, false, 9, 8}, StanceRow{17, false, 0, 16}));

TEST_F(ActionMapTest, TheMountedGunAllowsNoPrecisionAim) {
  Load();
  hero->SetWeaponKind(9);
  PlatformDInputFeedMouseButton(1, true);
  // Three frames with the button down, one more than other kinds need, so the refusal is not
  // merely the delay of the first frame.
  Frames(3);
  EXPECT_EQ(C().m_cPrecisionAim, 0);
  EXPECT_EQ(helper->GetPointerMode(), 5);
  EXPECT_EQ(hero->GetAimStance(), 10);
}

// Saving --------------------------------------------------------------------------------------------

TEST_F(ActionMapTest, TheFiveSavedValuesLoadBack) {
  Load();
  // Kind 8 gives stance 2, so the stance that is saved can be told from a default of 0 or the
  // common 16.
  hero->SetWeaponKind(8);
  Key(KeyLControl, true);
  Key(KeyM, true);
  Frames(2);
  ASSERT_EQ(routine->GetMode(), Map::ModeMap);
  const float checkTime = routine->GetRecruitCheckTime();
  const std::vector<u8> saved =
      SavedBytes([&](ZSaveGame* writer) { routine->SaveState(writer); }, SAVEBUFFER_EVENTSDATA);
  // Leaves the map and clears the crouch after saving, so that the mode and the crouch found
  // afterwards must come from the saved bytes.
  routine->OnMessage(Message("Msg_DisableInGameMenu"), 0);
  routine->OnMessage(Message("Msg_ResetControls"), 0);
  ASSERT_EQ(C().m_cCrouch, 0);
  EXPECT_TRUE(ReadBack(
      saved, [&](ZLoadGame* reader) { return routine->LoadState(reader); }, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(routine->GetMode(), Map::ModeMap);
  EXPECT_EQ(C().m_cCrouch, 127);
  EXPECT_EQ(routine->GetAimStance(), 2);
  EXPECT_EQ(routine->GetRecruitCheckTime(), checkTime);
  // A time of 0 would make the comparison above pass even if nothing had been loaded.
  EXPECT_GT(checkTime, 0.0f);
  routine->Activate();
  Frame();
  EXPECT_EQ(routine->GetActionMap()->GetName(), std::string("T1Control"));
}

// A loaded game builds the input actions anew: the restored routine binds the player's map again and
// the keys reach the hero's controls and the HUD.
TEST_F(ActionMapTest, AfterALoadedGameTheKeysWorkAgain) {
  Load();
  ASSERT_FALSE(database->SaveGame(1)) << log.text();
  ASSERT_TRUE(database->LoadGame(1)) << log.text();
  // One database frame is run between the request to load and the question whether the load
  // failed.
  database->Frame(1);
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  // The load replaces the input actions, the hero and the routine, so the pointers kept by the
  // fixture are fetched again before Frame uses them. The HUD is registered again as well.
  actions = system->GetInputActions();
  hero = dynamic_cast<ActionMapHero*>(Find("HeroPlace\\Hero"));
  routine = RoutineOf(hero);
  ASSERT_TRUE(hero && routine) << log.text();
  ZLWGameData::Get()->SetGameOSD(0, &hud);
  ASSERT_NE(routine->GetActionMap(), nullptr);
  EXPECT_EQ(routine->GetActionMap()->GetName(), std::string("T1Control"));
  Type({Key1});
  EXPECT_EQ(hud.orders, (Names{"form tap"}));
  Key(KeyLControl, true);
  Frame();
  EXPECT_TRUE(hero->IsWalkModifier());
  Key(KeyLControl, false);
}

// Player maps ---------------------------------------------------------------------------------------

TEST_F(ActionMapTest, SplitScreenPlayersEachGiveBackTheirOwnMap) {
  TestActionControlMap *one = nullptr, *two = nullptr;
  // The helper's assertions only return from the helper. This wrapper stops the test too, before
  // it can use a null routine.
  ASSERT_NO_FATAL_FAILURE(LoadSplitScreenHeroes(&one, &two));
  EXPECT_STREQ(one->GetActionMap()->GetName(), "P1Control");
  EXPECT_STREQ(two->GetActionMap()->GetName(), "P2Control");
  // Player 2 releases first while player 1's map is still in use, which shows that a release
  // removes one map by its owner and not all of them.
  two->ReleaseActionMaps();
  EXPECT_EQ(actions->FindActionMap("P2Control"), nullptr);
  EXPECT_NE(actions->FindActionMap("P1Control"), nullptr) << "the other player's map stays";
  one->ReleaseActionMaps();
  // Releasing again has to be harmless, as the routine no longer holds a map.
  one->ReleaseActionMaps();  // a second release gives back nothing more
  EXPECT_EQ(actions->FindActionMap("P1Control"), nullptr);
}

// Two players on one screen: the keys and the mouse steer player 1's hero alone, the first
// controller's left stick walks player 2's hero and its right stick turns his view, even with the
// controller option on for the whole program.
TEST_F(ActionMapTest, InSplitScreenTheKeysSteerPlayerOneAndTheFirstControllerPlayerTwo) {
  TestActionControlMap *one = nullptr, *two = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadSplitScreenHeroes(&one, &two));
  ActionMapHud secondHud;
  ZLWGameData::Get()->SetGameOSD(0, &hud);
  ZLWGameData::Get()->SetGameOSD(1, &secondHud);
  // The controller flag applies to the whole program. Even with it on, player 1 must keep to the
  // keys and the mouse.
  UseController(true);
  now = system->GetEngineTime();
  // Stands in for the fixture's Frame, which updates a single routine. Input is read once and both
  // routines then see the same state, so a difference between them comes from their maps.
  const auto frame = [&] {
    now = ZTimeAdd(now, Step);
    system->SetEngineTime(now);
    system->SetClockTime(now);
    SysInput->Update();
    actions->Update();
    one->Update();
    two->Update();
    system->EndFrameInput();
  };
  for (int i = 0; i < 3; ++i) frame();  // past the ignored mouse frames
  Key(KeyW, true);
  PlatformDInputFeedMouseMotion(100, 0);
  frame();
  EXPECT_EQ(one->GetControls().m_cInForward, 127);
  EXPECT_FLOAT_EQ(one->GetMouseDelta()[0], 1.0f);
  EXPECT_EQ(two->GetControls().m_cInForward, 0) << "W is player 1's";
  EXPECT_EQ(two->GetMouseDelta()[0], 0.0f) << "the mouse is player 1's";
  Key(KeyW, false);
  // The lowest Y value is the left stick pushed fully up, and the highest Z value is the right
  // stick pushed fully right.
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Y, -32768);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Z, 32767);
  frame();
  EXPECT_EQ(one->GetControls().m_cInForward, 0) << "the controller is player 2's";
  EXPECT_EQ(one->GetControls().m_cPointerRight, 0);
  EXPECT_GT(two->GetControls().m_cInForward, 100) << "the left stick walks";
  EXPECT_GT(two->GetControls().m_cPointerRight, 100) << "the right stick turns the view";
  EXPECT_EQ(two->GetControls().m_cInventoryWheelMode, 0) << "walking opens no wheel";
  // Both sticks return to the middle and a frame passes, so that the fire and use checks start
  // without movement.
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Y, 0);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Z, 0);
  frame();
  // Fire and use: the mouse button is player 1's, the right shoulder and the left trigger player 2's.
  PlatformDInputFeedMouseButton(0, true);
  frame();
  EXPECT_TRUE(one->GetControls().m_cHoldFire && one->GetControls().m_cTapFire);
  EXPECT_FALSE(two->GetControls().m_cHoldFire || two->GetControls().m_cTapFire) << "the mouse is player 1's";
  PlatformDInputFeedMouseButton(0, false);
  Button(PadRightShoulder, true);
  Button(PadLeftTrigger, true);
  frame();
  EXPECT_FALSE(one->GetControls().m_cHoldFire || one->GetControls().m_cUse) << "the controller is player 2's";
  EXPECT_TRUE(two->GetControls().m_cHoldFire && two->GetControls().m_cTapFire) << "the right shoulder fires";
  EXPECT_TRUE(two->GetControls().m_cUse) << "the left trigger uses";
  Button(PadRightShoulder, false);
  Button(PadLeftTrigger, false);
  // This HUD is local to the test and the fixture's destructor clears only player 1's slot, so
  // player 2's has to be cleared before the HUD goes out of scope.
  ZLWGameData::Get()->SetGameOSD(1, nullptr);
}

TEST_F(ActionMapTest, TheUseButtonOnTheRecruitPromptRecruits) {
  Load();
  hero->OfferContextAction(ZLWHERO::ContextRecruit, 10.0f);
  // Offering an action only makes it a candidate; resolving makes it the hero's current context.
  // The assertion after it makes sure that the use key really meets the recruit prompt.
  hero->ResolveContextAction();
  ASSERT_EQ(hero->GetContextKind(), ZLWHERO::ContextRecruit);
  Key(KeyE, true);
  Frame();
  EXPECT_EQ(hud.orders, (Names{"recruit"}));
  Key(KeyE, false);
  // The frame with the key up must not give the order a second time.
  Frame();
  EXPECT_EQ(hud.orders, (Names{"recruit"})) << "a tap recruits once";
}

// The start-up menu scene: its level controller marks it a menu level.
class StartupMenuMapTest : public LevelControllerTest {
 protected:
  // The routine creates its action map inside the system's input actions, so these must exist
  // before the routine is started.
  StartupMenuMapTest() { system->CreateInputActions(); }
};

TEST_F(StartupMenuMapTest, OnlyTheSinglePlayerMapIsMadeAndTheRoutineDoesNotUpdate) {
  ASSERT_NE(Start("xxLW-Startup"), nullptr);
  ZGEOM* player = MakeAt("Player", "ZGEOM", {}, root);
  // This is the real routine class, created by name on a plain geom rather than a hero. Nothing
  // loads it from a scene, so the test sends its init and start events by hand and in that order.
  auto* routine = dynamic_cast<ZGEOM_ZActionControlMap*>(player->CreateEvent("ZGEOM_ZActionControlMap", 0));
  ASSERT_NE(routine, nullptr);
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
  ZInputActions* actions = system->GetInputActions();
  EXPECT_NE(actions->FindActionMap("T1Control"), nullptr);
  EXPECT_EQ(actions->FindActionMap("P1Control"), nullptr);
  // In a menu level the routine gives up its frame event, and it must be out of the frame list
  // too.
  EXPECT_EQ(routine->GetEventMask() & EVENT_FRAME, 0u);
  EXPECT_FALSE(routine->IsInFrameList());
  // The map is given back in the usual way even though the routine never updated.
  routine->ReleaseActionMaps();
  EXPECT_EQ(actions->FindActionMap("T1Control"), nullptr);
}

}  // namespace
