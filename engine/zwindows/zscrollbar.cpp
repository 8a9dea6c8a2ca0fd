/*
 * Turns presses on a knob and pointer motion into a pixel position between 0 and the range, and
 * reports it as a fraction. A press reaches OnStateChanged, which records the mouse position and
 * subscribes to pointer moves; each OnPointerMove then goes through ScrollBy to UpdateKnob and
 * sends the scrolled event. SetFraction and SetRange also end in UpdateKnob but send nothing. The
 * knob is placed from m_position, not the other way round.
 */
#include "engine/zwindows/zscrollbar.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZScrollbar, "ZCONTROL", WINTYPE_ZSCROLLBAR, 0);

void ZScrollbar::ReadProperties(DBLK* block) {
  ZCONTROL::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_axis = value ? AXIS_X : AXIS_Y;
  block->GetInts(&m_range, 1);
  block->GetInts(&value, 1);
  m_knobRef = u32(value);
  block->NextGroup();
}

void ZScrollbar::PostInit() {
  ZCONTROL::PostInit();
  // ReadProperties stored the bare ref; passing it back through SetKnob measures the knob and adds
  // the listener. It must come before UpdateKnob, which subtracts the half size measured here.
  SetKnob(m_knobRef);
  UpdateKnob();
}

ZGEOM* ZScrollbar::DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                                 bool withChildren) {
  ZGEOM* copy = ZCONTROL::DuplicateInto(group, properties, name, info, withChildren);
  CopyBarInto(copy);
  return copy;
}

ZGEOM* ZScrollbar::DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                                      bool withChildren) {
  ZGEOM* copy = ZCONTROL::DuplicateIntoByRef(group, ref, properties, name, withChildren);
  CopyBarInto(copy);
  return copy;
}

void ZScrollbar::CopyBarInto(ZGEOM* copy) {
  // The cast gives null for a null copy as well as for one of another class; both are left alone.
  auto* bar = dynamic_cast<ZScrollbar*>(copy);
  if (!bar) return;
  bar->m_axis = m_axis;
  bar->m_knobRef = m_knobRef;
  bar->m_position = m_position;
  bar->m_range = m_range;
  bar->m_knobHalfSize = m_knobHalfSize;
}

// Knob ------------------------------------------------------------------------------------------------------

void ZScrollbar::SetKnob(u32 ref) {
  ZGEOM* knob = GeomOf(ref);
  // The cast drops the fraction, so a half size of 7.9 counts as 7. A knob that does not resolve
  // leaves the earlier half size in place.
  if (knob && knob->GetNode()) m_knobHalfSize = s32(knob->GetNode()->GetBoundSize()[Axis()]);
  ZWINDOWS* system = GetSystem();
  // Must run before m_knobRef is overwritten, since the old ref is the key of the old
  // registration.
  if (system && m_knobRef) system->RemoveListener(WINEVENT_STATECHANGED, m_knobRef, this);
  m_knobRef = ref;
  if (system && ref) system->AddListener(WINEVENT_STATECHANGED, ref, this, ListenPriority, true);
}

void ZScrollbar::UpdateKnob() {
  ZGEOM* knob = GeomOf(m_knobRef);
  ZBaseGeom* node = knob ? knob->GetNode() : nullptr;
  if (!node) return;
  ZVec3 position = node->GetPos();
  // Position 40 with a half size of 8 puts the knob's coordinate at 32; the other axes keep their
  // values.
  position[Axis()] = m_position - float(m_knobHalfSize);
  knob->SetPos(position);
}

void ZScrollbar::ScrollBy(float delta) {
  if (delta == 0.0f) return;
  m_position = std::fmin(std::fmax(m_position + delta, 0.0f), float(m_range));
  UpdateKnob();
}

void ZScrollbar::SetRange(s32 range) {
  m_range = range;
  UpdateKnob();
}

void ZScrollbar::SetFraction(float fraction) {
  m_position = float(m_range) * std::fmin(std::fmax(fraction, 0.0f), 1.0f);
  UpdateKnob();
}

float ZScrollbar::GetFraction() { return m_range > 0 ? m_position / float(m_range) : 0.0f; }

// Dragging ------------------------------------------------------------------------------------------------

bool ZScrollbar::OnStateChanged(u32 controlRef, u32 state) {
  // Without the zero test, a bar that has no knob would answer a broadcast whose ref is 0.
  if (!m_knobRef || controlRef != m_knobRef) return false;
  SysCom->SetSource(ZSRC)->Printf("Resetting (change to state %d)", int(state));
  ZWINDOWS* system = GetSystem();
  if (!system) return true;
  // The first drag step is measured from this point, so the knob does not jump when it is pressed.
  system->GetMousePos(m_last);
  system->RemoveListener(WINEVENT_POINTERMOVE, 0, this);
  m_dragging = state == STATE_PRESSED;
  // Every pointer move reaches the bar while it drags, whatever the pointer's position.
  if (m_dragging) system->AddListener(WINEVENT_POINTERMOVE, 0, this, 0.0f, false);
  return true;
}

bool ZScrollbar::OnPointerMove(const float* position) {
  // A bar without a range has nowhere to move the knob.
  if (!m_dragging || m_range <= 0) return false;
  const int axis = Axis();
  float pointer[2] = {position[0], position[1]};
  const float start = GetNode() ? GetNode()->GetPos()[axis] : 0.0f;
  // The clamped pointer is also what m_last keeps. With start 100 and range 200, a pointer at 350
  // counts as 300, and coming back to 290 moves the knob by -10 at once.
  pointer[axis] = std::fmin(std::fmax(pointer[axis], start), start + float(m_range));
  const float delta = pointer[axis] - m_last[axis];
  m_last[0] = pointer[0];
  m_last[1] = pointer[1];
  ScrollBy(delta);
  // Sent even when the step was 0 and ScrollBy did nothing.
  if (ZWINDOWS* system = GetSystem())
    system->SendEvent(WINEVENT_SCROLLED, RefOf(this), WinEventFloatBits(GetFraction()), nullptr);
  return true;
}
