// What the interpreter dispatches on at each position of an image's code: the opcode there, or a
// form of it that the loader recognised from the bytes. The code itself stays untouched (saves,
// texts and handlers refer to it by offset); the map is a second array of the same length, so a
// position reads its form with no more work than its opcode.
//
// A form is marked wherever the bytes at a position make it, whether or not the position is an
// instruction start: the interpreter reads the map only where it executes an instruction, and
// there the bytes decide what runs. A form is marked only when all of its operands lie inside the
// code, so its handler reads them without checking.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

namespace ScriptForm {

// Past the last opcode, so an opcode stands for itself.
constexpr u8 LoadIntLocal = 0xA0;    // LOADI, LOADI2 of a local below the frame base
constexpr u8 LoadFloatLocal = 0xA1;  // LOADF of such a local
constexpr u8 IncLocal = 0xA2;        // INC of such a local
// An integer or float compare, then JT or JF that pops: one form per compare opcode, from LTI to
// NEF in opcode order, so that the relation is known where the form runs.
constexpr u8 CompareJump = 0xB0;
// A load of such a local, a pushed constant, a compare and a jump that pops: a loop or if test; one
// form per compare opcode as above.
constexpr u8 LoadCompareJump = 0xC0;
// INC of such a local followed by JMP: the end of a counting loop.
constexpr u8 IncJump = 0xA6;
// Two loads of such locals in a row: the operands of a call or a computation.
constexpr u8 LoadLocalPair = 0xA7;
// STOREI or STOREF into such a local.
constexpr u8 StoreLocal = 0xA8;
// Two string pushes in a row: the texts of a call.
constexpr u8 PushStringPair = 0xA9;
// FRAME closing a frame (a negative operand) followed by RET: the end of a routine.
constexpr u8 FrameReturn = 0xAA;
// PUSHI, PUSHI2 or PUSHF followed by an arithmetic opcode: a computation with a constant; one form
// per arithmetic opcode, from ADDF to DIVI in opcode order.
constexpr u8 PushArithmetic = 0xD0;
// A load of such a local, a pushed constant and an arithmetic opcode: a computation of a local with
// a constant; one form per arithmetic opcode, from ADDF to DIVI in opcode order.
constexpr u8 LoadPushArithmetic = 0xE0;
// Two loads of such locals and an arithmetic opcode: a computation of two locals; one form per
// arithmetic opcode, from ADDF to DIVI in opcode order.
constexpr u8 LoadPairArithmetic = 0xF0;
// ADDVF, ADDVI, SUBVF or SUBVI of such a local followed by JMP: the end of a stepping loop; one form
// per opcode in that order.
constexpr u8 AssignJump = 0xE8;
// CALLNV followed by POPN of as many values as the call has results: a call whose results go unused.
constexpr u8 CallNativeDrop = 0xA5;

}  // namespace ScriptForm

class ScriptDispatchMap_t {
 public:
  // Marks the forms of the code; every other position holds its byte.
  void Build(const u8* code, u32 length);
  // One entry per code byte; empty before Build.
  const u8* GetForms() const { return m_forms.data(); }

 private:
  std::vector<u8> m_forms;
};
