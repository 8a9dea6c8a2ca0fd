// What the interpreter dispatches on at each position of an image's code: the opcode there, or a
// form of it that the loader recognised from the bytes. The code itself stays untouched (saves,
// texts and handlers refer to it by offset); the map is a second array of the same length and one
// entry more, so a position reads its form with no more work than its opcode, and the position just
// past the code reads one too.
//
// A form is marked wherever the bytes at a position make it, whether or not the position is an
// instruction start: the interpreter reads the map only where it executes an instruction, and
// there the bytes decide what runs. A form is marked only when all of its operands lie inside the
// code, so its handler reads them without checking.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

namespace ScriptForm {

// A direct variable is a local below the frame base or a word of the data segment: one the forms
// read and write in place. (State variables move with the state and take the general path.)

// The entry just past the code: no opcode, so an instruction cycle that steps there takes the
// general path, which finds the code run out.
constexpr u8 PastEnd = 0x83;

// Past the last opcode, so an opcode stands for itself.
constexpr u8 LoadIntDirect = 0xA0;    // LOADI, LOADI2 of a direct variable
constexpr u8 LoadFloatDirect = 0xA1;  // LOADF of one
constexpr u8 IncLocal = 0xA2;         // INC of a local below the frame base
// CALLNV followed by POPN of as many values as the call has results: a call whose results go unused.
constexpr u8 CallNativeDrop = 0xA5;
// INC of such a local followed by JMP: the end of a counting loop.
constexpr u8 IncJump = 0xA6;
// Two loads of direct variables in a row: the operands of a call or a computation.
constexpr u8 LoadDirectPair = 0xA7;
// STOREI or STOREF into a direct variable.
constexpr u8 StoreDirect = 0xA8;
// Two string pushes in a row: the texts of a call.
constexpr u8 PushStringPair = 0xA9;
// FRAME closing a frame (a negative operand) followed by RET: the end of a routine.
constexpr u8 FrameReturn = 0xAA;
// An integer or float compare, then JT or JF that pops: one form per compare opcode, from LTI to
// NEF in opcode order, so that the relation is known where the form runs.
constexpr u8 CompareJump = 0xB0;
// ADDVF, ADDVI, SUBVF or SUBVI of a local below the frame base followed by JMP: the end of a
// stepping loop; one form per opcode in that order.
constexpr u8 AssignJump = 0xAB;
// A load of a direct variable, a pushed constant, a compare and a jump that pops: a loop or if
// test; one form per compare opcode as above.
constexpr u8 LoadCompareJump = 0xC0;
// The families below have one form per arithmetic opcode, from ADDF to DIVI in opcode order. Those
// that end in a store take only a store of the arithmetic's kind (STOREF after a float opcode,
// STOREI after an integer one), so the kind stored is known where the form runs.
// PUSHI, PUSHI2 or PUSHF followed by an arithmetic opcode: a computation with a constant.
constexpr u8 PushArithmetic = 0xD0;
// A load of a direct variable, a pushed constant, an arithmetic opcode and a store into a direct
// variable: a variable's step, as in i = i + 1.
constexpr u8 LoadPushArithmeticStore = 0xD8;
// A load of a direct variable, a pushed constant and an arithmetic opcode: a computation of a
// variable with a constant.
constexpr u8 LoadPushArithmetic = 0xE0;
// A load of a direct variable, a load of a direct variable multiplied by a pushed constant (MULF or
// MULI of the arithmetic's kind), the arithmetic and a store into a direct variable: an assignment
// such as s = s + x * 0.5.
constexpr u8 LoadScaledArithmeticStore = 0xE8;
// Two loads of direct variables and an arithmetic opcode: a computation of two variables.
constexpr u8 LoadPairArithmetic = 0xF0;
// The same followed by a store into a direct variable: an assignment such as s = s + i.
constexpr u8 LoadPairArithmeticStore = 0xF8;

}  // namespace ScriptForm

class ScriptDispatchMap_t {
 public:
  // Marks the forms of the code; every other position holds its byte, and the one past the code
  // PastEnd.
  void Build(const u8* code, u32 length);
  // One entry per code byte and PastEnd; null before Build.
  const u8* GetForms() const { return m_forms.empty() ? nullptr : m_forms.data(); }

 private:
  std::vector<u8> m_forms;
};
