/*
 * Both relays compare an arriving message with their trigger and send through the owning geom,
 * inside a scope object that uses m_sending to notice re-entry. The list relay reaches
 * SendToTargets by two routes: directly from OnMessage with the caller's data, or by way of
 * m_triggerTime and OnFrameUpdate with data 0. While it waits, the frame registration is its only
 * waiting flag.
 */
#include "engine/eventsbase/zgeomrelaymessage.h"

#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zrelaysendscope.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZGEOM_RelayMessage, "RelayMessage", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);
// EVENT_FRAME is left out of the mask because the relay starts idle; OnMessage registers for
// frames when a delay begins.
ZROUT_CLASSINFO(ZGEOM_RelayMessageList, "RelayMessageList", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// Message 0 names no message: a relay without a trigger never fires.
bool IsTrigger(u16 message, u16 trigger) { return trigger != 0 && message == trigger; }

}  // namespace

// ZGEOM_RelayMessage -------------------------------------------------------------------------------

void ZGEOM_RelayMessage::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_trigger = reader->GetWord();
  m_relayed = reader->GetWord();
  m_target = u32(reader->GetInt());
}

void ZGEOM_RelayMessage::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* relay = dynamic_cast<ZGEOM_RelayMessage*>(other);
  // A routine of another class leaves the ids and the target as they were, though the base part
  // has been copied by then.
  if (!relay) return;
  m_trigger = relay->m_trigger;
  m_relayed = relay->m_relayed;
  m_target = relay->m_target;
}

int ZGEOM_RelayMessage::OnMessage(u16 message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if (!IsTrigger(message, m_trigger) || !owner) return 0;
  ZRelaySendScope scope(this, &m_sending);
  if (!scope.Refused()) owner->SendMessageToRef(m_target, m_relayed, data);
  return 0;
}

// ZGEOM_RelayMessageList ---------------------------------------------------------------------------

ZGEOM_RelayMessageList::ZGEOM_RelayMessageList() : m_targets(new REFTAB(TargetRecords, 0)) {}

ZGEOM_RelayMessageList::~ZGEOM_RelayMessageList() { delete m_targets; }

void ZGEOM_RelayMessageList::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_trigger = reader->GetWord();
  m_relayed = reader->GetWord();
  reader->GetRefTab(m_targets);
  // The type is peeked first, so an entry that is no float stays unread and the relay sends at
  // once.
  m_delay = reader->PeekType() == DBLK_FLOAT ? float(reader->GetFloat()) : 0.0f;
  // Storing the owner as an ordinary entry spares SendToTargets a special case for the empty
  // table.
  if (m_targets->GetCount() == 0) m_targets->Add(ZGEOM::RefOf(GetAttachedGeom()));
}

void ZGEOM_RelayMessageList::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* relay = dynamic_cast<ZGEOM_RelayMessageList*>(other);
  if (!relay) return;
  m_trigger = relay->m_trigger;
  m_relayed = relay->m_relayed;
  m_targets->Clear();
  // Entries are copied one by one because each relay deletes its own table; sharing the pointer
  // would delete it twice.
  for (int i = 0; i < relay->m_targets->GetCount(); ++i) m_targets->Add(relay->m_targets->GetAt(i));
  m_delay = relay->m_delay;
  m_triggerTime = relay->m_triggerTime;
}

int ZGEOM_RelayMessageList::OnMessage(u16 message, uword data) {
  if (!IsTrigger(message, m_trigger)) return 0;
  if (m_delay == 0.0f) {
    SendToTargets(data);
    return 0;
  }
  m_triggerTime = ZTimeToSeconds(EngineNow());
  UpdateTimer(EVENT_FRAME);
  return 0;
}

void ZGEOM_RelayMessageList::OnFrameUpdate() {
  // The clock counts 1024 ticks a second, while the trigger time and delay are in seconds:
  // triggered at 10 s with a delay of 2.5 s, the relay sends from tick 12800 on.
  if (float(EngineNow()) < (m_triggerTime + m_delay) * 1024.0f) return;
  // Idle again before sending, so that a trigger coming back during the send starts a new wait.
  ClearTimerFlags(EVENT_FRAME, false);
  SendToTargets(0);
}

void ZGEOM_RelayMessageList::SendToTargets(uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  ZRelaySendScope scope(this, &m_sending);
  if (scope.Refused()) return;
  // Receivers may change the table or delete the relay: the targets are taken first, and the loop
  // ends with the relay or its geom.
  std::vector<u32> targets;
  for (int i = 0; i < m_targets->GetCount(); ++i) targets.push_back(u32(m_targets->GetAt(i)));
  u32 ownerRef = ZGEOM::RefOf(owner);
  for (u32 target : targets) {
    owner->SendMessageToRef(target, m_relayed, data);
    // The scope is asked because this object may have been deleted by the receiver, and the next
    // round would read m_relayed from it. An owner whose reference is 0 cannot be looked up, so
    // then only the routine's life is checked.
    if (!scope.RoutineLives() || (ownerRef && !ZGEOM::RefAlive(ownerRef))) return;
  }
}

bool ZGEOM_RelayMessageList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_triggerTime);
  return true;
}

bool ZGEOM_RelayMessageList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_triggerTime);
  return true;
}
