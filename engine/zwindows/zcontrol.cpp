/*
 * Runs a control as a small state machine on top of a window group. HandleEvent sorts events by
 * type to virtual handlers; these change the state through SetState, which broadcasts the change
 * and has ShowLook show or hide the children by type bit. PostInit gathers m_lookMask from the
 * children, and a state gets its own look only if its bit is in that mask. Enable and Disable
 * change the disabled flag and the state together. Navigate and GetNeighbour move the focus along
 * the neighbour refs.
 */
#include "engine/zwindows/zcontrol.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinpickquery.h"

ZGEOM_CLASSINFO(ZCONTROL, "ZWINGROUP", WINTYPE_ZCONTROL, 0);

namespace {

// The most controls a neighbour walk passes: more than any screen holds.
constexpr int MostNeighbourSteps = 256;

}  // namespace

ZCONTROL* AsControl(ZGEOM* geom) { return dynamic_cast<ZCONTROL*>(geom); }

// Properties and state ------------------------------------------------------------------------------------

void ZCONTROL::ReadProperties(DBLK* block) {
  ZWINGROUP::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_controlFlags = value ? u32(FLAG_VISIBLE) : 0u;
  block->GetInts(&value, 1);
  if (value) m_controlFlags |= FLAG_DISABLED;
  block->GetInts(&m_value, 1);
  // The type of the next field tells whether the neighbours are present; if not, the prompt type
  // test below looks at that same field.
  if (block->GetType() == DBLK_GEOMREF) {
    for (u32& neighbour : m_neighbours) {
      block->GetInts(&value, 1);
      neighbour = u32(value);
    }
  }
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_promptType, 1);
  // Even a control read as disabled starts in the normal state; PostInit then calls Disable, which
  // would return at once if the state were already the disabled one.
  m_state = STATE_NORMAL;
  block->NextGroup();
}

bool ZCONTROL::Save(ZSaveGame* writer) {
  if (!ZWINGROUP::Save(writer)) return false;
  writer->Write(m_ownerRef)->Write(m_reserved)->Write(m_value)->Write(m_controlFlags)->Write(m_state);
  for (u32 neighbour : m_neighbours) writer->Write(neighbour);
  writer->Write(m_selectable)->Write(m_lookMask)->Write(m_promptType);
  return true;
}

bool ZCONTROL::Load(ZLoadGame* reader) {
  if (!ZWINGROUP::Load(reader)) return false;
  reader->Read(&m_ownerRef);
  reader->Read(&m_reserved);
  reader->Read(&m_value);
  reader->Read(&m_controlFlags);
  reader->Read(&m_state);
  for (u32& neighbour : m_neighbours) reader->Read(&neighbour);
  reader->Read(&m_selectable);
  reader->Read(&m_lookMask);
  reader->Read(&m_promptType);
  // The reads above run on after a failure, and this one check covers them all.
  return !reader->HasFailed();
}

void ZCONTROL::CopyFrom(ZGEOM* other) {
  ZWINGROUP::CopyFrom(other);
  if (ZCONTROL* control = AsControl(other)) {
    // Owner, value, neighbours and look mask are not copied here.
    m_controlFlags = control->m_controlFlags;
    m_state = control->m_state;
  }
}

void ZCONTROL::Reset() {
  ZWINGROUP::Reset();
  m_ownerRef = RefOf(GetParent());
}

void ZCONTROL::PostInit() {
  ZWINGROUP::PostInit();
  // Rebuilt from the direct children before any state is applied, because SetState consults it.
  // Children with type bits 1 and 8 give a mask of 9.
  m_lookMask = 0;
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (ZWinObjInterface* object = AsWinObj(child->GetOwner())) m_lookMask |= object->GetTypeBit();
  }
  SetHidden(!(m_controlFlags & FLAG_VISIBLE));
  IsDisabled() ? Disable() : Enable();
  // The state is applied anew so that the look is refreshed whatever it was.
  const u32 state = m_state;
  // Zero is none of the states, so SetState cannot return early. PostInit therefore also sends a
  // state-changed event.
  m_state = 0;
  SetState(state);
}

// Visibility and enabling -------------------------------------------------------------------------------

void ZCONTROL::SetHidden(bool on) {
  if (on) {
    if (ZWINDOWS* system = GetSystem()) system->ReleaseFocus(this, true);
    ZWINGROUP::SetHidden(true);
    m_controlFlags &= ~FLAG_VISIBLE;
  } else {
    ZWINGROUP::SetHidden(false);
    m_controlFlags |= FLAG_VISIBLE;
  }
}

void ZCONTROL::SetChildrenHidden(bool on) {
  if (on) {
    if (ZWINDOWS* system = GetSystem()) system->ReleaseFocus(this, true);
    ZWINGROUP::SetChildrenHidden(true);
    m_controlFlags &= ~FLAG_VISIBLE;
  } else {
    ZWINGROUP::SetChildrenHidden(false);
    m_controlFlags |= FLAG_VISIBLE;
  }
}

void ZCONTROL::Enable() {
  if (m_state != STATE_DISABLED) return;
  m_controlFlags &= ~FLAG_DISABLED;
  SetState(STATE_NORMAL);
}

void ZCONTROL::Disable() {
  if (m_state == STATE_DISABLED) return;
  // Set before the focus is released: OnFocusLost puts a control back to normal unless this flag
  // is set, which would undo the disabled state.
  m_controlFlags |= FLAG_DISABLED;
  SetState(STATE_DISABLED);
  if (ZWINDOWS* system = GetSystem()) system->ReleaseFocus(this, true);
}

// State and look -----------------------------------------------------------------------------------------

void ZCONTROL::SetState(u32 state) {
  if (state == m_state) return;
  // Sent before m_state changes, so a listener called from here reads the old state from the
  // control and the new one from the event.
  if (ZWINDOWS* system = GetSystem()) system->SendEvent(WINEVENT_STATECHANGED, RefOf(this), state, nullptr);
  m_state = state;
  // With a mask of 9, the highlighted state (8) shows its own look, while the pressed state (2)
  // has no child and falls back to the normal look (1).
  ShowLook((m_lookMask & state) ? state : STATE_NORMAL);
}

void ZCONTROL::ShowChildForLook(u32 look, ZBaseGeom* child) {
  ZGEOM* geom = child ? child->GetOwner() : nullptr;
  ZWinObjInterface* object = AsWinObj(geom);
  if (!object) return;
  const u8 typeBit = object->GetTypeBit();
  // Under look 8 a child with type bit 8 is shown and one with bit 1 hidden. A child whose type
  // bit is 0 is hidden under every look.
  geom->SetHidden(typeBit != 0x80 && !(typeBit & look));
}

void ZCONTROL::ShowLook(u32 look) {
  // Both flags are clear after SetChildrenHidden(true) on an enabled control; a state change must
  // not bring its children back one by one.
  if (!m_controlFlags) return;
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling())
    ShowChildForLook(look, child);
}

// Pointer, focus and activation ------------------------------------------------------------------------

void ZCONTROL::OnFocus(bool) {
  if (IsDisabled()) return;
  TakeFocus();
  SetState(STATE_HIGHLIGHTED);
}

void ZCONTROL::OnPress(bool) {
  if (IsDisabled()) return;
  // Listeners are told of the pressed state although the control ends highlighted. If taking the
  // focus has already highlighted it, the last SetState does nothing.
  SetState(STATE_PRESSED);
  TakeFocus();
  SetState(STATE_HIGHLIGHTED);
}

void ZCONTROL::OnRelease() {
  if (!IsDisabled()) SetState(STATE_NORMAL);
}

void ZCONTROL::ActivateControl() {
  if (IsDisabled()) return;
  // The owner is resolved only now, at the moment of sending. A negative value travels as its
  // unsigned bit pattern.
  if (ZWINDOWS* system = GetSystem())
    system->SendEvent(WINEVENT_COMMAND, u32(GetValue()), 0, GeomOf(m_ownerRef));
}

void ZCONTROL::TakeFocus() {
  if (ZWINDOWS* system = GetSystem()) system->SetFocus(this);
}

// Neighbours ---------------------------------------------------------------------------------------------

ZCONTROL* ZCONTROL::GetNeighbour(int direction) {
  if (direction == NEIGHBOUR_ANY) {
    for (int next : {NEIGHBOUR_DOWN, NEIGHBOUR_RIGHT, NEIGHBOUR_UP, NEIGHBOUR_LEFT}) {
      if (ZCONTROL* found = GetNeighbour(next)) return found;
    }
    return nullptr;
  }
  if (direction < NEIGHBOUR_LEFT || direction > NEIGHBOUR_DOWN) return nullptr;
  // Disabled controls are passed over; scene data may chain them into a ring, which gives none.
  ZCONTROL* visited[MostNeighbourSteps];
  int count = 0;
  ZCONTROL* at = this;
  while (count < MostNeighbourSteps) {
    visited[count++] = at;
    ZGEOM* next = GeomOf(at->m_neighbours[direction - 1]);
    ZCONTROL* control = AsControl(next);
    // A ref that leads to no control ends the walk with null, and the first enabled control ends
    // it as the answer.
    if (!control || !control->IsDisabled()) return control;
    // Only disabled controls get this far. If A and B are both disabled and lead to each other, a
    // walk from A records A, then B, meets A again and gives null.
    for (int i = 0; i < count; ++i) {
      if (visited[i] == control) return nullptr;
    }
    at = control;
  }
  return nullptr;
}

void ZCONTROL::SetNeighbour(ZCONTROL* control, int direction) {
  // Sets one direction of the link only; the other control's ref back to this one needs its own
  // call.
  if (direction >= NEIGHBOUR_LEFT && direction <= NEIGHBOUR_DOWN)
    m_neighbours[direction - 1] = RefOf(control);
}

// Events --------------------------------------------------------------------------------------------------

bool ZCONTROL::HandleEvent(ZWinEvent* event) {
  const u32 v1 = event->value1, v2 = event->value2;
  // The two values hold float bits only for pointer moves and clicks; the other cases pass them on
  // as plain integers.
  const float position[2] = {WinEventFloat(v1), WinEventFloat(v2)};
  switch (event->type) {
    case WINEVENT_COMMAND:
      return OnCommand(v1);
    case WINEVENT_POINTERMOVE:
      return OnPointerMove(position);
    case WINEVENT_KEYDOWN:
      // Navigate runs only when the key handler returned false, so a derived control can keep an
      // arrow key for itself by returning true.
      return OnKeyDown(v1) || Navigate(v1);
    case WINEVENT_KEYREPEAT:
      return OnKeyRepeat(v1) || Navigate(v1);
    case WINEVENT_KEYUP:
      return OnKeyUp(v1);
    case WINEVENT_FOCUSGAINED:
      return OnFocusGained(v1);
    case WINEVENT_FOCUSLOST:
      return OnFocusLost(v1);
    case WINEVENT_CLICK:
      return OnClick(position, event->target);
    case WINEVENT_VALUECHANGED:
      return OnValueChanged(v1, v2);
    case WINEVENT_SCROLLED:
      return OnScrolled(v1, v2);
    case WINEVENT_FOCUSCHANGED:
      return OnFocusChanged(v1, v2);
    case WINEVENT_STATECHANGED:
      return OnStateChanged(v1, v2);
    default:
      return ZWINGROUP::HandleEvent(event);
  }
}

bool ZCONTROL::OnCommand(u32) { return false; }
bool ZCONTROL::OnPointerMove(const float*) { return false; }
bool ZCONTROL::OnKeyUp(u32) { return false; }
bool ZCONTROL::OnKeyRepeat(u32) { return false; }
bool ZCONTROL::OnValueChanged(u32, u32) { return false; }
bool ZCONTROL::OnScrolled(u32, u32) { return false; }
bool ZCONTROL::OnFocusChanged(u32, u32) { return false; }
bool ZCONTROL::OnStateChanged(u32, u32) { return false; }

bool ZCONTROL::OnKeyDown(u32 key) {
  if (key != WINKEY_SELECT) return false;
  // The base OnKeyRepeat does nothing, so holding the select key does not activate again.
  ActivateControl();
  return true;
}

bool ZCONTROL::Navigate(u32 key) {
  int direction = 0;
  switch (key) {
    case WINKEY_DOWN:
      direction = NEIGHBOUR_DOWN;
      break;
    case WINKEY_UP:
      direction = NEIGHBOUR_UP;
      break;
    case WINKEY_LEFT:
      direction = NEIGHBOUR_LEFT;
      break;
    case WINKEY_RIGHT:
      direction = NEIGHBOUR_RIGHT;
      break;
    default:
      return false;
  }
  // GetNeighbour has already passed over disabled controls. With no neighbour in that direction
  // the focus stays where it is.
  ZCONTROL* neighbour = GetNeighbour(direction);
  ZWINDOWS* system = GetSystem();
  if (neighbour && system) system->SetFocus(neighbour);
  return false;
}

bool ZCONTROL::OnFocusGained(u32) {
  if (!IsDisabled()) SetState(STATE_HIGHLIGHTED);
  return false;
}

bool ZCONTROL::OnFocusLost(u32) {
  // A disabled control keeps its state here; only Enable is meant to lead it back to normal.
  if (!IsDisabled()) SetState(STATE_NORMAL);
  return false;
}

bool ZCONTROL::OnClick(const float*, u32) {
  // On a disabled control this does nothing, yet the click is still reported as handled.
  ActivateControl();
  return true;
}
