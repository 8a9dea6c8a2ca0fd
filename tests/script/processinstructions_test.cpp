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

// Payloads are compared as bit patterns, so 0.0 and -0.0 count as different.
u32 Bits(float v) { return std::bit_cast<u32>(v); }

// Repeats the writers of TestScript with CaseScript& as their result. Without this a chain would
// lose I, F and Get after its first inherited writer.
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

  // The words are laid out in the order of these declarations. rawInt and rawFloat start at 10
  // like the typed locals, so a case can expect the same results from either kind.
  u32 rawObject = DataWord(0);
  u32 rawInt = DataWord(10);
  u32 rawFloat = DataWord(Bits(10.0f));
  // An array of three elements after its count word.
  u32 count = DataWord(3);
  // These must directly follow the count word, since INDEX finds an element from the place of the
  // count. Element i holds 100 + i.
  u32 elements[3] = {DataWord(100), DataWord(101), DataWord(102)};

 private:
  // The argument is the base writer's call, done before Chain is entered; only its result is
  // dropped.
  CaseScript& Chain(TestScript&) { return *this; }
};

struct Expect {
  u8 tag = ScriptValue_t::TagUnset;
  u32 payload = 0;
  // Values on the data stack after the case: the three locals and the result.
  u32 depth = 4;
  // Calls of the fatal-error hook.
  int fatal = 0;
};
Expect Int(s32 v) { return {ScriptValue_t::TagInt, u32(v)}; }
Expect Flt(float v) { return {ScriptValue_t::TagFloat, Bits(v)}; }
Expect Unset() { return {}; }
// Depth 3 means the locals alone: the case pushed nothing, and no top value is compared.
const Expect Nothing{ScriptValue_t::TagUnset, 0, 3};
// The case raises one script exception.
Expect Raises(Expect expect) {
  // The parameter is a copy, so Nothing and other shared expectations stay unchanged.
  expect.fatal = 1;
  return expect;
}

struct OpCase {
  // Used for the coverage check and the trace only. The instruction itself is written by emit, so
  // the two must agree.
  u8 op;
  std::function<void(CaseScript&)> emit;
  Expect expect;
};

// Two operands on the stack, then the instruction.
auto Binary(u8 op, s32 a, s32 b) {
  // Here a lies below b and is the left operand: SUBI with 7 and 5 gives 2. The capture is by
  // value because the case runs long after this function has returned.
  return [=](CaseScript& s) { s.I(a).I(b).Emit(op); };
}
auto BinaryF(u8 op, float a, float b) {
  return [=](CaseScript& s) { s.F(a).F(b).Emit(op); };
}
// An assignment whose variable is then pushed for the check.
auto OnVar(u16 var, std::function<void(CaseScript&)> assign) {
  // The assignment must leave nothing of its own on the stack: the depth of 4 has room for the
  // pushed variable only. LOADV shows the tag as well, so a change of type is seen.
  return [=](CaseScript& s) {
    assign(s);
    s.Get(var);
  };
}
auto OnRawInt(std::function<void(CaseScript&)> assign) {
  return [=](CaseScript& s) {
    assign(s);
    // A raw word has no tag; the load instruction chooses the one that the expectation sees.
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
void Immediate(CaseScript& s, bool isFloat, float operand) { isFloat ? s.F32(operand) : s.S32(s32(operand)); }
// The families share one float operand. It is converted for the integer ones, so 4.0 is pushed as
// 4.
void Pushed(CaseScript& s, bool isFloat, float operand) { isFloat ? s.F(operand) : s.I(s32(operand)); }

// Builds the table that OpcodeTable walks. Each case runs in its own process on fresh locals and
// data words, so the order of the rows does not matter.
std::vector<OpCase> Cases() {
  std::vector<OpCase> c;
  auto add = [&](u8 op, Expect expect, std::function<void(CaseScript&)> emit) {
    c.push_back({op, emit, expect});
  };

  // Constants and the stack.
  add(NOP, Int(1), [](CaseScript& s) { s.Emit(NOP).Emit(NOP2).I(1); });
  add(NOP2, Int(1), [](CaseScript& s) { s.Emit(NOP2).I(1); });
  add(PUSHI, Int(-8), [](CaseScript& s) { s.Emit(PUSHI).S32(-8); });
  // The result is 1 and not 2: YIELD2 ends the run before the second push.
  add(YIELD2, Int(1), [](CaseScript& s) { s.I(1).Emit(YIELD2).I(2); });
  add(DUMP, Int(1), [](CaseScript& s) { s.Emit(DUMP).I(1); });
  add(PUSHI2, Int(-9), [](CaseScript& s) { s.Emit(PUSHI2).S32(-9); });
  add(PUSHF, Flt(0.5f), [](CaseScript& s) { s.F(0.5f); });
  add(POPN, Int(1), [](CaseScript& s) { s.I(1).I(2).I(3).Emit(POPN).S32(2); });
  // Depth 5 because both values stay: the 2 is now below the 1.
  add(SWAP, {ScriptValue_t::TagInt, 1, 5}, [](CaseScript& s) { s.I(1).I(2).Emit(SWAP); });
  add(ITOF, Flt(-7.0f), [](CaseScript& s) { s.I(-7).Emit(ITOF).S32(0); });
  add(CLAMP01, Flt(1.0f), [](CaseScript& s) { s.F(3.0f).Emit(CLAMP01); });
  add(CLAMP01, Flt(0.0f), [](CaseScript& s) { s.F(-3.0f).Emit(CLAMP01); });
  add(CLAMP01, Flt(0.25f), [](CaseScript& s) { s.F(0.25f).Emit(CLAMP01); });

  // Arithmetic: payloads without tag checks, results tagged by the instruction.
  add(ADDI, Int(12), Binary(ADDI, 7, 5));
  add(SUBI, Int(2), Binary(SUBI, 7, 5));
  add(MULI, Int(-15), Binary(MULI, -3, 5));
  // Integer division truncates toward zero: -3.5 becomes -3.
  add(DIVI, Int(-3), Binary(DIVI, -7, 2));
  // The true quotient, 2147483648, does not fit into 32 bits. The instruction answers the smallest
  // integer and raises nothing.
  add(DIVI, Int(INT32_MIN), Binary(DIVI, INT32_MIN, -1));
  // After the exception a 0 still takes the place of both operands, so the stack keeps its
  // expected depth.
  add(DIVI, Raises(Int(0)), Binary(DIVI, 7, 0));
  // The bits of 1.0 are added as if they were an integer.
  add(ADDI, Int(s32(Bits(1.0f) + 1)), [](CaseScript& s) { s.F(1.0f).I(1).Emit(ADDI); });
  add(ADDF, Flt(3.75f), BinaryF(ADDF, 1.5f, 2.25f));
  add(SUBF, Flt(-0.75f), BinaryF(SUBF, 1.5f, 2.25f));
  add(MULF, Flt(-3.0f), BinaryF(MULF, 1.5f, -2.0f));
  add(DIVF, Flt(0.25f), BinaryF(DIVF, 1.0f, 4.0f));
  // Negative zero is a zero divisor too, although its bit pattern is not 0.
  add(DIVF, Raises(Flt(0.0f)), BinaryF(DIVF, 1.0f, -0.0f));
  add(NEGI, Int(-5), [](CaseScript& s) { s.I(5).Emit(NEGI); });
  add(NEGF, Flt(-2.5f), [](CaseScript& s) { s.F(2.5f).Emit(NEGF); });
  add(MAXF, Flt(2.0f), BinaryF(MAXF, 1.0f, 2.0f));
  add(MAXF, Flt(3.0f), BinaryF(MAXF, 3.0f, 2.0f));
  add(MINF, Flt(1.0f), BinaryF(MINF, 1.0f, 2.0f));
  add(MINF, Flt(2.0f), BinaryF(MINF, 3.0f, 2.0f));
  // A kept value keeps its tag.
  add(MINF, Int(0), [](CaseScript& s) { s.I(0).F(1.0f).Emit(MINF); });

  // Logic and bits.
  add(NOT, Int(1), [](CaseScript& s) { s.I(0).Emit(NOT); });
  add(NOT, Int(1), [](CaseScript& s) { s.F(0.0f).Emit(NOT); });
  add(NOT, Int(0), [](CaseScript& s) { s.I(3).Emit(NOT); });
  // The value below is a string, which NOT does not take; it is still replaced by 0.
  add(NOT, Raises(Int(0)), [](CaseScript& s) { s.Emit(PUSHS).U16(s.String("text")).Emit(NOT); });
  add(ANDI, Int(0), Binary(ANDI, 2, 0));
  // These are logical operations with 0 or 1 as result: a bitwise AND of 2 and 3 would give 2. The
  // bitwise ones are BAND and BOR.
  add(ANDI, Int(1), Binary(ANDI, 2, 3));
  add(ORI, Int(0), Binary(ORI, 0, 0));
  add(ORI, Int(1), Binary(ORI, 0, 4));
  add(ORF, Int(1), BinaryF(ORF, 0.0f, 0.5f));
  add(ANDF, Int(0), BinaryF(ANDF, 0.5f, 0.0f));
  add(BNOT, Int(-1), [](CaseScript& s) { s.I(0).Emit(BNOT); });
  add(BAND, Int(8), Binary(BAND, 0xC, 0xA));
  add(BOR, Int(0xE), Binary(BOR, 0xC, 0xA));
  add(FNOT, Flt(0.75f), [](CaseScript& s) { s.F(0.25f).Emit(FNOT); });
  // FNOT is 1 - x held at zero from below: 0.25 gives 0.75, while 1 - 2.0 would be -1.
  add(FNOT, Flt(0.0f), [](CaseScript& s) { s.F(2.0f).Emit(FNOT); });
  add(FNOT, Raises(Flt(1.0f)), [](CaseScript& s) { s.I(1).Emit(FNOT); });

  // Comparisons: integers are signed.
  const std::pair<u8, s32> intRelations[] = {{LTI, 1}, {GTI, 0}, {LEI, 1}, {GEI, 0}, {EQI, 0}, {NEI, 1}};
  for (auto [op, result] : intRelations) add(op, Int(result), Binary(op, -1, 1));
  add(EQI, Int(1), Binary(EQI, 4, 4));
  // Equal operands tell the strict relations from those that include equality.
  const std::pair<u8, s32> floatRelations[] = {{LTF, 0}, {GTF, 0}, {LEF, 1}, {GEF, 1}, {EQF, 1}, {NEF, 0}};
  for (auto [op, result] : floatRelations) add(op, Int(result), BinaryF(op, 2.5f, 2.5f));
  add(LTF, Int(1), BinaryF(LTF, -1.5f, 2.5f));

  // Conditional jumps: the target pushes 222, the fall-through 111.
  auto branch = [](u8 op, s32 condition, s32 popFlag) {
    return [=](CaseScript& s) {
      Label taken = s.NewLabel(), end = s.NewLabel();
      s.I(condition).Emit(op).Code(taken).S32(popFlag);
      s.I(111).Jmp(end);
      s.Bind(taken);
      s.I(222);
      s.Bind(end);
      // The stack is condition, result here. SWAP and POPN 1 drop the condition, which brings the
      // case back to the usual depth of 4.
      if (popFlag == 0) s.Emit(SWAP).Emit(POPN).S32(1);
    };
  };
  add(JT, Int(222), branch(JT, 1, 1));
  add(JT, Int(111), branch(JT, 0, 1));
  add(JF, Int(222), branch(JF, 0, 1));
  add(JF, Int(111), branch(JF, 7, 1));
  // With popflag 0 the condition stays below the result.
  add(JT, Int(222), branch(JT, 1, 0));
  // Both ways lead to the next instruction, so the result is the condition itself: the 5 stays as
  // it was and is not turned into 1.
  add(JT, Int(5), [](CaseScript& s) {
    Label next = s.NewLabel();
    s.I(5).Emit(JT).Code(next).S32(0);
    s.Bind(next);
  });

  // Switches: each target pushes its number.
  auto switchInt = [](s32 value, s32 n, bool withDefault) {
    return [=](CaseScript& s) {
      Label targets[3] = {s.NewLabel(), s.NewLabel(), s.NewLabel()}, end = s.NewLabel();
      s.I(value).Emit(SWITCHI).S32(n);
      if (withDefault) {
        s.Code(targets[0]);
      } else {
        // -1 in place of an address stands for no default; an unmatched value then goes on behind
        // the table.
        s.S32(-1);
      }
      for (s32 i = 1; i <= n; ++i) s.S32(i * 10).Code(targets[i]);
      // Directly behind the table: a result of -1 shows that no target was taken.
      s.I(-1).Jmp(end);
      // All three targets are bound and written even if the table has fewer entries.
      for (s32 i = 0; i < 3; ++i) {
        s.Bind(targets[i]);
        s.I(i).Jmp(end);
      }
      s.Bind(end);
    };
  };
  // 20 equals the second value and gives 2, 10 gives 1, and 30 matches nothing and takes the
  // default, 0.
  add(SWITCHI, Int(2), switchInt(20, 2, true));
  add(SWITCHI, Int(1), switchInt(10, 2, true));
  add(SWITCHI, Int(0), switchInt(30, 2, true));
  add(SWITCHI, Int(-1), switchInt(30, 2, false));
  // No entries and no default: on after the 8 operand bytes.
  add(SWITCHI, Int(-1), switchInt(30, 0, false));
  // The entries hold rising bounds, 1.0 and 2.0, in place of exact values. The code behind the
  // table would push -1, but no case gets there.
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
  add(SWITCHR, Int(2), switchRange(1.0f, 2));
  add(SWITCHR, Int(1), switchRange(0.5f, 2));
  // 5.0 lies above every bound and takes the last entry, not targets[0]. That one is used only if
  // the table is empty, as in the next case.
  add(SWITCHR, Int(2), switchRange(5.0f, 2));
  add(SWITCHR, Int(0), switchRange(5.0f, 0));

  // Calls and casts.
  add(CALL, Int(42), [](CaseScript& s) {
    Label function = s.NewLabel(), end = s.NewLabel();
    // RET comes back behind the operand of CALL and leaves the 40 on the stack, so 40 + 2 shows
    // both the way back and the result.
    s.Emit(CALL).Code(function).I(2).Emit(ADDI).Jmp(end);
    s.Bind(function);
    s.I(40).Emit(RET);
    s.Bind(end);
  });
  add(CAST, Flt(3.0f), [](CaseScript& s) { s.I(3).Emit(CAST).Text("Float"); });
  add(CAST, Int(-2), [](CaseScript& s) { s.F(-2.5f).Emit(CAST).Text("Int"); });

  // Loads.
  add(LOADI, Int(10), [](CaseScript& s) { s.Emit(LOADI).U16(IntVar); });
  add(LOADI2, Int(10), [](CaseScript& s) { s.Emit(LOADI2).U16(u16(s.rawInt)); });
  add(LOADF, Flt(10.0f), [](CaseScript& s) { s.Emit(LOADF).U16(FloatVar); });
  add(LOADFI, Int(-2),
      [](CaseScript& s) { s.Emit(SETVF).U16(FloatVar).F32(-2.5f).Emit(LOADFI).U16(FloatVar); });
  add(LOADIF, Flt(10.0f), [](CaseScript& s) { s.Emit(LOADIF).U16(IntVar); });
  // The X forms take the variable's index from the stack instead of an operand.
  add(LOADXI, Int(10), [](CaseScript& s) { s.I(s32(s.rawInt)).Emit(LOADXI); });
  add(LOADXF, Flt(10.0f), [](CaseScript& s) { s.I(s32(s.rawFloat)).Emit(LOADXF); });
  add(LOADV, Unset(), [](CaseScript& s) { s.Get(UnsetVar); });
  add(LOADV, Flt(10.0f), [](CaseScript& s) { s.Get(FloatVar); });
  // 0xFFFC would be a fourth value below the frame base, where only the three locals lie. The load
  // is reported and pushes nothing.
  add(LOADI, Raises(Nothing), [](CaseScript& s) { s.Emit(LOADI).U16(0xFFFC); });
  // Reading four bytes from there would pass the end of the data segment.
  add(LOADI, Raises(Nothing), [](CaseScript& s) { s.Emit(LOADI).U16(u16(s.elements[2] + 2)); });

  // Stores and sets: typed variables check their tag, raw words take the bits.
  add(STOREF, Flt(2.5f), OnVar(FloatVar, [](CaseScript& s) { s.F(2.5f).Emit(STOREF).U16(FloatVar); }));
  add(STOREF, Raises(Int(10)), OnVar(IntVar, [](CaseScript& s) { s.F(2.5f).Emit(STOREF).U16(IntVar); }));
  // An unset variable accepts any of the types tried here and takes its tag from the instruction.
  add(STOREI, Int(4), OnVar(UnsetVar, [](CaseScript& s) { s.I(4).Emit(STOREI).U16(UnsetVar); }));
  add(STOREI, Int(s32(Bits(1.0f))),
      OnRawInt([](CaseScript& s) { s.F(1.0f).Emit(STOREI).U16(u16(s.rawInt)); }));
  // The conversion is part of the store: -2.5 is truncated to -2, so it passes the integer
  // variable's tag check.
  add(STOREFI, Int(-2), OnVar(IntVar, [](CaseScript& s) { s.F(-2.5f).Emit(STOREFI).U16(IntVar); }));
  add(STOREIF, Flt(3.0f), OnVar(FloatVar, [](CaseScript& s) { s.I(3).Emit(STOREIF).U16(FloatVar); }));
  add(SETVF, Flt(1.5f), OnRawFloat([](CaseScript& s) { s.Emit(SETVF).U16(u16(s.rawFloat)).F32(1.5f); }));
  add(SETVI, Int(4), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(SETVI).U16(UnsetVar).S32(4); }));
  add(SETVI, Raises(Flt(10.0f)), OnVar(FloatVar, [](CaseScript& s) { s.Emit(SETVI).U16(FloatVar).S32(4); }));
  add(SETXI, Int(7), OnVar(IntVar, [](CaseScript& s) { s.I(IntVar).Emit(SETXI).S32(7); }));
  add(SETXF, Flt(0.5f), OnRawFloat([](CaseScript& s) { s.I(s32(s.rawFloat)).Emit(SETXF).F32(0.5f); }));
  // The index is pushed before the value, so it lies below it; the P forms take both from the
  // stack.
  add(SETPI, Int(8), OnVar(IntVar, [](CaseScript& s) { s.I(IntVar).I(8).Emit(SETPI); }));
  add(SETPF, Flt(0.5f), OnVar(FloatVar, [](CaseScript& s) { s.I(FloatVar).F(0.5f).Emit(SETPF); }));
  // Copies move the payload unchanged and tag it by the instruction.
  add(COPYF, {ScriptValue_t::TagFloat, 10},
      OnVar(UnsetVar, [](CaseScript& s) { s.Emit(COPYF).U16(UnsetVar).U16(IntVar); }));
  add(COPYI, Int(10), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(COPYI).U16(UnsetVar).U16(IntVar); }));
  // The instruction suits the target, but the source holds a float. Between typed variables of
  // different tags the copy is refused and the 10 stays.
  add(COPYI, Raises(Int(10)), OnVar(IntVar, [](CaseScript& s) { s.Emit(COPYI).U16(IntVar).U16(FloatVar); }));
  add(COPYI, Int(s32(Bits(10.0f))),
      OnRawInt([](CaseScript& s) { s.Emit(COPYI).U16(u16(s.rawInt)).U16(FloatVar); }));
  add(MAXVF, Flt(20.0f), OnVar(FloatVar, [](CaseScript& s) { s.Emit(MAXVF).U16(FloatVar).F32(20.0f); }));
  // MAXVF keeps the larger of the variable and the operand, so 5.0 leaves the 10.0 alone.
  add(MAXVF, Flt(10.0f), OnVar(FloatVar, [](CaseScript& s) { s.Emit(MAXVF).U16(FloatVar).F32(5.0f); }));
  add(MINVF, Flt(5.0f), OnRawFloat([](CaseScript& s) { s.Emit(MINVF).U16(u16(s.rawFloat)).F32(5.0f); }));
  add(MINSF, Flt(3.0f), OnVar(FloatVar, [](CaseScript& s) { s.F(3.0f).Emit(MINSF).U16(FloatVar); }));
  add(MAXSF, Flt(10.0f), OnVar(FloatVar, [](CaseScript& s) { s.F(3.0f).Emit(MAXSF).U16(FloatVar); }));
  add(MINPF, Flt(10.0f), OnVar(FloatVar, [](CaseScript& s) { s.I(FloatVar).F(30.0f).Emit(MINPF); }));
  add(MAXPF, Flt(30.0f), OnRawFloat([](CaseScript& s) { s.I(s32(s.rawFloat)).F(30.0f).Emit(MAXPF); }));
  // An unset variable counts as 0 and becomes an integer.
  add(INC, Int(1), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(INC).U16(UnsetVar); }));
  add(DEC, Int(-1), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(DEC).U16(UnsetVar); }));
  add(INC, Int(11), OnRawInt([](CaseScript& s) { s.Emit(INC).U16(u16(s.rawInt)); }));

  // Compound assignments: every family in the order add, subtract, multiply, divide.
  struct Family {
    // The position decides which expected result belongs to the opcode, and the last one must be
    // the division for the zero-divisor case.
    u8 ops[4];
    bool isFloat;
    // Writes the whole instruction with its operands in the form of the family, but not the load
    // that checks the variable.
    std::function<void(CaseScript&, u8, u16, float)> emit;  // variable and operand
  };
  const Family families[] = {
      {{ADDVF, SUBVF, MULVF, DIVVF},
       true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(op).U16(v);
         Immediate(s, true, x);
       }},
      {{ADDVI, SUBVI, MULVI, DIVVI},
       false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(op).U16(v);
         Immediate(s, false, x);
       }},
      {{ADDXI, SUBXI, MULXI, DIVXI},
       false,
       [](CaseScript& s, u8 op, u16 v, float x) { s.I(v).Emit(op).S32(s32(x)); }},
      {{ADDXF, SUBXF, MULXF, DIVXF},
       true,
       [](CaseScript& s, u8 op, u16 v, float x) { s.I(v).Emit(op).F32(x); }},
      {{ADDSF, SUBSF, MULSF, DIVSF},
       true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s, true, x);
         s.Emit(op).U16(v);
       }},
      {{ADDSI, SUBSI, MULSI, DIVSI},
       false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s, false, x);
         s.Emit(op).U16(v);
       }},
      {{ADDPI, SUBPI, MULPI, DIVPI},
       false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s.I(v), false, x);
         s.Emit(op);
       }},
      {{ADDPF, SUBPF, MULPF, DIVPF},
       true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         Pushed(s.I(v), true, x);
         s.Emit(op);
       }},
      // The source variable is the raw word of the same kind, set to the operand first.
      {{ADDVVI, SUBVVI, MULVVI, DIVVVI},
       false,
       [](CaseScript& s, u8 op, u16 v, float x) {
         // The operand passes through rawInt, so the zero-divisor case reads its 0 from there as
         // well.
         s.Emit(SETVI).U16(u16(s.rawInt)).S32(s32(x)).Emit(op).U16(v).U16(u16(s.rawInt));
       }},
      {{ADDVVF, SUBVVF, MULVVF, DIVVVF},
       true,
       [](CaseScript& s, u8 op, u16 v, float x) {
         s.Emit(SETVF).U16(u16(s.rawFloat)).F32(x).Emit(op).U16(v).U16(u16(s.rawFloat));
       }},
  };
  for (const Family& family : families) {
    u16 var = family.isFloat ? FloatVar : IntVar;
    auto result = [&](float v) { return family.isFloat ? Flt(v) : Int(s32(v)); };
    // Each variable starts at 10 and the operand is 4: 10 + 4, 10 - 4, 10 * 4, and 10 / 4 as 2.5
    // or truncated to 2.
    const float results[4] = {14.0f, 6.0f, 40.0f, family.isFloat ? 2.5f : 2.0f};
    for (int i = 0; i < 4; ++i) {
      // Copied so that the lambda owns it; the families array is gone by the time the case runs.
      auto emit = family.emit;
      u8 op = family.ops[i];
      add(op, result(results[i]), OnVar(var, [=](CaseScript& s) { emit(s, op, var, 4.0f); }));
    }
    // A zero divisor raises the exception and leaves the variable.
    u8 divide = family.ops[3];
    auto emit = family.emit;
    add(divide, Raises(result(10.0f)), OnVar(var, [=](CaseScript& s) { emit(s, divide, var, 0.0f); }));
  }
  // Addition and subtraction treat an unset variable as zero and give it their type: 0 + 2.5 here,
  // 0 - 3 in the next case. Multiplication, in the one after, is refused and leaves it unset.
  add(ADDVF, Flt(2.5f), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(ADDVF).U16(UnsetVar).F32(2.5f); }));
  add(SUBVI, Int(-3), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(SUBVI).U16(UnsetVar).S32(3); }));
  add(MULVF, Raises(Unset()), OnVar(UnsetVar, [](CaseScript& s) { s.Emit(MULVF).U16(UnsetVar).F32(2.0f); }));
  // An integer instruction on a float variable is refused, and the variable keeps its value and
  // tag.
  add(ADDVI, Raises(Flt(10.0f)), OnVar(FloatVar, [](CaseScript& s) { s.Emit(ADDVI).U16(FloatVar).S32(1); }));
  add(SUBVF, Flt(7.5f), OnRawFloat([](CaseScript& s) { s.Emit(SUBVF).U16(u16(s.rawFloat)).F32(2.5f); }));
  add(MULXI, Int(-30), OnRawInt([](CaseScript& s) { s.I(s32(s.rawInt)).Emit(MULXI).S32(-3); }));
  add(DIVXI, Raises(Int(10)), OnRawInt([](CaseScript& s) { s.I(s32(s.rawInt)).Emit(DIVXI).S32(0); }));

  // Array indexes: the element's raw variable index, or the exception and nothing pushed.
  auto index = [](s32 i) {
    return [=](CaseScript& s) { s.I(i).Emit(INDEX).S32(4).S32(4).S32(s32(s.count)); };
  };
  add(INDEX, Int(102), [&](CaseScript& s) {
    index(2)(s);
    s.Emit(LOADXI);
  });
  add(INDEX, Int(100), [&](CaseScript& s) {
    index(0)(s);
    s.Emit(LOADXI);
  });
  // The first index past the end, since the count is 3 and the last element is 2.
  add(INDEX, Raises(Nothing), index(3));
  add(INDEX, Raises(Nothing), index(-1));

  // The state's identity.
  add(PUSHSTATE, Int(1), [](CaseScript& s) { s.Emit(PUSHSTATE).Emit(PUSHSTATE).Emit(EQI); });
  return c;
}

class InstructionTest : public ProcessTest {
 protected:
  // Runs the case after the harness's locals (unset, the integer 10, the float 10.0) in state Main.
  Process_t* Run(const OpCase& c) {
    CaseScript s("Case");
    MainState(s);
    // The method leaves its one result slot unset, which provides the local that has no type yet.
    s.Emit(CALLN).U16(s.String("Probe")).U16(s.String("nothing")).U16(3).S32(CallWord(1, 0, true));
    // With three values on the stack FRAME 0 sets the base to 3. From the base down the indexes
    // are then 0xFFFF for the float, 0xFFFE for the integer and 0xFFFD for the unset local.
    s.I(10).F(10.0f).Emit(FRAME).S32(0);
    c.emit(s);
    // Ends the run once the result is pushed. These instructions share the run's budget with the
    // case, so a much longer case would be cut off before its result.
    s.Emit(YIELD);
    Process_t* p = Start(s);
    p->Execute();
    // The constructor took the run before; this one executes the case. The process is left alive
    // for the caller to inspect.
    p->Execute();
    return p;
  }
};

TEST_F(InstructionTest, OpcodeTable) {
  std::set<u8> covered;
  const std::vector<OpCase> cases = Cases();
  for (const OpCase& c : cases) {
    covered.insert(c.op);
    // The hook counts over the whole test, so each case is judged by the difference.
    int before = FatalCalls();
    Process_t* p = Run(c);
    SCOPED_TRACE(testing::Message() << "case " << &c - &cases[0] << " of opcode 0x" << std::hex << int(c.op));
    EXPECT_EQ(FatalCalls() - before, c.expect.fatal);
    ScriptValueArray_t& stack = p->GetDataStack();
    // Must stop the test if it fails: the reads below rely on the depth.
    ASSERT_EQ(stack.GetCount(), c.expect.depth);
    // At depth 3 the top is the harness's own float, not a result.
    if (c.expect.depth > 3) {
      ScriptValue_t& top = stack.At(stack.GetCount() - 1);
      EXPECT_EQ(top.GetTag(), c.expect.tag);
      EXPECT_EQ(top.GetPayload(), c.expect.payload);
    }
    m_vm->KillProcess(p);
  }
  // Every opcode is in the table except those whose effect is on the process itself (states,
  // waits, threads, budget, handlers), which the interpreter's own tests cover.
  const std::set<u8> elsewhere = {
      CALLF,  RET,    END,           FRAME,         JMP,    ATOMIC,    SETPRIO,  SETBUDGET,  YIELD, TERMINATE,
      TRAP,   SPAWN,  BEGINCRIT,     ENDCRIT,       SWITCH, SWITCHV,   SWITCHF,  STARTSTATE, SUPER, SUPERF,
      JMPSET, JCW,    JNCW,          SLEEP,         SLEEPI, WAITEVENT, WAITNAME, WAITUNTIL,  PUSHS, NEWDEF,
      CALLN,  CALLNV, PUSHSTATENAME, PUSHEVENTNAME, STOREO, STOREPO,   LOADPO};
  for (u32 op = 0; op <= Last; ++op) {
    // A new opcode fails here until it gets a case above or a place in the list of exceptions. The
    // two skipped numbers have no case; 0x83 is the one the interpreter's tests use as an invalid
    // opcode.
    if (op == 0x83 || op == 0x84 || elsewhere.count(u8(op))) continue;
    EXPECT_TRUE(covered.count(u8(op))) << "opcode 0x" << std::hex << op;
  }
}

TEST_F(InstructionTest, ExceptionTextsNameThePlace) {
  Run({DIVI, Binary(DIVI, 1, 0), Raises(Int(0))});
  EXPECT_TRUE(Logged("Script Exception: Divide by zero. in Main at instruction "));
  CaseScript s("Index");
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main);
  s.Bind(main);
  s.I(3);
  // The label is taken after the push, so that it marks the INDEX instruction itself.
  Label index = s.Here();
  s.Emit(INDEX).S32(4).S32(0).S32(s32(s.count)).Emit(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  // The position in this message is one byte past the opcode, unlike that of the invalid-opcode
  // message, which points at the opcode.
  EXPECT_TRUE(Logged("Script Exception: Invalid array index (idx = 3, valid range = [0-3]. IP : " +
                     std::to_string(s.Address(index) + 1)));
  // The index was taken off the stack and nothing was pushed in its place.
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
  // STOREO moves the object from the stack into the local, so the count of references stays at
  // one.
  s.Emit(NEWDEF).Text("Probe").Emit(STOREO).U16(0xFFFF);
  // The word's index lies below the object, as STOREPO expects. LOADV adds a reference, which
  // passes from the stack to the word.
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
  // The raw word holds the object's handle, without a tag to say so.
  EXPECT_EQ(word, probe->GetHandle());
  // The local and the raw word.
  EXPECT_EQ(probe->GetRefCount(), 2);
  EXPECT_EQ(p->GetDataStack().GetCount(), 1u);

  p->Execute();
  // The two loads left two more copies on the stack, each with a reference.
  EXPECT_EQ(probe->GetRefCount(), 4);
  EXPECT_EQ(p->GetDataStack().At(1).GetObject(), probe);
  EXPECT_EQ(p->GetDataStack().At(2).GetObject(), probe);

  int before = FatalCalls();
  p->Execute();
  // Only the store into the integer variable fails. The rejected probe is released, which is why
  // just two are alive at the end.
  EXPECT_EQ(FatalCalls() - before, 1);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  EXPECT_EQ(p->TypedVariable(0xBFFF)->GetInt(), 0);
  // The word gave up its reference to the old probe; the local and the two stack copies keep
  // theirs.
  EXPECT_EQ(probe->GetRefCount(), 3);
  ASSERT_TRUE(p->ReadDataWord(s.rawObject, &word));
  EXPECT_NE(word, probe->GetHandle());
  EXPECT_EQ(ProbeObject::s_alive, 2);
  // Raw words hold no reference the process gives back.
  OpaqueType_t::FromHandle(word)->Release();
}

// In a state's own code a switch takes effect at once and the same run goes on in the new state,
// so a single run passes from First through Second to Third.
TEST_F(InstructionTest, StateSwitchesFromADataWordAndTheFunctionTable) {
  TestScript s("Switcher");
  Label first = s.NewLabel(), second = s.NewLabel(), third = s.NewLabel();
  u32 word = s.DataWord();
  s.Construct(first);
  s.State("First", first);
  s.State("Second", second);
  s.State("Third", third);
  // Entry 0 of the function table, which SWITCHF 0 takes as its target.
  s.Function(third);
  s.Bind(first);
  s.Op(SWITCHV).S32(s32(word));
  s.Bind(second);
  s.Note("second").Op(SWITCHF).U16(0);
  s.Bind(third);
  s.Note("third").Op(YIELD);
  Process_t* p = Start(s);
  // Written into the running process's data, which exists only after Start. SWITCHV reads the
  // address from the word when it is executed.
  ASSERT_TRUE(p->WriteDataWord(word, s.Address(second)));
  p->Execute();
  p->Execute();
  EXPECT_STREQ(p->GetStateName(), "Third");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"second", "third"}));
}

// A native call's result slots are taken at once where the stack has room for all of them; where it
// has not, the first that does not fit is reported and the method is not called.
TEST_F(InstructionTest, NativeResultsTakeTheirSlotsWhereTheStackHasRoom) {
  for (u32 results : {1u, 2u}) {
    SCOPED_TRACE(results);
    // The payload expected below is the 1 of a first note, so the notes must not carry over from
    // one round to the next.
    ProbeObject::s_log.clear();
    TestScript s("Results");
    MainState(s);
    // The argument then fills the stack but for one slot.
    for (u32 i = 0; i + 2 < Process_t::DataStackCapacity; ++i) s.Op(PUSHI).S32(s32(i));
    s.Op(PUSHS).U16(s.String("x"));
    s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(results, 1, true));
    s.Op(YIELD);
    int before = FatalCalls();
    Process_t* p = Start(s);
    p->Execute();
    // The pushes are more than the default priority allows in one run.
    p->SetPriority(100);
    p->Execute();
    bool fits = results == 1;
    EXPECT_EQ(FatalCalls() - before, fits ? 0 : 1);
    EXPECT_EQ(Notes().size(), fits ? 1u : 0u);
    if (fits) {
      // The string was taken off and the result put in its place, so the count is again one below
      // the capacity and the result lies on top.
      ASSERT_EQ(p->GetDataStack().GetCount(), Process_t::DataStackCapacity - 1);
      EXPECT_EQ(p->GetDataStack().At(Process_t::DataStackCapacity - 2).GetPayload(), 1u);
    }
  }
}

}  // namespace
