// Instructions of the interpreter that compute on the data stack: arithmetic, logic, comparisons
// and conversions, and the jumps and switches that test a popped value.
//
// Two-operand instructions pop b (the top) and then a, and push a op b. They read the payloads
// without checking tags and tag the result by the instruction's kind; logic and comparisons push
// the integer 1 or 0.
#include <utility>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptarithmetic.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/system/zsyscom.h"

using ScriptArithmetic::AsFloat;
using ScriptArithmetic::Holds;

namespace {

float ClampedToUnit(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

}  // namespace

// Stack helpers ----------------------------------------------------------------------------------

bool Process_t::PopTwo(u32* a, u32* b) {
  if (!Z_CHECK(m_dataStack.GetCount() >= 2)) return false;
  return PopPayload(b) && PopPayload(a);
}

void Process_t::PushNumber(bool isFloat, u32 payload) {
  if (isFloat) {
    m_dataStack.PushFloat(AsFloat(payload));
  } else {
    m_dataStack.PushInt(s32(payload));
  }
}

// Arithmetic -------------------------------------------------------------------------------------

Process_t::Step Process_t::Arithmetic() {
  // ADDF, ADDI, SUBF, SUBI, MULF, MULI, DIVF, DIVI.
  u32 form = u32(m_opcode - ScriptOp::ADDF);
  auto op = ScriptArithmetic::Op(form / 2);
  bool isFloat = form % 2 == 0;
  u32 a = 0, b = 0;
  if (!PopTwo(&a, &b)) return Continue;
  if (op == ScriptArithmetic::Op::Div && ScriptArithmetic::IsZeroDivisor(isFloat, b)) {
    RaiseDivideByZero();
    // The expression still leaves its one value.
    PushNumber(isFloat, 0);
    return Continue;
  }
  PushNumber(isFloat, ScriptArithmetic::PayloadOp(op, isFloat, a, b));
  return Continue;
}

Process_t::Step Process_t::Negate() {
  u32 value = 0;
  if (!PopPayload(&value)) return Continue;
  if (m_opcode == ScriptOp::NEGF) {
    m_dataStack.PushFloat(-AsFloat(value));
  } else {
    m_dataStack.PushInt(s32(0u - value));
  }
  return Continue;
}

Process_t::Step Process_t::MinMax() {
  // MAXF keeps a unless b is greater, MINF unless b is smaller; a replaced becomes the float b.
  u32 b = 0;
  if (!PopPayload(&b)) return Continue;
  ScriptValue_t* a = Top();
  if (!a) return Continue;
  float first = AsFloat(a->GetPayload()), second = AsFloat(b);
  bool keep = m_opcode == ScriptOp::MAXF ? second <= first : second >= first;
  if (!keep) a->Assign(ScriptValue_t::MakeFloat(second));
  return Continue;
}

Process_t::Step Process_t::ClampUnit() {
  u32 value = 0;
  if (PopPayload(&value)) m_dataStack.PushFloat(ClampedToUnit(AsFloat(value)));
  return Continue;
}

Process_t::Step Process_t::IntToFloat() {
  // The operand is part of the encoding but carries nothing.
  Operand<s32>();
  u32 value = 0;
  if (!m_codeFault && PopPayload(&value)) m_dataStack.PushFloat(float(s32(value)));
  return m_codeFault ? EndRun : Continue;
}

Process_t::Step Process_t::Swap() {
  u32 count = m_dataStack.GetCount();
  if (!Z_CHECK(count >= 2)) return Continue;
  // Values are plain records: exchanging them moves their references along.
  std::swap(m_dataStack.At(count - 1), m_dataStack.At(count - 2));
  return Continue;
}

// Logic and comparisons --------------------------------------------------------------------------

Process_t::Step Process_t::Not() {
  ScriptValue_t* top = Top();
  if (!top) return Continue;
  u8 tag = top->GetTag();
  u32 payload = top->GetPayload();
  m_dataStack.Pop();
  bool isZero = false;
  if (tag == ScriptValue_t::TagInt) {
    isZero = payload == 0;
  } else if (tag == ScriptValue_t::TagFloat) {
    isZero = AsFloat(payload) == 0.0f;
  } else {
    Z_FAIL("the negated value is an integer or a float");
  }
  m_dataStack.PushInt(isZero ? 1 : 0);
  return Continue;
}

Process_t::Step Process_t::FuzzyNot() {
  ScriptValue_t* top = Top();
  if (!top) return Continue;
  // Unset or float; anything else is the wrong type (and counts as 0.0).
  float value = top->GetFloat();
  m_dataStack.Pop();
  m_dataStack.PushFloat(1.0f - ClampedToUnit(value));
  return Continue;
}

Process_t::Step Process_t::Logic() {
  // ANDI, ORI, ORF, ANDF.
  using namespace ScriptOp;
  u32 a = 0, b = 0;
  if (!PopTwo(&a, &b)) return Continue;
  bool isFloat = m_opcode == ORF || m_opcode == ANDF;
  bool first = isFloat ? AsFloat(a) != 0.0f : a != 0;
  bool second = isFloat ? AsFloat(b) != 0.0f : b != 0;
  bool both = m_opcode == ANDI || m_opcode == ANDF;
  m_dataStack.PushInt((both ? first && second : first || second) ? 1 : 0);
  return Continue;
}

Process_t::Step Process_t::Bitwise() {
  u32 a = 0, b = 0;
  if (PopTwo(&a, &b)) m_dataStack.PushInt(s32(m_opcode == ScriptOp::BAND ? a & b : a | b));
  return Continue;
}

Process_t::Step Process_t::BitwiseNot() {
  u32 value = 0;
  if (PopPayload(&value)) m_dataStack.PushInt(s32(~value));
  return Continue;
}

Process_t::Step Process_t::CompareIntegers() {
  u32 a = 0, b = 0;
  if (PopTwo(&a, &b)) m_dataStack.PushInt(Holds(u32(m_opcode - ScriptOp::LTI), s32(a), s32(b)) ? 1 : 0);
  return Continue;
}

Process_t::Step Process_t::CompareFloats() {
  u32 a = 0, b = 0;
  if (PopTwo(&a, &b))
    m_dataStack.PushInt(Holds(u32(m_opcode - ScriptOp::LTF), AsFloat(a), AsFloat(b)) ? 1 : 0);
  return Continue;
}

// Conditional jumps and switches -----------------------------------------------------------------

Process_t::Step Process_t::JumpIf() {
  s32 target = Operand<s32>();
  s32 popFlag = Operand<s32>();
  if (m_codeFault) return EndRun;
  ScriptValue_t* top = Top();
  if (!top) return Continue;
  bool condition = top->GetPayload() != 0;
  if (popFlag != 0) m_dataStack.Pop();
  if (condition == (m_opcode == ScriptOp::JT)) Jump(target);
  return Continue;
}

bool Process_t::ReadSwitchHead(s32* count, s32* word, u32* value) {
  *count = Operand<s32>();
  *word = Operand<s32>();
  if (m_codeFault) return false;
  PopPayload(value);
  return Z_CHECK(*count >= 0);
}

Process_t::Step Process_t::SwitchOnInt() {
  s32 count = 0, fallback = 0;
  u32 value = 0;
  if (!ReadSwitchHead(&count, &fallback, &value)) return EndRun;
  for (s32 i = 0; i < count; ++i) {
    s32 caseValue = Operand<s32>();
    s32 target = Operand<s32>();
    if (m_codeFault) return EndRun;
    if (caseValue == s32(value)) {
      Jump(target);
      return Continue;
    }
  }
  // Without a default the script goes on after the table.
  if (fallback != -1) Jump(fallback);
  return Continue;
}

Process_t::Step Process_t::SwitchOnRange() {
  s32 count = 0, target = 0;
  u32 value = 0;
  if (!ReadSwitchHead(&count, &target, &value)) return EndRun;
  // The first entry whose bound lies above the value; past the last bound, the last entry.
  for (s32 i = 0; i < count; ++i) {
    float bound = Operand<float>();
    target = Operand<s32>();
    if (m_codeFault) return EndRun;
    if (bound > AsFloat(value)) break;
  }
  // An empty table without a default goes on after it.
  if (count > 0 || target != -1) Jump(target);
  return Continue;
}
