// Opcodes of the script byte code. An instruction is one opcode byte followed by its operands,
// packed and little-endian; opcode numbers and operand layouts are part of the compiled image
// format. Several opcodes share one behaviour (the second of a pair carries a 2 in its name).
#pragma once

#include "engine/zstdlib/ztypes.h"

namespace ScriptOp {

constexpr u8 NOP = 0x00, INC = 0x01, DEC = 0x02, NOT = 0x03, ANDI = 0x04, ORI = 0x05, ORF = 0x06, ANDF = 0x07,
             BNOT = 0x08, BAND = 0x09, BOR = 0x0A, NEGI = 0x0B, NEGF = 0x0C, FNOT = 0x0D, ADDF = 0x0E,
             ADDI = 0x0F, SUBF = 0x10, SUBI = 0x11, MULF = 0x12, MULI = 0x13, DIVF = 0x14, DIVI = 0x15,
             ADDVF = 0x16, ADDVI = 0x17, SUBVF = 0x18, SUBVI = 0x19, MULVF = 0x1A, MULVI = 0x1B, DIVVF = 0x1C,
             DIVVI = 0x1D, ADDXI = 0x1E, ADDXF = 0x1F, SUBXI = 0x20, SUBXF = 0x21, MULXI = 0x22, MULXF = 0x23,
             DIVXI = 0x24, DIVXF = 0x25, MAXF = 0x26, MINF = 0x27, MAXVF = 0x28, MINVF = 0x29, PUSHF = 0x2A,
             PUSHI = 0x2B, LOADXI = 0x2C, LOADXF = 0x2D, LOADF = 0x2E, LOADI = 0x2F, LOADFI = 0x30,
             LOADIF = 0x31, STOREF = 0x32, STOREI = 0x33, STOREFI = 0x34, STOREIF = 0x35, ADDSF = 0x36,
             ADDSI = 0x37, SUBSF = 0x38, SUBSI = 0x39, MULSF = 0x3A, MULSI = 0x3B, DIVSF = 0x3C, DIVSI = 0x3D,
             MINSF = 0x3E, MAXSF = 0x3F, ADDPI = 0x40, ADDPF = 0x41, SUBPI = 0x42, SUBPF = 0x43, MULPI = 0x44,
             MULPF = 0x45, DIVPI = 0x46, DIVPF = 0x47, MINPF = 0x48, MAXPF = 0x49, CALLF = 0x4A, RET = 0x4B,
             POPN = 0x4C, JMP = 0x4D, JT = 0x4E, JF = 0x4F, WAITUNTIL = 0x50, SWITCH = 0x51, SWITCHV = 0x52,
             SWITCHF = 0x53, LTI = 0x54, GTI = 0x55, LEI = 0x56, GEI = 0x57, EQI = 0x58, NEI = 0x59,
             LTF = 0x5A, GTF = 0x5B, LEF = 0x5C, GEF = 0x5D, EQF = 0x5E, NEF = 0x5F, SETXI = 0x60,
             SETXF = 0x61, SETPI = 0x62, SETPF = 0x63, SETVF = 0x64, SETVI = 0x65, COPYF = 0x66, COPYI = 0x67,
             TRAP = 0x68, ITOF = 0x69, SWAP = 0x6A, SWITCHI = 0x6B, SWITCHR = 0x6C, SLEEP = 0x6D,
             SLEEPI = 0x6E, WAITEVENT = 0x6F, WAITNAME = 0x70, ATOMIC = 0x71, JMPSET = 0x72,
             STARTSTATE = 0x73, JCW = 0x74, JNCW = 0x75, CALL = 0x76, END = 0x77, SUPER = 0x78, SUPERF = 0x79,
             TERMINATE = 0x7A, YIELD = 0x7B, SPAWN = 0x7C, INDEX = 0x7D, PUSHSTATE = 0x7E, STOREO = 0x7F,
             STOREPO = 0x80, LOADV = 0x81, NEWDEF = 0x82, CAST = 0x85, CLAMP01 = 0x86, LOADI2 = 0x87,
             ADDVVI = 0x88, SUBVVI = 0x89, MULVVI = 0x8A, DIVVVI = 0x8B, ADDVVF = 0x8C, SUBVVF = 0x8D,
             MULVVF = 0x8E, DIVVVF = 0x8F, FRAME = 0x90, DUMP = 0x91, SETPRIO = 0x92, SETBUDGET = 0x93,
             PUSHI2 = 0x94, CALLN = 0x95, CALLNV = 0x96, PUSHS = 0x97, LOADPO = 0x98, PUSHSTATENAME = 0x99,
             PUSHEVENTNAME = 0x9A, BEGINCRIT = 0x9B, ENDCRIT = 0x9C, NOP2 = 0x9D, YIELD2 = 0x9E;

// The highest opcode; 0x83, 0x84 and everything above this are invalid.
constexpr u8 Last = 0x9E;

// Call word of a native call: result count, argument count, call on a new object.
constexpr u32 CallWord(u32 results, u32 arguments, bool construct = false) {
  return (results & 0xFF) | ((arguments & 0xFF) << 8) | (construct ? 1u << 17 : 0u);
}

}  // namespace ScriptOp
