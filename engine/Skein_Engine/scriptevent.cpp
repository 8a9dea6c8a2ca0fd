/*
 * Keeps an event's arguments in the record it derives from and its identity as a 16-bit id, which
 * the process-wide name table turns into a name and back. Saving writes the record and then the
 * name rather than the id, so loading needs a table to be set first and may give the event another
 * id than it had. The argument count stays 0 until ResetArgs takes it from the record.
 */
#include "engine/Skein_Engine/scriptevent.h"

#include <cstring>
#include <memory>

#include "engine/Skein_Engine/scripteventnametable.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

ScriptEventNameTable_t* g_eventNames = nullptr;

// Saved event names are at most this long.
constexpr size_t MaxSavedEventName = 32;

}  // namespace

ScriptEventNameTable_t* GetScriptEventNames() { return g_eventNames; }

void SetScriptEventNames(ScriptEventNameTable_t* table) { g_eventNames = table; }

ScriptEvent_t::ScriptEvent_t(u32 argumentCount, uword creatorDatum, u16 eventId)
    : OpaqueUserType_t(argumentCount), m_eventId(eventId), m_creatorDatum(creatorDatum) {}

ScriptEvent_t::ScriptEvent_t(u32 argumentCount, uword creatorDatum, const char* eventName)
    : OpaqueUserType_t(argumentCount), m_creatorDatum(creatorDatum) {
  SetEventName(eventName);
}

ScriptEvent_t::ScriptEvent_t(SerialInfo_t* stream) : OpaqueUserType_t(stream) {}

ScriptEvent_t* ScriptEvent_t::CreateFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  std::unique_ptr<ScriptEvent_t> event(new ScriptEvent_t(stream));
  // The qualified call reads the record alone; the virtual Load would read the name as well, and
  // the next line would then read a second one.
  event->OpaqueUserType_t::Load(stream, buffer);
  event->ReadEventName(stream);
  return event.release();
}

s32 ScriptEvent_t::ReservedFirst() {
  Z_FAIL("the reserved operation is not called");
  return 0;
}

void ScriptEvent_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueUserType_t::Save(stream, buffer);
  stream->WriteCStr(GetEventName());
}

void ScriptEvent_t::Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueUserType_t::Load(stream, buffer);
  ReadEventName(stream);
}

bool ScriptEvent_t::ReadEventName(SerialInfo_t* stream) {
  zstring name;
  stream->ReadString2(name);
  // A name of 32 characters passes and one of 33 fails; by then the name has been consumed and the
  // id stays as it was, 0 for a new event.
  if (!Z_CHECK(strlen(name.c_str()) <= MaxSavedEventName)) return false;
  SetEventName(name.c_str());
  return true;
}

void ScriptEvent_t::PrepareSave(OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueUserType_t::PrepareSave(buffer);
  buffer->FindOrAddTypeName("ScriptEvent");
}

void ScriptEvent_t::ResetArgs() {
  m_argumentCursor = 0;
  m_argumentCount = s32(GetFieldCount());
}

void ScriptEvent_t::SetEventName(const char* name) {
  if (!Z_CHECK(g_eventNames)) return;
  m_eventId = g_eventNames->GetId(name);
}

const char* ScriptEvent_t::GetEventName() {
  return g_eventNames ? g_eventNames->GetName(m_eventId) : nullptr;
}

void ScriptEvent_t::SetEventId(u16 id) { m_eventId = id; }

u16 ScriptEvent_t::GetEventId() { return m_eventId; }
