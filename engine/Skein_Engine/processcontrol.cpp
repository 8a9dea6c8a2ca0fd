// Control instructions of the interpreter: constants, jumps, calls and frames, the budget, states
// and handler forwarding, sleeping and waiting, critical sections and threads.
#include <bit>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr s64 NamedWaitBudget = 100000000;
constexpr s64 UnlimitedPriorityBudget = 1000000;

}  // namespace

// Constants and jumps ----------------------------------------------------------------------------

Process_t::Step Process_t::PushFloatImmediate() {
  m_dataStack.PushFloat(Operand<float>());
  return Continue;
}

Process_t::Step Process_t::PushIntImmediate() {
  m_dataStack.PushInt(Operand<s32>());
  return Continue;
}

Process_t::Step Process_t::PushString() {
  u16 index = Operand<u16>();
  if (ScriptValue_t* slot = m_dataStack.Push()) slot->SetTextHandle(m_image->GetCommonStringHandle(index));
  // Pushing a string costs nothing.
  ++m_runBudget;
  return Continue;
}

Process_t::Step Process_t::PopN() {
  s32 n = Operand<s32>();
  if (!Z_CHECK(n >= 0 && u32(n) <= m_dataStack.GetCount())) return Continue;
  for (s32 i = 0; i < n; ++i) m_dataStack.Pop();
  return Continue;
}

Process_t::Step Process_t::JumpAlways() {
  Jump(Operand<s32>());
  return Continue;
}

Process_t::Step Process_t::PushState() {
  m_dataStack.PushInt(m_state.id);
  return Continue;
}

// Calls and frames -------------------------------------------------------------------------------

Process_t::Step Process_t::Call() {
  s32 target = Operand<s32>();
  m_callStack.PushInt(s32(GetInstructionOffset()));
  Jump(target);
  return Continue;
}

Process_t::Step Process_t::CallFunction() {
  u16 index = Operand<u16>();
  m_callStack.PushInt(s32(GetInstructionOffset()));
  // The process's own image: a derived script's entry wins.
  Jump(m_image->GetFunction(index));
  return Continue;
}

Process_t::Step Process_t::Return() {
  if (!Z_CHECK(m_callStack.GetCount() > 0)) return EndRun;
  auto position = s32(m_callStack.At(m_callStack.GetCount() - 1).GetPayload());
  m_callStack.Pop();
  Jump(position);
  return Continue;
}

Process_t::Step Process_t::End() {
  if (m_callStack.GetCount() != 0) return Return();
  SetRunState(Running);
  if (m_pendingState == -1) {
    if (ScriptHostInterface_t* host = GetHost()) {
      host->Print(
          "ERROR: No 'setStartState' statement encountered during constructor init of '%s' (%s). Due for "
          "termination.",
          GetOwnerName(), m_image->GetName());
    }
    SetTerminateRequested();
    return EndRun;
  }
  // A run that began constructing has no budget left, so it ends before the state's first instruction.
  SwitchState(u32(m_pendingState), true);
  return Continue;
}

Process_t::Step Process_t::Frame() {
  s32 operand = Operand<s32>();
  if (operand >= 0) {
    m_callStack.PushInt(m_frameBase);
    m_frameBase = u16(m_dataStack.GetCount());
    return Continue;
  }
  u32 n = u32(-s64(operand));
  if (!Z_CHECK(n <= m_frameBase && m_callStack.GetCount() > 0)) return Continue;
  // The arguments below the frame go; the results above it move down into their place.
  RemoveBelowTop(m_dataStack, n, m_dataStack.GetCount() - m_frameBase);
  m_frameBase = u16(m_callStack.At(m_callStack.GetCount() - 1).GetPayload());
  m_callStack.Pop();
  return Continue;
}

// Budget -----------------------------------------------------------------------------------------

Process_t::Step Process_t::Atomic() {
  m_extraInstructions = s64(Operand<s32>()) + 1;
  return Continue;
}

Process_t::Step Process_t::SetPriorityFromStack() {
  s32 priority = 0;
  if (!PopInt(&priority)) return Continue;
  if (priority > 0) {
    m_priority = u16(priority);
  } else {
    m_runBudget = UnlimitedPriorityBudget;
  }
  return Continue;
}

Process_t::Step Process_t::SetBudget() {
  m_runBudget = Operand<s32>();
  return Continue;
}

Process_t::Step Process_t::Terminate() {
  SetTerminateRequested();
  return EndRun;
}

// States -----------------------------------------------------------------------------------------

Process_t::Step Process_t::SwitchFromInstruction(s32 state) {
  // Outside a handler the switch runs now and leaves ip where the new state continues; inside one
  // it is recorded and the handler goes on after the operand.
  SwitchState(u32(state), true);
  return Continue;
}

Process_t::Step Process_t::SwitchToState() { return SwitchFromInstruction(Operand<s32>()); }

Process_t::Step Process_t::SwitchToStateInData() {
  u32 state = 0;
  if (!ReadDataWord(Operand<u32>(), &state)) return Continue;
  return SwitchFromInstruction(s32(state));
}

Process_t::Step Process_t::SwitchToStateOfFunction() {
  return SwitchFromInstruction(m_image->GetFunction(Operand<u16>()));
}

Process_t::Step Process_t::SetStartState() {
  m_pendingState = Operand<s32>();
  return Continue;
}

Process_t::Step Process_t::Super() {
  s32 operands[2];
  PeekOperands(operands, sizeof operands);
  if (operands[1] > -1) SetControlWord(operands[1]);
  VMImageInfo_t* image;
  u32 index;
  if (!m_image->FindState(u32(operands[0]), &image, &index)) {
    m_ip.position += sizeof operands;
    return Continue;
  }
  GotoHandler(image->GetStateEventTable(index));
  return Continue;
}

Process_t::Step Process_t::SuperFunction() {
  u16 function = Operand<u16>();
  s32 value = Operand<s32>();
  if (value > -1) SetControlWord(value);
  VMImageInfo_t* image;
  u32 index;
  if (!m_image->FindState(u32(m_image->GetFunction(function)), &image, &index)) return EndRun;
  // Without a handler the current handler ends.
  return TryHandler(image->GetStateEventTable(index)) ? Continue : EndRun;
}

Process_t::Step Process_t::JumpSetControlWord() {
  s32 target = Operand<s32>();
  s32 value = Operand<s32>();
  if (value > -1) SetControlWord(value);
  Jump(target);
  return Continue;
}

Process_t::Step Process_t::JumpIfControlWord() {
  s32 target = Operand<s32>();
  if (ControlWord() == 1) Jump(target);
  return Continue;
}

Process_t::Step Process_t::JumpUnlessControlWord() {
  s32 target = Operand<s32>();
  if (ControlWord() != 1) Jump(target);
  return Continue;
}

// Sleeping and waiting ---------------------------------------------------------------------------

Process_t::Step Process_t::Sleep(bool yield, float seconds) {
  if (InSupervisorMode()) {
    if (ScriptHostInterface_t* host = GetHost())
      host->Print("Unable to perform 'sleep()' during event handling (%s:%i)\n", GetOwnerName(),
                  int(m_currentInstruction));
    return Continue;
  }
  m_wakeTime = HostTime() + seconds;
  SetRunState(yield ? Sleeping : DelayedSleep);
  return yield ? EndRun : Continue;
}

Process_t::Step Process_t::SleepFromStack() {
  u32 yield = 0, seconds = 0;
  if (!PopPayload(&yield) || !PopPayload(&seconds)) return Continue;
  return Sleep(yield != 0, std::bit_cast<float>(seconds));
}

Process_t::Step Process_t::SleepImmediate() {
  s32 yield = Operand<s32>();
  float seconds = Operand<float>();
  return Sleep(yield != 0, seconds);
}

Process_t::Step Process_t::WaitEvent() {
  if (InSupervisorMode()) {
    if (ScriptHostInterface_t* host = GetHost())
      host->Print("Unable to perform 'waitforevent()' during event handling\n");
    return Continue;
  }
  // An earlier sleep that did not yield becomes the wait's time-out.
  SetRunState(GetRunState() == DelayedSleep ? WaitForEventTO : WaitForEvent);
  return EndRun;
}

Process_t::Step Process_t::WaitNamedEvent() {
  m_awaitedEventName = InlineText();
  m_runBudget = NamedWaitBudget;
  if (InSupervisorMode()) {
    if (ScriptHostInterface_t* host = GetHost())
      host->Print("Unable to perform 'waitfornamedevent()' during event handling\n");
  }
  return Continue;
}

Process_t::Step Process_t::WaitUntil() {
  s32 target = Operand<s32>();
  u32 condition = 0;
  if (!PopPayload(&condition)) return Continue;
  if (condition != 0) return Continue;
  // The test runs again in the next run.
  Jump(target);
  return EndRun;
}

// Critical sections and threads ------------------------------------------------------------------

Process_t::Step Process_t::BeginCritical() {
  if (!InSupervisorMode()) m_flags |= CriticalSection | EventHandlerActive;
  return Continue;
}

Process_t::Step Process_t::EndCritical() {
  // Only a section this instruction pair opened is closed: inside a handler the begin did nothing,
  // and the handler keeps its supervisor mode.
  if (!(m_flags & CriticalSection)) return Continue;
  m_flags &= u16(~(CriticalSection | EventHandlerActive));
  return m_eventQueue.empty() ? Continue : EndRun;
}

Process_t::Step Process_t::Spawn() {
  s32 state = Operand<s32>();
  if (!Z_CHECK(m_vm)) return Continue;
  m_vm->SpawnThread(this, u32(state));
  return Continue;
}
