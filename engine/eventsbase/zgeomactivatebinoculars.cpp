/*
 * Picks one 32-bit value out of one message and keeps the last one seen; a message that fails a
 * check on the way leaves the kept state alone.
 */
#include "engine/eventsbase/zgeomactivatebinoculars.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ZGEOM_ActivateBinoculars, "ActivateBinoculars", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

void ZGEOM_ActivateBinoculars::ReadRoutineProperties(ZGEOM*, DBREAD*) {
  m_msgItemSetState = EngineMessageId("MSG_ITEMSETSTATE");
}

void ZGEOM_ActivateBinoculars::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  // Only the message id is taken over: the last state stays the copy's own, so a fresh copy
  // reports -1 until a message brings it one.
  if (auto* binoculars = dynamic_cast<ZGEOM_ActivateBinoculars*>(other))
    m_msgItemSetState = binoculars->m_msgItemSetState;
}

int ZGEOM_ActivateBinoculars::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgItemSetState)) return 0;
  CCom* values = ZMsgRecord<CCom>::From(data);
  if (!values) return 0;
  // A state stored with another type would be a fatal error of the store: it is not ours to read.
  const CComType* type = values->GetType("lState");
  if (!type || type->id != COMTYPE_LONG) return 0;
  s32 state = 0;
  if (values->GetLongValue("lState", &state)) m_lastState = state;
  return 0;
}
