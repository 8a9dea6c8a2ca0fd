/*
 * Carries values between compiled scripts and native interface methods, and keeps scene-bound
 * interfaces valid across deletion and saving. ScriptCall wraps one call's argument and result
 * ranges, with raw readers beside tag-testing ones. ScriptInterfaceMethods fills a class's entry
 * array while the list still asks for entries. ZSceneRefInterface holds only a GeomRef and
 * resolves it at each use, so a deleted geom shows up as null instead of a dangling pointer.
 */
#include "engine/ScriptInterfaces/scriptinterface.h"

#include <bit>

#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// Arguments and results ---------------------------------------------------------------------------

float ScriptCall::Float(u32 i) { return std::bit_cast<float>(Payload(i)); }

ZVec3 ScriptCall::Vector(u32 first) { return {Float(first), Float(first + 1), Float(first + 2)}; }

s32 ScriptCall::CheckedInt(u32 i) {
  ScriptValue_t& value = Argument(i);
  // The test's answer is not used: a wrong tag is reported there, and the payload is still
  // returned as raw bits. A float 1.0 read this way gives 1065353216.
  value.CheckTag(ScriptValue_t::TagInt);
  return s32(value.GetPayload());
}

float ScriptCall::CheckedFloat(u32 i) {
  ScriptValue_t& value = Argument(i);
  value.CheckTag(ScriptValue_t::TagFloat);
  return std::bit_cast<float>(value.GetPayload());
}

ZVec3 ScriptCall::CheckedVector(u32 first) {
  return {CheckedFloat(first), CheckedFloat(first + 1), CheckedFloat(first + 2)};
}

const char* ScriptCall::ObjectText(u32 i) {
  ScriptValue_t& value = Argument(i);
  // Compares the tag exactly, so an unset argument raises here too, although it passes in
  // CheckedInt and CheckedFloat.
  if (value.GetTag() != ScriptValue_t::TagObject) {
    RaiseScriptException(ZSRC, "NO! WRONG TYPE");
    return nullptr;
  }
  return value.GetCStr();
}

bool ScriptCall::Has(u32 count) {
  u32 held = m_call->arguments ? m_call->arguments->GetCount() : 0;
  if (count <= held) return true;
  // Touching the first missing argument is what triggers the report: with count 3 and one argument
  // held, Argument(1) is requested. Without an argument range there is nothing to index, hence the
  // separate failure.
  if (m_call->arguments)
    Argument(held);
  else
    Z_FAIL("the call has arguments");
  return false;
}

void ScriptCall::SetVector(u32 first, const ZVec3& v) {
  for (u32 i = 0; i < 3; ++i) SetFloat(first + i, v[int(i)]);
}

void ScriptCall::SetNewString(u32 i, const char* text) {
  OpaqueFactory_t* factory = m_call->objectFactory;
  OpaqueType_t* string = factory ? factory->Create("String", 0) : nullptr;
  if (!string) return;
  string->SetText(text ? text : "");
  Result(i).SetObject(string);
  // The result holds its own reference; a slot that keeps a number lets the string go here.
  string->Release();
}

// Method arrays ------------------------------------------------------------------------------------

void ScriptInterfaceMethods::Register(OpaqueMethodList_t* list, OpaqueType_t* object,
                                      const ScriptMethodDef* defs, u32 count) {
  // The flag is read again on every pass, and a full array does not end the loop, so each
  // definition that finds no room is reported by itself.
  for (u32 i = 0; i < count && list->RegistersEntries(); ++i) {
    if (m_array.Append(defs[i].entry)) continue;
    object->ReportMethodOverflow(m_className);
    Z_FAIL("the method table holds every method of the class");
  }
  list->StopRegisteringEntries();
}

// Common answers -----------------------------------------------------------------------------------

// An interface is a handle to its object and is never copied onto a stack by value.
void ZScriptInterface::PushCopy(ScriptValueRange_t*) { Z_FAIL("an interface is copied by reference"); }

void ZScriptInterface::NoSuchMethod(const char* file, int line) {
  RaiseScriptException(file, line, "NO SUCH METHOD");
}

ZROOM* ZScriptInterface::SceneRoot() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Kind 2 -----------------------------------------------------------------------------------------

ZSceneRefInterface::ZSceneRefInterface(ZGEOM* geom) { Bind(geom); }

// The base constructor reads its part of the stream first, matching the order in which Save
// writes; swapping either side would misread the reference.
ZSceneRefInterface::ZSceneRefInterface(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptInterface(stream), m_ref(LoadRef(stream)) {}

void ZSceneRefInterface::DeleteObject(OpaqueType_t* object) { delete object; }

void ZSceneRefInterface::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueType_t::Save(stream, buffer);
  SaveRef(stream, m_ref);
}

void ZSceneRefInterface::PrepareSave(OpaqueObjectSerialBuffer_t* buffer) {
  buffer->FindOrAddTypeName(GetTypeName());
}

ZGEOM* ZSceneRefInterface::GetBoundGeom() const { return ZGEOM::GeomOf(m_ref); }

void ZSceneRefInterface::Bind(ZGEOM* geom) { m_ref = ZGEOM::RefOf(geom); }

ZBaseGeom* ZSceneRefInterface::NodeOfRef(s32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  // Scripts carry references as signed integers; the cast restores the same 32 bits, so -1 becomes
  // 0xFFFFFFFF.
  return database && ref ? database->NodeFromRef(u32(ref)) : nullptr;
}

void ZSceneRefInterface::SaveRef(SerialInfo_t* stream, u32 ref) {
  // Resolved at the moment of saving, so a stale reference is stored as 0 and the stream keeps its
  // fixed layout.
  stream->WriteUInt(ZGEOM::GeomOf(ref) ? ref : 0);
}

u32 ZSceneRefInterface::LoadRef(SerialInfo_t* stream) {
  u32 ref = 0;
  // The word is consumed even when the reference is then dropped, which keeps later reads aligned.
  // The scene must already be restored at this point, otherwise a good reference resolves to
  // nothing and becomes 0.
  stream->ReadUInt(ref);
  return ZGEOM::GeomOf(ref) ? ref : 0;
}
