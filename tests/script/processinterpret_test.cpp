// The interpreter's inline instructions and the forms its dispatch map marks (a loop test as one
// step, a compare with its jump, a native call with the drop of its result). A loop that calls a
// script function and a native method and adds floats comes to the same answers straight through
// and when saved mid-loop and loaded into a fresh process of a freshly loaded image, wherever the
// budget stopped it; a marked form answers as its instructions one by one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/Skein_Engine/scriptarithmetic.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// A local below the frame base: the last one pushed is 0xFFFF.
constexpr u16 Local(int fromTop) { return u16(0x10000 - fromTop); }

constexpr s32 Rounds = 30;

// text = "", s = 0, f = 0.0; for i below Rounds: s = add(s, i); f += i * 0.5 from i = 3 on;
// text = text ## "x". Then s and f go to data words and the process idles.
struct LoopScript {
  TestScript s{"Loop"};
  u32 sumWord = 0, totalWord = 0;
  Label idle = 0;

  LoopScript() {
    sumWord = s.DataWord();
    totalWord = s.DataWord();
    Label add = s.NewLabel(), loop = s.NewLabel(), skip = s.NewLabel(), done = s.NewLabel();
    u16 function = s.Function(add);
    MainState(s);
    s.Op(NEWDEF).Text("String").Op(PUSHI).S32(0).Op(PUSHF).F32(0.0f).Op(PUSHI).S32(0).Op(FRAME).S32(0);
    const u16 text = Local(4), sum = Local(3), total = Local(2), i = Local(1);
    s.Bind(loop);
    s.Op(LOADI).U16(i).Op(PUSHI).S32(Rounds).Op(LTI).Op(JF).Code(done).S32(1);
    s.Op(LOADI).U16(sum).Op(LOADI).U16(i).Op(CALLF).U16(function).Op(STOREI).U16(sum);
    s.Op(LOADI).U16(i).Op(PUSHI).S32(3).Op(GEI).Op(JF).Code(skip).S32(1);
    s.Op(LOADIF).U16(i).Op(PUSHF).F32(0.5f).Op(MULF).Op(ADDSF).U16(total);
    s.Bind(skip);
    s.Op(LOADV).U16(text).Op(PUSHS).U16(s.String("x"));
    s.Op(CALLNV).U16(text).U16(s.String("=##Str")).U16(6).S32(CallWord(1, 2)).Op(POPN).S32(1);
    s.Op(INC).U16(i).Jmp(loop);
    s.Bind(done);
    s.Op(LOADI).U16(sum).Op(STOREI).U16(u16(sumWord)).Op(LOADF).U16(total).Op(STOREF).U16(u16(totalWord));
    idle = s.Here();
    s.Op(YIELD).Jmp(idle);
    s.Bind(add);
    s.Op(FRAME).S32(0).Op(LOADI).U16(Local(2)).Op(LOADI).U16(Local(1)).Op(ADDI).Op(FRAME).S32(-2).Op(RET);
  }
};

// What a run of the loop came to.
struct Outcome {
  s32 sum = 0;
  float total = 0.0f;
  std::string text;
  u64 instructions = 0;
  u32 runs = 0;
  u32 mostPerRun = 0;
};

class InterpretTest : public ProcessTest {
 protected:
  u32 Word(Process_t* p, u32 offset) {
    u32 value = 0;
    EXPECT_TRUE(p->ReadDataWord(offset, &value));
    return value;
  }
  // Runs the process until it has yielded in its idle loop, or the given number of runs.
  void Run(Process_t* p, Outcome* outcome, u32 maxRuns = 100000) {
    for (u32 run = 0; run < maxRuns && p->GetInstructionOffset() != m_loop.s.Address(m_loop.idle) + 1;
         ++run) {
      p->Execute();
      outcome->instructions += p->GetInstructionCount();
      outcome->mostPerRun = std::max(outcome->mostPerRun, p->GetInstructionCount());
      ++outcome->runs;
    }
  }
  void Finish(Process_t* p, Outcome* outcome) {
    outcome->sum = s32(Word(p, m_loop.sumWord));
    outcome->total = std::bit_cast<float>(Word(p, m_loop.totalWord));
    OpaqueType_t* text = p->GetDataStack().At(0).GetObject();
    outcome->text = text && text->GetCStr() ? text->GetCStr() : "";
  }
  // The process constructed, with the priority.
  Process_t* Begin(u16 priority) {
    Process_t* p = StartImage(LoadKept(m_loop.s));
    p->Execute();
    p->SetPriority(priority);
    return p;
  }
  // Saves the process, kills it, and loads the save into a new process of the image loaded anew.
  Process_t* SaveAndLoad(Process_t* p) {
    SerialInfo_t stream;
    stream.Allocate(1 << 16);
    OpaqueObjectSerialBuffer_t saved;
    p->PrepareSave(&saved);
    EXPECT_TRUE(saved.Write(&stream));
    p->SaveState(&stream, &saved);
    m_vm->KillProcess(p);
    Process_t* q = StartImage(LoadKept(m_loop.s));
    stream.Seek(0);
    OpaqueObjectSerialBuffer_t loaded;
    EXPECT_TRUE(loaded.Read(&stream));
    q->LoadState(&stream, &loaded);
    return q;
  }

  LoopScript m_loop;
};

class SaveMidLoopTest : public InterpretTest, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(SaveMidLoopTest, SavedAndLoadedMidLoopComesToTheSameAnswers) {
  auto [priority, saveAfter] = GetParam();
  Outcome straight, resumed;
  Process_t* p = Begin(u16(priority));
  Run(p, &straight);
  Finish(p, &straight);

  Process_t* q = Begin(u16(priority));
  Run(q, &resumed, u32(saveAfter));
  q = SaveAndLoad(q);
  Run(q, &resumed);
  Finish(q, &resumed);

  EXPECT_EQ(FatalCalls(), 0);
  EXPECT_EQ(straight.sum, Rounds * (Rounds - 1) / 2);
  EXPECT_EQ(straight.total, 0.5f * float(Rounds * (Rounds - 1) / 2 - 3));
  EXPECT_EQ(straight.text, std::string(Rounds, 'x'));
  EXPECT_EQ(resumed.sum, straight.sum);
  EXPECT_EQ(resumed.total, straight.total);
  EXPECT_EQ(resumed.text, straight.text);
  EXPECT_EQ(resumed.instructions, straight.instructions);
  EXPECT_EQ(resumed.runs, straight.runs);
}

// Priorities whose runs end at every kind of place in the loop, and saves early, in the loop test
// and deep in the loop.
INSTANTIATE_TEST_SUITE_P(Budgets, SaveMidLoopTest,
                         testing::Combine(testing::Values(1, 2, 3, 10), testing::Values(2, 3, 4, 5, 23, 61)));

class BudgetTest : public InterpretTest, public testing::WithParamInterface<int> {};

TEST_P(BudgetTest, MarkedFormsKeepToTheBudget) {
  int priority = GetParam();
  Outcome budgeted, whole;
  Run(Begin(u16(priority)), &budgeted);
  Run(Begin(1000), &whole);
  EXPECT_EQ(budgeted.instructions, whole.instructions);
  EXPECT_EQ(whole.runs, 1u);
  // A run holds at most one string push of a round, which rides free.
  EXPECT_LE(budgeted.mostPerRun, u32(priority) + 1);
  if (priority == 1) {
    EXPECT_EQ(budgeted.runs, budgeted.instructions - Rounds);
  }
}

INSTANTIATE_TEST_SUITE_P(Priorities, BudgetTest, testing::Values(1, 2, 3));

// A compare as the loop test marks it (a local, a constant), as a compare and jump of two pushed
// values, and alone with its answer stored: all three answer as the relation does.
struct CompareCase {
  u8 op;
  float a, b;
};

class CompareFormTest : public ProcessTest, public testing::WithParamInterface<CompareCase> {};

TEST_P(CompareFormTest, MarkedFormsAnswerAsTheCompare) {
  const CompareCase& c = GetParam();
  bool isFloat = c.op >= LTF;
  auto bits = [&](float v) { return isFloat ? std::bit_cast<u32>(v) : u32(s32(v)); };
  TestScript s("Compare");
  u32 words[3] = {s.DataWord(), s.DataWord(), s.DataWord()};
  Label yes[2] = {s.NewLabel(), s.NewLabel()}, next[2] = {s.NewLabel(), s.NewLabel()};
  MainState(s);
  s.Op(isFloat ? PUSHF : PUSHI).S32(s32(bits(c.a))).Op(FRAME).S32(0);
  // The loop-test form, then the compare-and-jump form; each stores 1 when it jumps.
  s.Op(isFloat ? LOADF : LOADI).U16(Local(1)).Op(isFloat ? PUSHF : PUSHI).S32(s32(bits(c.b)));
  s.Op(c.op).Op(JT).Code(yes[0]).S32(1);
  for (int form = 0; form < 2; ++form) {
    s.Op(PUSHI).S32(0).Op(STOREI).U16(u16(words[form])).Jmp(next[form]);
    s.Bind(yes[form]);
    s.Op(PUSHI).S32(1).Op(STOREI).U16(u16(words[form]));
    s.Bind(next[form]);
    if (form == 0) {
      s.Op(PUSHI).S32(s32(bits(c.a))).Op(PUSHI).S32(s32(bits(c.b))).Op(c.op).Op(JT).Code(yes[1]).S32(1);
    }
  }
  s.Op(LOADI).U16(Local(1)).Op(PUSHI).S32(s32(bits(c.b))).Op(c.op).Op(STOREI).U16(u16(words[2])).Op(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->SetPriority(100);
  p->Execute();
  bool holds = false;
  switch (c.op - (isFloat ? LTF : LTI)) {
    case 0:
      holds = c.a < c.b;
      break;
    case 1:
      holds = c.a > c.b;
      break;
    case 2:
      holds = c.a <= c.b;
      break;
    case 3:
      holds = c.a >= c.b;
      break;
    case 4:
      holds = c.a == c.b;
      break;
    default:
      holds = c.a != c.b;
      break;
  }
  for (u32 word : words) {
    u32 value = 0;
    ASSERT_TRUE(p->ReadDataWord(word, &value));
    EXPECT_EQ(value, holds ? 1u : 0u) << "word " << word;
  }
  EXPECT_EQ(p->GetDataStack().GetCount(), 1u);
  EXPECT_EQ(FatalCalls(), 0);
}

std::vector<CompareCase> CompareCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<CompareCase> cases;
  for (u8 op = LTI; op <= NEI; ++op) {
    for (auto [a, b] : {std::pair{3.0f, 5.0f}, {5.0f, 3.0f}, {4.0f, 4.0f}, {-1.0f, 1.0f}})
      cases.push_back({op, a, b});
  }
  for (u8 op = LTF; op <= NEF; ++op) {
    for (auto [a, b] : {std::pair{1.5f, 2.5f}, {2.5f, 1.5f}, {2.5f, 2.5f}, {nan, 1.0f}, {1.0f, nan}})
      cases.push_back({op, a, b});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Relations, CompareFormTest, testing::ValuesIn(CompareCases()));

TEST_F(InterpretTest, StringPushesInTheConstructorGiveTheSameBudgetTogetherAndApart) {
  // Each string push gives its instruction back, also while the constructor runs without budget;
  // what they gave carries into the first state's part of that run.
  u32 offsets[2];
  for (int apart = 0; apart < 2; ++apart) {
    TestScript s(apart ? "Apart" : "Together");
    Label main = s.NewLabel();
    s.Bind(s.entry);
    s.Op(PUSHS).U16(s.String("a"));
    if (apart) s.Op(NOP);
    s.Op(PUSHS).U16(s.String("b")).Op(POPN).S32(2).Op(STARTSTATE).Code(main).Op(END);
    s.State("Main", main);
    s.Bind(main);
    for (int i = 0; i < 5; ++i) s.Op(NOP);
    s.Op(YIELD);
    Process_t* p = Start(s);
    p->Execute();
    offsets[apart] = p->GetInstructionOffset() - s.Address(main);
  }
  EXPECT_EQ(offsets[0], offsets[1]);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(InterpretTest, JumpIntoAMarkedFormRunsFromThere) {
  // The jump lands on the constant of a loop test: the value pushed before it is compared.
  TestScript s("Midway");
  u32 word = s.DataWord();
  Label middle = s.NewLabel(), below = s.NewLabel(), end = s.NewLabel();
  MainState(s);
  s.Op(PUSHI).S32(2).Op(FRAME).S32(0).Op(PUSHI).S32(7).Jmp(middle);
  s.Op(LOADI).U16(Local(1));
  s.Bind(middle);
  s.Op(PUSHI).S32(5).Op(LTI).Op(JT).Code(below).S32(1);
  s.Op(PUSHI).S32(1).Op(STOREI).U16(u16(word)).Jmp(end);
  s.Bind(below);
  s.Op(PUSHI).S32(2).Op(STOREI).U16(u16(word));
  s.Bind(end);
  s.Op(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  u32 value = 0;
  ASSERT_TRUE(p->ReadDataWord(word, &value));
  // 7 < 5 does not hold: the local (2) was not loaded.
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(FatalCalls(), 0);
}

// Runs a script written into the main state up to its idle loop, one instruction a run, where no
// two run as one, or whole; what the process holds at the idle loop.
class ApartOrWholeTest : public ProcessTest {
 protected:
  struct Result {
    std::vector<u32> values;
    u32 calls = 0;
    u64 instructions = 0;
    int fatal = 0;
    // Probes made by the script and still alive at the end.
    int alive = 0;
  };
  // The writer is given the idle label to bind where the script ends.
  Result Run(u16 priority, const std::function<void(TestScript&, Label idle)>& write) {
    TestScript s("Apart");
    Label idle = s.NewLabel();
    MainState(s);
    write(s, idle);
    Result result;
    int before = FatalCalls(), aliveBefore = ProbeObject::s_alive;
    Process_t* p = Start(s);
    p->Execute();
    p->SetPriority(priority);
    for (int i = 0; i < 40 && !p->IsTerminateRequested() && p->GetInstructionOffset() != s.Address(idle) + 1;
         ++i) {
      p->Execute();
      result.instructions += p->GetInstructionCount();
    }
    for (u32 i = 0; i < p->GetDataStack().GetCount(); ++i)
      result.values.push_back(p->GetDataStack().At(i).GetPayload());
    result.calls = p->GetCallStack().GetCount();
    result.fatal = FatalCalls() - before;
    result.alive = ProbeObject::s_alive - aliveBefore;
    return result;
  }
  // Both ways come to the same; the whole run's result.
  Result Same(const std::function<void(TestScript&, Label idle)>& write) {
    Result apart = Run(1, write), whole = Run(1000, write);
    EXPECT_EQ(apart.values, whole.values);
    EXPECT_EQ(apart.calls, whole.calls);
    EXPECT_EQ(apart.instructions, whole.instructions);
    EXPECT_EQ(apart.fatal, whole.fatal);
    EXPECT_EQ(apart.alive, whole.alive);
    return whole;
  }
};

// A routine's call with its opening frame, and its closing frame with the return, run as one step
// each when the budget has room; also where the routine opens no frame or closes more than its
// frame holds.
struct RoutineCase {
  bool opensFrame;
  s32 closes;
  bool sound;
};

class RoutineFormTest : public ApartOrWholeTest, public testing::WithParamInterface<RoutineCase> {};

TEST_P(RoutineFormTest, CallAndReturnAnswerAsTheirInstructions) {
  const RoutineCase& c = GetParam();
  Result whole = Same([&](TestScript& s, Label idle) {
    Label routine = s.NewLabel();
    u16 function = s.Function(routine);
    s.Op(PUSHI).S32(3).Op(PUSHI).S32(4).Op(CALLF).U16(function).Op(PUSHI).S32(9);
    s.Bind(idle);
    s.Op(YIELD).Jmp(idle);
    s.Bind(routine);
    if (c.opensFrame) s.Op(FRAME).S32(0);
    s.Op(PUSHI).S32(7).Op(FRAME).S32(c.closes).Op(RET);
  });
  if (c.sound) {
    EXPECT_EQ(whole.values, (std::vector<u32>{7, 9}));
    EXPECT_EQ(whole.fatal, 0);
  } else {
    EXPECT_GT(whole.fatal, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, RoutineFormTest,
                         testing::Values(RoutineCase{true, -2, true}, RoutineCase{true, -5, false},
                                         RoutineCase{false, -2, false}));

// A constant taken at once by the arithmetic runs as one step: every arithmetic opcode, on integers
// and floats, with a zero divisor too, answers as its two instructions.
class PushArithmeticTest : public ApartOrWholeTest, public testing::WithParamInterface<u8> {};

TEST_P(PushArithmeticTest, AnswersAsThePushAndTheArithmetic) {
  u8 op = GetParam();
  bool isFloat = (op - ADDF) % 2 == 0;
  bool divides = op == DIVF || op == DIVI;
  for (float divisor : {3.0f, 0.0f}) {
    if (divisor == 0.0f && !divides) continue;
    Result whole = Same([&](TestScript& s, Label idle) {
      if (isFloat) {
        s.Op(PUSHF).F32(7.5f).Op(PUSHF).F32(divisor);
      } else {
        s.Op(PUSHI).S32(-7).Op(PUSHI2).S32(s32(divisor));
      }
      s.Op(op).Op(PUSHI).S32(1);
      s.Bind(idle);
      s.Op(YIELD).Jmp(idle);
    });
    EXPECT_EQ(whole.fatal, divisor == 0.0f ? 1 : 0) << "divisor " << divisor;
    ASSERT_EQ(whole.values.size(), 2u);
    if (divisor == 0.0f) continue;
    u32 expected = ScriptArithmetic::PayloadOp(ScriptArithmetic::Op((op - ADDF) / 2), isFloat,
                                               isFloat ? std::bit_cast<u32>(7.5f) : u32(-7),
                                               isFloat ? std::bit_cast<u32>(divisor) : u32(s32(divisor)));
    EXPECT_EQ(whole.values[0], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, PushArithmeticTest, testing::Range(ADDF, u8(DIVI + 1)));

// A local and a constant, or two locals, taken at once by the arithmetic run as one step: every
// arithmetic opcode, on integers and floats, with a zero divisor too, answers as its instructions.
class LocalArithmeticTest : public ApartOrWholeTest, public testing::WithParamInterface<u8> {};

TEST_P(LocalArithmeticTest, AnswersAsTheLoadsAndTheArithmetic) {
  u8 op = GetParam();
  bool isFloat = (op - ADDF) % 2 == 0;
  bool divides = op == DIVF || op == DIVI;
  u8 load = isFloat ? LOADF : LOADI;
  u32 dividend = isFloat ? std::bit_cast<u32>(7.5f) : u32(-7);
  for (float divisor : {3.0f, 0.0f}) {
    if (divisor == 0.0f && !divides) continue;
    u32 bits = isFloat ? std::bit_cast<u32>(divisor) : u32(s32(divisor));
    Result whole = Same([&](TestScript& s, Label idle) {
      s.Op(isFloat ? PUSHF : PUSHI).S32(s32(dividend)).Op(isFloat ? PUSHF : PUSHI).S32(s32(bits));
      s.Op(FRAME).S32(0);
      // The local and a constant, then the two locals.
      s.Op(load).U16(Local(2)).Op(isFloat ? PUSHF : PUSHI).S32(s32(bits)).Op(op);
      s.Op(load).U16(Local(2)).Op(load).U16(Local(1)).Op(op).Op(PUSHI).S32(1);
      s.Bind(idle);
      s.Op(YIELD).Jmp(idle);
    });
    EXPECT_EQ(whole.fatal, divisor == 0.0f ? 2 : 0) << "divisor " << divisor;
    ASSERT_EQ(whole.values.size(), 5u);
    if (divisor == 0.0f) continue;
    u32 expected =
        ScriptArithmetic::PayloadOp(ScriptArithmetic::Op((op - ADDF) / 2), isFloat, dividend, bits);
    EXPECT_EQ(whole.values[2], expected);
    EXPECT_EQ(whole.values[3], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, LocalArithmeticTest, testing::Range(ADDF, u8(DIVI + 1)));

// A local stepped by a constant and the jump back run as one step: every stepping opcode counts a
// loop to its end as its two instructions do, from a number of its kind or an unset local; a local
// of the other kind fails as the assignment does.
struct StepCase {
  u8 op;
  bool unset;
  bool otherKind;
};

class StepJumpTest : public ApartOrWholeTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StepJumpTest, CountsTheLoopAsTheAssignmentAndTheJump) {
  const StepCase& c = GetParam();
  bool isFloat = c.op == ADDVF || c.op == SUBVF;
  bool down = c.op == SUBVF || c.op == SUBVI;
  auto number = [&](float v, bool asFloat) { return asFloat ? s32(std::bit_cast<u32>(v)) : s32(v); };
  Result whole = Same([&](TestScript& s, Label idle) {
    Label loop = s.NewLabel();
    if (c.unset) {
      // A native call whose result stays unset.
      s.Op(CALLN).U16(s.String("Probe")).U16(s.String("nothing")).U16(3).S32(CallWord(1, 0, true));
    } else {
      s.Op(isFloat != c.otherKind ? PUSHF : PUSHI).S32(number(0.0f, isFloat != c.otherKind));
    }
    s.Op(FRAME).S32(0);
    // A local of the other kind is not stepped, so it is stepped once on the way out.
    if (c.otherKind) s.Op(c.op).U16(Local(1)).S32(number(1.0f, isFloat)).Jmp(idle);
    s.Bind(loop);
    // Four rounds: the local goes 0, ±1.5 or ±1 a round, and the loop ends where it passes ±4.
    s.Op(isFloat ? LOADF : LOADI)
        .U16(Local(1))
        .Op(isFloat ? PUSHF : PUSHI)
        .S32(number(down ? -4.0f : 4.0f, isFloat));
    s.Op(isFloat ? (down ? GTF : LTF) : (down ? GTI : LTI)).Op(JF).Code(idle).S32(1);
    s.Op(c.op).U16(Local(1)).S32(number(isFloat ? 1.5f : 1.0f, isFloat)).Jmp(loop);
    s.Bind(idle);
    s.Op(YIELD).Jmp(idle);
  });
  if (c.otherKind) {
    EXPECT_EQ(whole.fatal, 1);
    return;
  }
  EXPECT_EQ(whole.fatal, 0);
  ASSERT_EQ(whole.values.size(), 1u);
  EXPECT_EQ(whole.values[0],
            u32(number(down ? (isFloat ? -4.5f : -4.0f) : (isFloat ? 4.5f : 4.0f), isFloat)));
}

std::vector<StepCase> StepCases() {
  std::vector<StepCase> cases;
  for (u8 op : {ADDVF, ADDVI, SUBVF, SUBVI}) {
    for (StepCase c : {StepCase{op, false, false}, StepCase{op, true, false}, StepCase{op, false, true}})
      cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Opcodes, StepJumpTest, testing::ValuesIn(StepCases()));

// An assignment's arithmetic and its store run as one step with the loads and the constant before
// them (a = b op k, a = b op c, a = b op c * k), and a store takes a value already pushed: every
// arithmetic opcode, into locals and into data words, with a zero divisor too, answers as its
// instructions. A local of the other kind and a word outside the data segment fail as the store does.
enum class Target { Local, Word, LocalOfOtherKind, WordOutside };

struct StoreCase {
  u8 op;
  Target target;
};

std::ostream& operator<<(std::ostream& out, const StoreCase& c) {
  return out << int(c.op) << "/" << int(c.target);
}

class ArithmeticStoreTest : public ApartOrWholeTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(ArithmeticStoreTest, AnswersAsTheLoadsTheArithmeticAndTheStore) {
  const StoreCase& c = GetParam();
  bool isFloat = (c.op - ADDF) % 2 == 0;
  bool divides = c.op == DIVF || c.op == DIVI;
  bool fails = c.target == Target::LocalOfOtherKind || c.target == Target::WordOutside;
  u8 load = isFloat ? LOADF : LOADI, store = isFloat ? STOREF : STOREI, push = isFloat ? PUSHF : PUSHI;
  u32 dividend = isFloat ? std::bit_cast<u32>(7.5f) : u32(-7);
  for (float divisor : {3.0f, 0.0f}) {
    if (divisor == 0.0f && (!divides || fails)) continue;
    u32 bits = isFloat ? std::bit_cast<u32>(divisor) : u32(s32(divisor));
    Result whole = Same([&](TestScript& s, Label idle) {
      // The operands, then the four targets: locals below the frame base or data words.
      u16 a = Local(6), b = Local(5), targets[4] = {Local(4), Local(3), Local(2), Local(1)};
      bool locals = c.target == Target::Local || c.target == Target::LocalOfOtherKind;
      bool otherKind = c.target == Target::LocalOfOtherKind;
      s.Op(push).S32(s32(dividend)).Op(push).S32(s32(bits));
      for (int i = 0; i < 4; ++i) s.Op(isFloat != otherKind ? PUSHF : PUSHI).S32(0);
      s.Op(FRAME).S32(0);
      if (!locals) {
        a = u16(s.DataWord(dividend));
        b = u16(s.DataWord(bits));
        for (u16& target : targets) target = c.target == Target::Word ? u16(s.DataWord()) : u16(0x7000);
      }
      s.Op(load).U16(a).Op(push).S32(s32(bits)).Op(c.op).Op(store).U16(targets[0]);
      s.Op(load).U16(a).Op(load).U16(b).Op(c.op).Op(store).U16(targets[1]);
      s.Op(push).S32(s32(dividend)).Op(load).U16(b).Op(c.op).Op(store).U16(targets[2]);
      s.Op(load).U16(b).Op(load).U16(a).Op(push).S32(s32(bits)).Op(isFloat ? MULF : MULI).Op(c.op);
      s.Op(store).U16(targets[3]);
      if (!fails) {
        for (u16 target : targets) s.Op(load).U16(target);
      }
      s.Bind(idle);
      s.Op(YIELD).Jmp(idle);
    });
    bool zero = divisor == 0.0f;
    EXPECT_EQ(whole.fatal, zero || fails ? 4 : 0) << "divisor " << divisor;
    if (zero || fails) continue;
    auto op = ScriptArithmetic::Op((c.op - ADDF) / 2);
    u32 expected = ScriptArithmetic::PayloadOp(op, isFloat, dividend, bits);
    ASSERT_EQ(whole.values.size(), 10u);
    EXPECT_EQ(whole.values[6], expected);
    EXPECT_EQ(whole.values[7], expected);
    EXPECT_EQ(whole.values[8], expected);
    u32 scaled = ScriptArithmetic::PayloadOp(ScriptArithmetic::Op::Mul, isFloat, dividend, bits);
    EXPECT_EQ(whole.values[9], ScriptArithmetic::PayloadOp(op, isFloat, bits, scaled));
  }
}

std::vector<StoreCase> StoreCases() {
  std::vector<StoreCase> cases;
  for (u8 op = ADDF; op <= DIVI; ++op) {
    for (Target target : {Target::Local, Target::Word, Target::LocalOfOtherKind, Target::WordOutside})
      cases.push_back({op, target});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Opcodes, ArithmeticStoreTest, testing::ValuesIn(StoreCases()));

// Objects that a closing frame or a POPN drops are released, whether the instructions run one a
// run or the frame closes with the return as one step: a routine's object argument and a popped
// object, each under or over a number.
TEST_F(ApartOrWholeTest, FramesAndPopsReleaseTheObjectsTheyDrop) {
  Result whole = Same([&](TestScript& s, Label idle) {
    Label routine = s.NewLabel();
    u16 function = s.Function(routine);
    s.Op(NEWDEF).Text("Probe").Op(PUSHI).S32(4).Op(CALLF).U16(function);
    s.Op(PUSHI).S32(5).Op(NEWDEF).Text("Probe").Op(POPN).S32(1);
    s.Op(NEWDEF).Text("Probe").Op(PUSHI).S32(6).Op(POPN).S32(2).Op(PUSHI).S32(9);
    s.Bind(idle);
    s.Op(YIELD).Jmp(idle);
    s.Bind(routine);
    s.Op(FRAME).S32(0).Op(PUSHI).S32(7).Op(FRAME).S32(-2).Op(RET);
  });
  EXPECT_EQ(whole.values, (std::vector<u32>{7, 5, 9}));
  EXPECT_EQ(whole.alive, 0);
  EXPECT_EQ(whole.fatal, 0);
}

// Values joined into a String by its concatenation method, each result dropped: texts of the image,
// the empty text, texts past the string's room, a number cast to a String, the string's own text,
// and two texts handed to a Probe by the same method index. One instruction a run (the budget ending
// between each call and its drop) and whole, the target comes to the same text, and the string
// keeps the one reference its local holds.
struct JoinArgument {
  enum Kind : u8 { Text, CastNumber, Own } kind;
  std::string text;
};

struct JoinCase {
  const char* name;
  std::vector<std::pair<JoinArgument, JoinArgument>> joins;
  std::string expected;
  bool probe = false;
};

std::ostream& operator<<(std::ostream& out, const JoinCase& c) { return out << c.name; }

class JoinTest : public ProcessTest, public testing::WithParamInterface<JoinCase> {
 protected:
  struct Result {
    std::string text;
    s32 references = 0;
    u32 stackCount = 0;
    u64 instructions = 0;
    std::vector<std::string> notes;
  };
  Result Run(u16 priority) {
    const JoinCase& c = GetParam();
    TestScript s("Join");
    Label idle = s.NewLabel();
    MainState(s);
    s.Op(NEWDEF).Text(c.probe ? "Probe" : "String").Op(FRAME).S32(0);
    const u16 target = Local(1);
    auto push = [&](const JoinArgument& argument) {
      if (argument.kind == JoinArgument::Text) s.Op(PUSHS).U16(s.String(argument.text.c_str()));
      if (argument.kind == JoinArgument::CastNumber)
        s.Op(PUSHI).S32(std::stoi(argument.text)).Op(CAST).Text("String");
      if (argument.kind == JoinArgument::Own) s.Op(LOADV).U16(target);
    };
    for (const auto& [a, b] : c.joins) {
      push(a);
      push(b);
      s.Op(CALLNV).U16(target).U16(s.String("=##Str")).U16(c.probe ? 0 : 6).S32(CallWord(1, 2));
      s.Op(POPN).S32(1);
    }
    s.Bind(idle);
    s.Op(YIELD).Jmp(idle);
    ProbeObject::s_log.clear();
    Process_t* p = Start(s);
    p->Execute();
    p->SetPriority(priority);
    Result result;
    for (int i = 0; i < 200 && p->GetInstructionOffset() != s.Address(idle) + 1; ++i) {
      p->Execute();
      result.instructions += p->GetInstructionCount();
    }
    result.stackCount = p->GetDataStack().GetCount();
    if (OpaqueType_t* object = p->GetDataStack().At(0).GetObject()) {
      result.references = object->GetRefCount();
      if (!c.probe) result.text = object->GetCStr();
    }
    result.notes = Notes();
    return result;
  }
};

TEST_P(JoinTest, JoinsAsTheGeneralCall) {
  const JoinCase& c = GetParam();
  Result apart = Run(1), whole = Run(1000);
  EXPECT_EQ(whole.text, c.probe ? "" : c.expected);
  EXPECT_EQ(apart.text, whole.text);
  EXPECT_EQ(whole.references, 1);
  EXPECT_EQ(apart.references, whole.references);
  EXPECT_EQ(whole.stackCount, 1u);
  EXPECT_EQ(apart.stackCount, whole.stackCount);
  EXPECT_EQ(apart.instructions, whole.instructions);
  EXPECT_EQ(apart.notes, whole.notes);
  if (c.probe) {
    EXPECT_EQ(whole.notes, std::vector<std::string>{c.expected});
  }
  EXPECT_EQ(FatalCalls(), 0);
}

JoinArgument T(std::string text) { return {JoinArgument::Text, std::move(text)}; }

std::vector<JoinCase> JoinCases() {
  const std::string longA(40, 'a'), longB(50, 'b');
  const JoinArgument own{JoinArgument::Own, ""};
  return {
      {"Texts", {{T("abc"), T("def")}}, "abcdef"},
      {"EmptyTexts", {{T(""), T("")}}, ""},
      {"EmptyFirst", {{T(""), T("xy")}}, "xy"},
      {"JustFits", {{T("abcde"), T("fghijk")}}, "abcdefghijk"},
      {"JustOver", {{T("abcdef"), T("ghijkl")}}, "abcdefghijkl"},
      {"LongTexts", {{T(longA), T(longB)}, {T(longB), T("c")}}, longB + "c"},
      {"GrownThenShort", {{T(longA), T(longB)}, {T("x"), T("y")}}, "xy"},
      {"NumberCast", {{{JoinArgument::CastNumber, "42"}, T("x")}}, "42x"},
      {"OwnText", {{T("ab"), T("cd")}, {own, T("e")}, {T("f"), own}}, "fabcde"},
      {"OtherType", {{T("abc"), T("def")}}, "abc", true},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinTest, testing::ValuesIn(JoinCases()),
                         [](const testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

}  // namespace
