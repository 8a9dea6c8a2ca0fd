#include "tests/script/scripttestsupport.h"

#include "engine/system/zsyscom.h"

OpaqueMethodArrayOf_t<MaxCallMethodsInArray> TestObject::s_methods;
int TestObject::s_deleted = 0;

namespace {

void Answer(OpaqueType_t*, MethodCall_t* call) { call->results->AtOffset(0).SetInt(42); }

void Twice(OpaqueType_t*, MethodCall_t* call) {
  call->results->AtOffset(0).SetInt(2 * call->arguments->AtOffset(0).GetInt());
}

const OpaqueMethodDef_t TestMethods[] = {
    {"answer", "Int a", "", Answer},
    {"twice", "Int a", "Int b", Twice},
};

}  // namespace

TestObject::TestObject() { EnsureMethodData(s_methods, this); }

void TestObject::DeleteObject(OpaqueType_t* object) {
  if (!object) return;
  ++s_deleted;
  delete object;
}

void TestObject::CallMethod(MethodCall_t* call) {
  if (!s_methods.Dispatch(this, call)) OpaqueType_t::CallMethod(call);
}

void TestObject::PushCopy(ScriptValueRange_t* range) {
  if (ScriptValue_t* slot = range->Append()) slot->SetObject(this);
}

void TestObject::RegisterMethods(OpaqueMethodList_t* list) {
  if (!RegisterMethodDefs(list, s_methods, TestMethods, 2)) CallFatalErrorHook();
  OpaqueType_t::RegisterMethods(list);
}

std::string StreamBytes(SerialInfo_t& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetUsedSize()));
}
