/*
 * Implements script records: objects with a row of untyped value slots that scripts read and write
 * by index. Calls go through a method table shared by all records, with the base class as
 * fallback. A record is made with a given number of empty fields, which InitFields can then set up
 * by type, or from a stream, where CreateFromStream builds the object first and Load fills it.
 * Before Save, PrepareSave enters the type name and the objects held in fields into the buffer.
 */
#include "engine/Skein_Engine/opaqueusertype.h"

#include <iterator>
#include <memory>

#include "engine/Skein_Shared/methodsignature.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"

namespace {

// Shared by all records whatever their field count; the functions in it find the fields through
// the object passed in.
OpaqueMethodArrayOf_t<MaxCallMethodsInArray> s_methods;

// Records made from a stream start with this room; Load sizes them to the saved count.
constexpr u32 LoadRoom = 10;

OpaqueUserType_t* Self(OpaqueType_t* object) { return static_cast<OpaqueUserType_t*>(object); }
ScriptValue_t& Argument(MethodCall_t* call, u32 i) { return call->arguments->AtOffset(i); }
ScriptValue_t& Result(MethodCall_t* call) { return call->results->AtOffset(0); }

// Arguments: the value, then the field index.
void AssignField(OpaqueType_t* object, MethodCall_t* call) {
  ScriptValue_t& field = Self(object)->Field(u32(Argument(call, 1).GetInt()));
  const ScriptValue_t& value = Argument(call, 0);
  // Clearing comes before assigning, so a field assigned to itself would lose its value without
  // this test.
  if (&field == &value) return;
  field.Clear();
  field.Assign(value);
}

// Argument 0 is the index. An object field answers the held object itself, so changes made through
// the result show in the record; a field holding plain text raises the exception.
void ReadField(OpaqueType_t* object, MethodCall_t* call) {
  const ScriptValue_t& field = Self(object)->Field(u32(Argument(call, 0).GetInt()));
  switch (field.GetTag()) {
    case ScriptValue_t::TagText:
      RaiseScriptException(ZSRC, "Type not yet supported");
      return;
    case ScriptValue_t::TagObject:
      Result(call).SetObject(field.GetObject());
      return;
    default:
      Result(call).Assign(field);
      return;
  }
}

// A new record with this record's field count, field i a copy of argument i.
void ExplodedAssign(OpaqueType_t* object, MethodCall_t* call) {
  u32 count = Self(object)->GetFieldCount();
  auto* record = new OpaqueUserType_t(count);
  for (u32 i = 0; i < count; ++i) record->Field(i).Assign(Argument(call, i));
  Result(call).SetObject(record);
  // The result slot has its own reference by now; this gives up the creator's.
  record->Release();
}

const OpaqueMethodDef_t RecordMethods[] = {
    {"=IdxConst", "", "", AssignField},
    {"stackIdx", "", "", ReadField},
    {"explodedAssignIO", "", "", ExplodedAssign},
};

}  // namespace

// The constructor of the range only makes room. Pushing empty values is what makes indices 0 to
// fieldCount - 1 usable.
OpaqueUserType_t::OpaqueUserType_t(u32 fieldCount) : m_fields(fieldCount) {
  m_fields.PushCopies(ScriptValue_t(), fieldCount);
  EnsureMethodData(s_methods, this);
}

// Reads only the base part and leaves the record without fields. Load must follow on the same
// stream, which CreateFromStream does.
OpaqueUserType_t::OpaqueUserType_t(SerialInfo_t* stream) : OpaqueType_t(stream), m_fields(LoadRoom) {
  EnsureMethodData(s_methods, this);
}

OpaqueUserType_t* OpaqueUserType_t::CreateFromStream(SerialInfo_t* stream,
                                                     OpaqueObjectSerialBuffer_t* buffer) {
  // The fatal-error hook may unwind out of the load (a scene load ending): nothing is left behind.
  std::unique_ptr<OpaqueUserType_t> record(new OpaqueUserType_t(stream));
  record->Load(stream, buffer);
  // Ownership passes to the caller only once the load has finished.
  return record.release();
}

void OpaqueUserType_t::DeleteObject(OpaqueType_t* object) { delete object; }

s32 OpaqueUserType_t::ReservedFirst() {
  RaiseScriptException(ZSRC, "NYI");
  return 0;
}

s32 OpaqueUserType_t::ReservedSecond() {
  RaiseScriptException(ZSRC, "NYI");
  return 0;
}

void OpaqueUserType_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueType_t::Save(stream, buffer);
  m_fields.Save(stream, buffer, nullptr);
}

// A negative count calls the fatal-error hook; if that returns, the record is loaded with no
// fields. The range must be reset to the new size before the values are read into it.
void OpaqueUserType_t::Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  s32 count;
  stream->ReadInt(count);
  if (!Z_CHECK(count >= 0)) count = 0;
  m_fields.Reset(u32(count));
  m_fields.LoadValues(stream, buffer, nullptr, u32(count));
}

void OpaqueUserType_t::CallMethod(MethodCall_t* call) {
  if (!s_methods.Dispatch(this, call)) OpaqueType_t::CallMethod(call);
}

// Pushes a reference to this record; its fields are not copied.
void OpaqueUserType_t::PushCopy(ScriptValueRange_t* range) {
  if (ScriptValue_t* slot = range->Append()) slot->SetObject(this);
}

void OpaqueUserType_t::RegisterMethods(OpaqueMethodList_t* list) {
  Z_CHECK(RegisterMethodDefs(list, s_methods, RecordMethods, std::size(RecordMethods)));
  OpaqueType_t::RegisterMethods(list);
}

// If BeginPrepare refuses the record, nothing is entered and EndPrepare is not called; the two
// must stay paired. Only object fields need registering, and null ones are skipped.
void OpaqueUserType_t::PrepareSave(OpaqueObjectSerialBuffer_t* buffer) {
  if (!buffer->BeginPrepare(this)) return;
  buffer->FindOrAddTypeName(GetTypeName());
  for (u32 i = 0; i < m_fields.GetCount(); ++i) {
    ScriptValue_t& field = m_fields.At(i);
    if (field.GetTag() != ScriptValue_t::TagObject) continue;
    if (OpaqueType_t* object = field.GetObject()) buffer->RegisterObject(object);
  }
  buffer->EndPrepare(this);
}

// The signature may name fewer types than the record has fields, and the remaining fields then
// stay as they were. With more types than fields nothing is set up at all, since the loop would
// run past the last field.
void OpaqueUserType_t::InitFields(const MethodSignature_t& signature, OpaqueFactory_t* objectFactory) {
  if (!Z_CHECK(signature.GetTypeCount() <= m_fields.GetCount())) return;
  for (u32 i = 0; i < signature.GetTypeCount(); ++i)
    signature.GetType(i)->InitValue(m_fields.At(i), objectFactory);
}

void OpaqueUserType_t::ResetMethods() { s_methods.Reset(); }

// The datum is the field count, not a pointer: 3 makes a record of three empty fields.
OpaqueType_t* OpaqueUserTypeFactory_t::Create(const char*, uword datum) {
  return new OpaqueUserType_t(u32(datum));
}

void OpaqueUserTypeFactory_t::ReleaseObject(OpaqueType_t* object) {
  if (object) object->Release();
}

s32 OpaqueUserTypeFactory_t::GetMethodTableSize(const char* typeName) {
  return GetMethodTableSizeOf(this, typeName);
}

void OpaqueUserTypeFactory_t::WriteMethodTable(const char* typeName, SerialInfo_t* stream) {
  WriteMethodTableOf(this, typeName, stream);
}

void OpaqueUserTypeFactory_t::ReadMethodTable(const char*, SerialInfo_t*) {
  RaiseScriptException(ZSRC, "NIY222");
}

// Records are not loaded through their factory; the static CreateFromStream of the record class
// does that work.
OpaqueType_t* OpaqueUserTypeFactory_t::CreateFromStream(const char*, SerialInfo_t*,
                                                        OpaqueObjectSerialBuffer_t*) {
  Z_FAIL("the buffer makes records from a stream");
  return nullptr;
}
