// The input actions' per-frame update: the nodes' values from the devices, the node changes passed
// to the bound actions and sequences, and the presses and releases that follow.
#include <cmath>

#include "engine/system/zinputactions.h"
#include "engine/system/zinputdevice.h"
#include "engine/system/zinputgamecontroller.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindowobject.h"

namespace {

constexpr s8 Pressed = 127;
constexpr float TooSmall = 1.0f / 8192.0f;
constexpr int MouseButtonInputs[3] = {253, 254, 255};
// Two sticks of four directions, 16 buttons and the list's closing entry: 8 + 16 + 1.
constexpr int ControllerNodeCount = 25;
constexpr char DebugKeysText[] = "Debug keys ACTIVE";
constexpr char DebugKeysBlank[] = "                 ";

// A movement in whole counts, keeping only its low 8 bits.
s8 LowByte(float movement) { return s8(u8(s32(movement) & 0xFF)); }

// Cut toward zero, so 0.5 gives 63 and a value smaller than 1/127 gives 0, which counts as up. The
// value has to stay within -1..1 to fit an s8.
s8 Proportional(float value) { return s8(s32(value * 127.0f)); }

}  // namespace

// The order matters: last frame's transitions are aged before new ones are made, the devices fill
// m_nodeValues, PropagateNodeChanges compares these with m_nodes and counts bindings, and then the
// touched actions go down or up. The debug switch comes last because it evaluates an action from
// this frame's state.
void ZInputActions::Update() {
  s32 now = SysInterface ? SysInterface->GetClockTime() : 0;
  AgeTouchedActions();
  ReadKeyboardNodes();
  ReadMouseNodes();
  for (int controller = 0; controller < 4; ++controller) ReadControllerNodes(controller);
  PropagateNodeChanges(now);
  ApplyTouchedTransitions(now);
  UpdateDebugSwitch();
}

// Touched actions ----------------------------------------------------------------------------------

void ZInputActions::Touch(ZInputAction* action) {
  if (action->m_touched) return;
  action->m_touched = 1;
  // A frame that touches more actions than the list holds walks all actions instead.
  if (m_touchedCount < TouchedCapacity) {
    m_touched[m_touchedCount++] = action;
  } else {
    m_touchedOverflow = true;
  }
}

template <class F>
void ZInputActions::ForEachSingleAction(F f) {
  for (ZActionMap* map : m_maps) {
    for (ZInputActionBase* object : map->GetActions()) {
      if (object->GetKind() == ACTIONKIND_SINGLE) f(static_cast<ZInputAction*>(object));
    }
  }
}

// After an overflow the m_touched flags stand in for the list, so a flag has to stay set until
// AgeTouchedActions clears it.
template <class F>
void ZInputActions::ForEachTouched(F f) {
  if (m_touchedOverflow) {
    ForEachSingleAction([&](ZInputAction* action) {
      if (action->m_touched) f(action);
    });
    return;
  }
  for (int i = 0; i < m_touchedCount; ++i) f(m_touched[i]);
}

// Copies DOWN to WASDOWN for the actions touched last frame and reopens their evaluation. The
// others already have the two bits equal, so they need no visit.
void ZInputActions::AgeTouchedActions() {
  ForEachTouched([](ZInputAction* action) {
    u8 down = action->m_state & ZInputAction::STATE_DOWN;
    action->m_state &= u8(~(ZInputAction::STATE_WASDOWN | ZInputAction::STATE_EVALUATED));
    if (down) action->m_state |= ZInputAction::STATE_WASDOWN;
    action->m_touched = 0;
  });
  m_touchedCount = 0;
  m_touchedOverflow = false;
}

// Node values --------------------------------------------------------------------------------------

void ZInputActions::ReadKeyboardNodes() {
  if (!SysInput || !SysInput->GetKeyboard(0) || !SysInterface) return;
  const ZInputNodeList& list = InputNodeLists[INPUTLIST_KEYS];
  for (int position = 0; position < list.count; ++position) {
    const ZInputNode& node = list.nodes[position];
    if (!node.name) continue;
    ZKeyRecord* record = SysInterface->GetInputRecord(RemapScanCode(node.code));
    bool down = record && (record->flags & (KEYREC_DOWN | KEYREC_LATCHED));
    // A press shorter than a frame still counts once.
    if (record) record->flags &= u8(~KEYREC_LATCHED);
    m_nodeValues[list.baseIndex + position] = down ? Pressed : 0;
  }
}

// A wheel node that was down is released here before the new values are compared, so a wheel
// turned in two frames running gives two presses instead of one long one.
void ZInputActions::ReleaseWheelNode(int node, s32 now) {
  NodeRecord& record = m_nodes[node];
  if (!record.down) return;
  record.down = 0;
  record.value = 0;
  for (s32 cell = record.firstCell; cell >= 0; cell = m_cells[cell].next) {
    ZInputActionBase* target = m_cells[cell].target;
    if (target->GetKind() != ACTIONKIND_SINGLE) continue;
    auto* action = static_cast<ZInputAction*>(target);
    if (action->IsDown() && action->m_enabled) {
      // The old release time moves on before it is overwritten; the double click check needs both.
      action->m_previousRelease = action->m_lastRelease;
      action->m_lastRelease = now;
    }
    action->m_value = 0;
    // The node went up: the binding counts as a node going up, so the action's other bindings
    // keep their part of the count.
    action->m_satisfied += m_cells[cell].expected ? -1 : 1;
    // WASDOWN goes too, since ApplyTouchedTransitions starts a press only when both bits are
    // clear; with it left set, a further turn in this frame would not count.
    action->m_state &= u8(~(ZInputAction::STATE_DOWN | ZInputAction::STATE_WASDOWN));
  }
}

void ZInputActions::ReadMouseNodes() {
  if (!SysInput || !SysInput->GetMouse(0) || !SysInterface) return;
  int base = InputNodeLists[INPUTLIST_MOUSE].baseIndex;
  s32 now = SysInterface->GetClockTime();
  ReleaseWheelNode(base + MOUSENODE_WHEEL_UP, now);
  ReleaseWheelNode(base + MOUSENODE_WHEEL_DOWN, now);
  s8* values = m_nodeValues + base;
  // Movement and wheel nodes hold this frame's movement alone, so they start from 0.
  for (int i = 0; i < InputNodeLists[INPUTLIST_MOUSE].count; ++i) values[i] = 0;
  float step = float(SysInterface->GetWheelStep() ? SysInterface->GetWheelStep() : 1);
  ZMouseState* state = SysInput->GetMouseState(0);
  if (SysInterface->GetDeviceFlag(DEVICEFLAG_MOUSE) && state) {
    for (int button = 0; button < 3; ++button)
      values[MOUSENODE_LBUTTON + button] = state->buttons[button] ? Pressed : 0;
    if (state->wheel > 0.0f) values[MOUSENODE_WHEEL_UP] = LowByte(state->wheel / step);
    if (state->wheel < 0.0f) values[MOUSENODE_WHEEL_DOWN] = LowByte(state->wheel / step);
    // Up and right are positive while down and left keep their minus sign; any value other than 0
    // counts as down. Movement of less than one whole count is cut to 0.
    if (state->y > TooSmall) values[MOUSENODE_UP] = LowByte(state->y);
    if (state->y < -TooSmall) values[MOUSENODE_DOWN] = LowByte(state->y);
    if (state->x > TooSmall) values[MOUSENODE_RIGHT] = LowByte(state->x);
    if (state->x < -TooSmall) values[MOUSENODE_LEFT] = LowByte(state->x);
    return;
  }
  for (int button = 0; button < 3; ++button) {
    ZKeyRecord* record = SysInterface->GetInputRecord(MouseButtonInputs[button]);
    // A click shorter than a frame still counts once, as a key's press does.
    values[MOUSENODE_LBUTTON + button] =
        record && (record->flags & (KEYREC_DOWN | KEYREC_LATCHED)) ? Pressed : 0;
    if (record) record->flags &= u8(~KEYREC_LATCHED);
  }
  // Here the wheel is a running position, so a turn is the difference from the last one read: 360
  // after 120 with a step of 120 gives 2 on the up node. The position is stored even for a turn of
  // 1.0 or less, so such small turns do not add up.
  float wheel = SysInterface->GetMousePosition()[2];
  if (m_lastWheelPosition - wheel > 1.0f)
    values[MOUSENODE_WHEEL_DOWN] = LowByte((m_lastWheelPosition - wheel) / step);
  if (wheel - m_lastWheelPosition > 1.0f)
    values[MOUSENODE_WHEEL_UP] = LowByte((wheel - m_lastWheelPosition) / step);
  m_lastWheelPosition = wheel;
}

void ZInputActions::ReadControllerNodes(int controller) {
  const ZInputNodeList& list = InputNodeLists[INPUTLIST_CONTROLLER1 + controller];
  s8* values = m_nodeValues + list.baseIndex;
  // Cleared before the device check, so a controller that is gone releases its nodes.
  for (int i = 0; i < ControllerNodeCount; ++i) values[i] = 0;
  ZInputGameController* device = SysInput ? SysInput->GetGameController(controller) : nullptr;
  if (!device || !device->IsKind(INPUTDEVICE_GAMECONTROLLER)) return;
  // Each stick gives up, down, left and right nodes: y above 0 is down, x above 0 is right.
  for (int stick = 0; stick < ZInputGameController::MaxSticks; ++stick) {
    float x = device->GetAxisX(stick), y = device->GetAxisY(stick);
    s8* stickNodes = values + stick * 4;
    // The sign chooses the node and the stored value is positive: y = -0.5 puts 63 on up and
    // leaves down at 0.
    if (y > TooSmall) stickNodes[1] = Proportional(y);
    if (y < -TooSmall) stickNodes[0] = Proportional(-y);
    if (x > TooSmall) stickNodes[3] = Proportional(x);
    if (x < -TooSmall) stickNodes[2] = Proportional(-x);
  }
  for (int button = 0; button < ZInputGameController::MaxButtons; ++button) {
    // Clamped before the cast, since a value outside -128..127 does not fit an s8; a full press of
    // 1.0 gives 127.
    float value = std::fmax(-128.0f, std::fmin(127.0f, device->GetButton(button) * 127.0f));
    values[CONTROLLERNODE_BUTTON1 + button] = s8(value);
  }
}

// Node changes -------------------------------------------------------------------------------------

void ZInputActions::PropagateNodeChanges(s32 now) {
  for (int node = 0; node < m_nodeCount; ++node) {
    NodeRecord& record = m_nodes[node];
    s8 value = m_nodeValues[node];
    u8 down = value != 0 ? 1 : 0;
    // Going down or up changes the bindings' count; a change of strength while down just passes
    // the new value on.
    if (down != record.down) {
      record.down = down;
      record.value = value;
      for (s32 cell = record.firstCell; cell >= 0; cell = m_cells[cell].next) {
        ZInputActionBase* target = m_cells[cell].target;
        if (target->GetKind() == ACTIONKIND_SEQUENCE) {
          static_cast<ZInputActionSequence*>(target)->OnStep(node, down != 0, now);
          continue;
        }
        if (target->GetKind() != ACTIONKIND_SINGLE) continue;
        auto* action = static_cast<ZInputAction*>(target);
        action->m_value = value;
        // m_satisfied counts the bindings whose node is as expected. A node expected down adds 1
        // when it goes down and takes 1 away when it comes up; one expected up does the reverse.
        // The count stays right as long as each change is counted once.
        action->m_satisfied += down == m_cells[cell].expected ? 1 : -1;
        Touch(action);
      }
    } else if (value != record.value) {
      record.value = value;
      ForEachBoundAction(node, [value](ZInputAction* action) { action->m_value = value; });
    }
  }
}

void ZInputActions::ApplyTouchedTransitions(s32 now) {
  ForEachTouched([now](ZInputAction* action) {
    u8 downBits = action->m_state & (ZInputAction::STATE_DOWN | ZInputAction::STATE_WASDOWN);
    // The count of a disabled action is still kept up to date, but the action itself goes neither
    // down nor up.
    if (!action->m_enabled) return;
    // Checked after all nodes are through, so the keys of a combination that change in one frame
    // count together. A press needs both bits clear and a release both set, so an action does one
    // of them in a frame at most.
    if (action->m_satisfied == action->m_required && downBits == 0) {
      action->m_state |= ZInputAction::STATE_DOWN;
      // A new press is the action's own again.
      action->m_state &= u8(~(ZInputAction::STATE_EVALUATED | ZInputAction::STATE_WITHDRAWN));
      action->m_previousPress = action->m_lastPress;
      action->m_lastPress = now;
    } else if (downBits == (ZInputAction::STATE_DOWN | ZInputAction::STATE_WASDOWN)) {
      action->m_state &= u8(~(ZInputAction::STATE_DOWN | ZInputAction::STATE_EVALUATED));
      action->m_previousRelease = action->m_lastRelease;
      action->m_lastRelease = now;
    }
  });
}

void ZInputActions::UpdateDebugSwitch() {
  if (!SysInterface || SysInterface->GetDebugOptions() < 1.0f) return;
  // The switch's own map stays disabled (and so does its record in saved games), so the switch is
  // evaluated by itself: through its map it could never be pressed.
  ZInputActionBase* toggle = FindAction("ToggleDebug");
  if (toggle && toggle->GetKind() == ACTIONKIND_SINGLE && IsActionActive(static_cast<ZInputAction*>(toggle)))
    SysInterface->ToggleDebugKeys();
  ZWindowObject* window = SysInterface->GetWindowObjects();
  // The text goes to the third row from the bottom, for 30 rows row 27, so a window with fewer
  // than 3 rows has no place for it.
  if (!window || window->GetTextRows() < 3) return;
  const char* text = SysInterface->GetDebugKeysToggle() ? DebugKeysText : DebugKeysBlank;
  SysInterface->DebugTextAt(window, 0, window->GetTextRows() - 3, "%s", text);
}
