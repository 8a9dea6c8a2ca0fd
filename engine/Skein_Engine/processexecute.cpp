// The interpreter loop of a process: the start and end of a run, the instruction budget, the
// dispatch of opcodes and the access to code.
#include <cstdarg>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/system/zfatalhooksite.h"
#include "engine/system/zfaultboundary.h"
#include "engine/system/zsyscom.h"

namespace {

// Each run keeps its own budget: a nested run (a handler) must not spend or reset its caller's.
class RunBudgetScope {
 public:
  // The members are references to the process's own counters, so the destructor writes the saved
  // values back on each way out of the scope, the early return in Execute included.
  RunBudgetScope(s64& budget, s64& extra) : m_budget(budget), m_extra(extra), m_saved{budget, extra} {}
  ~RunBudgetScope() {
    m_budget = m_saved[0];
    m_extra = m_saved[1];
  }

 private:
  s64& m_budget;
  s64& m_extra;
  s64 m_saved[2];
};

}  // namespace

// Runs the process once: wait checks, events, budget, interpreter, then FinishRun. In supervisor
// mode the wait checks, the event deliveries and the Executing flag are all skipped, and Interpret
// counts no budget.
void Process_t::Execute() {
  RunBudgetScope scope(m_runBudget, m_extraInstructions);
  m_instructionCount = 0;
  if (!InSupervisorMode()) {
    if (GetRunState() == WaitForEvent || m_wakeTime > HostTime()) return;
    // Reached only once m_wakeTime is no longer ahead of HostTime, so this wait is over and the
    // script goes on as Running.
    if (GetRunState() == WaitForEventTO) SetRunState(Running);
    DeliverEvents();
    m_flags |= Executing;
  }
  // The priority is the number of instructions the run may spend: with 3, three ordinary
  // instructions run and the step to a fourth ends the run with the position kept. The 0 of a
  // constructing process does not stop it, because Interpret runs that state without a limit.
  m_runBudget = GetRunState() == Constructing ? 0 : m_priority;
  m_extraInstructions = 0;
  InterpretWithinBoundary();
  // A fault ends only the run it happened in. Left set, it would make the next run return at its
  // first instruction that goes through a handler, before that handler is called.
  m_codeFault = false;
  FinishRun();
}

// An abort is caught here and not in Execute, so Execute still clears the code fault and calls
// FinishRun after it.
void Process_t::InterpretWithinBoundary() {
  try {
    ZFaultBoundary boundary;
    Interpret();
  } catch (const ZWorkAborted& aborted) {
    // The process ends as if it had reached its terminate instruction; its caller (the machine's
    // run, a handler's delivery) carries on.
    const char* owner = GetOwnerName();
    const char* state = GetStateName();
    ZLOG("ERROR: The script process of %s ended in state %s%s", owner ? owner : "", state ? state : "",
         ZFaultBoundary::AtCheck(aborted.check).c_str());
    SetTerminateRequested();
  }
}

// Counterpart of the start of Execute: the flag is cleared before the events are delivered, just
// as it is set only after the delivery there. A process still constructing keeps its flag and gets
// no delivery here.
void Process_t::FinishRun() {
  if (GetRunState() == Constructing || InSupervisorMode()) return;
  m_flags &= u16(~Executing);
  DeliverEvents();
}

// Code -------------------------------------------------------------------------------------------

bool Process_t::ResolveCodeOffset(s32 offset, ScriptCodePointer_t* pointer, bool allowEnd) {
  // The end of an image's code only when no image holds an instruction there.
  for (u64 slack = 0; slack <= (allowEnd ? 1u : 0u); ++slack) {
    // The process's own image is asked first, then its parents, so the nearest one wins where
    // ranges overlap. A negative offset enters no image and fails.
    for (VMImageInfo_t* image = m_image; image && offset >= 0; image = image->GetParent()) {
      u32 base = image->GetCodeBase();
      // With base 100 and length 50, offsets 100 to 149 resolve to positions 0 to 49; the second
      // pass also takes 150, as position 50. The sum is made in 64 bits so that it cannot wrap.
      if (u32(offset) >= base && u64(offset) < u64(base) + image->GetCodeLength() + slack) {
        *pointer = {image, u32(offset) - base};
        return true;
      }
    }
  }
  Z_FAIL("the code offset lies in the image or one of its parents");
  return false;
}

// Resolves into a local first, so a failed jump leaves m_ip as it was; the code fault then makes
// Interpret return.
bool Process_t::Jump(s32 offset) {
  ScriptCodePointer_t target;
  if (!ResolveCodeOffset(offset, &target)) {
    m_codeFault = true;
    return false;
  }
  m_ip = target;
  return true;
}

u32 Process_t::GetInstructionOffset() { return m_ip.image ? m_ip.image->GetCodeBase() + m_ip.position : 0; }

// Zeroes the output so that the caller reads a defined value until the fault ends the run.
bool Process_t::FetchFailed(void* out, u32 n) {
  memset(out, 0, n);
  m_codeFault = true;
  return Z_FAIL("m_ip.image && u64(m_ip.position) + n <= m_ip.image->GetCodeLength()");
}

// Only m_ip is put back; a code fault raised by the read stays set.
void Process_t::PeekOperands(void* out, u32 n) {
  ScriptCodePointer_t start = m_ip;
  Fetch(out, n);
  m_ip = start;
}

// Returns a pointer into the image's code, not a copy. With the position at 10 and the text "abc",
// the nul is at 13 and the position becomes 14. Without a nul before the end of the code the
// position stays and the text is empty.
const char* Process_t::InlineText() {
  const u8* code = m_ip.image ? m_ip.image->GetCode() : nullptr;
  u32 length = m_ip.image ? m_ip.image->GetCodeLength() : 0;
  const void* nul =
      code && m_ip.position < length ? memchr(code + m_ip.position, 0, length - m_ip.position) : nullptr;
  if (!Z_CHECK(nul)) {
    m_codeFault = true;
    return "";
  }
  auto text = reinterpret_cast<const char*>(code + m_ip.position);
  m_ip.position = u32(static_cast<const u8*>(nul) - code) + 1;
  return text;
}

// Dispatch ---------------------------------------------------------------------------------------

void Process_t::RaiseFormatted(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  if (ScriptHostInterface_t* host = GetHost()) {
    host->FormatV(text, sizeof text, format, args);
  } else {
    ScriptHostFormatV(text, sizeof text, format, args);
  }
  va_end(args);
  // The text goes through "%s" because it may itself contain percent signs.
  ZLOG("%s", text);
  // The exception's text is what failed.
  CallFatalErrorHookAt({ZSRC, text});
}

void Process_t::RaiseDivideByZero() {
  RaiseFormatted("Script Exception: Divide by zero. in %s at instruction %d", GetStateName(),
                 int(m_currentInstruction));
}

// Only the opcode byte has been fetched, so Continue resumes at the byte right after it.
Process_t::Step Process_t::Invalid() {
  RaiseFormatted("Script Exception: Invalid script opcode. IP : %i", int(m_currentInstruction));
  return Continue;
}

Process_t::Step Process_t::Nop() { return Continue; }

// The position is already past the opcode, so the next run starts with the instruction after the
// yield.
Process_t::Step Process_t::Yield() { return EndRun; }

Process_t::Step Process_t::Trap() {
  Z_FAIL("the script reaches no trap instruction");
  return Continue;
}

Process_t::Step Process_t::Dump() {
  DumpVMStatus();
  return Continue;
}

// Indexed by the opcode byte without a range check, so all 256 entries must be callable; that is
// why the table is filled with Invalid first. A later set replaces an earlier one.
const std::array<Process_t::Instruction, 256> Process_t::s_instructions = [] {
  using namespace ScriptOp;
  std::array<Instruction, 256> table;
  for (Instruction& entry : table) entry = &Process_t::Invalid;
  auto set = [&](u8 op, Instruction instruction) { table[op] = instruction; };
  auto setRange = [&](u8 first, u8 last, Instruction instruction) {
    // The counter is wider than u8, since a u8 would wrap and never pass a last opcode of 255.
    for (u32 op = first; op <= last; ++op) table[op] = instruction;
  };
  set(NOP, &Process_t::Nop);
  set(NOP2, &Process_t::Nop);
  set(PUSHF, &Process_t::PushFloatImmediate);
  set(PUSHI, &Process_t::PushIntImmediate);
  set(PUSHI2, &Process_t::PushIntImmediate);
  set(PUSHS, &Process_t::PushString);
  set(POPN, &Process_t::PopN);
  set(JMP, &Process_t::JumpAlways);
  set(CALL, &Process_t::Call);
  set(CALLF, &Process_t::CallFunction);
  set(RET, &Process_t::Return);
  set(END, &Process_t::End);
  set(FRAME, &Process_t::Frame);
  set(ATOMIC, &Process_t::Atomic);
  set(SETPRIO, &Process_t::SetPriorityFromStack);
  set(SETBUDGET, &Process_t::SetBudget);
  set(YIELD, &Process_t::Yield);
  set(YIELD2, &Process_t::Yield);
  set(TERMINATE, &Process_t::Terminate);
  set(TRAP, &Process_t::Trap);
  set(DUMP, &Process_t::Dump);
  set(SPAWN, &Process_t::Spawn);
  set(BEGINCRIT, &Process_t::BeginCritical);
  set(ENDCRIT, &Process_t::EndCritical);
  set(SWITCH, &Process_t::SwitchToState);
  set(SWITCHV, &Process_t::SwitchToStateInData);
  set(SWITCHF, &Process_t::SwitchToStateOfFunction);
  set(STARTSTATE, &Process_t::SetStartState);
  set(SUPER, &Process_t::Super);
  set(SUPERF, &Process_t::SuperFunction);
  set(JMPSET, &Process_t::JumpSetControlWord);
  set(JCW, &Process_t::JumpIfControlWord);
  set(JNCW, &Process_t::JumpUnlessControlWord);
  set(SLEEP, &Process_t::SleepFromStack);
  set(SLEEPI, &Process_t::SleepImmediate);
  set(WAITEVENT, &Process_t::WaitEvent);
  set(WAITNAME, &Process_t::WaitNamedEvent);
  set(WAITUNTIL, &Process_t::WaitUntil);
  set(PUSHSTATE, &Process_t::PushState);
  set(PUSHSTATENAME, &Process_t::PushStateNameOp);
  set(PUSHEVENTNAME, &Process_t::PushEventNameOp);
  set(NEWDEF, &Process_t::TypedDefault);
  set(CAST, &Process_t::Cast);
  set(CALLN, &Process_t::CallNative);
  set(CALLNV, &Process_t::CallNativeOnVariable);

  // The ranges rely on the numbering of the opcodes: one inserted between the two ends would
  // silently get this handler. A shared handler can tell its opcodes apart by m_opcode, which
  // Interpret sets before the call.
  setRange(ADDF, DIVI, &Process_t::Arithmetic);
  setRange(LTI, NEI, &Process_t::CompareIntegers);
  setRange(LTF, NEF, &Process_t::CompareFloats);
  setRange(ANDI, ANDF, &Process_t::Logic);
  setRange(BAND, BOR, &Process_t::Bitwise);
  set(BNOT, &Process_t::BitwiseNot);
  set(NOT, &Process_t::Not);
  setRange(NEGI, NEGF, &Process_t::Negate);
  set(FNOT, &Process_t::FuzzyNot);
  set(CLAMP01, &Process_t::ClampUnit);
  setRange(MAXF, MINF, &Process_t::MinMax);
  set(ITOF, &Process_t::IntToFloat);
  set(SWAP, &Process_t::Swap);
  setRange(JT, JF, &Process_t::JumpIf);
  set(SWITCHI, &Process_t::SwitchOnInt);
  set(SWITCHR, &Process_t::SwitchOnRange);

  for (u8 op : {LOADI, LOADI2, LOADF, LOADFI, LOADIF, LOADXI, LOADXF}) set(op, &Process_t::Load);
  set(LOADV, &Process_t::LoadValue);
  set(LOADPO, &Process_t::LoadObject);
  setRange(STOREO, STOREPO, &Process_t::StoreObject);
  set(INDEX, &Process_t::Index);
  // Every other opcode that writes a number into a variable.
  setRange(INC, DEC, &Process_t::Assign);
  setRange(ADDVF, DIVXF, &Process_t::Assign);
  setRange(MAXVF, MINVF, &Process_t::Assign);
  setRange(STOREF, MAXPF, &Process_t::Assign);
  setRange(SETXI, COPYI, &Process_t::Assign);
  setRange(ADDVVI, DIVVVF, &Process_t::Assign);
  return table;
}();
