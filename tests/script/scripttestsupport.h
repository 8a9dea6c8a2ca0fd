// Shared pieces of the script engine tests: an environment with the log channel, and a small native
// class with two methods of its own and a value field.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Skein_Shared/opaquetype.h"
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

// The bytes written so far to a memory stream.
std::string StreamBytes(SerialInfo_t& stream);
