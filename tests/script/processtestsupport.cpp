/*
 * Lets compiled test scripts act on the test through the native type "Probe" and runs them on a
 * machine over the test host. TestScript writes calls by type name, method name and index, and
 * ProbeObject::CallMethod switches on that index. Notes collect in one static log shared by all
 * probes, so the fixture empties it before each test. Processes hold plain pointers to images that
 * the fixture owns, which fixes the order of teardown.
 */
#include "tests/script/processtestsupport.h"

#include "engine/Skein_Engine/scriptevent.h"

std::vector<std::string> ProbeObject::s_log;
int ProbeObject::s_alive = 0;

void ProbeObject::CallMethod(MethodCall_t* call) {
  // Leaves before argument 0 is looked up, so this method can be called without arguments.
  if (call->methodIndex == 3) return;
  ScriptValue_t& argument = call->arguments->AtOffset(0);
  switch (call->methodIndex) {
    case 0:
      if (argument.GetTag() == ScriptValue_t::TagText || argument.GetTag() == ScriptValue_t::TagObject) {
        const char* text = argument.GetCStr();
        s_log.push_back(text ? text : "");
      } else {
        // The payload is read as signed: 0xFFFFFFFF is logged as "-1".
        s_log.push_back(std::to_string(s32(argument.GetPayload())));
      }
      // Counted after the append, so the first note gives 1; a call that asks for no result has no
      // slot to write.
      if (call->results->GetCount()) call->results->AtOffset(0).SetInt(s32(s_log.size()));
      return;
    case 1: {
      // The calling process is known only through its object factory, so the cast requires the
      // call to come from a process.
      auto* factory = static_cast<Process_t::ProcFactory_t*>(call->objectFactory);
      Process_t* process = factory->GetOwner();
      ScriptEvent_t* event = GetScriptHost()->CreateEventByName(process, argument.GetCStr(), 0);
      process->GetVM()->QueueAndDeliver(process, event);
      return;
    }
    case 7:
      call->results->AtOffset(0).SetInt(s32(argument.GetPayload()) + 1000);
      return;
    default:
      OpaqueType_t::CallMethod(call);
  }
}

TestScript::TestScript(const char* name) : PpoAssembler(name) {
  SetCurrentEventSlot(DataWord());
  SetControlWordSlot(DataWord());
  entry = NewLabel();
  SetEntry(entry);
}

TestScript& TestScript::Note(const char* text) {
  // The 0 after the method name is the index CallMethod switches on and must stay in step with its
  // case.
  Op(ScriptOp::PUSHS).U16(String(text));
  Op(ScriptOp::CALLN).U16(String("Probe")).U16(String("note")).U16(0).S32(ScriptOp::CallWord(0, 1, true));
  return *this;
}

TestScript& TestScript::Post(const char* event) {
  Op(ScriptOp::PUSHS).U16(String(event));
  Op(ScriptOp::CALLN).U16(String("Probe")).U16(String("post")).U16(1).S32(ScriptOp::CallWord(0, 1, true));
  return *this;
}

TestScript& TestScript::Construct(Label startState) {
  Bind(entry);
  // The label may still be unbound here: StartState binds it after this call.
  Op(ScriptOp::STARTSTATE).Code(startState);
  Op(ScriptOp::END);
  return *this;
}

TestScript& TestScript::Jmp(Label target) {
  Op(ScriptOp::JMP).Code(target);
  return *this;
}

ProcessTest::ProcessTest() {
  ProbeObject::s_log.clear();
  RunTimeTypeLibrary_t::GetInstance()->addNewType("Probe", nullptr, nullptr, nullptr, KindOpaque, 4, 1,
                                                  &m_probes);
  // The machine brings its own event-name table.
  m_eventIds.reset();
  m_vm = std::make_unique<ScriptVM_t>(&m_host);
}

ProcessTest::~ProcessTest() {
  // Processes go first, while the machine and their images still exist; by the last line each
  // probe must have been deleted.
  m_vm->KillAllProcesses();
  m_vm.reset();
  m_images.clear();
  EXPECT_EQ(ProbeObject::s_alive, 0);
}

VMImageInfo_t* ProcessTest::LoadKept(const PpoAssembler& script, VMImageInfo_t* parent) {
  // The vector holds pointers, so the returned image stays put when later loads make the vector
  // grow.
  m_images.push_back(Load(script, parent));
  EXPECT_TRUE(m_images.back());
  return m_images.back().get();
}

Process_t* ProcessTest::Start(const PpoAssembler& script, SkeinHostDataExchange_t* exchange) {
  return StartImage(LoadKept(script), exchange);
}

Process_t* ProcessTest::StartImage(VMImageInfo_t* image, SkeinHostDataExchange_t* exchange) {
  auto* process = new Process_t(image, exchange, false);
  m_vm->AddProcess(process);
  return process;
}

void ProcessTest::Post(Process_t* process, const char* eventName) {
  ScriptEvent_t* event = process->CreateEventByName(eventName);
  if (!event) event = m_host.CreateEventByName(process, eventName, 0);
  m_vm->QueueAndDeliver(process, event);
}

ScriptFileTest::ScriptFileTest() { m_system.SetProjectPath(m_dir.path() + "/"); }

PpoAssembler::Label StartState(TestScript& s, const char* name, const PpoStateOptions& options) {
  PpoAssembler::Label body = s.NewLabel();
  s.Construct(body);
  s.State(name, body, options);
  // Bound last, so that the next instruction the caller writes is the first of the state's body.
  s.Bind(body);
  return body;
}

TestScript& AddIdle(TestScript& s) {
  PpoAssembler::Label idle = StartState(s, "Idle");
  s.Op(ScriptOp::YIELD).Jmp(idle);
  return s;
}

Process_t* ScriptFileTest::Create(const char* name, SkeinHostDataExchange_t* exchange,
                                  std::vector<std::string>* list) {
  Process_t* p = m_vm->CreateProcess(name, exchange, false, list);
  if (p) m_vm->AddProcess(p);
  return p;
}

u32 ScriptFileTest::Word(Process_t* p, u32 offset) {
  u32 value = 0;
  EXPECT_TRUE(p->ReadDataWord(offset, &value));
  return value;
}
