// The instruction set: one table of cases over arithmetic, logic, comparisons, jumps and switches,
// loads, stores and every assignment form, array indexes, calls and casts; then objects moved
// between stack and variables with their references.
#include <bit>
#include <functional>
#include <set>

#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Typed locals the harness makes below the frame base, and raw words of the data segment.
constexpr u16 UnsetVar = 0xFFFD, IntVar = 0xFFFE, FloatVar = 0xFFFF;

u32 Bits(float v) { return std::bit_cast<u32>(v); }

class CaseScript : public TestScript {
 public:
  explicit CaseScript(const char* name) : TestScript(name) {}
  CaseScript& I(s32 v) {
    Emit(PUSHI).S32(v);
    return *this;
  }
  CaseScript& F(float v) {
    Emit(PUSHF).F32(v);
    return *this;
  }
  // Pushes the variable's value as it is (tag and payload).
  CaseScript& Get(u16 var) {
    Emit(LOADV).U16(var);
    return *this;
  }
  // The writers, chaining on the case script.
  CaseScript& Emit(u8 op) { return Chain(TestScript::Op(op)); }
  CaseScript& U16(u16 v) { return Chain(TestScript::U16(v)); }
  CaseScript& S32(s32 v) { return Chain(TestScript::S32(v)); }
  CaseScript& F32(float v) { return Chain(TestScript::F32(v)); }
  CaseScript& Text(const char* v) { return Chain(TestScript::Text(v)); }
  CaseScript& Code(Label label) { return Chain(TestScript::Code(label)); }
  CaseScript& Jmp(Label label) { return Chain(TestScript::Jmp(label)); }

  u32 rawObject = DataWord(0);
  u32 rawInt = DataWord(10);
  u32 rawFloat = DataWord(Bits(10.0f));
  // An array of three elements after its count word.
  u32 count = DataWord(3);
  u32 elements[3] = {DataWord(100), DataWord(101), DataWord(102)};

 private:
  CaseScript& Chain(TestScript&) { return *this; }
};

struct Expect {
  u8 tag = ScriptValue_t::TagUnset;
  u32 payload = 0;
  // Values on the data stack after the case: the three locals and the result.
  u32 depth = 4;
};
Expect Int(s32 v) { return {ScriptValue_t::TagInt, u32(v)}; }
Expect Flt(float v) { return {ScriptValue_t::TagFloat, Bits(v)}; }
Expect Unset() { return {}; }
const Expect Nothing{ScriptValue_t::TagUnset, 0, 3};

struct OpCase {
  u8 op;
  std::function<void(CaseScript&)> emit;
  Expect expect;
  int fatal = 0;
};

// Two operands on the stack, then the instruction.
auto Binary(u8 op, s32 a, s32 b) {
  return [=](CaseScript& s) { s.I(a).I(b).Emit(op); };
}
auto BinaryF(u8 op, float a, float b) {
  return [=](CaseScript& s) { s.F(a).F(b).Emit(op); };
}
// An assignment whose variable is then pushed for the check.
auto OnVar(u16 var, std::function<void(CaseScript&)> assign) {
  return [=](CaseScript& s) {
    assign(s);
    s.Get(var);
  };
}
auto OnRawInt(std::function<void(CaseScript&)> assign) {
  return [=](CaseScript& s) {
    assign(s);
    s.Emit(LOADI).U16(u16(s.rawInt));
  };
}
auto OnRawFloat(std::function<void(CaseScript&)> assign) {
  return [=](CaseScript& s) {
    assign(s);
    s.Emit(LOADF).U16(u16(s.rawFloat));
  };
}

// The compound-assignment operand as an immediate, or pushed.
void Immediate(CaseScript& s, bool isFloat, float operand) {
  isFloat ? s.F32(operand) : s.S32(s32(operand));
}
void Pushed(CaseScript& s, bool isFloat, float operand) { isFloat ? s.F(operand) : s.I(s32(operand)); }

std::vector<OpCase> Cases() {
  std::vector<OpCase> c;
  auto add = [&](u8 op, auto emit, Expect expect, int fatal = 0) { c.push_back({op, emit, expect, fatal}); };

  // Constants and the stack.
  add(NOP, [](CaseScript& s) { s.Emit(NOP).Emit(NOP2); s.I(1); }, Int(1));
  add(NOP2, [](CaseScript& s) { s.Emit(NOP2); s.I(1); }, Int(1));
  add(PUSHI, [](CaseScript& s) { s.Emit(PUSHI).S32(-8); }, Int(-8));
  add(YIELD2, [](CaseScript& s) { s.I(1).Emit(YIELD2).I(2); }, Int(1));
  add(DUMP, [](CaseScript& s) { s.Emit(DUMP).I(1); }, Int(1));
  add(PUSHI2, [](CaseScript& s) { s.Emit(PUSHI2).S32(-9); }, Int(-9));
  add(PUSHF, [](CaseScript& s) { s.F(0.5f); }, Flt(0.5f));
  add(POPN, [](CaseScript& s) { s.I(1).I(2).I(3).Emit(POPN).S32(2); }, Int(1));
  add(SWAP, [](CaseScript& s) { s.I(1).I(2).Emit(SWAP); }, {ScriptValue_t::TagInt, 1, 5});
  add(ITOF, [](CaseScript& s) { s.I(-7).Emit(ITOF).S32(0); }, Flt(-7.0f));
  add(CLAMP01, [](CaseScript& s) { s.F(3.0f).Emit(CLAMP01); }, Flt(1.0f));
  add(CLAMP01, [](CaseScript& s) { s.F(-3.0f).Emit(CLAMP01); }, Flt(0.0f));
  add(CLAMP01, [](CaseScript& s) { s.F(0.25f).Emit(CLAMP01); }, Flt(0.25f));

  // Arithmetic: payloads without tag checks, results tagged by the instruction.
  add(ADDI, Binary(ADDI, 7, 5), Int(12));
  add(SUBI, Binary(SUBI, 7, 5), Int(2));
  add(MULI, Binary(MULI, -3, 5), Int(-15));
  add(DIVI, Binary(DIVI, -7, 2), Int(-3));
  add(DIVI, Binary(DIVI, INT32_MIN, -1), Int(INT32_MIN));
  add(DIVI, Binary(DIVI, 7, 0), Int(0), 1);
  add(ADDI, [](CaseScript& s) { s.F(1.0f).I(1).Emit(ADDI); }, Int(s32(Bits(1.0f) + 1)));
  add(ADDF, BinaryF(ADDF, 1.5f, 2.25f), Flt(3.75f));
  add(SUBF, BinaryF(SUBF, 1.5f, 2.25f), Flt(-0.75f));
  add(MULF, BinaryF(MULF, 1.5f, -2.0f), Flt(-3.0f));
  add(DIVF, BinaryF(DIVF, 1.0f, 4.0f), Flt(0.25f));
  add(DIVF, BinaryF(DIVF, 1.0f, -0.0f), Flt(0.0f), 1);
  add(NEGI, [](CaseScript& s) { s.I(5).Emit(NEGI); }, Int(-5));
  add(NEGF, [](CaseScript& s) { s.F(2.5f).Emit(NEGF); }, Flt(-2.5f));
  add(MAXF, BinaryF(MAXF, 1.0f, 2.0f), Flt(2.0f));
  add(MAXF, BinaryF(MAXF, 3.0f, 2.0f), Flt(3.0f));
  add(MINF, BinaryF(MINF, 1.0f, 2.0f), Flt(1.0f));
  add(MINF, BinaryF(MINF, 3.0f, 2.0f), Flt(2.0f));
  // A kept value keeps its tag.
  add(MINF, [](CaseScript& s) { s.I(0).F(1.0f).Emit(MINF); }, Int(0));

  // Logic and bits.
  add(NOT, [](CaseScript& s) { s.I(0).Emit(NOT); }, Int(1));
  add(NOT, [](CaseScript& s) { s.F(0.0f).Emit(NOT); }, Int(1));
  add(NOT, [](CaseScript& s) { s.I(3).Emit(NOT); }, Int(0));
  add(NOT, [](CaseScript& s) { s.Emit(PUSHS).U16(s.String("text")).Emit(NOT); }, Int(0), 1);
  add(ANDI, Binary(ANDI, 2, 0), Int(0));
  add(ANDI, Binary(ANDI, 2, 3), Int(1));
  add(ORI, Binary(ORI, 0, 0), Int(0));
  add(ORI, Binary(ORI, 0, 4), Int(1));
  add(ORF, BinaryF(ORF, 0.0f, 0.5f), Int(1));
  add(ANDF, BinaryF(ANDF, 0.5f, 0.0f), Int(0));
  add(BNOT, [](CaseScript& s) { s.I(0).Emit(BNOT); }, Int(-1));
  add(BAND, Binary(BAND, 0xC, 0xA), Int(8));
  add(BOR, Binary(BOR, 0xC, 0xA), Int(0xE));
  add(FNOT, [](CaseScript& s) { s.F(0.25f).Emit(FNOT); }, Flt(0.75f));
  add(FNOT, [](CaseScript& s) { s.F(2.0f).Emit(FNOT); }, Flt(0.0f));
  add(FNOT, [](CaseScript& s) { s.I(1).Emit(FNOT); }, Flt(1.0f), 1);

  // Comparisons: integers are signed.
  const std::pair<u8, s32> intRelations[] = {{LTI, 1}, {GTI, 0}, {LEI, 1}, {GEI, 0}, {EQI, 0}, {NEI, 1}};
  for (auto [op, result] : intRelations) add(op, Binary(op, -1, 1), Int(result));
  add(EQI, Binary(EQI, 4, 4), Int(1));
  const std::pair<u8, s32> floatRelations[] = {{LTF, 0}, {GTF, 0}, {LEF, 1}, {GEF, 1}, {EQF, 1}, {NEF, 0}};
  for (auto [op, result] : floatRelations) add(op, BinaryF(op, 2.5f, 2.5f), Int(result));
  add(LTF, BinaryF(LTF, -1.5f, 2.5f), Int(1));

  // Conditional jumps: the target pushes 222, the fall-through 111.
  auto branch = [](u8 op, s32 condition, s32 popFlag) {
    return [=](CaseScript& s) {
      Label taken = s.NewLabel(), end = s.NewLabel();
      s.I(condition).Emit(op).Code(taken).S32(popFlag);
      s.I(111).Jmp(end);
      s.Bind(taken);
      s.I(222);
      s.Bind(end);
      if (popFlag == 0) s.Emit(SWAP).Emit(POPN).S32(1);
    };
  };
  add(JT, branch(JT, 1, 1), Int(222));
  add(JT, branch(JT, 0, 1), Int(111));
  add(JF, branch(JF, 0, 1), Int(222));
  add(JF, branch(JF, 7, 1), Int(111));
  // With popflag 0 the condition stays below the result.
  add(JT, branch(JT, 1, 0), Int(222));
  add(JT, [](CaseScript& s) { Label next = s.NewLabel(); s.I(5).Emit(JT).Code(next).S32(0); s.Bind(next); },
      Int(5));

  // Switches: each target pushes its number.
  auto switchInt = [](s32 value, s32 n, bool withDefault) {
    return [=](CaseScript& s) {
      Label targets[3] = {s.NewLabel(), s.NewLabel(), s.NewLabel()}, end = s.NewLabel();
      s.I(value).Emit(SWITCHI).S32(n);
      if (withDefault) {
        s.Code(targets[0]);
      } else {
        s.S32(-1);
      }
      for (s32 i = 1; i <= n; ++i) s.S32(i * 10).Code(targets[i]);
      s.I(-1).Jmp(end);
      for (s32 i = 0; i < 3; ++i) {
        s.Bind(targets[i]);
        s.I(i).Jmp(end);
      }
      s.Bind(end);
    };
  };
  add(SWITCHI, switchInt(20, 2, true), Int(2));
  add(SWITCHI, switchInt(10, 2, true), Int(1));
  add(SWITCHI, switchInt(30, 2, true), Int(0));
  add(SWITCHI, switchInt(30, 2, false), Int(-1));
  // No entries and no default: on after the 8 operand bytes.
  add(SWITCHI, switchInt(30, 0, false), Int(-1));
  auto switchRange = [](float value, s32 n) {
    return [=](CaseScript& s) {
      Label targets[3] = {s.NewLabel(), s.NewLabel(), s.NewLabel()}, end = s.NewLabel();
      s.F(value).Emit(SWITCHR).S32(n).Code(targets[0]);
      for (s32 i = 1; i <= n; ++i) s.F32(float(i)).Code(targets[i]);
      s.I(-1).Jmp(end);
      for (s32 i = 0; i < 3; ++i) {
        s.Bind(targets[i]);
        s.I(i).Jmp(end);
      }
      s.Bind(end);
    };
  };
  // The first bound above the value: 1.0 is not above 1.0.
  add(SWITCHR, switchRange(1.0f, 2), Int(2));
  add(SWITCHR, switchRange(0.5f, 2), Int(1));
  add(SWITCHR, switchRange(5.0f, 2), Int(2));
  add(SWITCHR, switchRange(5.0f, 0), Int(0));

  // Calls and casts.
  add(CALL, [](CaseScript& s) {
    Label function = s.NewLabel(), end = s.NewLabel();
    s.Emit(CALL).Code(function).I(2).Emit(ADDI).Jmp(end);
    s.Bind(function);
    s.I(40).Emit(RET);
    s.Bind(end);
  }, Int(42));
  add(CAST, [](CaseScript& s) { s.I(3).Emit(CAST).Text("Float"); }, Flt(3.0f));
  add(CAST, [](CaseScript& s) { s.F(-2.5f).Emit(CAST).Text("Int"); }, Int(-2));

  // Loads.
  add(LOADI, [](CaseScript& s) { s.Emit(LOADI).U16(IntVar); }, Int(10));
  add(LOADI2, [](CaseScript& s) { s.Emit(LOADI2).U16(u16(s.rawInt)); }, Int(10));
  add(LOADF, [](CaseScript& s) { s.Emit(LOADF).U16(FloatVar); }, Flt(10.0f));
  add(LOADFI, [](CaseScript& s) { s.Emit(SETVF).U16(FloatVar).F32(-2.5f).Emit(LOADFI).U16(FloatVar); }, Int(-2));
  add(LOADIF, [](CaseScript& s) { s.Emit(LOADIF).U16(IntVar); }, Flt(10.0f));
  add(LOADXI, [](CaseScript& s) { s.I(s32(s.rawInt)).Emit(LOADXI); }, Int(10));
  add(LOADXF, [](CaseScript& s) { s.I(s32(s.rawFloat)).Emit(LOADXF); }, Flt(10.0f));
  add(LOADV, [](CaseScript& s) { s.Get(UnsetVar); }, Unset());
  add(LOADV, [](CaseScript& s) { s.Get(FloatVar); }, Flt(10.0f));
  add(LOADI, [](CaseScript& s) { s.Emit(LOADI).U16(0xFFFC); }, Nothing, 1);
  add(LOADI, [](CaseScript& s) { s.Emit(LOADI).U16(u16(s.elements[2] + 2)); }, Nothing, 1);

  // Stores and sets: typed variables check their tag, raw words take the bits.
  add(STOREF, OnVar(FloatVar, [](CaseScript& s) { s.F(2.5f).Emit(STOREF).U16(FloatVar); }), Flt(2.5f));
  add(STOREF, OnVar(IntVar, [](CaseScript& s) { s.F(2.5f).Emit(STOREF).U16(IntVar); }), Int(10), 1);
  add(STOREI, OnVar(UnsetVar, [](CaseScript& s) { s.I(4).Emit(STOREI).U16(UnsetVar); }), Int(4));
  add(STOREI, OnRawInt([](CaseScript& s) { s.F(1.0f).Emit(STOREI).U16(u16(s.rawInt)); }), Int(s32(Bits(1.0f))));
  add(STOREFI, OnVar(IntVar, [](CaseScript& s) { s.F(-2.5f).Emit(STOREFI).U16(IntVar); }), Int(-2));
  add(STOREIF, OnVar(FloatVar, [](CaseScript& s) { s.I(3).Emit(STOREIF).U16(FloatVar); }), Flt(3.0f));
  add(SETVF, OnRawFloat([](CaseScript& s) { s.Emit(SETVF).U16(u16(s.rawFloat)).F32(1.5f); }), Flt(1.5f));
  add(SETVI, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(SETVI).U16(UnsetVar).S32(4); }), Int(4));
  add(SETVI, OnVar(FloatVar, [](CaseScript& s) { s.Emit(SETVI).U16(FloatVar).S32(4); }), Flt(10.0f), 1);
  add(SETXI, OnVar(IntVar, [](CaseScript& s) { s.I(IntVar).Emit(SETXI).S32(7); }), Int(7));
  add(SETXF, OnRawFloat([](CaseScript& s) { s.I(s32(s.rawFloat)).Emit(SETXF).F32(0.5f); }), Flt(0.5f));
  add(SETPI, OnVar(IntVar, [](CaseScript& s) { s.I(IntVar).I(8).Emit(SETPI); }), Int(8));
  add(SETPF, OnVar(FloatVar, [](CaseScript& s) { s.I(FloatVar).F(0.5f).Emit(SETPF); }), Flt(0.5f));
  // Copies move the payload unchanged and tag it by the instruction.
  add(COPYF, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(COPYF).U16(UnsetVar).U16(IntVar); }),
      {ScriptValue_t::TagFloat, 10});
  add(COPYI, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(COPYI).U16(UnsetVar).U16(IntVar); }), Int(10));
  add(COPYI, OnVar(IntVar, [](CaseScript& s) { s.Emit(COPYI).U16(IntVar).U16(FloatVar); }), Int(10), 1);
  add(COPYI, OnRawInt([](CaseScript& s) { s.Emit(COPYI).U16(u16(s.rawInt)).U16(FloatVar); }),
      Int(s32(Bits(10.0f))));
  add(MAXVF, OnVar(FloatVar, [](CaseScript& s) { s.Emit(MAXVF).U16(FloatVar).F32(20.0f); }), Flt(20.0f));
  add(MAXVF, OnVar(FloatVar, [](CaseScript& s) { s.Emit(MAXVF).U16(FloatVar).F32(5.0f); }), Flt(10.0f));
  add(MINVF, OnRawFloat([](CaseScript& s) { s.Emit(MINVF).U16(u16(s.rawFloat)).F32(5.0f); }), Flt(5.0f));
  add(MINSF, OnVar(FloatVar, [](CaseScript& s) { s.F(3.0f).Emit(MINSF).U16(FloatVar); }), Flt(3.0f));
  add(MAXSF, OnVar(FloatVar, [](CaseScript& s) { s.F(3.0f).Emit(MAXSF).U16(FloatVar); }), Flt(10.0f));
  add(MINPF, OnVar(FloatVar, [](CaseScript& s) { s.I(FloatVar).F(30.0f).Emit(MINPF); }), Flt(10.0f));
  add(MAXPF, OnRawFloat([](CaseScript& s) { s.I(s32(s.rawFloat)).F(30.0f).Emit(MAXPF); }), Flt(30.0f));
  add(INC, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(INC).U16(UnsetVar); }), Int(1));
  add(DEC, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(DEC).U16(UnsetVar); }), Int(-1));
  add(INC, OnRawInt([](CaseScript& s) { s.Emit(INC).U16(u16(s.rawInt)); }), Int(11));

  // Compound assignments: every family in the order add, subtract, multiply, divide.
  struct Family {
    u8 ops[4];
    bool isFloat;
    std::function<void(CaseScript&, u8, u16, float)> emit;  // variable and operand
  };
  const Family families[] = {
      {{ADDVF, SUBVF, MULVF, DIVVF}, true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(op).U16(v);
         Immediate(s, true, x);
       }},
      {{ADDVI, SUBVI, MULVI, DIVVI}, false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(op).U16(v);
         Immediate(s, false, x);
       }},
      {{ADDXI, SUBXI, MULXI, DIVXI}, false,
       [](CaseScript& s, u8 op, u16 v, float x) { s.I(v).Emit(op).S32(s32(x)); }},
      {{ADDXF, SUBXF, MULXF, DIVXF}, true, [](CaseScript& s, u8 op, u16 v, float x) { s.I(v).Emit(op).F32(x); }},
      {{ADDSF, SUBSF, MULSF, DIVSF}, true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s, true, x);
         s.Emit(op).U16(v);
       }},
      {{ADDSI, SUBSI, MULSI, DIVSI}, false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s, false, x);
         s.Emit(op).U16(v);
       }},
      {{ADDPI, SUBPI, MULPI, DIVPI}, false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s.I(v), false, x);
         s.Emit(op);
       }},
      {{ADDPF, SUBPF, MULPF, DIVPF}, true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s.I(v), true, x);
         s.Emit(op);
       }},
      // The source variable is the raw word of the same kind, set to the operand first.
      {{ADDVVI, SUBVVI, MULVVI, DIVVVI}, false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(SETVI).U16(u16(s.rawInt)).S32(s32(x)).Emit(op).U16(v).U16(u16(s.rawInt));
       }},
      {{ADDVVF, SUBVVF, MULVVF, DIVVVF}, true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(SETVF).U16(u16(s.rawFloat)).F32(x).Emit(op).U16(v).U16(u16(s.rawFloat));
       }},
  };
  for (const Family& family : families) {
    u16 var = family.isFloat ? FloatVar : IntVar;
    auto result = [&](float v) { return family.isFloat ? Flt(v) : Int(s32(v)); };
    const float results[4] = {14.0f, 6.0f, 40.0f, family.isFloat ? 2.5f : 2.0f};
    for (int i = 0; i < 4; ++i) {
      auto emit = family.emit;
      u8 op = family.ops[i];
      add(op, OnVar(var, [=](CaseScript& s) { emit(s, op, var, 4.0f); }), result(results[i]));
    }
    // A zero divisor raises the exception and leaves the variable.
    u8 divide = family.ops[3];
    auto emit = family.emit;
    add(divide, OnVar(var, [=](CaseScript& s) { emit(s, divide, var, 0.0f); }), result(10.0f), 1);
  }
  add(ADDVF, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(ADDVF).U16(UnsetVar).F32(2.5f); }), Flt(2.5f));
  add(SUBVI, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(SUBVI).U16(UnsetVar).S32(3); }), Int(-3));
  add(MULVF, OnVar(UnsetVar, [](CaseScript& s) { s.Emit(MULVF).U16(UnsetVar).F32(2.0f); }), Unset(), 1);
  add(ADDVI, OnVar(FloatVar, [](CaseScript& s) { s.Emit(ADDVI).U16(FloatVar).S32(1); }), Flt(10.0f), 1);
  add(SUBVF, OnRawFloat([](CaseScript& s) { s.Emit(SUBVF).U16(u16(s.rawFloat)).F32(2.5f); }), Flt(7.5f));
  add(MULXI, OnRawInt([](CaseScript& s) { s.I(s32(s.rawInt)).Emit(MULXI).S32(-3); }), Int(-30));
  add(DIVXI, OnRawInt([](CaseScript& s) { s.I(s32(s.rawInt)).Emit(DIVXI).S32(0); }), Int(10), 1);

  // Array indexes: the element's raw variable index, or the exception and nothing pushed.
  auto index = [](s32 i) {
    return [=](CaseScript& s) { s.I(i).Emit(INDEX).S32(4).S32(4).S32(s32(s.count)); };
  };
  add(INDEX, [&](CaseScript& s) { index(2)(s); s.Emit(LOADXI); }, Int(102));
  add(INDEX, [&](CaseScript& s) { index(0)(s); s.Emit(LOADXI); }, Int(100));
  add(INDEX, index(3), Nothing, 1);
  add(INDEX, index(-1), Nothing, 1);

  // The state's identity.
  add(PUSHSTATE, [](CaseScript& s) { s.Emit(PUSHSTATE).Emit(PUSHSTATE).Emit(EQI); }, Int(1));
  return c;
}

class InstructionTest : public ProcessTest {
 protected:
  // Runs the case after the harness's locals (unset, the integer 10, the float 10.0) in state Main.
  Process_t* Run(const OpCase& c) {
    CaseScript s("Case");
    Label main = s.NewLabel();
    s.Construct(main);
    s.State("Main", main);
    s.Bind(main);
    s.Emit(CALLN).U16(s.String("Probe")).U16(s.String("nothing")).U16(3).S32(CallWord(1, 0, true));
    s.I(10).F(10.0f).Emit(FRAME).S32(0);
    c.emit(s);
    s.Emit(YIELD);
    Process_t* p = Start(s);
    p->Execute();
    p->Execute();
    return p;
  }
};

TEST_F(InstructionTest, OpcodeTable) {
  std::set<u8> covered;
  const std::vector<OpCase> cases = Cases();
  for (const OpCase& c : cases) {
    covered.insert(c.op);
    int before = FatalCalls();
    Process_t* p = Run(c);
    SCOPED_TRACE(testing::Message() << "case " << &c - &cases[0] << " of opcode 0x" << std::hex << int(c.op));
    EXPECT_EQ(FatalCalls() - before, c.fatal);
    ScriptValueArray_t& stack = p->GetDataStack();
    ASSERT_EQ(stack.GetCount(), c.expect.depth);
    if (c.expect.depth > 3) {
      ScriptValue_t& top = stack.At(stack.GetCount() - 1);
      EXPECT_EQ(top.GetTag(), c.expect.tag);
      EXPECT_EQ(top.GetPayload(), c.expect.payload);
    }
    m_vm->KillProcess(p);
  }
  // Every opcode is in the table except those whose effect is on the process itself (states,
  // waits, threads, budget, handlers), which the interpreter's own tests cover.
  const std::set<u8> elsewhere = {CALLF, RET,       END,       FRAME,      JMP,    ATOMIC,    SETPRIO,
                                  SETBUDGET, YIELD, TERMINATE,  TRAP,   SPAWN,
                                  BEGINCRIT, ENDCRIT, SWITCH,  SWITCHV,    SWITCHF, STARTSTATE, SUPER,
                                  SUPERF,    JMPSET, JCW,      JNCW,       SLEEP,  SLEEPI,    WAITEVENT,
                                  WAITNAME,  WAITUNTIL, PUSHS, NEWDEF,     CALLN,  CALLNV,    PUSHSTATENAME,
                                  PUSHEVENTNAME, STOREO, STOREPO, LOADPO};
  for (u32 op = 0; op <= Last; ++op) {
    if (op == 0x83 || op == 0x84 || elsewhere.count(u8(op))) continue;
    EXPECT_TRUE(covered.count(u8(op))) << "opcode 0x" << std::hex << op;
  }
}

TEST_F(InstructionTest, ExceptionTextsNameThePlace) {
  Run({DIVI, Binary(DIVI, 1, 0), Int(0), 1});
  EXPECT_TRUE(Logged("Script Exception: Divide by zero. in Main at instruction "));
  CaseScript s("Index");
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main);
  s.Bind(main);
  s.I(3);
  Label index = s.Here();
  s.Emit(INDEX).S32(4).S32(0).S32(s32(s.count)).Emit(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  EXPECT_TRUE(Logged("Script Exception: Invalid array index (idx = 3, valid range = [0-3]. IP : " +
                     std::to_string(s.Address(index) + 1)));
  EXPECT_EQ(p->GetDataStack().GetCount(), 0u);
}

TEST_F(InstructionTest, ObjectsMoveBetweenStackAndVariablesWithTheirReferences) {
  CaseScript s("Objects");
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main, {.variables = {"Int"}});
  s.Bind(main);
  // A probe into a typed local, then into the raw word; the stack copy of each goes.
  s.Emit(CALLN).U16(s.String("Probe")).U16(s.String("nothing")).U16(3).S32(CallWord(1, 0, true));
  s.Emit(FRAME).S32(0);
  s.Emit(NEWDEF).Text("Probe").Emit(STOREO).U16(0xFFFF);
  s.I(s32(s.rawObject)).Emit(LOADV).U16(0xFFFF).Emit(STOREPO);
  s.Emit(YIELD);
  // Loads: the raw word's object twice, by operand and by popped index.
  s.Emit(LOADV).U16(u16(s.rawObject)).I(s32(s.rawObject)).Emit(LOADPO).Emit(YIELD);
  // A number cannot take an object; a new object replaces the raw word's.
  s.Emit(NEWDEF).Text("Probe").Emit(STOREO).U16(0xBFFF);
  s.Emit(NEWDEF).Text("Probe").Emit(STOREO).U16(u16(s.rawObject)).Emit(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  OpaqueType_t* probe = p->TypedVariable(0xFFFF)->GetObject();
  ASSERT_NE(probe, nullptr);
  u32 word = 0;
  ASSERT_TRUE(p->ReadDataWord(s.rawObject, &word));
  EXPECT_EQ(word, probe->GetHandle());
  // The local and the raw word.
  EXPECT_EQ(probe->GetRefCount(), 2);
  EXPECT_EQ(p->GetDataStack().GetCount(), 1u);

  p->Execute();
  EXPECT_EQ(probe->GetRefCount(), 4);
  EXPECT_EQ(p->GetDataStack().At(1).GetObject(), probe);
  EXPECT_EQ(p->GetDataStack().At(2).GetObject(), probe);

  int before = FatalCalls();
  p->Execute();
  EXPECT_EQ(FatalCalls() - before, 1);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  EXPECT_EQ(p->TypedVariable(0xBFFF)->GetInt(), 0);
  EXPECT_EQ(probe->GetRefCount(), 3);
  ASSERT_TRUE(p->ReadDataWord(s.rawObject, &word));
  EXPECT_NE(word, probe->GetHandle());
  EXPECT_EQ(ProbeObject::s_alive, 2);
  // Raw words hold no reference the process gives back.
  OpaqueType_t::FromHandle(word)->Release();
}

TEST_F(InstructionTest, StateSwitchesFromADataWordAndTheFunctionTable) {
  TestScript s("Switcher");
  Label first = s.NewLabel(), second = s.NewLabel(), third = s.NewLabel();
  u32 word = s.DataWord();
  s.Construct(first);
  s.State("First", first);
  s.State("Second", second);
  s.State("Third", third);
  s.Function(third);
  s.Bind(first);
  s.Op(SWITCHV).S32(s32(word));
  s.Bind(second);
  s.Note("second").Op(SWITCHF).U16(0);
  s.Bind(third);
  s.Note("third").Op(YIELD);
  Process_t* p = Start(s);
  ASSERT_TRUE(p->WriteDataWord(word, s.Address(second)));
  p->Execute();
  p->Execute();
  EXPECT_STREQ(p->GetStateName(), "Third");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"second", "third"}));
}

}  // namespace
