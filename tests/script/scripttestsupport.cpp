/*
 * Gives the script tests a native object class, a driver for single native calls, an event-name
 * table and the built-in type registrations. A call built by NativeCall goes to the object's
 * CallMethod, which offers it to the table holding Answer and Twice and passes it to the base
 * class if that table does not take it. The table and the deletion count are static, so they
 * outlive any one object and carry over between tests unless reset.
 */
#include "tests/script/scripttestsupport.h"

#include <algorithm>
#include <functional>

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

OpaqueMethodArrayOf_t<MaxCallMethodsInArray> TestObject::s_methods;
int TestObject::s_deleted = 0;

namespace {

void Answer(OpaqueType_t*, MethodCall_t* call) { call->results->AtOffset(0).SetInt(42); }

void Twice(OpaqueType_t*, MethodCall_t* call) {
  call->results->AtOffset(0).SetInt(2 * call->arguments->AtOffset(0).GetInt());
}

// RegisterMethods passes the length of this table as a literal 2, so the two must change together.
const OpaqueMethodDef_t TestMethods[] = {
    {"answer", "Int a", "", Answer},
    {"twice", "Int a", "Int b", Twice},
};

}  // namespace

TestObject::TestObject() { EnsureMethodData(s_methods, this); }

// Deletes the object passed in, not necessarily this one; null is ignored and not counted.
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
  // If the hook returns, as the counting one does, the base class's methods are still registered.
  if (!RegisterMethodDefs(list, s_methods, TestMethods, 2)) CallFatalErrorHook();
  OpaqueType_t::RegisterMethods(list);
}

std::string StreamBytes(SerialInfo_t& stream) {
  // The explicit length keeps zero bytes, which would otherwise end the string early.
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetUsedSize()));
}

// Add the arguments first and call this once. With two arguments and one result, the arguments are
// slots 0 and 1 and the result is slot 2; a second call would push new slots while the result
// range still began at slot 2.
NativeCall& NativeCall::On(OpaqueType_t* object, u32 resultCount) {
  m_stack.PushCopies(ScriptValue_t(), resultCount);
  m_arguments = std::make_unique<ScriptValueRange_t>(&m_stack, 0, m_argumentCount);
  m_results = std::make_unique<ScriptValueRange_t>(&m_stack, m_argumentCount, resultCount);
  MethodCall_t call;
  call.methodName = m_name;
  call.arguments = m_arguments.get();
  call.results = m_results.get();
  call.methodIndex = m_index;
  call.objectFactory = m_factory;
  object->CallMethod(&call);
  m_indexAfter = call.methodIndex;
  return *this;
}

u16 TestEventNames::GetId(const char* name) {
  // Id 0 means "not found", which is why ids start at 1.
  if (u16 id = FindId(name)) return id;
  m_names.emplace_back(name);
  return u16(m_names.size());
}

u16 TestEventNames::FindId(const char* name) {
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (StrCmpNoCase(m_names[i].c_str(), name) == 0) return u16(i + 1);
  }
  return 0;
}

const char* TestEventNames::GetName(u16 id) {
  // The pointer belongs to the stored string, so a later GetId that adds a name may invalidate it.
  return id >= 1 && id <= m_names.size() ? m_names[id - 1].c_str() : nullptr;
}

void RegisterBuiltinTypes(BuiltinFactories& factories, bool reversed) {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  // The opaque types capture by reference so that the library gets the addresses of the caller's
  // factories, not of copies.
  std::vector<std::function<void()>> calls = {
      [=] { library->addNewType("Bool", "LONG", "", "", KindValue, 4, 1, nullptr); },
      [=] { library->addNewType("Int", "LONG", "", "float,bool", KindValue, 4, 1, nullptr); },
      [=] { library->addNewType("Float", "FLOAT", "", "int", KindValue, 4, 1, nullptr); },
      [=] { library->addNewType("Fuzzy", "FLOAT", "", "", KindValue, 4, 1, nullptr); },
      [=] { library->addNewType("StateRef", nullptr, nullptr, nullptr, KindValue, 4, 1, nullptr); },
      [&] { library->addNewType("String", "STRING", "", "", KindOpaque, 4, 1, &factories.strings); },
      [&] {
        library->addNewType("UserType", nullptr, nullptr, nullptr, KindOpaque, 0, 1, &factories.records);
      },
      [=] { library->addHandleType("SceneRef", "", "ZGEOMREF", "Int", ""); },
      [=] { library->addHandleType("ActorRef", "SceneRef", "ZGEOMREF", "Int", "SceneRef"); },
      [=] { library->addHandleType("SoundRef", "", "SndRef", nullptr, nullptr); },
      [=] { library->addHandleType("SoundSetRef", "", "SndSetRef", nullptr, nullptr); },
      [=] { library->addHandleType("AnimHandle", "", "ZGEOMREF", nullptr, nullptr); },
  };
  // Both orders name types before they are added: forwards Int lists float ahead of Float,
  // backwards ActorRef names SceneRef first.
  if (reversed) std::reverse(calls.begin(), calls.end());
  for (auto& call : calls) call();
}

void PrepareObjects(OpaqueObjectSerialBuffer_t& buffer, std::initializer_list<OpaqueType_t*> objects) {
  for (OpaqueType_t* object : objects) buffer.RegisterObject(object);
}
