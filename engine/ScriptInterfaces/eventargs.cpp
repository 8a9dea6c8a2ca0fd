/*
 * Turns the datum of an engine message or named event into the arguments of a script event. Each
 * factory first gets the event object from the process and hands back null when there is none. The
 * number factories differ only in their string of kind letters and share one path: NewNumberEvent,
 * ReadEventWords, FillEventArguments. The factories for an animation id, a scene reference and a
 * string read word 0 themselves, so the installed record reader plays no part in them.
 */
#include "engine/ScriptInterfaces/eventargs.h"

#include <bit>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"

namespace {

// One reader serves the whole program; installing another replaces it, so a caller that wants the
// old one back must keep the returned pointer.
EventRecordReader g_recordReader = nullptr;

const uword* Words(void* datum) { return static_cast<const uword*>(datum); }

}  // namespace

EventRecordReader SetEventRecordReader(EventRecordReader reader) {
  EventRecordReader previous = g_recordReader;
  g_recordReader = reader;
  return previous;
}

EventArgumentWords ReadEventWords(const void* datum, u32 count) {
  EventArgumentWords payloads;
  const uword* words = static_cast<const uword*>(datum);
  if (!words || count == 0) return payloads;
  // The reader goes first because word 0 may name a record rather than hold a number. It gets no
  // count, so it may fill more payloads than the event has kinds; the surplus is ignored later.
  if (g_recordReader && g_recordReader(words[0], &payloads)) return payloads;
  for (u32 i = 0; i < count && i < ScriptEventArgumentWords; ++i) payloads.words[i] = u32(words[i]);
  return payloads;
}

ScriptEvent_t* NewScriptEvent(Process_t* process, u16 eventId) {
  ScriptEvent_t* event = process ? process->CreateEventById(eventId) : nullptr;
  if (event) event->ResetArgs();
  return event;
}

ScriptEvent_t* NewNumberEvent(Process_t* process, u16 eventId, const void* datum, const char* kinds) {
  ScriptEvent_t* event = NewScriptEvent(process, eventId);
  if (event && datum) FillEventArguments(event, ReadEventWords(datum, u32(strlen(kinds))), kinds);
  return event;
}

void FillEventArguments(ScriptEvent_t* event, const EventArgumentWords& payloads, const char* kinds) {
  const u32 count = u32(event->GetArgumentCount());
  for (u32 i = 0; kinds[i] && i < ScriptEventArgumentWords; ++i) {
    // Tested per position, so earlier arguments stay filled: with kinds "ii" and one argument,
    // argument 0 is stored and i = 1 stops the loop.
    if (!Z_CHECK(i < count)) return;
    if (kinds[i] == 'f') {
      // The bits are reinterpreted, not converted: payload 0x3F800000 becomes 1.0, not 1065353216.
      event->Field(i).SetFloat(std::bit_cast<float>(payloads.words[i]));
    } else {
      event->Field(i).SetInt(s32(payloads.words[i]));
    }
  }
}

ScriptEvent_t* EventArgsNone::CreateEvent(Process_t* process, u16 eventId, void*) {
  return NewScriptEvent(process, eventId);
}

ScriptEvent_t* EventArgsInt::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NewNumberEvent(process, eventId, datum, "i");
}

ScriptEvent_t* EventArgsVehicleTarget::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NewNumberEvent(process, eventId, datum, "ii");
}

ScriptEvent_t* EventArgsProjectileHit::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NewNumberEvent(process, eventId, datum, "ffffffiiiii");
}

ScriptEvent_t* EventArgsValues::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NewNumberEvent(process, eventId, datum, "fffifiii");
}

ScriptEvent_t* EventArgsAnimId::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewScriptEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  s32 animId = 0;
  if (CCom* values = ZMsgRecord<CCom>::From(words[0])) values->GetLongs("lAnimID", &animId, 1);
  event->Field(0).SetInt(animId);
  return event;
}

ScriptEvent_t* EventArgsSceneRef::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewScriptEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  ZGEOM* geom = ZGEOM::GeomOf(u32(words[0]));
  const char* name = geom ? geom->GetName() : nullptr;
  // The text goes into the object already held by the argument; without one the event is returned
  // unchanged.
  if (OpaqueType_t* text = event->Field(0).GetObject()) text->SetText(name ? name : "");
  return event;
}

ScriptEvent_t* EventArgsString::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewScriptEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  ScriptValue_t& argument = event->Field(0);
  // A number or text already in the argument is the wrong kind for a string (reported).
  u8 tag = argument.CheckTag(ScriptValue_t::TagObject);
  // Tested before the string is created, so this early return has nothing to release.
  if (tag != ScriptValue_t::TagUnset && tag != ScriptValue_t::TagObject) return event;
  OpaqueType_t* string = process->CreateObjectByType("String");
  if (!string) return event;
  const char* text = ZMsgRecord<const char>::From(words[0]);
  string->SetText(text ? text : "");
  argument.SetObject(string);
  // Drops the creation reference; the argument keeps its own.
  string->Release();
  return event;
}
