/*
 * Implements the shared part of native script objects: a handle held from construction to
 * destruction, a reference count and the common start of the saved form. Save writes the
 * name-table index and then the count, so the type name must already be registered in the buffer.
 * The load constructor starts at the count, so the index must be consumed first.
 */
#include "engine/Skein_Shared/opaquetype.h"

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthandletable.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

OpaqueMethodArrayOf_t<MaxCallMethodsInArray> OpaqueType_t::s_baseMethods;

namespace {

// The base's one array entry: scripts reach "referenceCount" by name through the object's own
// dispatch.
void ForwardToCallMethod(OpaqueType_t* object, MethodCall_t* call) { object->CallMethod(call); }

}  // namespace

OpaqueType_t::OpaqueType_t() : m_handle(ScriptObjectHandles().Add(this)) {}

// Delegating first gives the object its handle and defaults. A saved count of 0 or 16777217 lies
// just outside the range and becomes 1.
OpaqueType_t::OpaqueType_t(SerialInfo_t* stream) : OpaqueType_t() {
  stream->ReadInt(m_refCount);
  // A count below 1 or beyond any number of holders is damage: counting on from it would free the
  // object while it is held, or run the counter past its range.
  if (!Z_CHECK(m_refCount >= 1 && m_refCount <= MaxRefCount)) m_refCount = 1;
}

OpaqueType_t::~OpaqueType_t() { ScriptObjectHandles().Remove(m_handle); }

void OpaqueType_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  stream->WriteInt(buffer->FindTypeName(GetTypeName(), true));
  stream->WriteInt(m_refCount);
}

void OpaqueType_t::Load(SerialInfo_t*, OpaqueObjectSerialBuffer_t*) { Z_FAIL("the type loads itself"); }

// Names match without regard to case. A null name is treated as empty and so ends in the
// exception.
void OpaqueType_t::CallMethod(MethodCall_t* call) {
  const char* name = call->methodName ? call->methodName : "";
  if (StrCmpNoCase(name, "referenceCount") == 0) {
    call->results->AtOffset(0).SetInt(m_refCount);
    return;
  }
  char message[100];
  ScriptHostFormat(message, sizeof message, "No method '%s' defined", name);
  RaiseScriptException(ZSRC, message);
}

void OpaqueType_t::RegisterMethods(OpaqueMethodList_t* list) {
  AddMethod(list, "referenceCount", "Int a", "");
  // The array is static and shared by all types, so an entry is appended only while the list
  // registers entries.
  if (list->RegistersEntries()) Z_CHECK(s_baseMethods.Append(ForwardToCallMethod));
  list->StopRegisteringEntries();
}

OpaqueType_t* OpaqueType_t::AddRef() {
  ++m_refCount;
  return this;
}

void OpaqueType_t::Release() {
  // After one AddRef the first Release leaves 1 and the second deletes. The caller must not touch
  // the object after giving up its reference.
  if (--m_refCount == 0) DeleteObject(this);
}

const char* OpaqueType_t::GetCStr() {
  RaiseScriptException(ZSRC, "Not supported");
  return nullptr;
}

void OpaqueType_t::PrepareSave(OpaqueObjectSerialBuffer_t*) { Z_FAIL("the type prepares its own save"); }

s32 OpaqueType_t::GetRefCount() { return m_refCount; }

void OpaqueType_t::ReportMethodOverflow(const char* className) {
  ScriptHostPrint("%s hit the roof -- increase MaxCallMethodsInArray constant\n", className);
}

void OpaqueType_t::ResetMethods() { s_baseMethods.Reset(); }
