/*
 * Turns presses, releases and activations into state changes on the base control, whose SetState
 * shows the matching look. A press on a push button sets the pressed state, takes the focus and
 * registers a key-up listener; OnRelease or OnKeyUp then sets the normal state. A check button
 * skips those state steps and is flipped in ActivateControl instead.
 */
#include "engine/zwindows/zbutton.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinsounds.h"

ZGEOM_CLASSINFO(ZBUTTON, "ZCONTROL", WINTYPE_ZBUTTON, 0);

ZBUTTON* AsButton(ZGEOM* geom) { return dynamic_cast<ZBUTTON*>(geom); }

void ZBUTTON::ReadProperties(DBLK* block) {
  ZCONTROL::ReadProperties(block);
  s32 values[4] = {};
  block->GetInts(values, 4);
  // The base call has just set the normal state, so the checked flag must be applied after it.
  m_state = values[0] == 1 ? STATE_CHECKED : STATE_NORMAL;
  m_kind = values[1];
  block->NextGroup();
}

void ZBUTTON::CopyFrom(ZGEOM* other) {
  ZCONTROL::CopyFrom(other);
  if (ZBUTTON* button = AsButton(other)) m_kind = button->m_kind;
}

void ZBUTTON::OnFocus(bool clicked) {
  // A check button's state is its checked flag, and a pressed push button keeps its look.
  if (IsCheckButton() || m_state == STATE_PRESSED || m_state == STATE_DISABLED) return;
  ZCONTROL::OnFocus(clicked);
}

void ZBUTTON::OnPress(bool) {
  if (IsDisabled()) return;
  if (!IsCheckButton()) SetState(STATE_PRESSED);
  ZWINDOWS* system = GetSystem();
  if (!system) return;
  system->SetFocus(this);
  // The release is heard wherever the pointer is by then.
  system->AddListener(WINEVENT_KEYUP, WINKEY_LBUTTON, this, ReleasePriority, true);
}

void ZBUTTON::OnRelease() {
  if (!IsDisabled() && !IsCheckButton()) SetState(STATE_NORMAL);
}

void ZBUTTON::ActivateControl() {
  if (IsDisabled()) return;
  // The flip comes before the base call sends the command, so a handler of that command already
  // reads the new checked state.
  if (IsCheckButton()) SetChecked(!IsChecked());
  ZCONTROL::ActivateControl();
  ZWinSounds::Play(ZWinSounds::SOUND_SELECT);
}

bool ZBUTTON::OnPointerMove(const float*) { return IsDisabled(); }

bool ZBUTTON::OnKeyUp(u32 key) {
  if (key != WINKEY_LBUTTON || m_state != STATE_PRESSED) return false;
  SetState(STATE_NORMAL);
  return true;
}

void ZBUTTON::SetChecked(bool on) { SetState(on ? STATE_CHECKED : STATE_NORMAL); }
