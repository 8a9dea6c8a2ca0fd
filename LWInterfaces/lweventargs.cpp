/*
 * Builds script events and fills in their arguments. The base factory passes its kind letters to
 * the engine's shared rule, while LWEventArgsDataInt stores the first word itself. Once
 * InstallGameEventRecords has run, that rule can also unpack the game's typed records, which are
 * tried one type after another.
 */
#include "LWInterfaces/lweventargs.h"

#include <cstring>

#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/se_projectilehit.h"
#include "LWBackground/statequeue.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/shared/vehicles/vehiclemessages.h"

namespace {

// The record's bytes as consecutive 32-bit words, as the record lies in memory.
template <class T>
bool CopyRecord(uword word, EventArgumentWords* payloads) {
  static_assert(sizeof(T) % 4 == 0 && sizeof(T) <= sizeof(payloads->words), "a record is whole words");
  const T* record = ZMsgRecord<T>::From(word);
  // Null means the word does not name a T; payloads is then untouched and the next type can be
  // tried.
  if (!record) return false;
  memcpy(payloads->words, record, sizeof(T));
  return true;
}

// Every typed record the game sends to a scripted geom under an event's name.
constexpr EventRecordReader GameRecords[] = {
    CopyRecord<DamageInfo>,
    CopyRecord<SE_ProjectileHit>,
    CopyRecord<VehicleTempStopRecord>,
    CopyRecord<VehicleNearRecord>,
    CopyRecord<VehicleLastCallRecord>,
    CopyRecord<VehicleHitRecord>,
    CopyRecord<MPObjectTeam>,
    CopyRecord<GoalEntry>,
    CopyRecord<HitpointBreakRecord>,
};

}  // namespace

bool ReadGameEventRecord(uword word, EventArgumentWords* payloads) {
  for (EventRecordReader read : GameRecords) {
    if (read(word, payloads)) return true;
  }
  return false;
}

EventRecordReader InstallGameEventRecords() { return SetEventRecordReader(ReadGameEventRecord); }

ScriptEvent_t* LWEventArgsFactory::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NewNumberEvent(process, eventId, datum, m_kinds);
}

ScriptEvent_t* LWEventArgsDataInt::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewScriptEvent(process, eventId);
  // Without a datum the event is returned with no arguments filled in here.
  if (!event || !datum) return event;
  EventArgumentWords payloads;
  // The word is cut to 32 bits, the size of one argument.
  payloads.words[0] = u32(*static_cast<const uword*>(datum));
  FillEventArguments(event, payloads, GetKinds());
  return event;
}
