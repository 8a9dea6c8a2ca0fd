// Shared pieces of the script engine tests: an environment with the log channel, and a small native
// class with two methods of its own and a value field.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Skein_Engine/opaquestring.h"
#include "engine/Skein_Engine/opaqueusertype.h"
#include "engine/Skein_Engine/scripteventnametable.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptvalue.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "tests/common/lwtest.h"

// Log channel and memory system, the log captured, the fatal-error hook counting calls.
class ScriptTest : public testing::Test {
 protected:
  CoreEnvironment m_core;
  LogCapture m_log;
  ScopedFatalHook m_fatal{ScopedFatalHook::Count};

  int FatalCalls() const { return m_fatal.calls(); }
  bool Logged(const std::string& part) const { return m_log.Contains(part); }
};

// A native class for the tests. Method 0 "answer" sets result 0 to 42; method 1 "twice" doubles
// argument 0 into result 0. Its "next" field lets one object refer to another.
class TestObject : public OpaqueType_t {
 public:
  static int s_deleted;

  TestObject();
  explicit TestObject(SerialInfo_t* stream) : OpaqueType_t(stream) { EnsureMethodData(s_methods, this); }
  ~TestObject() override { next.Clear(); }

  void DeleteObject(OpaqueType_t* object) override;
  s32 ReservedFirst() override { return 0; }
  s32 ReservedSecond() override { return 0; }
  void CallMethod(MethodCall_t* call) override;
  void PushCopy(ScriptValueRange_t* range) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }
  const char* GetTypeName() override { return "TestObject"; }
  void PrepareSave(OpaqueObjectSerialBuffer_t*) override {}

  static void ResetMethods() { s_methods.Reset(); }
  static u32 MethodCount() { return s_methods.GetCount(); }

  ScriptValue_t next;

 private:
  static OpaqueMethodArrayOf_t<MaxCallMethodsInArray> s_methods;
};

// An object of the test class for use in a test body; released at the end unless handed on.
struct TestObjectRef {
  TestObject* object = new TestObject();
  ~TestObjectRef() {
    if (object) object->Release();
  }
  TestObject* operator->() const { return object; }
};

// A string for the test body, released at the end.
struct StringRef {
  OpaqueString_t* s;
  explicit StringRef(const char* text = nullptr) : s(new OpaqueString_t()) {
    if (text) s->SetText(text);
  }
  ~StringRef() { s->Release(); }
  const char* text() const { return s->GetCStr(); }
};

// The bytes written so far to a memory stream.
std::string StreamBytes(SerialInfo_t& stream);

// One native call as the interpreter makes it: the arguments pushed, then unset result slots.
class NativeCall {
 public:
  NativeCall(const char* name, u16 index) : m_name(name), m_index(index) {}
  NativeCall& Int(s32 v) {
    return Add([&](ScriptValue_t& slot) { slot.SetInt(v); });
  }
  NativeCall& Float(float v) {
    return Add([&](ScriptValue_t& slot) { slot.SetFloat(v); });
  }
  NativeCall& Text(const char* v) {
    return Add([&](ScriptValue_t& slot) { slot.SetCStr(v); });
  }
  NativeCall& Object(OpaqueType_t* v) {
    return Add([&](ScriptValue_t& slot) { slot.SetObject(v); });
  }
  NativeCall& Unset() {
    return Add([](ScriptValue_t&) {});
  }
  // The object factory the call hands the method (none by default).
  NativeCall& Factory(OpaqueFactory_t* factory) {
    m_factory = factory;
    return *this;
  }
  // Calls the method on the object with the given number of result slots.
  NativeCall& On(OpaqueType_t* object, u32 resultCount = 1);
  ScriptValue_t& Result(u32 i = 0) { return m_results->AtOffset(i); }
  // Argument i as the method left it.
  ScriptValue_t& Argument(u32 i) { return m_arguments->AtOffset(i); }
  s32 IntResult() { return Result().GetInt(); }
  // The call record's method index after the call (a fall-back to a base class reduces it).
  u16 IndexAfterCall() const { return m_indexAfter; }
  const char* TextResult() { return Result().GetCStr(); }

 private:
  template <class F>
  NativeCall& Add(F set) {
    set(*m_stack.Push());
    ++m_argumentCount;
    return *this;
  }

  const char* m_name;
  u16 m_index;
  OpaqueFactory_t* m_factory = nullptr;
  u16 m_indexAfter = 0;
  u32 m_argumentCount = 0;
  // Room for the arguments and results of the widest methods (a 12-value record after 7 arguments).
  ScriptValueArray_t m_stack{32};
  std::unique_ptr<ScriptValueRange_t> m_arguments, m_results;
};

// A plain event-name table: ids from 1 in order of first use, names without regard to case.
class TestEventNames : public ScriptEventNameTable_t {
 public:
  TestEventNames() { SetScriptEventNames(this); }
  ~TestEventNames() override { SetScriptEventNames(nullptr); }
  u16 GetId(const char* name) override;
  u16 FindId(const char* name) override;
  const char* GetName(u16 id) override;

 private:
  std::vector<std::string> m_names;
};

// The script engine's built-in types in their start-up order, or the reverse.
struct BuiltinFactories {
  OpaqueStringFactory_t strings;
  OpaqueUserTypeFactory_t records;
};
void RegisterBuiltinTypes(BuiltinFactories& factories, bool reversed = false);

// A fresh type library for the test, freed at the end.
struct ScopedTypeLibrary {
  ScopedTypeLibrary() { RunTimeTypeLibrary_t::FreeInstance(); }
  ~ScopedTypeLibrary() { RunTimeTypeLibrary_t::FreeInstance(); }
};

// The full save of the given objects: names and objects, as a process save prepares and writes
// them.
void PrepareObjects(OpaqueObjectSerialBuffer_t& buffer, std::initializer_list<OpaqueType_t*> objects);
