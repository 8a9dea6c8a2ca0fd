// Instructions of the interpreter that read and write variables: loads, stores, the compound
// assignments, objects held in variables and array indexes.
//
// A typed variable is a ScriptValue_t and every write goes through its checked operations, so a
// value of the wrong kind raises the wrong-type exception and stays as it was. A raw variable is a
// plain 32-bit word of the data segment, written without checks.
#include <array>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptarithmetic.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/system/zsyscom.h"

using ScriptArithmetic::AsFloat;
using ScriptArithmetic::FloatBits;

namespace {

constexpr u32 TypedBit = 0x8000;

// Where an assignment finds its variable and its operand.
enum class Target : u8 { Operand, Popped };
enum class Source : u8 { Constant, Immediate, Popped, Variable };
enum class Convert : u8 { None, Truncate, ToFloat };

struct AssignmentForm {
  Target target = Target::Operand;
  Source source = Source::Constant;
  Convert convert = Convert::None;
  Process_t::VariableAction action = Process_t::VariableAction::Set;
  bool isFloat = false;
  // The source variable must hold an integer (or nothing) when both variables are typed.
  bool checkSourceTag = false;
  s32 constant = 0;
};

u32 Converted(Convert convert, u32 payload) {
  switch (convert) {
    case Convert::Truncate:
      return u32(ScriptArithmetic::TruncateToInt(AsFloat(payload)));
    case Convert::ToFloat:
      return FloatBits(float(s32(payload)));
    case Convert::None:
      break;
  }
  return payload;
}

}  // namespace

// Every opcode that writes a number into a variable, by the variable's and the operand's places and
// what is done with the operand. The arithmetic families come in the order add, subtract, multiply,
// divide, two opcodes apart when the integer and float forms alternate.
static const std::array<AssignmentForm, 256> s_assignmentForms = [] {
  using namespace ScriptOp;
  using Action = Process_t::VariableAction;
  constexpr Action Set = Action::Set, Add = Action::Add, Min = Action::Min, Max = Action::Max;
  std::array<AssignmentForm, 256> forms{};
  auto form = [&](u8 op, Target target, Source source, Action action, bool isFloat) -> AssignmentForm& {
    forms[op] = {.target = target, .source = source, .action = action, .isFloat = isFloat};
    return forms[op];
  };
  // Four operations; the kind alternates (step 2) or the four share one kind (step 1).
  auto family = [&](u8 first, u8 step, Target target, Source source, bool isFloat) {
    for (u8 i = 0; i < 4; ++i) form(u8(first + i * step), target, source, Action(u8(Add) + i), isFloat);
  };
  form(INC, Target::Operand, Source::Constant, Add, false).constant = 1;
  form(DEC, Target::Operand, Source::Constant, Add, false).constant = -1;
  family(ADDVF, 2, Target::Operand, Source::Immediate, true);
  family(ADDVI, 2, Target::Operand, Source::Immediate, false);
  family(ADDXI, 2, Target::Popped, Source::Immediate, false);
  family(ADDXF, 2, Target::Popped, Source::Immediate, true);
  family(ADDSF, 2, Target::Operand, Source::Popped, true);
  family(ADDSI, 2, Target::Operand, Source::Popped, false);
  family(ADDPI, 2, Target::Popped, Source::Popped, false);
  family(ADDPF, 2, Target::Popped, Source::Popped, true);
  family(ADDVVI, 1, Target::Operand, Source::Variable, false);
  family(ADDVVF, 1, Target::Operand, Source::Variable, true);
  form(MAXVF, Target::Operand, Source::Immediate, Max, true);
  form(MINVF, Target::Operand, Source::Immediate, Min, true);
  form(MINSF, Target::Operand, Source::Popped, Min, true);
  form(MAXSF, Target::Operand, Source::Popped, Max, true);
  form(MINPF, Target::Popped, Source::Popped, Min, true);
  form(MAXPF, Target::Popped, Source::Popped, Max, true);
  form(STOREF, Target::Operand, Source::Popped, Set, true);
  form(STOREI, Target::Operand, Source::Popped, Set, false);
  form(STOREFI, Target::Operand, Source::Popped, Set, false).convert = Convert::Truncate;
  form(STOREIF, Target::Operand, Source::Popped, Set, true).convert = Convert::ToFloat;
  form(SETVF, Target::Operand, Source::Immediate, Set, true);
  form(SETVI, Target::Operand, Source::Immediate, Set, false);
  form(SETXI, Target::Popped, Source::Immediate, Set, false);
  form(SETXF, Target::Popped, Source::Immediate, Set, true);
  form(SETPI, Target::Popped, Source::Popped, Set, false);
  form(SETPF, Target::Popped, Source::Popped, Set, true);
  form(COPYF, Target::Operand, Source::Variable, Set, true);
  form(COPYI, Target::Operand, Source::Variable, Set, false).checkSourceTag = true;
  return forms;
}();

// Variables --------------------------------------------------------------------------------------

bool Process_t::ResolveVariable(u32 index, Variable* variable) {
  *variable = {};
  if (!Z_CHECK(index <= 0xFFFF)) return false;
  if (index & TypedBit) {
    variable->typed = TypedVariable(u16(index));
    return variable->typed != nullptr;
  }
  u32 word = 0;
  if (!ReadDataWord(index, &word)) return false;
  variable->rawOffset = index;
  return true;
}

u32 Process_t::VariablePayload(const Variable& variable) {
  if (variable.typed) return variable.typed->GetPayload();
  u32 word = 0;
  ReadDataWord(variable.rawOffset, &word);
  return word;
}

OpaqueType_t* Process_t::VariableObject(u32 index) {
  Variable variable;
  if (!ResolveVariable(index, &variable)) return nullptr;
  return variable.typed ? variable.typed->GetObject() : DataWordObject(variable.rawOffset);
}

OpaqueType_t* Process_t::DataWordObject(u32 offset) {
  u32 handle = 0;
  return ReadDataWord(offset, &handle) ? OpaqueType_t::FromHandle(handle) : nullptr;
}

void Process_t::ApplyToTyped(ScriptValue_t& value, VariableAction action, bool isFloat, u32 operand) {
  float number = AsFloat(operand);
  switch (action) {
    case VariableAction::Set:
      return isFloat ? value.SetFloat(number) : value.SetInt(s32(operand));
    case VariableAction::Add:
      return isFloat ? value.AddFloat(number) : value.AddInt(s32(operand));
    // Subtraction adds the negated operand, so an unset variable becomes the negated operand.
    case VariableAction::Sub:
      return isFloat ? value.AddFloat(-number) : value.AddInt(s32(0u - operand));
    case VariableAction::Mul:
      return isFloat ? value.MulFloat(number) : value.MulInt(s32(operand));
    case VariableAction::Div:
      return isFloat ? value.DivFloat(number) : value.DivInt(s32(operand));
    case VariableAction::Min:
      if (number < AsFloat(value.GetPayload())) value.SetFloat(number);
      return;
    case VariableAction::Max:
      if (number > AsFloat(value.GetPayload())) value.SetFloat(number);
      return;
  }
}

void Process_t::ApplyToVariable(const Variable& variable, VariableAction action, bool isFloat, u32 operand) {
  if (variable.typed) return ApplyToTyped(*variable.typed, action, isFloat, operand);
  u32 word = VariablePayload(variable);
  switch (action) {
    case VariableAction::Set:
      word = operand;
      break;
    case VariableAction::Min:
      if (AsFloat(operand) < AsFloat(word)) word = operand;
      break;
    case VariableAction::Max:
      if (AsFloat(operand) > AsFloat(word)) word = operand;
      break;
    default:
      word = ScriptArithmetic::PayloadOp(ScriptArithmetic::Op(u8(action) - u8(VariableAction::Add)), isFloat,
                                         word, operand);
      break;
  }
  WriteDataWord(variable.rawOffset, word);
}

// Assignments ------------------------------------------------------------------------------------

Process_t::Step Process_t::Assign() {
  const AssignmentForm& form = s_assignmentForms[m_opcode];
  u32 index = form.target == Target::Operand ? Operand<u16>() : 0;
  u32 operand = u32(form.constant);
  u16 source = 0;
  if (form.source == Source::Immediate) operand = Operand<u32>();
  if (form.source == Source::Variable) source = Operand<u16>();
  if (m_codeFault) return EndRun;
  // The operand lies above the index on the stack.
  if (form.source == Source::Popped && !PopPayload(&operand)) return Continue;
  if (form.target == Target::Popped && !PopPayload(&index)) return Continue;
  if (form.source == Source::Variable) {
    Variable from;
    if (!ResolveVariable(source, &from)) return Continue;
    if (form.checkSourceTag && from.typed && (index & TypedBit)) {
      u8 tag = from.typed->CheckTag(ScriptValue_t::TagInt);
      if (tag != ScriptValue_t::TagUnset && tag != ScriptValue_t::TagInt) return Continue;
    }
    operand = VariablePayload(from);
  }
  operand = Converted(form.convert, operand);
  VariableAction action = form.action;
  if (action == VariableAction::Div && ScriptArithmetic::IsZeroDivisor(form.isFloat, operand)) {
    RaiseDivideByZero();
    return Continue;
  }
  Variable variable;
  if (ResolveVariable(index, &variable)) ApplyToVariable(variable, action, form.isFloat, operand);
  return Continue;
}

// Loads ------------------------------------------------------------------------------------------

Process_t::Step Process_t::Load() {
  using namespace ScriptOp;
  bool popped = m_opcode == LOADXI || m_opcode == LOADXF;
  u32 index = popped ? 0 : Operand<u16>();
  if (m_codeFault) return EndRun;
  if (popped && !PopPayload(&index)) return Continue;
  Variable variable;
  if (!ResolveVariable(index, &variable)) return Continue;
  u32 payload = VariablePayload(variable);
  switch (m_opcode) {
    case LOADF:
    case LOADXF:
      m_dataStack.PushFloat(AsFloat(payload));
      break;
    case LOADFI:
      m_dataStack.PushInt(s32(Converted(Convert::Truncate, payload)));
      break;
    case LOADIF:
      m_dataStack.PushFloat(AsFloat(Converted(Convert::ToFloat, payload)));
      break;
    default:
      m_dataStack.PushInt(s32(payload));
      break;
  }
  return Continue;
}

Process_t::Step Process_t::LoadValue() {
  u16 index = Operand<u16>();
  if (m_codeFault) return EndRun;
  Variable variable;
  if (!ResolveVariable(index, &variable)) return Continue;
  ScriptValue_t* slot = m_dataStack.Push();
  if (!slot) return Continue;
  // A typed value is copied with its tag, so texts and objects move between variables and stack;
  // a raw word holds an object.
  if (variable.typed) {
    slot->Assign(*variable.typed);
  } else {
    slot->SetObject(DataWordObject(variable.rawOffset));
  }
  return Continue;
}

Process_t::Step Process_t::LoadObject() {
  u32 index = 0;
  if (!PopPayload(&index)) return Continue;
  OpaqueType_t* object = VariableObject(index);
  if (ScriptValue_t* slot = m_dataStack.Push()) slot->SetObject(object);
  return Continue;
}

// Objects into variables -------------------------------------------------------------------------

Process_t::Step Process_t::StoreObject() {
  bool popped = m_opcode == ScriptOp::STOREPO;
  u32 index = popped ? 0 : Operand<u16>();
  ScriptValue_t* top = m_codeFault ? nullptr : Top();
  if (!top) return m_codeFault ? EndRun : Continue;
  u8 tag = top->GetTag();
  if (tag != ScriptValue_t::TagUnset && tag != ScriptValue_t::TagObject) {
    RaiseScriptException(ZSRC, "NO! WRONG TYPE");
    m_dataStack.Pop();
    return Continue;
  }
  // The variable takes over the stack's reference.
  OpaqueType_t* object = top->GetObject();
  if (object) object->AddRef();
  m_dataStack.Pop();
  Variable variable;
  if ((popped && !PopPayload(&index)) || !ResolveVariable(index, &variable)) {
    if (object) object->Release();
    return Continue;
  }
  if (variable.typed) {
    if (!variable.typed->TakeObject(object)) {
      if (object) object->Release();
      RaiseScriptException(ZSRC, "NO! WRONG TYPE");
    }
    return Continue;
  }
  // The object the word held loses the word's reference.
  OpaqueType_t* old = DataWordObject(variable.rawOffset);
  WriteDataWord(variable.rawOffset, object ? object->GetHandle() : 0);
  if (old) old->Release();
  return Continue;
}

// Arrays -----------------------------------------------------------------------------------------

Process_t::Step Process_t::Index() {
  s32 elementSize = Operand<s32>();
  s32 base = Operand<s32>();
  u32 countWord = Operand<u32>();
  if (m_codeFault) return EndRun;
  u32 popped = 0, count = 0;
  if (!PopPayload(&popped) || !ReadDataWord(countWord, &count)) return Continue;
  auto index = s32(popped);
  if (index < 0 || index >= s32(count)) {
    RaiseFormatted("Script Exception: Invalid array index (idx = %i, valid range = [0-%i]. IP : %i", index,
                   s32(count), int(m_currentInstruction + 1));
    return Continue;
  }
  // The raw variable index of the element: the array follows its count word.
  m_dataStack.PushInt(s32(u32(index) * u32(elementSize) + u32(base) + countWord));
  return Continue;
}
