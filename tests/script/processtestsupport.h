// Processes for the tests: a virtual machine over the test host, images built with the assembler,
// and a native type "Probe" through which scripts leave notes, post events and convert values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "tests/script/hosttestsupport.h"

// Methods by index: 0 "note" (argument 0 appended to the log as text, as an object's text or as a
// number; result 0, when
// asked for, is the number of notes), 1 "post" (posts the event named by argument 0 to the calling
// process), 3 "nothing" (leaves its results unset), 7 "=Type" (result 0 := argument 0's payload +
// 1000 as an integer).
class ProbeObject : public OpaqueType_t {
 public:
  static std::vector<std::string> s_log;
  static int s_alive;

  ProbeObject() { ++s_alive; }
  ~ProbeObject() override { --s_alive; }
  void DeleteObject(OpaqueType_t* object) override { delete object; }
  s32 ReservedFirst() override { return 0; }
  s32 ReservedSecond() override { return 0; }
  void CallMethod(MethodCall_t* call) override;
  void PushCopy(ScriptValueRange_t* range) override {
    if (ScriptValue_t* slot = range->Append()) slot->SetObject(this);
  }
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }
  const char* GetTypeName() override { return "Probe"; }
  void PrepareSave(OpaqueObjectSerialBuffer_t*) override {}
};

class ProbeFactory : public OpaqueFactory_t {
 public:
  OpaqueType_t* Create(const char*, uword) override { return new ProbeObject(); }
  void ReleaseObject(OpaqueType_t* object) override { object->Release(); }
  s32 GetMethodTableSize(const char*) override { return 0; }
  void WriteMethodTable(const char*, SerialInfo_t*) override {}
  void ReadMethodTable(const char*, SerialInfo_t*) override {}
  OpaqueType_t* CreateFromStream(const char*, SerialInfo_t*, OpaqueObjectSerialBuffer_t*) override {
    return nullptr;
  }
};

// A script image with the event and control-word slots in place; its constructor code starts at
// the entry label.
class TestScript : public PpoAssembler {
 public:
  explicit TestScript(const char* name);

  // The assembler's writers, chaining on the script.
  TestScript& Op(u8 opcode) { return Chain(PpoAssembler::Op(opcode)); }
  TestScript& U16(u16 value) { return Chain(PpoAssembler::U16(value)); }
  TestScript& S32(s32 value) { return Chain(PpoAssembler::S32(value)); }
  TestScript& F32(float value) { return Chain(PpoAssembler::F32(value)); }
  TestScript& Text(const char* text) { return Chain(PpoAssembler::Text(text)); }
  TestScript& Code(Label label) { return Chain(PpoAssembler::Code(label)); }

  // A new probe takes a note of the text.
  TestScript& Note(const char* text);
  // A new probe posts the named event to the process.
  TestScript& Post(const char* event);
  // The constructor: names the start state and ends.
  TestScript& Construct(Label startState);
  TestScript& Jmp(Label target);

  Label entry;

 private:
  TestScript& Chain(PpoAssembler&) { return *this; }
};

class ProcessTest : public HostTest {
 protected:
  ProcessTest();
  ~ProcessTest() override;

  VMImageInfo_t* LoadKept(const PpoAssembler& script, VMImageInfo_t* parent = nullptr);
  // A process of the script, added to the machine.
  Process_t* Start(const PpoAssembler& script, SkeinHostDataExchange_t* exchange = nullptr);
  Process_t* StartImage(VMImageInfo_t* image, SkeinHostDataExchange_t* exchange = nullptr);
  // Posts an event of the name (with the script's arguments when it declares them).
  void Post(Process_t* process, const char* eventName);
  const std::vector<std::string>& Notes() const { return ProbeObject::s_log; }

  ProbeFactory m_probes;
  std::vector<std::unique_ptr<VMImageInfo_t>> m_images;
  std::unique_ptr<ScriptVM_t> m_vm;
};

// The script's constructor starts the named state at a new label, bound here: the state's body
// follows the call.
PpoAssembler::Label StartState(TestScript& s, const char* name, const PpoStateOptions& options = {});
// The same for the state "Main".
inline PpoAssembler::Label MainState(TestScript& s, const PpoStateOptions& options = {}) {
  return StartState(s, "Main", options);
}

// The script's constructor starts an idle state "Idle".
TestScript& AddIdle(TestScript& s);

// Processes made by the machine from compiled files in a folder of the test, as scenes make them.
class ScriptFileTest : public ProcessTest {
 protected:
  ScriptFileTest();
  // A process of the named script, started; null when it cannot be made.
  Process_t* Create(const char* name, SkeinHostDataExchange_t* exchange = nullptr,
                    std::vector<std::string>* list = nullptr);
  u32 Word(Process_t* p, u32 offset);

  TempDir m_dir;
};
