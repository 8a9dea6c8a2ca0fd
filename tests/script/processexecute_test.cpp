// The interpreter loop: budget, constructor, calls and frames, native calls, casts, sleeping and
// waiting, handler forwarding, critical sections and the script exceptions.
#include <bit>

#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

class ExecuteTest : public ProcessTest {
 protected:
  // Runs the constructor and answers the process.
  Process_t* Constructed(const TestScript& s) {
    // The first Execute of a new process runs only the constructor, so the next one begins at the
    // state's first instruction.
    Process_t* p = Start(s);
    p->Execute();
    return p;
  }
  // Counts from the bottom of the stack, whatever the frame base is.
  ScriptValue_t& Stack(Process_t* p, u32 i) { return p->GetDataStack().At(i); }
};

TEST_F(ExecuteTest, PriorityIsTheNumberOfInstructionsPerRun) {
  TestScript s("Looper");
  // MainState writes the constructor and opens the state Main, so the operations that follow are
  // Main's code and the label marks its first instruction.
  Label loop = MainState(s);
  s.Op(NOP).Op(NOP).Op(NOP).Jmp(loop);
  Process_t* p = Start(s);
  ASSERT_EQ(p->GetRunState(), Process_t::Constructing);
  EXPECT_EQ(p->GetPriority(), 10);

  // The constructor runs without budget and ends before the state's first instruction.
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 2u);
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
  EXPECT_STREQ(p->GetStateName(), "Main");
  EXPECT_EQ(p->GetInstructionOffset(), s.Address(loop));

  // The loop has four instructions, so ten are two rounds and two NOPs. A NOP is one byte long,
  // which puts the stop at loop + 2. With priority 3 the next run goes on from there: NOP, JMP,
  // NOP.
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 10u);
  EXPECT_EQ(p->GetInstructionOffset(), s.Address(loop) + 2);
  p->SetPriority(3);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 3u);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ExecuteTest, AtomicRunsPastTheBudget) {
  TestScript s("Atomic");
  MainState(s);
  s.Op(ATOMIC).S32(4);
  // Ten NOPs are more than the run takes, so the end of the code does not decide the count.
  for (int i = 0; i < 10; ++i) s.Op(NOP);
  Process_t* p = Constructed(s);
  p->SetPriority(2);
  p->Execute();
  // The atomic instruction and the five after it.
  EXPECT_EQ(p->GetInstructionCount(), 6u);
}

// Run by run: SETBUDGET 2 leaves two more instructions, so the first run counts 3 and the second
// only finishes the block. The third sets priority 4. The fourth sets priority 0, which lifts the
// limit within the same run: PUSHI, SETPRIO, 20 NOPs and YIELD make 23, although the run began
// with a priority of 4.
TEST_F(ExecuteTest, BudgetInstructions) {
  TestScript s("Budget");
  MainState(s);
  s.Op(SETBUDGET).S32(2).Op(NOP).Op(NOP).Op(NOP).Op(YIELD);
  s.Op(PUSHI).S32(4).Op(SETPRIO).Op(NOP).Op(YIELD);
  s.Op(PUSHI).S32(0).Op(SETPRIO);
  for (int i = 0; i < 20; ++i) s.Op(NOP);
  s.Op(YIELD);
  // Pushing a string costs nothing.
  for (int i = 0; i < 5; ++i) s.Op(PUSHS).U16(s.String("free"));
  for (int i = 0; i < 5; ++i) s.Op(NOP);
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 3u);
  p->Execute();  // the rest of the first block
  p->Execute();
  EXPECT_EQ(p->GetPriority(), 4);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 23u);
  // The five string pushes are not charged to the budget of 3, so the run takes them and three
  // NOPs. The instruction count still includes them, hence 8.
  p->SetPriority(3);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 8u);
  EXPECT_STREQ(Stack(p, 4).GetCStr(), "free");
}

TEST_F(ExecuteTest, VariablesAddressFrameStateAndDataSegment) {
  TestScript s("Variables");
  u32 word = s.DataWord(77);
  MainState(s, {.variables = {"Int", "Float"}});
  // FRAME 0 puts the frame base at the present count, 2, so the 1 and the 2 lie below it. The 3 is
  // pushed above the base, and the indexes read here do not reach it.
  s.Op(PUSHI).S32(1).Op(PUSHI).S32(2).Op(FRAME).S32(0).Op(PUSHI).S32(3).Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  // Data stack below the frame base: 0xFFFF is the value just below it.
  EXPECT_EQ(p->TypedVariable(0xFFFF)->GetInt(), 2);
  EXPECT_EQ(p->TypedVariable(0xFFFE)->GetInt(), 1);
  // State variables from 0xBFFF down.
  EXPECT_EQ(p->TypedVariable(0xBFFE)->GetTag(), ScriptValue_t::TagFloat);
  u32 value = 0;
  EXPECT_TRUE(p->ReadDataWord(word, &value));
  EXPECT_EQ(value, 77u);
  // Checked before the failing reads that follow, since each of those adds a call.
  EXPECT_EQ(FatalCalls(), 0);
  // 0xC000 is the far end of the data stack's indexes, far below the two values there, and 0xBFFD
  // would be a third state variable where there are two. Each answers null and raises one
  // exception.
  EXPECT_EQ(p->TypedVariable(0xC000), nullptr);
  EXPECT_EQ(p->TypedVariable(0xBFFD), nullptr);
  // Four bytes from this place would run past the end of the data segment, so the read is refused
  // as a whole.
  EXPECT_FALSE(p->ReadDataWord(word + 2, &value));
  const std::string inStack = "the variable's position lies below its stack's count";
  EXPECT_EQ(m_fatal.checks(),
            (std::vector<std::string>{inStack, inStack, "u64(offset) + 4 <= u64(m_dataEnd - m_dataBegin)"}));
}

TEST_F(ExecuteTest, ConstructorWithoutStartStateIsTerminated) {
  TestScript s("Orphan");
  s.Bind(s.entry);
  // The constructor ends without STARTSTATE and leaves the process no state to run.
  s.Op(END);
  s.State("Idle", s.Here());
  s.Op(YIELD);
  ZGEOM statue("Statue");
  m_database->geoms[3] = &statue;
  Process_t* p = Start(s);
  // With an owner reference the message can name the process after its geom, here 'Statue'.
  p->SetOwnerRef(3);
  m_vm->RunAll();
  EXPECT_TRUE(
      Logged("ERROR: No 'setStartState' statement encountered during constructor init of 'Statue' "
             "(Orphan). Due for termination."));
  EXPECT_EQ(m_vm->GetProcessCount(), 0u);
}

TEST_F(ExecuteTest, TerminateEndsTheRunAndTheRunnerKills) {
  TestScript s("Quitter");
  MainState(s);
  // TERMINATE ends the run on the spot, so 'never' must stay out of the notes.
  s.Note("last").Op(TERMINATE).Note("never");
  Process_t* p = Start(s);
  Process_t* other = Start(s);
  // The first frame runs the constructors, the second ends the first process and the third ends
  // the other.
  m_vm->RunAll();
  m_vm->RunAll();
  EXPECT_FALSE(m_vm->HasProcess(p));
  // The second process moved into the first place and ran one frame later.
  EXPECT_TRUE(m_vm->HasProcess(other));
  m_vm->RunAll();
  EXPECT_EQ(m_vm->GetProcessCount(), 0u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"last", "last"}));
}

TEST_F(ExecuteTest, CallsAndFramesMoveResultsIntoPlace) {
  TestScript s("Caller");
  Label function = s.NewLabel();
  MainState(s);
  s.Op(PUSHI).S32(1).Op(PUSHI).S32(2).Op(CALL).Code(function).Op(YIELD);
  s.Bind(function);
  // On entry the stack is 1, 2. FRAME 0 sets the base to 2, above the arguments, and the push
  // gives 1, 2, 7. FRAME -2 takes the base back to 0 and moves what lay above the old base down to
  // the new one, so the 7 replaces the arguments. The function must undo its frame itself before
  // RET.
  s.Op(FRAME).S32(0).Op(PUSHI).S32(7).Op(FRAME).S32(-2).Op(RET);
  Process_t* p = Constructed(s);
  p->Execute();
  ASSERT_EQ(p->GetDataStack().GetCount(), 1u);
  EXPECT_EQ(Stack(p, 0).GetInt(), 7);
  EXPECT_EQ(p->GetCallStack().GetCount(), 0u);
  EXPECT_EQ(p->GetFrameBase(), 0);
}

// Base's Main calls entry 0 of the function table. Run by a Derived process the same code reaches
// Derived's function, so a derived script overrides by table position, and the order of Function
// calls matters.
TEST_F(ExecuteTest, FunctionCallsUseTheProcessImagesTable) {
  TestScript base("Base");
  Label baseFunction = base.NewLabel();
  base.Function(baseFunction);
  Label baseMain = MainState(base);
  base.Op(CALLF).U16(0).Op(YIELD);
  base.Bind(baseFunction);
  base.Note("base").Op(RET);
  TestScript derived("Derived");
  derived.Extends(base, "Base.ppo");
  derived.Bind(derived.entry);
  // Derived has no state of its own and starts in Base's Main, given by its address in the parent.
  derived.Op(STARTSTATE).S32(s32(base.Address(baseMain))).Op(END);
  Label derivedFunction = derived.Here();
  derived.Note("derived").Op(RET);
  derived.Function(derivedFunction);
  VMImageInfo_t* parent = LoadKept(base);
  // The derived process is started first and so runs first in each frame, which gives the order of
  // the notes.
  StartImage(LoadKept(derived, parent));
  StartImage(parent);
  m_vm->RunAll();
  m_vm->RunAll();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"derived", "base"}));
}

// CallWord takes the number of results, the number of arguments and whether a new object is made
// for the call. The arguments and the temporary probes are gone afterwards: two results stay on
// the stack, the third call keeps none, and the only probe alive is the state variable's.
TEST_F(ExecuteTest, NativeCallsOnNewStackAndVariableObjects) {
  TestScript s("Natives");
  MainState(s, {.variables = {"Probe"}});
  // On a new object, with one argument and one result.
  s.Op(PUSHI).S32(5);
  s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(1, 1, true));
  // On the object on the stack top.
  s.Op(PUSHI).S32(6).Op(NEWDEF).Text("Probe");
  s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(1, 1));
  // On the state variable (the first state variable is index 0xBFFF).
  s.Op(PUSHI).S32(8);
  s.Op(CALLNV).U16(0xBFFF).U16(s.String("note")).U16(0).S32(CallWord(0, 1));
  s.Op(YIELD);
  Process_t* p = Constructed(s);
  EXPECT_EQ(ProbeObject::s_alive, 1);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"5", "6", "8"}));
  ASSERT_EQ(p->GetDataStack().GetCount(), 2u);
  EXPECT_EQ(Stack(p, 0).GetInt(), 1);
  EXPECT_EQ(Stack(p, 1).GetInt(), 2);
  EXPECT_EQ(ProbeObject::s_alive, 1);
  EXPECT_EQ(FatalCalls(), 0);
}

// The run stops right after the call that queued the event, and the handler runs before Execute
// returns. 'after post' therefore needs a second run, although no YIELD stands before it.
TEST_F(ExecuteTest, NativeCallThatQueuesEventsEndsTheRun) {
  TestScript s("Poster");
  Label ping = s.NewLabel();
  MainState(s, {.handlers = {{"Ping", ping}}});
  s.Post("Ping").Note("after post").Op(YIELD);
  s.Bind(ping);
  s.Note("ping").Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"ping"}));
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"ping", "after post"}));
}

struct CastCase {
  ScriptValue_t value;
  const char* type;
  u8 tag;
  // The raw 32 bits of the result, so that float results are compared bit by bit.
  u32 payload;
};

TEST_F(ExecuteTest, CastsConvertTheStackTop) {
  auto Int = [](s32 v) {
    ScriptValue_t value;
    value.SetInt(v);
    return value;
  };
  auto Float = [](float v) { return ScriptValue_t::MakeFloat(v); };
  auto bits = [](float v) { return std::bit_cast<u32>(v); };
  // The tag of the value and the type name, in any case, choose the conversion. Floats become
  // integers by truncation toward zero (-2.5 gives -2) and stop at the largest integer (1e20). An
  // integer cast to bool becomes 0 or 1, while the float 2.9 becomes 2. Reference types leave the
  // value as it is. Probe adds 1000 to the payload it receives: 9 gives 1009, and 2.0 gives its
  // bit pattern plus 1000, so the cast hands over bits and not a number.
  const CastCase cases[] = {
      {Int(5), "bool", ScriptValue_t::TagInt, 1},
      {Int(5), "Int", ScriptValue_t::TagInt, 5},
      {Int(5), "StateRef", ScriptValue_t::TagInt, 5},
      {Int(3), "Float", ScriptValue_t::TagFloat, bits(3.0f)},
      {Int(7), "Fuzzy", ScriptValue_t::TagFloat, bits(1.0f)},
      {Int(0), "Fuzzy", ScriptValue_t::TagFloat, bits(0.0f)},
      {Int(9), "SceneRef", ScriptValue_t::TagInt, 9},
      {Int(9), "Probe", ScriptValue_t::TagInt, 1009},
      {Float(-2.5f), "Int", ScriptValue_t::TagInt, u32(-2)},
      {Float(2.9f), "Bool", ScriptValue_t::TagInt, 2},
      {Float(1e20f), "Int", ScriptValue_t::TagInt, 0x7FFFFFFF},
      {Float(0.5f), "ActorRef", ScriptValue_t::TagFloat, bits(0.5f)},
      {Float(2.0f), "Probe", ScriptValue_t::TagInt, bits(2.0f) + 1000},
  };
  for (const CastCase& c : cases) {
    TestScript s("Cast");
    MainState(s);
    // The push must give the value the tag of the case, since the cast reads the tag.
    if (c.value.GetTag() == ScriptValue_t::TagInt) {
      s.Op(PUSHI).S32(c.value.GetInt());
    } else {
      s.Op(PUSHF).F32(c.value.GetFloat());
    }
    s.Op(CAST).Text(c.type).Op(YIELD);
    Process_t* p = Constructed(s);
    p->Execute();
    ASSERT_EQ(p->GetDataStack().GetCount(), 1u) << c.type;
    EXPECT_EQ(Stack(p, 0).GetTag(), c.tag) << c.type;
    EXPECT_EQ(Stack(p, 0).GetPayload(), c.payload) << c.type;
    // Each case has a process of its own, ended here so that it adds nothing to the next one or to
    // the probe count below.
    m_vm->KillProcess(p);
  }
  EXPECT_EQ(FatalCalls(), 0);
  EXPECT_EQ(ProbeObject::s_alive, 0);
}

TEST_F(ExecuteTest, CastOfAnObjectPushesItsCopy) {
  TestScript s("CastObject");
  MainState(s);
  // NEWDEF gives an object for Probe but plain numbers for 'int' and 'FLOAT', whose names match in
  // any case.
  s.Op(NEWDEF).Text("Probe").Op(CAST).Text("Probe").Op(NEWDEF).Text("int").Op(NEWDEF).Text("FLOAT");
  s.Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  // One slot for each NEWDEF: the copy takes the place of the original, which leaves it with a
  // single reference.
  ASSERT_EQ(p->GetDataStack().GetCount(), 3u);
  EXPECT_STREQ(Stack(p, 0).GetObject()->GetTypeName(), "Probe");
  EXPECT_EQ(Stack(p, 0).GetObject()->GetRefCount(), 1);
  EXPECT_EQ(Stack(p, 1).GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(Stack(p, 2).GetTag(), ScriptValue_t::TagFloat);
}

// The first number of a sleep says whether it yields. SLEEPI with 1 stops until 0 + 0.5 seconds,
// and a wake time that is just reached counts as over. SLEEP with 0 goes on at once and leaves its
// time to the following WAITEVENT, which then runs out at 5.0 + 1.0 = 6.0 seconds.
TEST_F(ExecuteTest, SleepAndWaitResumeOnTimeAndOnEvent) {
  TestScript s("Sleeper");
  MainState(s);
  s.Op(SLEEPI).S32(1).F32(0.5f).Note("woke").Op(WAITEVENT).Note("event");
  s.Op(PUSHF).F32(1.0f).Op(PUSHI).S32(0).Op(SLEEP).Op(WAITEVENT).Note("timed out").Op(YIELD);
  Process_t* p = Constructed(s);

  p->Execute();
  EXPECT_EQ(p->GetRunState(), Process_t::Sleeping);
  EXPECT_FLOAT_EQ(p->GetWakeTime(), 0.5f);
  // Half-way to the wake time, Execute returns without running an instruction.
  m_system.SetEngineSeconds(0.25f);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 0u);
  m_system.SetEngineSeconds(0.5f);
  p->Execute();
  EXPECT_EQ(p->GetRunState(), Process_t::WaitForEvent);
  // A wait without a time-out does not end however late it gets.
  m_system.SetEngineSeconds(5.0f);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"woke"}));

  // An event without a handler still wakes the process.
  Post(p, "Anything");
  // The event only changes the run state; the code after WAITEVENT goes on with the next Execute.
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
  p->Execute();
  // A sleep that does not yield becomes the next wait's time-out.
  EXPECT_EQ(p->GetRunState(), Process_t::WaitForEventTO);
  EXPECT_FLOAT_EQ(p->GetWakeTime(), 6.0f);
  m_system.SetEngineSeconds(5.5f);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"woke", "event"}));
  m_system.SetEngineSeconds(6.0f);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"woke", "event", "timed out"}));
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
}

// WAITNAME only stores the name and WAITEVENT does the waiting. Other events still reach their
// handlers meanwhile, so Close is handled and the process waits on. The match ignores case, and
// the stored name is cleared once it has served.
TEST_F(ExecuteTest, NamedWaitWakesOnlyForItsEvent) {
  TestScript s("Named");
  Label close = s.NewLabel();
  MainState(s, {.handlers = {{"Close", close}}});
  s.Op(WAITNAME).Text("Open").Op(WAITEVENT).Note("opened").Op(YIELD);
  s.Bind(close);
  s.Note("close handled").Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_STREQ(p->GetAwaitedEventName(), "Open");
  Post(p, "Close");
  EXPECT_EQ(p->GetRunState(), Process_t::WaitForEvent);
  Post(p, "OPEN");
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
  EXPECT_EQ(p->GetAwaitedEventName(), nullptr);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"close handled", "opened"}));
}

// WAITUNTIL takes the tested value from the stack. On zero it sets the position back to the test
// and ends the run: two instructions are counted, not the ten a plain loop would use up.
TEST_F(ExecuteTest, WaitUntilRepeatsItsTestNextRun) {
  TestScript s("Until");
  Label test = s.NewLabel();
  MainState(s);
  s.Bind(test);
  s.Op(PUSHI).S32(0).Op(WAITUNTIL).Code(test).Note("never");
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_EQ(p->GetInstructionCount(), 2u);
  EXPECT_EQ(p->GetInstructionOffset(), s.Address(test));
  EXPECT_TRUE(Notes().empty());
}

// A handler must run to its end, so each of the three instructions is refused with a log line and
// the next one is carried out. The run state stays Running, which shows that no sleep or wait was
// left behind.
TEST_F(ExecuteTest, HandlersRefuseSleepingAndWaiting) {
  TestScript s("Refuser");
  Label knock = s.NewLabel();
  MainState(s, {.handlers = {{"Knock", knock}}});
  s.Op(YIELD);
  s.Bind(knock);
  s.Op(SLEEPI).S32(1).F32(1.0f).Op(WAITEVENT).Op(WAITNAME).Text("X").Note("handler went on").Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  Post(p, "Knock");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"handler went on"}));
  EXPECT_TRUE(Logged("Unable to perform 'sleep()' during event handling (<Unable to resolve object name>:"));
  EXPECT_TRUE(Logged("Unable to perform 'waitforevent()' during event handling"));
  EXPECT_TRUE(Logged("Unable to perform 'waitfornamedevent()' during event handling"));
  EXPECT_EQ(p->GetRunState(), Process_t::Running);
}

TEST_F(ExecuteTest, SuperJumpsToAnotherStatesHandler) {
  TestScript s("Super");
  Label base = s.NewLabel(), baseKnock = s.NewLabel(), mainKnock = s.NewLabel(), mainRing = s.NewLabel();
  Label main = MainState(s, {.handlers = {{"Knock", mainKnock}, {"Ring", mainRing}}});
  s.Op(YIELD).Jmp(main);
  // Entry 0 of the function table, through which SUPERF below finds the same state.
  s.Function(base);
  s.State("Base", base, {.handlers = {{"Knock", baseKnock}}});
  s.Bind(base);
  s.Op(YIELD);
  s.Bind(baseKnock);
  s.Note("base knock").Op(YIELD);
  // Knock: forwarded to Base's handler with control word 2.
  s.Bind(mainKnock);
  // SUPER is a jump and not a call: the YIELD of Base's handler ends the whole handling, and
  // nothing returns here.
  s.Op(SUPER).Code(base).S32(2).Note("not reached");
  // Ring: Base has no handler; SUPER goes on, SUPERF ends the handler.
  s.Bind(mainRing);
  s.Op(SUPER).Code(base).S32(-1).Note("ring went on").Op(SUPERF).U16(0).S32(-1).Note("not reached");
  Process_t* p = Constructed(s);
  p->Execute();
  Post(p, "Knock");
  u32 controlWord = 0;
  EXPECT_TRUE(p->ReadDataWord(p->GetImage()->GetControlWordSlot(), &controlWord));
  EXPECT_EQ(controlWord, 2u);
  Post(p, "Ring");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"base knock", "ring went on"}));
}

// JMPSET stores the control word and jumps. JCW jumps if the word is 1 and JNCW if it is not; the
// 3 shows that the comparison is with 1 and not with zero. A jump not taken would note 'wrong'.
TEST_F(ExecuteTest, ControlWordJumps) {
  TestScript s("Control");
  Label set = s.NewLabel(), yes = s.NewLabel(), reset = s.NewLabel(), no = s.NewLabel();
  MainState(s);
  s.Op(JMPSET).Code(set).S32(1);
  s.Bind(set);
  s.Op(JCW).Code(yes).Note("wrong");
  s.Bind(yes);
  s.Note("word is 1").Op(JMPSET).Code(reset).S32(3);
  s.Bind(reset);
  s.Op(JNCW).Code(no).Note("wrong");
  s.Bind(no);
  s.Note("word is not 1").Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"word is 1", "word is not 1"}));
}

// Inside the section the native call neither ends the run nor starts the handler. The event is
// delivered at ENDCRIT, which ends the run there, so 'after' is still missing from the notes.
TEST_F(ExecuteTest, CriticalSectionHoldsEventsBack) {
  TestScript s("Critical");
  Label ping = s.NewLabel();
  MainState(s, {.handlers = {{"Ping", ping}}});
  s.Op(BEGINCRIT).Post("Ping").Note("still critical").Op(ENDCRIT).Note("after");
  s.Op(YIELD);
  s.Bind(ping);
  s.Note("ping").Op(YIELD);
  Process_t* p = Constructed(s);
  p->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"still critical", "ping"}));
  EXPECT_FALSE(p->InSupervisorMode());
}

// An invalid opcode and TRAP are reported and the run goes on, so one Execute reaches all three
// faults. RET fails because no CALL came before it.
TEST_F(ExecuteTest, ScriptExceptionsCallTheHook) {
  TestScript s("Faults");
  Label main = MainState(s);
  s.Op(0x83).Op(NOP).Op(TRAP).Op(RET);
  Process_t* p = Constructed(s);
  p->Execute();
  // The message gives the address of the opcode byte itself, which is Main's first byte.
  const std::string invalid =
      "Script Exception: Invalid script opcode. IP : " + std::to_string(s.Address(main));
  EXPECT_TRUE(Logged(invalid));
  EXPECT_EQ(m_fatal.checks(), (std::vector<std::string>{invalid, "the script reaches no trap instruction",
                                                        "m_callStack.GetCount() > 0"}));
  // Code that runs off its end ends the run.
  TestScript t("RunsOff");
  MainState(t);
  t.Op(NOP);
  Process_t* q = Constructed(t);
  q->Execute();
  // Three from the first script and one from this one.
  EXPECT_EQ(FatalCalls(), 4);
  EXPECT_EQ(m_fatal.checks().back(), "m_ip.image && u64(m_ip.position) + n <= m_ip.image->GetCodeLength()");
}

// An instruction that takes more values than the stack holds, and the check that stops it.
struct UnderflowCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Writes the start of Main, with too few values on the stack; the test adds the YIELD. A plain
  // function pointer, so the lambdas of the table cannot capture.
  void (*emit)(TestScript& s);
  // The exact text the hook receives. Rewording the check in the engine breaks the case.
  const char* check;
};

// ExecuteTest is a test fixture already, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class StackUnderflowTest : public ExecuteTest, public testing::WithParamInterface<UnderflowCase> {};

TEST_P(StackUnderflowTest, TheHookNamesTheFailedCheck) {
  TestScript s("Underflow");
  MainState(s);
  GetParam().emit(s);
  s.Op(YIELD);
  Process_t* p = Constructed(s);
  {
    // Within this scope a failed check throws, which leaves Execute in the middle of the
    // instruction. The scope ends before the process is killed, so that runs with the former hook
    // again.
    ScopedFatalHook unwinding(ScopedFatalHook::Throw);
    EXPECT_CHECK_FAILS(p->Execute(), GetParam().check);
  }
  // The message was logged before the throw, so it outlives the unwinding.
  EXPECT_TRUE(Logged(std::string("ERROR: Check failed: ") + GetParam().check + " ("));
  m_vm->KillProcess(p);
}

// Each case is one value short. SwapOfOneValue names a different text from AddOfOneValue because
// the stack makes that check itself, on its own count.
INSTANTIATE_TEST_SUITE_P(
    Instructions, StackUnderflowTest,
    testing::Values(
        UnderflowCase{"PopN", [](TestScript& s) { s.Op(PUSHI).S32(1).Op(POPN).S32(2); },
                      "n >= 0 && u32(n) <= m_dataStack.GetCount()"},
        UnderflowCase{"AddOfOneValue", [](TestScript& s) { s.Op(PUSHI).S32(1).Op(ADDI); },
                      "m_dataStack.GetCount() >= 2"},
        UnderflowCase{"SwapOfOneValue", [](TestScript& s) { s.Op(PUSHI).S32(1).Op(SWAP); }, "count >= 2"},
        UnderflowCase{"NotOfNothing", [](TestScript& s) { s.Op(NOT); }, "m_dataStack.GetCount() > 0"},
        UnderflowCase{"ReturnWithoutCall", [](TestScript& s) { s.Op(RET); }, "m_callStack.GetCount() > 0"}),
    [](const testing::TestParamInfo<UnderflowCase>& info) { return std::string(info.param.name); });

}  // namespace
