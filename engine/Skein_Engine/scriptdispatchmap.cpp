#include "engine/Skein_Engine/scriptdispatchmap.h"

#include <cstring>

#include "engine/Skein_Engine/scriptopcodes.h"

namespace {

constexpr u16 LocalBits = 0xC000;

bool IsLocal(const u8* operand) {
  u16 index;
  memcpy(&index, operand, 2);
  return (index & LocalBits) == LocalBits;
}

bool IsCompare(u8 op) { return op >= ScriptOp::LTI && op <= ScriptOp::NEF; }

// The form of the instruction at the position, given the bytes left from there.
u8 FormAt(const u8* at, u32 room) {
  using namespace ScriptOp;
  u8 op = at[0];
  if ((op == LOADI || op == LOADI2) && room >= 3 && IsLocal(at + 1)) return ScriptForm::LoadIntLocal;
  if (op == LOADF && room >= 3 && IsLocal(at + 1)) return ScriptForm::LoadFloatLocal;
  if (op == INC && room >= 3 && IsLocal(at + 1)) return ScriptForm::IncLocal;
  if (IsCompare(op) && room >= 10 && (at[1] == JT || at[1] == JF)) {
    s32 popFlag;
    memcpy(&popFlag, at + 6, 4);
    if (popFlag != 0) return ScriptForm::CompareJump;
  }
  return op;
}

}  // namespace

void ScriptDispatchMap_t::Build(const u8* code, u32 length) {
  m_forms.resize(length);
  for (u32 i = 0; i < length; ++i) m_forms[i] = FormAt(code + i, length - i);
}
