// Processes: state switches and state variables, event delivery, the trace ring, the dumps, threads
// and the per-process data with its globals.
#include "engine/Skein_Engine/process.h"

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

using ProcessStateTest = ProcessTest;

// Post runs the event's handler at once, so the notes can be read without another Execute. The
// handler asks for Ajar and then for Open; a switch carried out on the spot would put 'enter ajar'
// into the notes.
TEST_F(ProcessStateTest, HandlersStateSwitchIsDeferredToTheHandlersEnd) {
  TestScript s("Door");
  Label closed = s.NewLabel(), ajar = s.NewLabel(), open = s.NewLabel();
  Label knock = s.NewLabel(), leaveClosed = s.NewLabel(), enterOpen = s.NewLabel(), enterAjar = s.NewLabel();
  s.Construct(closed);
  s.State("Closed", closed, {.exit = leaveClosed, .handlers = {{"Knock", knock}}});
  s.State("Ajar", ajar, {.enter = enterAjar});
  s.State("Open", open, {.enter = enterOpen});
  s.Bind(closed);
  // Each run of Closed stops at the YIELD, so the process stays in the state until an event moves
  // it.
  s.Op(YIELD).Jmp(closed);
  // An entry handler ends where the state's code goes on.
  s.Bind(enterAjar);
  s.Note("enter ajar").Op(YIELD);
  s.Bind(ajar);
  s.Op(YIELD).Jmp(ajar);
  s.Bind(enterOpen);
  s.Note("enter open").Op(YIELD);
  s.Bind(open);
  // The note stands before the YIELD, so it appears only once Open's own code runs, not with the
  // entry handler.
  s.Note("open body").Op(YIELD).Jmp(open);
  s.Bind(knock);
  s.Note("knock").Op(SWITCH).Code(ajar).Op(SWITCH).Code(open).Note("after switch").Op(YIELD);
  s.Bind(leaveClosed);
  s.Note("leave closed").Op(YIELD);

  Process_t* p = Start(s);
  // The first run is the constructor's, which ends before any state code; the second brings Closed
  // to its YIELD.
  p->Execute();
  p->Execute();
  Post(p, "Knock");
  // Only the last request of the handler is carried out, after it, with the exit and entry handlers.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"knock", "after switch", "leave closed", "enter open"}));
  EXPECT_STREQ(p->GetStateName(), "Open");
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
  p->Execute();
  EXPECT_EQ(Notes().back(), "open body");
  EXPECT_EQ(FatalCalls(), 0);
}

// Nests the states as Root (Int) > Child (Float, Probe) > GrandChild (Bool), with Sibling (String)
// beside Child. The stack of state variables has those of the outermost state at the bottom and
// those of the current state on top, so GrandChild shows four values and Sibling two. The tests
// switch from C++, so a single YIELD is code enough for each state.
class StateVariableTest : public ProcessTest {
 protected:
  StateVariableTest() : s("Nested") {
    root = s.NewLabel(), child = s.NewLabel(), grandChild = s.NewLabel(), sibling = s.NewLabel();
    s.Construct(root);
    s.State("Root", root, {.variables = {"Int"}});
    s.State("Child", child, {.parent = "Root", .variables = {"Float", "Probe"}});
    s.State("GrandChild", grandChild, {.parent = "Child", .variables = {"Bool"}});
    s.State("Sibling", sibling, {.parent = "Root", .variables = {"String"}});
    for (Label state : {root, child, grandChild, sibling}) {
      s.Bind(state);
      s.Op(YIELD);
    }
  }

  // The tags of the state variables, bottom first.
  std::vector<u8> Tags(Process_t* p) {
    std::vector<u8> tags;
    for (u32 i = 0; i < p->GetStateVariables().GetCount(); ++i)
      tags.push_back(p->GetStateVariables().At(i).GetTag());
    return tags;
  }
  // A state is identified by its code address, which must come from the script that declares it.
  void Switch(Process_t* p, Label state) { p->SwitchState(s.Address(state), false); }

  TestScript s;
  Label root, child, grandChild, sibling;
  // Bool has no tag of its own and shows as I. String and Probe both show as O, so a test that
  // must tell them apart asks for the type name.
  static constexpr u8 I = ScriptValue_t::TagInt, F = ScriptValue_t::TagFloat, O = ScriptValue_t::TagObject;
};

TEST_F(StateVariableTest, SwitchesMoveOnlyTheVariablesOfStatesLeftAndEntered) {
  Process_t* p = Start(s);
  p->Execute();
  EXPECT_EQ(Tags(p), (std::vector<u8>{I}));
  // A marker in Root's variable: 41 must still be there after the switches below, which a variable
  // removed and made again would not keep.
  p->GetStateVariables().At(0).AddInt(41);
  Switch(p, child);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I, F, O}));
  EXPECT_EQ(ProbeObject::s_alive, 1);
  Switch(p, grandChild);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I, F, O, I}));
  // Back up to an enclosing state, then across to a sibling: the root's variable stays.
  Switch(p, child);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I, F, O}));
  // Child and Sibling meet in Root, so Float and Probe go, which ends the probe object, and String
  // is made above the kept Int.
  Switch(p, sibling);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I, O}));
  EXPECT_EQ(ProbeObject::s_alive, 0);
  EXPECT_STREQ(p->GetStateVariables().At(1).GetObject()->GetTypeName(), "String");
  EXPECT_EQ(p->GetStateVariables().At(0).GetInt(), 41);
  // Root encloses Sibling, so no variable is made and only the String goes.
  Switch(p, root);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I}));
  EXPECT_STREQ(p->GetStateName(), "Root");
  EXPECT_EQ(FatalCalls(), 0);
}

// Own has no parent state and so shares none with Child. A switch either way empties the stack and
// builds it again, from F, F to I, F, O and back.
TEST_F(StateVariableTest, SwitchIntoAParentImagesStateRebuildsTheStack) {
  TestScript derived("Derived");
  derived.Extends(s, "Nested.ppo");
  Label own = derived.NewLabel();
  derived.Bind(derived.entry);
  derived.Op(STARTSTATE).Code(own).Op(END);
  derived.State("Own", own, {.variables = {"Float", "Float"}});
  derived.Bind(own);
  derived.Op(YIELD);
  VMImageInfo_t* parent = LoadKept(s);
  Process_t* p = StartImage(LoadKept(derived, parent));
  p->Execute();
  EXPECT_EQ(Tags(p), (std::vector<u8>{F, F}));
  // Child's address comes from the parent's script and is valid here too: the offsets of an image
  // and its parents form one range, so the offset alone finds the image.
  Switch(p, child);
  EXPECT_EQ(Tags(p), (std::vector<u8>{I, F, O}));
  p->SwitchState(derived.Address(own), false);
  EXPECT_EQ(Tags(p), (std::vector<u8>{F, F}));
  // 12345 lies in neither image, so the switch raises the exception.
  p->SwitchState(12345, false);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Invalid state address"));
  EXPECT_EQ(m_fatal.checks().back(), "the code offset lies in the image or one of its parents");
}

TEST_F(ProcessStateTest, EventsReachTheirHandlerOrTheUnknownEventHandler) {
  TestScript s("Listener");
  Label idle = s.NewLabel(), onHit = s.NewLabel(), onOther = s.NewLabel();
  s.DeclareEvent("Hit", {"Int", "Float", "String"});
  s.Construct(idle);
  s.State("Idle", idle, {.handlers = {{"Hit", onHit}, {"UnknownEvent", onOther}}});
  s.Bind(idle);
  s.Op(YIELD).Jmp(idle);
  // The handler reads field 0 of the event in the current-event slot (raw variable 0).
  s.Bind(onHit);
  // The pushed 0 is the field number for stackIdx. The one result stays on the stack as the
  // argument of note, so a Hit with 42 in field 0 notes '42' and then the event's name.
  s.Op(PUSHI).S32(0);
  s.Op(CALLNV).U16(0).U16(s.String("stackIdx")).U16(1).S32(CallWord(1, 1));
  s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(0, 1, true));
  s.Op(PUSHEVENTNAME).Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(0, 1, true));
  s.Op(YIELD);
  s.Bind(onOther);
  // This handler notes the state's name, so 'Idle' in the notes means that an event without a
  // handler of its own was delivered.
  s.Op(PUSHSTATENAME).Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(0, 1, true));
  s.Op(YIELD);

  Process_t* p = Start(s);
  // Events wait while the constructor runs.
  Post(p, "Stranger");
  EXPECT_EQ(p->GetQueuedEventCount(), 1u);
  p->Execute();
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Idle"}));

  // Declared as 'Hit' and found as 'hit': the lookup ignores case. The new event already has a
  // field for each declared type, in order, so the test sets only the integer.
  ScriptEvent_t* hit = p->CreateEventById(m_vm->GetEventIds()->FindId("hit"));
  ASSERT_TRUE(hit);
  ASSERT_EQ(hit->GetFieldCount(), 3u);
  EXPECT_EQ(hit->Field(1).GetTag(), ScriptValue_t::TagFloat);
  EXPECT_STREQ(hit->Field(2).GetObject()->GetTypeName(), "String");
  hit->Field(0).SetInt(42);
  m_vm->QueueAndDeliver(p, hit);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Idle", "42", "Hit"}));
  EXPECT_EQ(p->GetQueuedEventCount(), 0u);
  // The current-event slot is in use only while a handler runs; afterwards the placeholder name is
  // answered.
  EXPECT_STREQ(p->GetCurrentEventName(), "<NoCurrentEventName>");
  // An event the script does not declare gives null rather than an exception, as the count of
  // fatal calls below confirms.
  EXPECT_EQ(p->CreateEventById(m_vm->GetEventIds()->GetId("Undeclared")), nullptr);
  EXPECT_EQ(FatalCalls(), 0);
}

// The ring has 128 records addressed by slot, not by age. Slot 0 takes the constructor's switch,
// slot 1 both Pings, slot 2 the Pong; the notes fill slots 3 to 126, so the next Pong lands in 127
// and the one after it in 0.
TEST_F(ProcessStateTest, TraceRingCountsRepeatsAndWraps) {
  TestScript s("Tracer");
  Label idle = s.NewLabel(), any = s.NewLabel();
  s.Construct(idle);
  s.State("Idle", idle, {.handlers = {{"UnknownEvent", any}}});
  s.Bind(idle);
  s.Op(YIELD).Jmp(idle);
  s.Bind(any);
  s.Op(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  Post(p, "Ping");
  Post(p, "Ping");
  Post(p, "Pong");
  // Constructor switch, Ping twice, Pong.
  EXPECT_EQ(p->GetTraceRecord(0).kind, TraceRecord::StateSwitch);
  EXPECT_EQ(p->GetTraceRecord(1).count, 2u);
  EXPECT_EQ(p->GetTraceRecord(2).kind, TraceRecord::EventReceived);
  // Equal notes are not merged as repeated events are, so 124 of them take 124 slots. Each is
  // handed over as a heap copy of its own.
  for (int i = 3; i < 127; ++i) p->AddTraceNote(strdup("note"));
  Post(p, "Pong");
  Post(p, "Pong");
  // The second Pong comes right after the ring wrapped: it is not counted in the previous record.
  EXPECT_EQ(p->GetTraceRecord(127).count, 1u);
  EXPECT_EQ(p->GetTraceRecord(0).kind, TraceRecord::EventReceived);
  EXPECT_EQ(p->GetTraceRecord(0).count, 1u);

  // Lines logged earlier could satisfy the checks below, so the log is emptied to hold the dump
  // alone.
  m_log.Clear();
  p->DumpAI();
  EXPECT_TRUE(Logged(std::string(47, '=')));
  EXPECT_TRUE(Logged("Script: Tracer"));
  EXPECT_TRUE(Logged("Received event Ping  (2 times)"));
  EXPECT_TRUE(Logged("] Note 'note'"));
  // The wrapped Pong overwrote slot 0, which held the only state switch.
  EXPECT_FALSE(Logged("SwitchState from"));
}

TEST_F(ProcessStateTest, DumpsNameThreadsAndTheirParents) {
  TestScript s("Spawner");
  Label idle = s.NewLabel(), worker = s.NewLabel();
  s.Construct(idle);
  s.State("Idle", idle);
  s.State("Worker", worker, {.variables = {"Int"}});
  s.Bind(idle);
  // The second YIELD keeps the next run from spawning again; only the run after that would jump
  // back to SPAWN.
  s.Op(SPAWN).Code(worker).Op(YIELD).Op(YIELD).Jmp(idle);
  s.Bind(worker);
  s.Note("working").Op(YIELD).Jmp(worker);
  Process_t* p = Start(s);
  m_vm->RunAll();
  // The thread joins the table and runs in the frame it was spawned in.
  m_vm->RunAll();
  ASSERT_EQ(m_vm->GetProcessCount(), 2u);
  Process_t* thread = m_vm->GetProcess(1);
  EXPECT_EQ(thread->GetParent(), p);
  EXPECT_EQ(p->GetThreads().size(), 1u);
  EXPECT_STREQ(thread->GetStateName(), "Worker");
  EXPECT_EQ(thread->GetStateVariables().GetCount(), 1u);
  // A thread shares its parent's globals but has state variables of its own.
  EXPECT_EQ(thread->GetDataSegment(), p->GetDataSegment());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"working"}));

  thread->DumpVMStatus();
  EXPECT_TRUE(Logged("    Process type        : Thread"));
  EXPECT_TRUE(Logged("    Parent              : 0x"));
  // The thread's dump has a Parent line, which would defeat the check below that a top-level
  // process has none.
  m_log.Clear();
  p->DumpVMStatus();
  EXPECT_TRUE(Logged("Dumping VM Status\n~~~~~~~~~~~~~~~~~\n"));
  EXPECT_TRUE(Logged("    Exec mode           : user"));
  EXPECT_TRUE(Logged("    Process type        : Top-level process"));
  EXPECT_TRUE(Logged("    Priority            : 10"));
  EXPECT_TRUE(Logged("    Data stack          : 0 (max = 40)"));
  EXPECT_FALSE(Logged("Parent"));

  // The parent takes its threads with it.
  m_vm->KillProcess(p);
  EXPECT_EQ(m_vm->GetProcessCount(), 0u);
}

TEST_F(ProcessStateTest, AbstractScriptsAreReported) {
  TestScript s("Abstract");
  Label idle = s.NewLabel();
  s.Construct(idle);
  s.State("Idle", idle);
  s.Bind(idle);
  s.Op(YIELD);
  // A function table entry without code makes the script abstract. Start alone reports it, before
  // any run.
  s.Function(PpoAssembler::NoLabel);
  Start(s);
  EXPECT_TRUE(Logged("Script Exception: Tried to instatiate non-instantiable base-script"));
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"only an instantiable script makes a process"});
}

TEST_F(ProcessStateTest, GlobalsAreBoundFromTheDataExchange) {
  RecordingMaker interfaces;
  RunTimeTypeLibrary_t::GetInstance()->addNifType("Geom_If", "ZGEOMREF", 4, 1, &interfaces, 2);
  ZGEOM self("Self");
  m_database->geoms[8] = &self;
  TestScript s("Globals");
  s.DeclareUserType("Pair", {"Int", "String"});
  // The start value is no valid handle; it shows that binding replaces what the image holds in the
  // word.
  u32 pair = s.DataWord(0xDEADBEEF), geom = s.DataWord(), probe = s.DataWord();
  s.UserTypeGlobal(pair, "Pair");
  // Unlike Pair, Probe is not declared in the script. The message about the required user type is
  // logged for it, yet a probe object is made and bound.
  s.UserTypeGlobal(probe, "Probe");
  s.ReferenceGlobal(geom, "Geom_If");
  Label idle = s.NewLabel();
  s.Construct(idle);
  s.State("Idle", idle);
  s.Bind(idle);
  s.Op(YIELD);
  CSkeinDataExchange exchange;
  // Reference 8 leads through the database to self, whose address the registered maker must
  // receive as its datum.
  exchange.AddReference(CSkeinDataExchange::ThisGeomRefName, 8, "Geom_If");
  // Start binds the globals while it makes the process, so no run is needed before they are read.
  Process_t* p = Start(s, &exchange);

  u32 handle = 0;
  ASSERT_TRUE(p->ReadDataWord(pair, &handle));
  auto* record = dynamic_cast<OpaqueUserType_t*>(OpaqueType_t::FromHandle(handle));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetFieldCount(), 2u);
  EXPECT_EQ(record->GetMaker(), p->GetObjectFactory());
  ASSERT_TRUE(p->ReadDataWord(geom, &handle));
  EXPECT_TRUE(OpaqueType_t::FromHandle(handle));
  EXPECT_EQ(interfaces.datum, reinterpret_cast<uword>(&self));
  ASSERT_TRUE(p->ReadDataWord(probe, &handle));
  EXPECT_EQ(ProbeObject::s_alive, 1);
  EXPECT_TRUE(Logged("Unable to produce required user type 'Probe'"));
  m_vm->KillProcess(p);
  EXPECT_EQ(ProbeObject::s_alive, 0);
}

TEST_F(ProcessStateTest, TextsAreNamedByTheirPositionInTheImages) {
  TestScript s("Texts");
  Label idle = s.NewLabel();
  s.Construct(idle);
  s.State("Idle", idle);
  s.Bind(idle);
  s.Op(YIELD);
  Process_t* p = Start(s);
  // Positions go by address, not by spelling: the same pointer must come back, and a literal from
  // outside the images has no position.
  const char* text = p->GetImage()->GetCommonString(s.String("Idle"));
  s32 position = -1;
  ASSERT_TRUE(p->GetTextPosition(text, &position));
  EXPECT_EQ(p->GetTextAtPosition(position), text);
  EXPECT_FALSE(p->GetTextPosition("elsewhere", &position));
  EXPECT_EQ(p->GetTextAtPosition(1 << 20), nullptr);
}

}  // namespace
