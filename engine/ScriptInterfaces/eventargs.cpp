#include "engine/ScriptInterfaces/eventargs.h"

#include <bit>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"

namespace {

// The process's event for the id with its argument window over all its arguments; null when the
// script has no handler for it.
ScriptEvent_t* NewEvent(Process_t* process, u16 eventId) {
  ScriptEvent_t* event = process ? process->CreateEventById(eventId) : nullptr;
  if (event) event->ResetArgs();
  return event;
}

const uword* Words(void* datum) { return static_cast<const uword*>(datum); }

// Argument i from word i for each kind letter: 'i' an integer, 'f' a float, each the word's low
// 32 bits.
ScriptEvent_t* NumberEvent(Process_t* process, u16 eventId, void* datum, const char* kinds) {
  ScriptEvent_t* event = NewEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  for (u32 i = 0; kinds[i]; ++i) {
    u32 payload = u32(words[i]);
    if (kinds[i] == 'f') {
      event->Field(i).SetFloat(std::bit_cast<float>(payload));
    } else {
      event->Field(i).SetInt(s32(payload));
    }
  }
  return event;
}

}  // namespace

ScriptEvent_t* EventArgsNone::CreateEvent(Process_t* process, u16 eventId, void*) {
  return NewEvent(process, eventId);
}

ScriptEvent_t* EventArgsInt::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NumberEvent(process, eventId, datum, "i");
}

ScriptEvent_t* EventArgsVehicleTarget::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NumberEvent(process, eventId, datum, "ii");
}

ScriptEvent_t* EventArgsProjectileHit::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NumberEvent(process, eventId, datum, "ffffffiiiii");
}

ScriptEvent_t* EventArgsValues::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  return NumberEvent(process, eventId, datum, "fffifiii");
}

ScriptEvent_t* EventArgsAnimId::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  s32 animId = 0;
  if (CCom* values = ZMsgRecord<CCom>::From(words[0])) values->GetLongs("lAnimID", &animId, 1);
  event->Field(0).SetInt(animId);
  return event;
}

ScriptEvent_t* EventArgsSceneRef::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  ZGEOM* geom = ZGEOM::GeomOf(u32(words[0]));
  const char* name = geom ? geom->GetName() : nullptr;
  if (OpaqueType_t* text = event->Field(0).GetObject()) text->SetText(name ? name : "");
  return event;
}

ScriptEvent_t* EventArgsString::CreateEvent(Process_t* process, u16 eventId, void* datum) {
  ScriptEvent_t* event = NewEvent(process, eventId);
  const uword* words = Words(datum);
  if (!event || !words) return event;
  ScriptValue_t& argument = event->Field(0);
  // A number or text already in the argument is the wrong kind for a string (reported).
  u8 tag = argument.CheckTag(ScriptValue_t::TagObject);
  if (tag != ScriptValue_t::TagUnset && tag != ScriptValue_t::TagObject) return event;
  OpaqueType_t* string = process->CreateObjectByType("String");
  if (!string) return event;
  const char* text = ZMsgRecord<const char>::From(words[0]);
  string->SetText(text ? text : "");
  argument.SetObject(string);
  string->Release();
  return event;
}
