#include "engine/Skein_Engine/scriptdispatchmap.h"

#include <cstring>

#include "engine/Skein_Engine/scriptopcodes.h"

namespace {

constexpr u16 LocalBits = 0xC000;
constexpr u16 TypedBit = 0x8000;

u16 ReadU16(const u8* at) {
  u16 value;
  memcpy(&value, at, 2);
  return value;
}

bool IsLocal(const u8* operand) { return (ReadU16(operand) & LocalBits) == LocalBits; }

// A local or a raw word of the data segment.
bool IsDirect(const u8* operand) { return IsLocal(operand) || !(ReadU16(operand) & TypedBit); }

s32 ReadS32(const u8* at) {
  s32 value;
  memcpy(&value, at, 4);
  return value;
}

bool IsCompare(u8 op) { return op >= ScriptOp::LTI && op <= ScriptOp::NEF; }

bool IsArithmetic(u8 op) { return op >= ScriptOp::ADDF && op <= ScriptOp::DIVI; }

// The multiplication of the kind of an arithmetic opcode (float and integer in turn from ADDF).
u8 MulOfKind(u8 op) { return u8(ScriptOp::MULF + (op - ScriptOp::ADDF) % 2); }

bool IsLoad(u8 op) { return op == ScriptOp::LOADI || op == ScriptOp::LOADI2 || op == ScriptOp::LOADF; }

bool IsPush(u8 op) { return op == ScriptOp::PUSHI || op == ScriptOp::PUSHI2 || op == ScriptOp::PUSHF; }

// A load of a direct variable, in the 3 bytes from the position.
bool IsDirectLoad(const u8* at) { return IsLoad(at[0]) && IsDirect(at + 1); }

// A store into a direct variable, in the 3 bytes from the position.
bool IsDirectStore(const u8* at) {
  return (at[0] == ScriptOp::STOREI || at[0] == ScriptOp::STOREF) && IsDirect(at + 1);
}

// A store of the kind an arithmetic opcode gives (float and integer in turn from ADDF) into a direct
// variable: the forms that end in a store know its kind from their arithmetic.
bool IsDirectStoreOf(const u8* at, u8 arithmetic) {
  u8 store = (arithmetic - ScriptOp::ADDF) % 2 == 0 ? ScriptOp::STOREF : ScriptOp::STOREI;
  return at[0] == store && IsDirect(at + 1);
}

// A compare followed by JT or JF whose pop flag is set, in the 10 bytes from the position.
bool IsCompareJump(const u8* at) {
  using namespace ScriptOp;
  return IsCompare(at[0]) && (at[1] == JT || at[1] == JF) && ReadS32(at + 6) != 0;
}

// The form of the instruction at the position, given the bytes left from there.
u8 FormAt(const u8* at, u32 room) {
  using namespace ScriptOp;
  u8 op = at[0];
  if (room >= 3 && IsDirectLoad(at)) {
    if (room >= 18 && IsPush(at[3]) && IsCompareJump(at + 8))
      return u8(ScriptForm::LoadCompareJump + at[8] - LTI);
    if (room >= 12 && IsPush(at[3]) && IsArithmetic(at[8]) && IsDirectStoreOf(at + 9, at[8]))
      return u8(ScriptForm::LoadPushArithmeticStore + at[8] - ADDF);
    if (room >= 9 && IsPush(at[3]) && IsArithmetic(at[8]))
      return u8(ScriptForm::LoadPushArithmetic + at[8] - ADDF);
    if (room >= 16 && IsDirectLoad(at + 3) && IsPush(at[6]) && IsArithmetic(at[12]) &&
        at[11] == MulOfKind(at[12]) && IsDirectStoreOf(at + 13, at[12]))
      return u8(ScriptForm::LoadScaledArithmeticStore + at[12] - ADDF);
    if (room >= 10 && IsDirectLoad(at + 3) && IsArithmetic(at[6]) && IsDirectStoreOf(at + 7, at[6]))
      return u8(ScriptForm::LoadPairArithmeticStore + at[6] - ADDF);
    if (room >= 7 && IsDirectLoad(at + 3) && IsArithmetic(at[6]))
      return u8(ScriptForm::LoadPairArithmetic + at[6] - ADDF);
    if (room >= 6 && IsDirectLoad(at + 3)) return ScriptForm::LoadDirectPair;
    return op == LOADF ? ScriptForm::LoadFloatDirect : ScriptForm::LoadIntDirect;
  }
  if (op >= ADDVF && op <= SUBVI && room >= 12 && IsLocal(at + 1) && at[7] == JMP)
    return u8(ScriptForm::AssignJump + op - ADDVF);
  if (IsPush(op) && room >= 6 && IsArithmetic(at[5])) return u8(ScriptForm::PushArithmetic + at[5] - ADDF);
  if (op == PUSHS && room >= 6 && at[3] == PUSHS) return ScriptForm::PushStringPair;
  if (room >= 3 && IsDirectStore(at)) return ScriptForm::StoreDirect;
  if (op == INC && room >= 8 && IsLocal(at + 1) && at[3] == JMP) return ScriptForm::IncJump;
  if (op == INC && room >= 3 && IsLocal(at + 1)) return ScriptForm::IncLocal;
  if (op == FRAME && room >= 6 && at[5] == RET && ReadS32(at + 1) < 0) return ScriptForm::FrameReturn;
  if (room >= 10 && IsCompareJump(at)) return u8(ScriptForm::CompareJump + op - LTI);
  if (op == CALLNV && room >= 16 && at[11] == POPN) {
    if (ReadS32(at + 12) == (ReadS32(at + 7) & 0xFF)) return ScriptForm::CallNativeDrop;
  }
  return op;
}

}  // namespace

void ScriptDispatchMap_t::Build(const u8* code, u32 length) {
  m_forms.resize(u64(length) + 1);
  for (u32 i = 0; i < length; ++i) m_forms[i] = FormAt(code + i, length - i);
  m_forms[length] = ScriptForm::PastEnd;
}
