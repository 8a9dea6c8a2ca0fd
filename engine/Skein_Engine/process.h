// One running instance of a compiled script image: a top-level process attached to a geom, or a
// thread that a top-level process spawned. It holds the position of the script's state machine,
// the instruction pointer, three value stacks, the raw data segment, the queue of events waiting
// for their handlers, a ring of trace records and the factory through which the script makes
// native and user objects. The interpreter (Execute) runs it; the virtual machine owns it.
//
// Everything here runs on the main thread. Handlers nest: a state's entry and exit handlers and
// every event handler run as a nested Execute in supervisor mode, where no budget applies, no
// events are delivered and state switches are deferred to the handler's end.
//
// The class is defined over eight files, named by the section lines below: process.cpp (objects,
// states, events, the trace), processexecute.cpp (the run and the access to code),
// processinterpret.cpp (the instruction cycle), processserial.cpp (save games) and one file per
// family of instructions (processcontrol.cpp, processobjects.cpp, processarithmetic.cpp,
// processvariables.cpp).
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "engine/Skein_Engine/ppofile.h"
#include "engine/Skein_Engine/scripteventfactory.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/scriptvalue.h"

class OpaqueType_t;
class ScriptEvent_t;
class ScriptHostInterface_t;
class ScriptVM_t;
class SkeinHostDataExchange_t;

// One record of a process's trace ring.
struct TraceRecord {
  enum Kind : u32 { Empty = 0, EventReceived = 1, StateSwitch = 2, Note = 3 };
  u32 kind = Empty;
  float time = -1.0f;
  u32 count = 0;
  // The event id (received), the state left (switch).
  u32 subject = 0;
  // The state entered (switch).
  u32 target = 0;
  // The text of a note, owned by the record (C heap).
  char* note = nullptr;
};

// A position in the code of one image of a chain.
struct ScriptCodePointer_t {
  VMImageInfo_t* image = nullptr;
  u32 position = 0;
};

class Process_t : public ScriptEventFactory_t, public ScriptTextOwner_t {
 public:
  enum RunState : u16 {
    Constructing = 0,
    Running = 1,
    Sleeping = 2,
    DelayedSleep = 3,
    WaitForEvent = 4,
    WaitForEventTO = 5,
  };
  enum Flag : u16 {
    RunStateMask = 0x000F,
    StateHandlerActive = 0x0800,
    CriticalSection = 0x1000,
    Executing = 0x2000,
    TerminateRequested = 0x4000,
    EventHandlerActive = 0x8000,
  };
  static constexpr u32 StateVariableCapacity = 20;
  static constexpr u32 DataStackCapacity = 40;
  static constexpr u32 CallStackCapacity = 40;
  static constexpr u32 TraceCapacity = 128;
  static constexpr u16 DefaultPriority = 10;
  // What an instruction does to the variable it writes; a float flag beside it picks the kind of the
  // set and the arithmetic. Minimum and maximum compare floats.
  enum class VariableAction : u8 { Set, Add, Sub, Mul, Div, Min, Max };

  // The object factory every native call receives: it makes objects for this process.
  class ProcFactory_t : public OpaqueFactory_t {
   public:
    // A type the host knows, else a user type of the script (a record initialised from its
    // definition); null for a name that is neither. The object remembers this factory as its maker.
    OpaqueType_t* Create(const char* typeName, uword datum) override;
    void ReleaseObject(OpaqueType_t* object) override;
    s32 GetMethodTableSize(const char* typeName) override;
    void WriteMethodTable(const char* typeName, SerialInfo_t* stream) override;
    void ReadMethodTable(const char* typeName, SerialInfo_t* stream) override;
    OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                   OpaqueObjectSerialBuffer_t* buffer) override;

    void SetOwner(Process_t* owner) { m_owner = owner; }
    // The process whose objects this factory makes (natives reach their caller through it).
    Process_t* GetOwner() const { return m_owner; }

   private:
    OpaqueType_t* CreateUserType(const char* typeName);

    Process_t* m_owner = nullptr;
  };

  // A top-level process of the image. Unless skipChecks is set, an abstract script (a function-table
  // entry of -1) is reported, and the image makes the data segment and binds the globals from the
  // data exchange.
  Process_t(VMImageInfo_t* image, SkeinHostDataExchange_t* exchange, bool skipChecks);
  // A thread of the parent's top-level process: it shares the data segment, copies the state
  // record, the pending state and the owner, and starts in the state at the code offset. A thread
  // re-created from a saved game runs no state handlers: its record holds what they left.
  Process_t(Process_t* parent, u32 stateAddress, bool runHandlers = true);
  Process_t(const Process_t&) = delete;
  Process_t& operator=(const Process_t&) = delete;
  ~Process_t() override;

  // Object factory and texts (process.cpp) ----------------------------------------------------------
  // Object factory: forwarded to the embedded factory.
  OpaqueType_t* Create(const char* typeName, uword datum) override;
  void ReleaseObject(OpaqueType_t* object) override;
  OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                 OpaqueObjectSerialBuffer_t* buffer) override;
  ScriptEvent_t* CreateEventById(u16 eventId) override;
  ScriptEvent_t* CreateEventByName(const char* eventName) override;
  void DeleteEvent(ScriptEvent_t* event) override;
  virtual const char* GetStateName();
  virtual ScriptEvent_t* CreateEventFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  virtual OpaqueType_t* CreateObjectByType(const char* typeName);
  virtual void ReleaseCreatedObject(OpaqueType_t* object);

  // Texts are saved as their position in the data blocks of the process's images.
  bool GetTextPosition(const char* text, s32* position) override;
  const char* GetTextAtPosition(s32 position) override;

  // The run (processexecute.cpp) --------------------------------------------------------------------
  // Runs the process until it yields, sleeps, waits, ends its handler or uses up its budget.
  void Execute();
  // The code offset of the instruction pointer.
  virtual u32 GetInstructionOffset();

  // States and events (process.cpp) -----------------------------------------------------------------
  void StartAtEntry();
  // Leaves the current state (its exit handler), empties the call and data stacks, moves the state
  // variables and enters the new state (its entry handler). Inside a handler the switch is only
  // recorded and happens at the handler's end.
  void SwitchState(u32 state, bool runHandlers);
  // Appends the event (the queue takes over its reference); the previous count.
  u32 QueueEvent(ScriptEvent_t* event);
  // Runs the handler of every queued event, when the process can take events now.
  void DeliverEvents();
  bool CanReceiveEvents() const;
  void EnterEventHandler(s32 handler, const char* eventName, u16 eventId);
  void LeaveEventHandler();
  // Wakes a waiting process (for a named wait only with that name).
  void NotifyEvent(const char* eventName);
  // Continues at the numbered table's handler of the current event, or moves 8 bytes on.
  void GotoHandler(u32 tableNumber);
  // Continues at the numbered table's handler of the current event; false (nothing changed) when
  // there is none.
  bool TryHandler(u32 tableNumber);

  // Save games (processserial.cpp) ------------------------------------------------------------------
  // The pre-pass registers in the buffer every object the record will name; the record
  // keeps the image's identity, the state, both code positions, the counters, the three stacks, the
  // queued events and, for a top-level process, the data segment with its global objects. Code
  // positions and texts are saved as code offsets, so a record does not depend on where the image
  // lies in memory.
  static constexpr float SaveVersion = 1.9f;
  void PrepareSave(OpaqueObjectSerialBuffer_t* buffer);
  // The data segment's words that hold this run's object handles (the global objects, and the
  // words of the object and reference imports given) are written as 0: the load fills them from
  // the records that follow, and a handle names nothing in another run.
  void SaveState(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                 const std::vector<PpoImportSymbol_t>& imports = {});
  // Into a process just made from the same image (a thread: of the same parent). A record of another
  // version or image, a data segment of another size or a damaged part calls the fatal-error hook;
  // nothing is rolled back.
  void LoadState(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  // The objects of a top-level process's object imports (kind 21), by their index in the buffer;
  // other kinds hold nothing to save.
  void PrepareImportObjects(const std::vector<PpoImportSymbol_t>& symbols,
                            OpaqueObjectSerialBuffer_t* buffer);
  void SaveImportObjects(const std::vector<PpoImportSymbol_t>& symbols, SerialInfo_t* stream,
                         OpaqueObjectSerialBuffer_t* buffer);
  void LoadImportObjects(const std::vector<PpoImportSymbol_t>& symbols, SerialInfo_t* stream,
                         OpaqueObjectSerialBuffer_t* buffer);
  void WriteStack(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptValueArray_t& stack);
  // Empties the stack, then pushes the saved values.
  void ReadStack(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptValueArray_t& stack);
  // The code offset (-1 for no position), then the frame base and the flags as 16-bit values.
  void WriteCodePosition(SerialInfo_t* stream, const ScriptCodePointer_t& position, u16 frameBase, u16 flags);
  bool ReadCodePosition(SerialInfo_t* stream, ScriptCodePointer_t* position, u16* frameBase, u16* flags);

  // Trace and tools (process.cpp) -------------------------------------------------------------------
  void AddTraceRecord(TraceRecord record);
  // A note whose text (C heap) the ring takes over.
  void AddTraceNote(char* text);
  void DumpAI();
  void DumpVMStatus();
  const char* GetOwnerName();

  // Variables (inline; DataWordObject in processvariables.cpp) --------------------------------------
  // A raw word of the data segment (bit 15 clear), or a typed value on the data stack
  // below the frame base (bits 15 and 14) or on the state-variable stack (bit 15 only).
  // Null (after the fatal-error hook) for a position not below its stack's count.
  ScriptValue_t* TypedVariable(u16 index) {
    ScriptValue_t* value = FindTypedVariable(index);
    return value ? value : TypedVariableFailed();
  }
  // The same without the report.
  ScriptValue_t* FindTypedVariable(u16 index) {
    // Bits 15 and 14: below the frame base; bit 15 alone: from the top of the state variables down.
    if ((index & 0xC000) == 0xC000) return m_dataStack.Find(u32(m_frameBase + s32(s16(index))));
    return m_stateVariables.Find(u32(0xBFFF - s32(index)));
  }
  // False (after the fatal-error hook, the value 0) for a word outside the data segment.
  bool ReadDataWord(u32 offset, u32* value) {
    if (u8* word = DataWord(offset)) [[likely]] {
      memcpy(value, word, 4);
      return true;
    }
    *value = 0;
    return DataWordFailed();
  }
  bool WriteDataWord(u32 offset, u32 value) {
    if (u8* word = DataWord(offset)) [[likely]] {
      memcpy(word, &value, 4);
      return true;
    }
    return DataWordFailed();
  }
  // The data-segment word at the offset; null when it does not lie wholly inside.
  u8* DataWord(u32 offset) const {
    return u64(offset) + 4 <= u64(m_dataEnd - m_dataBegin) ? m_dataBegin + offset : nullptr;
  }
  // The object whose handle the data-segment word holds; null for none.
  OpaqueType_t* DataWordObject(u32 offset);

  // State (inline; RemoveThread, GetHost and SetDataSegment in process.cpp) -------------------------
  // The process as the machine, the scheduler and the tools see it.
  ScriptVM_t* GetVM() const { return m_vm; }
  void SetVM(ScriptVM_t* vm) { m_vm = vm; }
  VMImageInfo_t* GetImage() const { return m_image; }
  Process_t* GetParent() const { return m_parent; }
  const std::vector<Process_t*>& GetThreads() const { return m_threads; }
  void AddThread(Process_t* thread) { m_threads.push_back(thread); }
  void RemoveThread(Process_t* thread);
  u16 GetPriority() const { return m_priority; }
  void SetPriority(u16 priority) { m_priority = priority; }
  u32 GetInstructionCount() const { return m_instructionCount; }
  float GetWakeTime() const { return m_wakeTime; }
  s32 GetPendingState() const { return m_pendingState; }
  const char* GetAwaitedEventName() const { return m_awaitedEventName; }
  const char* GetCurrentEventName() const { return m_currentEventName; }
  u16 GetCurrentEventId() const { return m_currentEventId; }
  s32 GetOwnerRef() const { return m_ownerRef; }
  void SetOwnerRef(s32 reference) { m_ownerRef = reference; }
  u16 GetFlags() const { return m_flags; }
  RunState GetRunState() const { return RunState(m_flags & RunStateMask); }
  void SetRunState(RunState state) { m_flags = u16((m_flags & ~RunStateMask) | state); }
  bool IsTerminateRequested() const { return (m_flags & TerminateRequested) != 0; }
  bool InSupervisorMode() const { return (m_flags & (StateHandlerActive | EventHandlerActive)) != 0; }
  const ScriptStateRecord_t& GetState() const { return m_state; }
  ScriptValueArray_t& GetStateVariables() { return m_stateVariables; }
  ScriptValueArray_t& GetDataStack() { return m_dataStack; }
  ScriptValueArray_t& GetCallStack() { return m_callStack; }
  u32 GetQueuedEventCount() const { return u32(m_eventQueue.size()); }
  u16 GetFrameBase() const { return m_frameBase; }
  u32 GetStatusWord() const { return m_statusWord; }
  u32 GetCurrentInstruction() const { return m_currentInstruction; }
  const TraceRecord& GetTraceRecord(u32 i) const { return m_trace[i % TraceCapacity]; }
  OpaqueFactory_t* GetObjectFactory() { return &m_factory; }
  ScriptHostInterface_t* GetHost() const;
  // The data segment: the top-level process's own block, shared by its threads.
  u8* GetDataSegment() const { return m_dataBegin; }
  u32 GetDataSegmentSize() const { return u32(m_dataEnd - m_dataBegin); }
  void SetDataSegment(u8* begin, u32 size);

 private:
  // The outcome of one instruction.
  enum Step { Continue, EndRun };
  using Instruction = Step (Process_t::*)();
  static const std::array<Instruction, 256> s_instructions;

  // States, handlers and failures (process.cpp).
  void ConstructEmpty();
  ScriptValue_t* TypedVariableFailed();
  bool DataWordFailed();
  float HostTime() const;
  void SwitchStateInternal(u32 state, bool runHandlers, bool rebuildVariables);
  void RunStateHandler();
  s32 StateHandlerFor(u16 eventId);
  void SetTerminateRequested();
  bool InCurrentHandler() const { return (m_flags & EventHandlerActive) != 0; }
  u32 ControlWord();
  void SetControlWord(s32 value);

  // The instruction cycle of a run, and the inline forms of the commonest instructions
  // (processinterpret.cpp).
  void Interpret();
  // Interpret inside a fault boundary: a failed check or a script exception on the way ends the
  // process (logged) instead of the program.
  void InterpretWithinBoundary();
  // Whether code offsets inside the image resolve to it (no image searched before it overlaps it).
  bool JumpsStayIn(const VMImageInfo_t* image) const;
  bool PeekVariable(u16 index, u32* payload);
  OpaqueType_t* PeekObject(u16 index);
  bool JoinTextsInline(OpaqueType_t* object, const u8* at);
  template <u8 Opcode>
  u32 AssignInline(const u8* at, u32 room);

  // Saving (processserial.cpp).
  void RegisterStackObjects(ScriptValueArray_t& stack, OpaqueObjectSerialBuffer_t* buffer);
  bool MatchesSavedImage(SerialInfo_t* stream);
  // A copy of the data segment as SaveState writes it.
  std::vector<u8> SavedDataSegment(const std::vector<PpoImportSymbol_t>& imports);
  void ReadQueuedEvents(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  void ReadDataSegment(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  // The code offset of a text inside the code of the chain; 0 (after the fatal-error hook) for one
  // outside it.
  s32 CodeOffsetOfText(const char* text);
  // The inline text at a code offset; null (after the fatal-error hook) when it is not one.
  const char* TextAtCodeOffset(s32 offset);

  // Code, the end of a run and exceptions (processexecute.cpp).
  void FinishRun();
  // The exception text is formatted through the host and logged before the fatal-error hook.
  void RaiseFormatted(const char* format, ...) SKEIN_PRINTF_LIKE(2, 3);
  void RaiseDivideByZero();
  // With allowEnd, a position just past an image's code (where a run that ended on its last
  // instruction stands) resolves too.
  bool ResolveCodeOffset(s32 offset, ScriptCodePointer_t* pointer, bool allowEnd = false);
  bool Jump(s32 offset);
  bool Fetch(void* out, u32 n) {
    if (m_ip.image && u64(m_ip.position) + n <= m_ip.image->GetCodeLength()) [[likely]] {
      memcpy(out, m_ip.image->GetCode() + m_ip.position, n);
      m_ip.position += n;
      return true;
    }
    return FetchFailed(out, n);
  }
  // Zeroes the operand, marks the code fault and calls the fatal-error hook; false.
  bool FetchFailed(void* out, u32 n);
  template <class T>
  T Operand() {
    T value{};
    Fetch(&value, sizeof value);
    return value;
  }
  const char* InlineText();
  void PeekOperands(void* out, u32 n);

  // Variables an instruction names (processvariables.cpp): a typed value, or (typed null) a raw word
  // of the data segment.
  struct Variable {
    ScriptValue_t* typed = nullptr;
    u32 rawOffset = 0;
  };
  // False (after the fatal-error hook) for an index past 16 bits, a typed index beyond its stack or a
  // raw word outside the data segment.
  bool ResolveVariable(u32 index, Variable* variable);
  u32 VariablePayload(const Variable& variable);
  void ApplyToVariable(const Variable& variable, VariableAction action, bool isFloat, u32 operand);
  void ApplyToTyped(ScriptValue_t& value, VariableAction action, bool isFloat, u32 operand);

  // Stack helpers (processobjects.cpp).
  ScriptValue_t* Top();
  bool PopInt(s32* value);
  // The top value's payload, whatever its tag.
  bool PopPayload(u32* value);
  // Removes n values lying below the top keep values; those move down into their place.
  void RemoveBelowTop(ScriptValueArray_t& stack, u32 n, u32 keep) {
    u32 count = stack.GetCount();
    if (u64(n) + keep > count || !stack.Remove(count - keep - n, n)) [[unlikely]]
      RemoveFailed();
  }
  static void RemoveFailed();
  void PushObject(OpaqueType_t* object);
  void PushStateName();
  void PushEventName();

  // Instructions ------------------------------------------------------------------------------------
  // Of the interpreter loop (processexecute.cpp).
  Step Invalid();
  Step Nop();
  Step Yield();
  Step Trap();
  Step Dump();
  // Control: constants, jumps, calls and frames, the budget, states and handler forwarding, sleeping
  // and waiting, critical sections and threads (processcontrol.cpp).
  Step PushFloatImmediate();
  Step PushIntImmediate();
  Step PushString();
  Step PopN();
  Step JumpAlways();
  Step Call();
  Step CallFunction();
  Step Return();
  Step End();
  Step Frame();
  Step Atomic();
  Step SetPriorityFromStack();
  Step SetBudget();
  Step Terminate();
  Step Spawn();
  Step BeginCritical();
  Step EndCritical();
  Step SwitchToState();
  Step SwitchToStateInData();
  Step SwitchToStateOfFunction();
  Step SetStartState();
  Step Super();
  Step SuperFunction();
  Step JumpSetControlWord();
  Step JumpIfControlWord();
  Step JumpUnlessControlWord();
  Step SleepFromStack();
  Step SleepImmediate();
  Step WaitEvent();
  Step WaitNamedEvent();
  Step WaitUntil();
  Step PushState();
  Step Sleep(bool yield, float seconds);
  Step SwitchFromInstruction(s32 state);
  // Objects: native calls, casts, typed defaults, state and event names (processobjects.cpp).
  Step PushStateNameOp();
  Step PushEventNameOp();
  Step TypedDefault();
  Step Cast();
  Step CallNative();
  Step CallNativeOnVariable();
  Step NativeCall(OpaqueType_t* object, bool constructed, bool fromStack, u16 methodName, u16 methodIndex,
                  u32 callWord);
  void CastInt(ScriptValue_t& value, const char* typeName);
  void CastFloat(ScriptValue_t& value, const char* typeName);
  void CastByConstructor(const char* typeName);
  // Arithmetic, logic and comparisons on the stack; conditional jumps and switches
  // (processarithmetic.cpp).
  Step Arithmetic();
  Step CompareIntegers();
  Step CompareFloats();
  Step Logic();
  Step Bitwise();
  Step BitwiseNot();
  Step Not();
  Step Negate();
  Step FuzzyNot();
  Step ClampUnit();
  Step MinMax();
  Step IntToFloat();
  Step Swap();
  Step JumpIf();
  Step SwitchOnInt();
  Step SwitchOnRange();
  // The head of a switch table, the entry count and the word after it, then the value switched on
  // (popped). False ends the run: the code is cut short or the count is negative.
  bool ReadSwitchHead(s32* count, s32* word, u32* value);
  // Pops b, then a; false (nothing popped) when the stack holds fewer than two values.
  bool PopTwo(u32* a, u32* b);
  void PushNumber(bool isFloat, u32 payload);
  // Variables: loads, stores and every assignment form, objects, array indexes (processvariables.cpp).
  Step Load();
  Step LoadValue();
  Step LoadObject();
  Step Assign();
  Step StoreObject();
  Step Index();
  OpaqueType_t* VariableObject(u32 index);

  ScriptVM_t* m_vm = nullptr;
  u16 m_priority = DefaultPriority;
  float m_wakeTime = 0.0f;
  u32 m_instructionCount = 0;
  s32 m_pendingState = -1;
  const char* m_awaitedEventName = nullptr;
  const char* m_currentEventName = "<NoCurrentEventName>";
  u16 m_currentEventId = 0;
  Process_t* m_parent = nullptr;
  s32 m_ownerRef = 0;
  ScriptValueArray_t m_stateVariables{StateVariableCapacity};
  ScriptValueArray_t m_dataStack{DataStackCapacity};
  ScriptValueArray_t m_callStack{CallStackCapacity};
  std::vector<ScriptEvent_t*> m_eventQueue;
  std::vector<Process_t*> m_threads;
  ScriptStateRecord_t m_state;
  VMImageInfo_t* m_image = nullptr;
  u8* m_dataBegin = nullptr;
  u8* m_dataEnd = nullptr;
  ScriptCodePointer_t m_ip;
  u16 m_frameBase = 0;
  u16 m_flags = Constructing;
  ScriptCodePointer_t m_savedIp;
  u16 m_savedFrameBase = 0;
  u16 m_savedFlags = 0;
  u32 m_traceCursor = 0;
  TraceRecord m_trace[TraceCapacity];
  u32 m_statusWord = 0;
  u32 m_currentInstruction = 0;
  ProcFactory_t m_factory;

  // Of the run in progress; each nested run keeps its own.
  s64 m_runBudget = 0;
  s64 m_extraInstructions = 0;
  // Set when an instruction read past its code; the run then ends.
  bool m_codeFault = false;
  // The opcode being executed; instructions that share a behaviour tell their forms apart by it.
  u8 m_opcode = 0;
};
