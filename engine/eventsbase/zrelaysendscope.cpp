/*
 * Guards a routine's send against re-entry: the constructor takes the flag or refuses, and the
 * destructor gives it back if the routine still exists.
 */
#include "engine/eventsbase/zrelaysendscope.h"

#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysmem.h"

ZRelaySendScope::ZRelaySendScope(ZRoutineBase* routine, bool* sending)
    : m_routine(routine), m_sending(sending), m_handle(SysMem ? SysMem->RefOf(routine) : 0) {
  if (*sending) {
    ZGEOM* geom = routine->GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: %s on %s received its message again while passing it on; the message cycle stops here",
        routine->GetName() ? routine->GetName() : "", geom ? geom->GetShownName() : "<NONAME>");
    // m_taken stays false, so this scope's destructor leaves the flag to the outer scope that set
    // it.
    return;
  }
  *sending = true;
  m_taken = true;
}

ZRelaySendScope::~ZRelaySendScope() {
  if (m_taken && RoutineLives()) *m_sending = false;
}

bool ZRelaySendScope::RoutineLives() const {
  // Without a handle the routine counts as alive.
  return !m_handle || (SysMem && SysMem->RefToPointer(m_handle) == m_routine);
}
