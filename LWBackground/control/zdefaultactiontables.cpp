/*
 * Binds keys, buttons and key sequences to named actions, one table per player setup, each behind
 * a receiver found by index. The single-player and keyboard tables are fixed arrays; the three
 * controller tables are built at program start by copying one template and writing a controller's
 * digit into its texts. A caller asks for a receiver, which gives a bare pointer to rows ending at
 * a null name. Definition order matters, since the receivers take their pointers from tables that
 * must already be built.
 */
#include "LWBackground/zdefaultactiontables.h"

#include <deque>
#include <string>
#include <vector>

#include "LWBackground/zplayercontrollers.h"
#include "engine/system/zinputactionbase.h"

namespace {

constexpr s32 Hold = ACTIVATION_HOLD;
constexpr s32 Tap = ACTIVATION_TAP;
constexpr u32 Debug = ACTIONDESC_DEBUGKEY;
constexpr u32 Sequence = ACTIONDESC_SEQUENCE;

// A plain key action: keys and not-keys, "0" for none.
constexpr ZInputActionDesc Key(const char* name, s32 mode, const char* keys, const char* notKeys = "0",
                               u32 flags = 0) {
  // The braces fill ZInputActionDesc by position. The fifth place, which holds a sequence's steps,
  // stays null here, and ForController passes that null on.
  return {name, mode, keys, notKeys, nullptr, nullptr, flags};
}
// A sequence: its steps, no keys, activation none.
constexpr ZInputActionDesc Steps(const char* name, const char* steps) {
  return {name, ACTIVATION_NONE, nullptr, "0", steps, nullptr, Sequence};
}
// Closes a table. Receivers hand a table out without its length, so the null name is the mark of
// where it stops; ControllerTable's loop tests it too.
constexpr ZInputActionDesc End = {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0};

// Rows may share a key: the left mouse button gives both HoldFire and TapFire, told apart by mode.
// Each direction has a keyboard row ending in 1 and a controller row ending in 2. The two F9
// chords list each other's modifier as a not-key, so F9 with left Shift and left Control together
// matches neither. Every sequence but ToggleAspect opens with Q, U, Q. New rows go before End.
const ZInputActionDesc SinglePlayerTable[] = {
    Key("TapDropItem", Tap, "K_G"),
    Key("HoldInventoryWheelMode", Hold, "M_MBUTTON"),
    Key("HoldPrecisionAim", Hold, "M_RBUTTON"),
    Key("HoldFire", Hold, "M_LBUTTON"),
    Key("TapFire", Tap, "M_LBUTTON"),
    Key("TapCloseCombat", Tap, "K_Q"),
    Key("TapUse", Tap, "K_E"),
    Key("TapReload", Tap, "K_R"),
    Key("TapJump", Tap, "K_SPACE"),
    Key("HoldJump", Hold, "K_SPACE"),
    Key("HoldCrouch", Hold, "K_LCONTROL"),
    Key("HoldFormFormation", Hold, "K_1"),
    Key("HoldAttack", Hold, "K_2"),
    Key("HoldDefend", Hold, "K_3"),
    Key("TapActivateMap", Tap, "K_M"),
    Key("TapActivateMenu", Tap, "K_ESCAPE"),
    Key("TapToggleHelpMode", Tap, "K_F12"),
    Key("HoldMoveForward1", Hold, "K_W"),
    Key("HoldMoveBackward1", Hold, "K_S"),
    Key("HoldMoveLeft1", Hold, "K_A"),
    Key("HoldMoveRight1", Hold, "K_D"),
    Key("HoldMoveForward2", Hold, "GC1_UP"),
    Key("HoldMoveBackward2", Hold, "GC1_DOWN"),
    Key("HoldMoveLeft2", Hold, "GC1_LEFT"),
    Key("HoldMoveRight2", Hold, "GC1_RIGHT"),
    Key("WalkModifier", Hold, "K_LSHIFT"),
    Key("PS2_HoldPointerUp", Hold, "GC1_AXIS2_UP"),
    Key("PS2_HoldPointerDown", Hold, "GC1_AXIS2_DOWN"),
    Key("PS2_HoldPointerLeft", Hold, "GC1_AXIS2_LEFT"),
    Key("PS2_HoldPointerRight", Hold, "GC1_AXIS2_RIGHT"),
    Key("PS2_HoldL1", Hold, "GC1_LEFT1"),
    Key("PS2_HoldStrafeMode", Hold, "GC1_RIGHT2"),
    Key("PC_TapMWheelUp", Tap, "M_WHEEL_UP"),
    Key("PC_TapMWheelDown", Tap, "M_WHEEL_DOWN"),
    Key("TapSelectItem0", Tap, "K_F1"),
    Key("TapSelectItem1", Tap, "K_F2"),
    Key("TapSelectItem2", Tap, "K_F3"),
    Key("TapSelectItem3", Tap, "K_F4"),
    Key("TapSelectItem4", Tap, "K_F5"),
    Key("TapSelectItem5", Tap, "K_F6"),
    Key("TapSelectItem6", Tap, "K_F7"),
    Key("TapSelectItem7", Tap, "K_F8"),
    Key("TapSelectItem8", Tap, "K_F9"),
    Key("TapSelectItem9", Tap, "K_F10"),
    Key("ToggleT1Display", Tap, "K_F9+K_LSHIFT", "K_LCONTROL", Debug),
    Key("CheatMove", Tap, "K_F9+K_LCONTROL", "K_LSHIFT", Debug),
    Key("CheatInfo", Tap, "K_LCONTROL+K_RCONTROL"),
    Key("CheatInfoNext", Tap, "K_DOWN"),
    Key("CheatInfoPrev", Tap, "K_UP"),
    Key("CheatInfoNextGroup", Tap, "K_RIGHT"),
    Key("CheatInfoPrevGroup", Tap, "K_LEFT"),
    Key("CheatInfoUse", Tap, "K_RETURN"),
    Key("Resurrect", Tap, "K_P"),
    Steps("ToggleAspect", "GC1_UP>GC1_UP>GC1_CROSS>GC1_CIRCLE>GC1_SELECT"),
    Steps("Rifle", "K_Q>K_U>K_Q>K_E>K_M>K_B>K_E>K_R"),
    Steps("Sniper", "K_Q>K_U>K_Q>K_W>K_A>K_L>K_R>K_U>K_S"),
    Steps("HGun", "K_Q>K_U>K_Q>K_T>K_O>K_F>K_U"),
    Steps("Rocket", "K_Q>K_U>K_Q>K_B>K_U>K_T>K_A>K_N>K_E"),
    Steps("ShotGun", "K_Q>K_U>K_Q>K_L>K_A>K_N>K_T>K_E>K_R>K_N"),
    Steps("SlowMo", "K_Q>K_U>K_Q>K_P>K_A>K_R>K_S>K_E>K_C"),
    Steps("FastMo", "K_Q>K_U>K_Q>K_W>K_I>K_C>K_K>K_E>K_R"),
    Steps("Blind", "K_Q>K_U>K_Q>K_C>K_A>K_R>K_O>K_M"),
    Steps("Spawn", "K_Q>K_U>K_Q>K_T>K_U>K_L>K_I>K_P"),
    Steps("Ammo", "K_Q>K_U>K_Q>K_Z>K_E>K_S>K_T"),
    Steps("Charisma", "K_Q>K_U>K_Q>K_B>K_E>K_L>K_T>K_O>K_N>K_I>K_K"),
    Steps("NailGun", "K_Q>K_U>K_Q>K_V>K_O>K_R>K_T>K_E>K_K>K_S"),
    Steps("Flymo", "K_Q>K_U>K_Q>K_P>K_E>K_X>K_A>K_R"),
    Steps("God", "K_Q>K_U>K_Q>K_W>K_E>K_B"),
    End,
};

// The split-screen tables. Two people cannot share a keyboard and a mouse: player 1's table holds
// the keyboard and mouse rows, the other players' the controller rows of their own controller alone
// (ZPlayerControllers), where the controller's left stick walks as the keys do for player 1.
const ZInputActionDesc KeyboardMouseTable[] = {
    Key("TapDropItem", Tap, "K_G"),
    Key("HoldInventoryWheelMode", Hold, "K_I"),
    Key("HoldPrecisionAim", Hold, "K_TAB"),
    Key("HoldFire", Hold, "M_LBUTTON"),
    Key("TapFire", Tap, "M_LBUTTON"),
    Key("TapCloseCombat", Tap, "K_LSHIFT"),
    Key("TapUse", Tap, "K_U"),
    Key("TapJump", Tap, "K_SPACE"),
    Key("HoldCrouch", Hold, "K_C"),
    Key("HoldDefend", Hold, "M_RBUTTON"),
    Key("HoldAttack", Hold, "M_MBUTTON"),
    Key("HoldFormFormation", Hold, "K_Q"),
    Key("TapActivateMenu", Tap, "K_ESCAPE"),
    Key("HoldMoveForward1", Hold, "K_W"),
    Key("HoldMoveBackward1", Hold, "K_S"),
    Key("HoldMoveLeft1", Hold, "K_A"),
    Key("HoldMoveRight1", Hold, "K_D"),
    Key("PC_TapMWheelUp", Tap, "M_WHEEL_UP"),
    Key("PC_TapMWheelDown", Tap, "M_WHEEL_DOWN"),
    Key("ToggleT1Display", Tap, "K_F9+K_LSHIFT", "K_LCONTROL", Debug),
    Key("CheatMove", Tap, "K_F9+K_LCONTROL", "K_LSHIFT", Debug),
    Key("Resurrect", Tap, "K_P"),
    End,
};

// A controller player's table with "GC#" standing for his controller. His menu button opens the
// in-game menu and answers the missing-controller dialog, as Escape does for player 1. He fires with
// the right shoulder button and uses with the left trigger: the face buttons stay the menus' (the
// set-up window's join and leave among them).
const ZInputActionDesc ControllerTemplate[] = {
    Key("TapActivateMenu", Tap, "GC#_START"),
    Key("HoldFire", Hold, "GC#_RIGHT1"),
    Key("TapFire", Tap, "GC#_RIGHT1"),
    Key("TapUse", Tap, "GC#_LEFT2"),
    Key("HoldMoveForward1", Hold, "GC#_AXIS1_UP"),
    Key("HoldMoveBackward1", Hold, "GC#_AXIS1_DOWN"),
    Key("HoldMoveLeft1", Hold, "GC#_AXIS1_LEFT"),
    Key("HoldMoveRight1", Hold, "GC#_AXIS1_RIGHT"),
    Key("HoldMoveForward2", Hold, "GC#_UP"),
    Key("HoldMoveBackward2", Hold, "GC#_DOWN"),
    Key("HoldMoveLeft2", Hold, "GC#_LEFT"),
    Key("HoldMoveRight2", Hold, "GC#_RIGHT"),
    Key("PS2_HoldPointerUp", Hold, "GC#_AXIS2_UP"),
    Key("PS2_HoldPointerDown", Hold, "GC#_AXIS2_DOWN"),
    Key("PS2_HoldPointerLeft", Hold, "GC#_AXIS2_LEFT"),
    Key("PS2_HoldPointerRight", Hold, "GC#_AXIS2_RIGHT"),
    Key("PS2_HoldL1", Hold, "GC#_LEFT1"),
    Key("PS2_HoldStrafeMode", Hold, "GC#_RIGHT2"),
    Steps("ToggleAspect", "GC#_UP>GC#_UP>GC#_CROSS>GC#_CIRCLE>GC#_SELECT"),
    End,
};

// Runs parallel to Receivers: an entry here names the map whose table sits at the same index
// there, so change both together.
const char* const MapNames[ZDefaultActionTables::Count] = {"T1Control", "P1Control", "P2Control", "P3Control",
                                                           "P4Control"};

// Borrows its table and frees nothing, so the table must live as long as the receiver, as the
// file-scope tables here do.
class DefaultTableReceiver : public ZActionMapReceiver {
 public:
  explicit DefaultTableReceiver(const ZInputActionDesc* table) : m_table(table) {}
  const ZInputActionDesc* GetActionTable() override { return m_table; }
  bool StartsEnabled() override { return true; }

 private:
  const ZInputActionDesc* m_table;
};

// One controller player's table, its texts kept beside it.
class ControllerTable {
 public:
  // Copies the template by value, so name, mode and flags carry over and only keys and members are
  // rewritten. The not-keys are copied as they stand: a '#' in them would stay.
  explicit ControllerTable(int controller) {
    for (const ZInputActionDesc* desc = ControllerTemplate; desc->name; ++desc) {
      ZInputActionDesc own = *desc;
      own.keys = ForController(desc->keys, controller);
      own.members = ForController(desc->members, controller);
      m_table.push_back(own);
    }
    // The loop stops before the template's End row, so the copy needs its own.
    m_table.push_back(End);
  }
  // A copy's rows would still point into the original's texts, so copying is barred;
  // ControllerTables builds its elements in place.
  ControllerTable(const ControllerTable&) = delete;
  ControllerTable& operator=(const ControllerTable&) = delete;
  const ZInputActionDesc* Table() const { return m_table.data(); }

 private:
  // Writes the controller's digit over each '#' and returns text owned by m_texts. For controller
  // 2, "GC#_UP>GC#_CROSS" becomes "GC2_UP>GC2_CROSS". The number must be 0 to 9, as it fills one
  // character.
  const char* ForController(const char* text, int controller) {
    // Key rows have no members and Steps rows no keys; null has to stay null rather than become
    // empty text.
    if (!text) return nullptr;
    std::string own = text;
    for (size_t at = own.find('#'); at != std::string::npos; at = own.find('#', at))
      own[at] = char('0' + controller);
    // The pointer is taken from the stored string, not the local one: a short string may keep its
    // characters inside the object, so moving it changes their address.
    return m_texts.emplace_back(std::move(own)).c_str();
  }

  // Adding at the end of a deque leaves the stored strings where they are. A vector would move
  // them as it grew, and row pointers to short texts would dangle.
  std::deque<std::string> m_texts;
  // Complete once the constructor ends; a row added later could move the array away from the
  // pointer a receiver holds.
  std::vector<ZInputActionDesc> m_table;
};

// Built as the program starts, before the engine's memory system exists: built on first use, they
// would stay in its heap until after it reports what was not freed.
const ControllerTable ControllerTables[3] = {ControllerTable(ZPlayerControllers::ControllerOf(2)),
                                             ControllerTable(ZPlayerControllers::ControllerOf(3)),
                                             ControllerTable(ZPlayerControllers::ControllerOf(4))};
// Must stay below ControllerTables: objects in one file are built in order of definition, and
// Table() needs a finished table. Index 2 takes ControllerTables[0], built for player 2, and so on
// up to index 4.
DefaultTableReceiver Receivers[ZDefaultActionTables::Count] = {
    DefaultTableReceiver(SinglePlayerTable), DefaultTableReceiver(KeyboardMouseTable),
    DefaultTableReceiver(ControllerTables[0].Table()), DefaultTableReceiver(ControllerTables[1].Table()),
    DefaultTableReceiver(ControllerTables[2].Table())};

}  // namespace

const char* ZDefaultActionTables::MapName(int index) {
  return index >= 0 && index < Count ? MapNames[index] : nullptr;
}

// The caller does not own the result. Receivers are built during program start, so a static
// initialiser in another file may run too early to use one.
ZActionMapReceiver* ZDefaultActionTables::Receiver(int index) {
  return index >= 0 && index < Count ? &Receivers[index] : nullptr;
}
