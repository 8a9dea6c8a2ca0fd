// Event delivery, listeners, the focus with its highlight pulse, and the window stack.
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinpickquery.h"
#include "engine/zwindows/zwinsounds.h"

// Delivery
// ---------------------------------------------------------------------------------------------------

bool ZWINDOWS::SendEvent(u32 type, u32 value1, u32 value2, ZGEOM* target) {
  ZWinEvent event = {0, type, value1, value2, 0};
  const u32 targetRef = RefOf(target);
  bool handled = SendEventToListeners(&event);
  // A listener may have deleted the target: it is looked up again.
  if (targetRef && type < WINEVENT_LISTENERSONLY && !handled)
    handled = SendEventToGroups(&event, GeomOf(targetRef));
  return handled;
}

// The matching refs are copied out before the first message goes, because a handler may add or
// remove listeners while the event is being delivered. A listener added by a handler therefore
// waits for the next event, and one removed by an earlier handler still gets this one.
bool ZWINDOWS::SendEventToListeners(ZWinEvent* event) {
  u32 receivers[MaxListenerDelivery];
  int count = 0;
  for (const Listener& listener : m_listeners) {
    // The list is in ascending priority, so past 64 matches it is the listeners with the highest
    // priority numbers that get nothing.
    if (count == MaxListenerDelivery) break;
    if (!(listener.mask & event->type)) continue;
    // A keyed listener compares its key with value1, which for the key events of UpdateKeys is the
    // key code.
    if (listener.keyed && listener.key != event->value1) continue;
    receivers[count++] = listener.ref;
  }
  ZMsgRecord<ZWinEvent> scope(event);
  // The first receiver to set handled ends the delivery, so lower priority numbers can keep an
  // event from higher ones.
  for (int i = 0; i < count && !event->handled; ++i)
    SendMessageToRef(receivers[i], WinEventMessage, scope.Data());
  return event->handled != 0;
}

// Climbs from the first geom through its parents until one handles the event or a parent is no
// window group. The target field keeps naming the first geom all the way up.
bool ZWINDOWS::SendEventToGroups(ZWinEvent* event, ZGEOM* first) {
  if (!first) return false;
  event->handled = 0;
  event->target = RefOf(first);
  ZMsgRecord<ZWinEvent> scope(event);
  u32 ref = event->target;
  while (!event->handled && ref) {
    ZGEOM* group = GeomOf(ref);
    if (!group) break;
    SendMessage(group, WinEventMessage, scope.Data());
    // The receiver may be gone now: the parent is found from the ref.
    group = GeomOf(ref);
    ZGEOM* parent = group ? group->GetParent() : nullptr;
    ref = AsWinGroup(parent) ? RefOf(parent) : 0;
  }
  return event->handled != 0;
}

// Goes in before the first record of strictly greater priority: with 1, 2, 2, 3 stored, a new 2
// lands between the last 2 and the 3.
void ZWINDOWS::InsertListener(const Listener& listener) {
  auto at = m_listeners.begin();
  while (at != m_listeners.end() && !(listener.priority < at->priority)) ++at;
  m_listeners.insert(at, listener);
}

void ZWINDOWS::AddListener(u32 mask, u32 key, ZGEOM* listener, float priority, bool keyed) {
  const u32 ref = RefOf(listener);
  if (!ref) return;
  // Clears the same bits from the listener's older records, so adding again replaces the priority.
  // Adding key 5 touches its unkeyed records and those for key 5, while a record for key 7 stays.
  RemoveListener(mask, key, listener);
  InsertListener({ref, priority, mask, key, keyed ? 1u : 0u});
}

void ZWINDOWS::RemoveListener(u32 mask, u32 key, ZGEOM* listener) {
  const u32 ref = RefOf(listener);
  for (Listener& record : m_listeners) {
    // Only the named bits go: a mask of 7 with 2 removed stays as 5. An unkeyed record matches
    // whatever key is given.
    if (record.ref == ref && (!record.keyed || record.key == key)) record.mask &= ~mask;
  }
  std::erase_if(m_listeners, [](const Listener& record) { return record.mask == 0; });
}

// Focus
// -------------------------------------------------------------------------------------------------------

ZGEOM* ZWINDOWS::GetFocus() {
  ZGEOM* focus = GeomOf(m_focusRef);
  if (!focus) m_focusRef = 0;
  return focus;
}

// The lost and gained events go out while m_focusRef still holds the old focus, so GetFocus
// answers with the old control in their handlers. The changed event follows the switch and, having
// no target, reaches listeners only.
void ZWINDOWS::SetFocus(ZGEOM* control) {
  ZGEOM* old = GetFocus();
  if (control == old) return;
  const u32 oldRef = m_focusRef, newRef = RefOf(control);
  // The old button may be half faded by the pulse and no later step would touch it again, so it is
  // put back to full here.
  if (m_pulseEnabled) {
    SetHighlightAlpha(old, PulseFull);
    m_pulseAlpha = PulseFull;
  }
  SendEvent(WINEVENT_FOCUSLOST, newRef, 0, GeomOf(oldRef));
  SendEvent(WINEVENT_FOCUSGAINED, oldRef, 0, GeomOf(newRef));
  // A handler may have deleted the new control; the focus is then none.
  m_focusRef = GeomOf(newRef) ? newRef : 0;
  SendEvent(WINEVENT_FOCUSCHANGED, oldRef, m_focusRef, nullptr);
  ReportFocus();
  ZWinSounds::Play(ZWinSounds::SOUND_SCROLL);
}

void ZWINDOWS::ReleaseFocus(ZGEOM* control, bool tryNeighbour) {
  if (!control || control != GetFocus()) return;
  if (tryNeighbour) {
    ZCONTROL* focus = AsControl(control);
    if (ZCONTROL* neighbour = focus ? focus->GetNeighbour(ZCONTROL::NEIGHBOUR_ANY) : nullptr) {
      // SetFocus sends the lost, gained and changed events itself, hence the return.
      SetFocus(neighbour);
      return;
    }
  }
  // Taken before the event, since its handler may delete the control and the changed event still
  // has to name it.
  const u32 ref = RefOf(control);
  SendEvent(WINEVENT_FOCUSLOST, 0, 0, control);
  m_focusRef = 0;
  SendEvent(WINEVENT_FOCUSCHANGED, ref, 0, nullptr);
  ReportFocus();
}

// Focus pulse
// --------------------------------------------------------------------------------------------------

void ZWINDOWS::SetHighlightAlpha(ZGEOM* control, u8 alpha) {
  // The cast below relies on this test; other controls are left alone.
  if (!control || !control->IsKindOf(WINTYPE_ZBUTTON)) return;
  auto* group = static_cast<ZGROUP*>(control);
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZWinObjInterface* object = AsWinObj(child->GetOwner());
    if (object && object->GetTypeBit() == 8) object->SetAlpha(alpha);
  }
}

// Counts in u32, so a difference that passes zero wraps instead of overflowing. A pause begun at
// game tick 8000 adds 512 ticks, half a second, once the game ticks reach 8512.
ZTime ZWINDOWS::ClockTicks() {
  if (!SysInterface) return 0;
  // The time offset took the ended pauses out of the engine time.
  u32 ticks = u32(SysInterface->GetEngineTime()) - u32(SysInterface->GetTimeOffset());
  // The pause in force: the frame clock goes on, from its value when the pause began.
  if (ZEngineDataBase* database = SysInterface->GetEngine(); database && database->IsPaused())
    ticks += u32(SysInterface->GetGameTicks()) - u32(database->GetPauseStart());
  return ZTime(ticks);
}

void ZWINDOWS::SetFocusPulse(bool on) {
  if (on == (m_pulseEnabled != 0)) return;
  m_pulseEnabled = on;
  SetHighlightAlpha(GetFocus(), PulseFull);
  if (!on) return;
  m_pulseAlpha = PulseFull;
  // Starts the schedule from now; a time left from before the pulse was off would make StepPulse
  // run a step on every call until it caught up.
  m_pulseNextTime = ClockSeconds();
}

// The alpha falls by 2 a step and rises by 10. From 251 it falls to 149, is set to 151 and rises
// in ten steps to 251 again, so the u8 never overflows.
void ZWINDOWS::StepPulse() {
  if (m_pulseAlpha > 250) m_pulseRising = 0;
  if (m_pulseAlpha < 150) {
    m_pulseRising = 1;
    m_pulseAlpha = 151;
  }
  const float now = ClockSeconds();
  if (now > m_pulseNextTime) {
    m_pulseAlpha = u8(m_pulseRising ? m_pulseAlpha + 10 : m_pulseAlpha - 2);
    // Moves on by the interval, not to now: a late frame is made up by one step in each following
    // call.
    m_pulseNextTime += PulseInterval;
  }
  SetHighlightAlpha(GetFocus(), m_pulseAlpha);
}

// Window stack
// -----------------------------------------------------------------------------------------------

u32 ZWINDOWS::TopWindow() {
  while (!m_windowStack.empty() && !GeomOf(m_windowStack.back())) m_windowStack.pop_back();
  // Deleted windows are dropped from the end only; one further down stays until it comes to the
  // top.
  return m_windowStack.empty() ? 0 : m_windowStack.back();
}

void ZWINDOWS::PushWindow(ZGEOM* window) {
  const u32 ref = RefOf(window);
  if (!ref) return;
  const u32 oldTop = TopWindow();
  // In both window events value1 names the other window. Value2 is 0 for a window covered or
  // uncovered by another and 1 for the one being opened or closed.
  if (oldTop) SendEvent(WINEVENT_HIDE, ref, 0, GeomOf(oldTop));
  m_windowStack.push_back(ref);
  SendEvent(WINEVENT_SHOW, oldTop, 1, GeomOf(ref));
  ReportShown(GeomOf(ref));
  m_pointerDirty = 1;
}

void ZWINDOWS::PopWindow() {
  const u32 top = TopWindow();
  if (!top) return;
  // Removed before any event goes out, so handlers already see the stack without the closing
  // window.
  m_windowStack.pop_back();
  const u32 newTop = TopWindow();
  ReportClosed(GeomOf(top));
  SendEvent(WINEVENT_HIDE, newTop, 1, GeomOf(top));
  if (newTop) {
    SendEvent(WINEVENT_SHOW, top, 0, GeomOf(newTop));
    ReportShown(GeomOf(newTop));
  }
  // The windows under a resting pointer have changed, so the next UpdateMouse picks even without a
  // move.
  m_pointerDirty = 1;
}
