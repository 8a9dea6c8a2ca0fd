// The interpreter's instruction cycle. The instructions scripts run most (constants, loads, stores
// and the adding assignments of locals, state variables and data words, arithmetic, comparisons,
// jumps, calls and frames) run here inline, on the position, budget and count held in locals, so
// that stores into script values (which may alias any member) do not force them back to memory.
//
// An inline instruction takes only its common case: anything off it (operands cut short, a full or
// empty stack, a variable out of range or of the wrong kind, an object in the way, a jump into
// another image, a zero divisor) leaves the process as it was and runs the instruction through its
// handler instead, with the registers written back first and read again after. So every opcode
// keeps exactly the meaning, failures and messages of its handler (s_instructions).
#include <algorithm>
#include <array>

#include "engine/Skein_Engine/opaquestring.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptarithmetic.h"
#include "engine/Skein_Engine/scriptdispatchmap.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/Skein_Shared/opaquetype.h"

namespace {

using ScriptArithmetic::AsFloat;
using ScriptArithmetic::FloatBits;

template <class T>
T Read(const u8* at) {
  T value;
  memcpy(&value, at, sizeof value);
  return value;
}

constexpr u16 TypedBit = 0x8000;
// The relation of a compare opcode between two payloads, without a branch: the order of the two
// as bits (less 1, equal 2, greater 4, unordered 8 for a NaN) against the bits each relation
// accepts, in opcode order <, >, <=, >=, ==, != (which holds for unordered floats too).
[[gnu::always_inline]] inline bool Compare(u8 op, u32 a, u32 b) {
  static constexpr u8 Accepted[6] = {1, 4, 1 | 2, 2 | 4, 2, 1 | 4 | 8};
  u32 order;
  if (op >= ScriptOp::LTF) {
    float x = AsFloat(a), y = AsFloat(b);
    order = u32(x < y) | u32(x == y) << 1 | u32(x > y) << 2;
    order |= u32(order == 0) << 3;
    op = u8(op - (ScriptOp::LTF - ScriptOp::LTI));
  } else {
    order = u32(s32(a) < s32(b)) | u32(a == b) << 1 | u32(s32(a) > s32(b)) << 2;
  }
  return (Accepted[op - ScriptOp::LTI] & order) != 0;
}

bool IsObject(const ScriptValue_t& value) { return value.GetTag() == ScriptValue_t::TagObject; }

// The kind of the answer of an arithmetic opcode (ADDF to DIVI: float and integer in turn).
constexpr u8 ArithmeticTag(u8 opcode) {
  return (opcode - ScriptOp::ADDF) % 2 == 0 ? ScriptValue_t::TagFloat : ScriptValue_t::TagInt;
}

// a op b as the arithmetic opcode takes them; false for a zero divisor, which its handler reports.
template <u8 Opcode>
[[gnu::always_inline]] inline bool ArithmeticOf(u32 a, u32 b, u32* result) {
  constexpr u32 form = u32(Opcode - ScriptOp::ADDF);
  constexpr auto op = ScriptArithmetic::Op(form / 2);
  constexpr bool isFloat = form % 2 == 0;
  if (op == ScriptArithmetic::Op::Div && ScriptArithmetic::IsZeroDivisor(isFloat, b)) return false;
  *result = ScriptArithmetic::PayloadOp(op, isFloat, a, b);
  return true;
}

// ArithmeticOf as an object to hand to a helper: GCC refuses to inline an always_inline function
// reached through a pointer while the callee is not yet known (at -O1), so it is never taken by one.
template <u8 Opcode>
struct ArithmeticCall {
  [[gnu::always_inline]] bool operator()(u32 a, u32 b, u32* result) const {
    return ArithmeticOf<Opcode>(a, b, result);
  }
};

// The kind a load opcode pushes.
u8 LoadedTag(u8 opcode) {
  return opcode == ScriptOp::LOADF ? ScriptValue_t::TagFloat : ScriptValue_t::TagInt;
}

// The kind a store opcode stores.
u8 StoredTag(u8 opcode) {
  return opcode == ScriptOp::STOREF ? ScriptValue_t::TagFloat : ScriptValue_t::TagInt;
}

// A typed value accepts a number of its own kind or, unset, of any kind.
bool Accepts(const ScriptValue_t& value, u8 tag) {
  return value.GetTag() == ScriptValue_t::TagUnset || value.GetTag() == tag;
}

}  // namespace

bool Process_t::JumpsStayIn(const VMImageInfo_t* image) const {
  // An offset resolves to the first image from the process's own up its chain that holds it, so a
  // jump inside the running image stays there unless an image before it in that order overlaps it.
  u64 low = image->GetCodeBase(), high = low + image->GetCodeLength();
  for (const VMImageInfo_t* other = m_image; other; other = other->GetParent()) {
    if (other == image) return true;
    u64 begin = other->GetCodeBase(), end = begin + other->GetCodeLength();
    if (begin < high && low < end) return false;
  }
  return false;
}

namespace {

// The payload of a variable: for an index with the typed bit, of the value the lookup finds (null
// for none), else of the data-segment word. False when it does not resolve.
template <class TypedLookup>
[[gnu::always_inline]] inline bool PayloadOf(const Process_t& process, u16 index, TypedLookup typed,
                                             u32* payload) {
  if (index & TypedBit) [[likely]] {
    ScriptValue_t* value = typed();
    if (!value) return false;
    *payload = value->GetPayload();
    return true;
  }
  u8* word = process.DataWord(index);
  if (!word) return false;
  memcpy(payload, word, 4);
  return true;
}

}  // namespace

// The payload of a variable; false (nothing reported) when it does not resolve.
[[gnu::always_inline]] inline bool Process_t::PeekVariable(u16 index, u32* payload) {
  return PayloadOf(
      *this, index, [&] { return FindTypedVariable(index); }, payload);
}

// The live object a variable holds; null (nothing reported) for none.
[[gnu::always_inline]] inline OpaqueType_t* Process_t::PeekObject(u16 index) {
  u32 handle;
  if (index & TypedBit) {
    ScriptValue_t* value = FindTypedVariable(index);
    if (!value || !IsObject(*value)) return nullptr;
    handle = value->GetPayload();
  } else if (u8* word = DataWord(index)) {
    memcpy(&handle, word, 4);
  } else {
    return nullptr;
  }
  return OpaqueType_t::FromHandle(handle);
}

// A native call that joins two texts into a String and whose result goes unused (the CALLNV at the
// position, its POPN after it): the join done straight into the string, with the arguments dropped,
// when the call takes its common case. False (nothing changed) otherwise, and the call runs through
// the general protocol.
//
// The general call would push the string as its result (a reference taken) and the POPN would drop
// it (that reference given back); a live object always holds a reference of its own, so the pair
// leaves it as it was and is skipped. Events are delivered after a call only when some wait, so
// the join runs only when none do.
bool Process_t::JoinTextsInline(OpaqueType_t* object, const u8* at) {
  constexpr u32 OneResultTwoArguments = 0x0201;
  if ((Read<u32>(at + 7) & 0xFFFF) != OneResultTwoArguments || !m_eventQueue.empty()) return false;
  u32 count = m_dataStack.GetCount();
  if (count < 2 || !m_dataStack.HasRoom(1)) return false;
  ScriptValue_t* arguments = m_dataStack.GetValues() + count - 2;
  if (arguments[0].GetTag() != ScriptValue_t::TagText || arguments[1].GetTag() != ScriptValue_t::TagText)
    return false;
  ScriptHandleTable_t& texts = ScriptTextHandles();
  auto a = static_cast<const char*>(texts.Get(arguments[0].GetPayload()));
  auto b = static_cast<const char*>(texts.Get(arguments[1].GetPayload()));
  if (!a || !b) return false;
  OpaqueString_t* string = OpaqueString_t::AsConcatenation(object, Read<u16>(at + 5));
  if (!string) return false;
  string->SetConcatenation(a, b);
  m_dataStack.DropNumbers(2);
  return true;
}

namespace {

// What an inline assignment does: where its operand comes from, its kind, and whether it sets,
// adds or subtracts.
enum class Source : u8 { None, Constant, Immediate, Variable, Popped };
struct AssignShape {
  Source source = Source::None;
  bool isFloat = false;
  bool subtract = false;
  bool set = false;
  u32 constant = 0;
};

constexpr std::array<AssignShape, 256> AssignShapes = [] {
  using namespace ScriptOp;
  std::array<AssignShape, 256> shapes{};
  shapes[INC] = {Source::Constant, false, false, false, 1};
  shapes[DEC] = {Source::Constant, false, false, false, u32(-1)};
  shapes[SETVI] = {Source::Immediate, false, false, true};
  shapes[SETVF] = {Source::Immediate, true, false, true};
  shapes[ADDVI] = {Source::Immediate, false, false, false};
  shapes[SUBVI] = {Source::Immediate, false, true, false};
  shapes[ADDVF] = {Source::Immediate, true, false, false};
  shapes[SUBVF] = {Source::Immediate, true, true, false};
  shapes[ADDVVI] = {Source::Variable, false, false, false};
  shapes[SUBVVI] = {Source::Variable, false, true, false};
  shapes[ADDVVF] = {Source::Variable, true, false, false};
  shapes[SUBVVF] = {Source::Variable, true, true, false};
  shapes[STOREI] = {Source::Popped, false, false, true};
  shapes[STOREF] = {Source::Popped, true, false, true};
  shapes[ADDSI] = {Source::Popped, false, false, false};
  shapes[SUBSI] = {Source::Popped, false, true, false};
  shapes[ADDSF] = {Source::Popped, true, false, false};
  shapes[SUBSF] = {Source::Popped, true, true, false};
  return shapes;
}();

}  // namespace

// The opcodes AssignInline takes, each with a label of its own in the interpreter.
// clang-format off
#define ASSIGN_OPCODES(X)                                                                           \
  X(INC) X(DEC) X(SETVI) X(SETVF) X(ADDVI) X(SUBVI) X(ADDVF) X(SUBVF) X(ADDVVI) X(SUBVVI) X(ADDVVF) \
  X(SUBVVF) X(STOREI) X(STOREF) X(ADDSI) X(SUBSI) X(ADDSF) X(SUBSF)
// clang-format on

// The assignments that have a form with the jump after them, in opcode order.
#define ASSIGN_JUMP_OPCODES(X) X(ADDVF) X(ADDVI) X(SUBVF) X(SUBVI)

// The arithmetic opcodes, each with a label of its own in the interpreter.
#define ARITHMETIC_OPCODES(X) X(ADDF) X(ADDI) X(SUBF) X(SUBI) X(MULF) X(MULI) X(DIVF) X(DIVI)

// The compare opcodes in opcode order; the forms that end in a compare and its jump have a label of
// their own for each.
#define COMPARE_OPCODES(X) X(LTI) X(GTI) X(LEI) X(GEI) X(EQI) X(NEI) X(LTF) X(GTF) X(LEF) X(GEF) X(EQF) X(NEF)

// Sets, adds and subtracts with the variable named by the first operand; the operand is a constant,
// an immediate, another variable or the popped top. One copy per opcode, so its shape is known when
// it compiles. The length of the instruction, or 0 when it must run through its handler.
template <u8 Opcode>
[[gnu::always_inline]] inline u32 Process_t::AssignInline(const u8* at, u32 room) {
  constexpr AssignShape shape = AssignShapes[Opcode];
  constexpr Source source = shape.source;
  constexpr bool isFloat = shape.isFloat, subtract = shape.subtract;
  bool set = shape.set;
  u32 operand = shape.constant;
  constexpr u32 length = source == Source::Immediate ? 7 : source == Source::Variable ? 5 : 3;
  if (room < length) return 0;
  u16 index = Read<u16>(at + 1);
  ScriptValue_t* top = nullptr;
  if constexpr (source == Source::Immediate) operand = Read<u32>(at + 3);
  if constexpr (source == Source::Variable) {
    if (!PeekVariable(Read<u16>(at + 3), &operand)) return 0;
  }
  if constexpr (source == Source::Popped) {
    top = m_dataStack.FindTop();
    if (!top || IsObject(*top)) return 0;
    operand = top->GetPayload();
  }
  u8 tag = isFloat ? ScriptValue_t::TagFloat : ScriptValue_t::TagInt;
  // The variable is resolved after the operand is popped, so it must lie below the top.
  ScriptValue_t* value = nullptr;
  u8* word = nullptr;
  if (index & TypedBit) {
    value = FindTypedVariable(index);
    if (!value || value == top || !Accepts(*value, tag)) return 0;
  } else if (!(word = DataWord(index))) {
    return 0;
  }
  if (top) m_dataStack.DropNumbers(1);
  if (word) {
    u32 old;
    memcpy(&old, word, 4);
    auto arithmetic = subtract ? ScriptArithmetic::Op::Sub : ScriptArithmetic::Op::Add;
    u32 result = set ? operand : ScriptArithmetic::PayloadOp(arithmetic, isFloat, old, operand);
    memcpy(word, &result, 4);
    return length;
  }
  // A typed value subtracts by adding the negated operand, and an unset one takes that operand.
  if constexpr (subtract) operand = isFloat ? FloatBits(-AsFloat(operand)) : 0u - operand;
  if (value->GetTag() == ScriptValue_t::TagUnset) set = true;
  u32 result =
      set ? operand
          : ScriptArithmetic::PayloadOp(ScriptArithmetic::Op::Add, isFloat, value->GetPayload(), operand);
  value->Replace(tag, result);
  return length;
}

namespace {

// The kind of direct variable a copy of a fused step is laid out for: it runs either kind, the
// expected one straight through.
struct LocalsFirst {
  static constexpr bool Locals = true;
};
struct WordsFirst {
  static constexpr bool Locals = false;
};

// The fuel of a run that no budget limits.
constexpr s64 Unlimited = s64(1) << 62;
// No instruction has started in this pass of the interpreter loop.
constexpr u32 NoStart = ~0u;

// The budget step of an instruction within an atomic extension: false when the run ends before it.
bool SpendBudget(s64& budget, s64& extra) {
  if (budget > 0) {
    --budget;
  } else if (extra <= 0) {
    return false;
  }
  if (extra != 0) --extra;
  return true;
}

}  // namespace

// Dispatch is threaded: every inline instruction ends with its own copy of the step to the next
// one (NEXT), so each has its own indirect jump for the processor to predict.
//
// The budget is spent through one counter, the fuel: the budget itself while the run is budgeted and
// no atomic extension runs (the budget then lives in the fuel alone), Unlimited in an unbudgeted
// run, and 0 during an atomic extension, so that each instruction there takes the slow step that
// spends the extension first. A step that finds no fuel ends the run or takes that slow step.
void Process_t::Interpret() {
  using namespace ScriptOp;
  static void* s_labels[256];
  if (!s_labels[0]) [[unlikely]] {
    for (void*& label : s_labels) label = &&generic;
    for (u8 op : {NOP, NOP2}) s_labels[op] = &&nop;
    for (u8 op : {PUSHI, PUSHI2}) s_labels[op] = &&pushInt;
    s_labels[PUSHF] = &&pushFloat;
    for (u8 op : {LOADI, LOADI2, LOADF}) s_labels[op] = &&load;
#define ASSIGN_LABEL(op) s_labels[op] = &&assign_##op;
    ASSIGN_OPCODES(ASSIGN_LABEL)
#undef ASSIGN_LABEL
#define ARITHMETIC_LABEL(op)                                                                  \
  s_labels[op] = &&arithmetic_##op;                                                           \
  s_labels[ScriptForm::PushArithmetic + op - ADDF] = &&pushArithmetic_##op;                   \
  s_labels[ScriptForm::LoadPushArithmetic + op - ADDF] = &&loadPushArithmetic_##op;           \
  s_labels[ScriptForm::LoadPushArithmeticStore + op - ADDF] = &&loadPushArithmeticStore_##op; \
  s_labels[ScriptForm::LoadPairArithmetic + op - ADDF] = &&loadPairArithmetic_##op;           \
  s_labels[ScriptForm::LoadPairArithmeticStore + op - ADDF] = &&loadPairArithmeticStore_##op; \
  s_labels[ScriptForm::LoadScaledArithmeticStore + op - ADDF] = &&loadScaledArithmeticStore_##op;
    ARITHMETIC_OPCODES(ARITHMETIC_LABEL)
#undef ARITHMETIC_LABEL
    for (u32 op = LTI; op <= NEF; ++op) s_labels[op] = &&compare;
    s_labels[JMP] = &&jump;
    s_labels[JT] = s_labels[JF] = &&jumpIf;
    s_labels[CALLF] = &&callFunction;
    s_labels[RET] = &&ret;
    s_labels[FRAME] = &&frame;
    s_labels[ScriptForm::FrameReturn] = &&frameReturn;
    s_labels[POPN] = &&popN;
    s_labels[PUSHS] = &&pushString;
    s_labels[CALLNV] = &&callNative;
    s_labels[YIELD] = s_labels[YIELD2] = &&yield;
    s_labels[ScriptForm::LoadIntDirect] = s_labels[ScriptForm::LoadFloatDirect] = &&loadDirect;
    s_labels[ScriptForm::IncLocal] = &&incLocal;
#define COMPARE_LABELS(op)                                           \
  s_labels[ScriptForm::CompareJump + op - LTI] = &&compareJump_##op; \
  s_labels[ScriptForm::LoadCompareJump + op - LTI] = &&loadCompareJump_##op;
    COMPARE_OPCODES(COMPARE_LABELS)
#undef COMPARE_LABELS
    s_labels[ScriptForm::CallNativeDrop] = &&callNative;
    s_labels[ScriptForm::IncJump] = &&incJump;
    s_labels[ScriptForm::LoadDirectPair] = &&loadDirectPair;
    s_labels[ScriptForm::StoreDirect] = &&storeDirect;
    s_labels[ScriptForm::PushStringPair] = &&pushStringPair;
#define ASSIGN_JUMP_LABEL(op) s_labels[ScriptForm::AssignJump + op - ADDVF] = &&assignJump_##op;
    ASSIGN_JUMP_OPCODES(ASSIGN_JUMP_LABEL)
#undef ASSIGN_JUMP_LABEL
  }

  for (;;) {
    // The registers, read afresh after every instruction that ran through its handler or a native
    // call.
    VMImageInfo_t* image = m_ip.image;
    const u8* code = image ? image->GetCode() : nullptr;
    const u32 length = image ? image->GetCodeLength() : 0;
    // Every position of the code and the one past it has its form; without forms (an image not
    // loaded) every step takes the general path.
    const u8* forms = image ? image->GetDispatchForms() : nullptr;
    const u32 base = image ? image->GetCodeBase() : 0;
    // Jumps resolve inline only inside the running image, and only where no negative offset can
    // wrap into it (an image placed past the positive offsets takes every jump through its handler).
    const u32 jumpLength = image && JumpsStayIn(image) && u64(base) + length <= u64(1) << 31 ? length : 0;
    const bool budgeted = GetRunState() != Constructing && !InSupervisorMode();
    // The start of the last instruction run; NoStart until one has.
    u32 position = m_ip.position, start = NoStart;
    s64 budget = 0, extra = 0, fuel = 0;
    // The instruction count is not kept per step: every step the fuel pays for counts one, so the
    // count is this less the fuel, and whatever moves the fuel without an instruction moves this too.
    u64 counted = 0;
    ScriptValueArray_t& stack = m_dataStack;
    const u8* at = code;

    // Whether the budget lives in the fuel.
    auto mirrored = [&] { return budgeted && extra == 0; };
    auto readBudget = [&] {
      budget = m_runBudget;
      extra = m_extraInstructions;
      fuel = !budgeted ? Unlimited : extra == 0 ? budget : 0;
      counted = u64(m_instructionCount) + u64(fuel);
    };
    // An instruction that costs nothing gives its step back.
    auto giveBack = [&](s64 steps) {
      if (!mirrored()) {
        budget += steps;
        return;
      }
      fuel += steps;
      counted += u64(steps);
    };
    readBudget();

    auto writeBack = [&](u32 to) {
      m_ip.position = to;
      m_runBudget = mirrored() ? fuel : budget;
      m_extraInstructions = extra;
      m_instructionCount = u32(counted - u64(fuel));
      if (start != NoStart) m_currentInstruction = base + start;
    };
    // The position of a code offset inside the running image; false for one elsewhere.
    auto local = [&](s32 offset, u32* to) {
      u32 relative = u32(offset) - base;
      if (relative >= jumpLength) return false;
      *to = relative;
      return true;
    };
    // Pops b and a and pushes the number made of them; false when they are not two numbers.
    auto binary = [&](u8 tag, auto make) {
      u32 n = stack.GetCount();
      if (n < 2) return false;
      ScriptValue_t& a = stack.At(n - 2);
      ScriptValue_t& b = stack.At(n - 1);
      u32 result;
      if (IsObject(a) || IsObject(b) || !make(a.GetPayload(), b.GetPayload(), &result)) return false;
      stack.DropNumbers(1);
      a.Replace(tag, result);
      return true;
    };
    // A local below the frame base whose operand the dispatch map has checked; null when it lies
    // at or past the limit (the stack's count unless given). A stack that holds it has storage,
    // which the compiler is told, so that the callers' test of the pointer comes down to the test
    // of the position.
    auto localAt = [&](u32 offset, u32 limit = ~0u) -> ScriptValue_t* {
      u32 index = u32(m_frameBase + s32(s16(Read<u16>(at + offset))));
      if (index >= std::min(limit, stack.GetCount())) return nullptr;
      ScriptValue_t* values = stack.GetValues();
      if (!values) __builtin_unreachable();
      return values + index;
    };
    // The data word at a raw index; null when it does not lie wholly inside the segment. The
    // segment's place and size are held here, as the registers are: only a handler or a native call
    // can move it. A word that fits is never null, which the compiler is told.
    u8* data = nullptr;
    u32 dataSize = 0;
    auto readData = [&] {
      data = m_dataBegin;
      dataSize = GetDataSegmentSize();
    };
    readData();
    auto dataWord = [&](u16 index) -> u8* {
      if (u32(index) + 4 > dataSize) return nullptr;
      if (!data) __builtin_unreachable();
      return data + index;
    };
    // The payload of a direct variable (a local or a data word) whose operand the dispatch map has
    // checked, the code laid out for the kind the layout expects; false when it lies outside its
    // stack or the data segment. These accessors run inline in every copy of every step.
    auto peekDirect = [&](u32 offset, auto layout, u32* payload) __attribute__((always_inline)) {
      u16 index = Read<u16>(at + offset);
      if (__builtin_expect((index & TypedBit) != 0, decltype(layout)::Locals)) {
        ScriptValue_t* value = localAt(offset);
        if (!value) return false;
        *payload = value->GetPayload();
        return true;
      }
      u8* word = dataWord(index);
      if (!word) return false;
      memcpy(payload, word, 4);
      return true;
    };
    // Stores the payload of the kind into a direct variable, laid out in the same way; a local must
    // lie below the limit and take the kind. False (nothing changed) otherwise.
    auto pokeDirect = [&](u32 offset, u8 tag, u32 payload, u32 limit, auto layout)
        __attribute__((always_inline)) {
      u16 index = Read<u16>(at + offset);
      if (__builtin_expect((index & TypedBit) != 0, decltype(layout)::Locals)) {
        ScriptValue_t* value = localAt(offset, limit);
        if (!value || !Accepts(*value, tag)) return false;
        value->Replace(tag, payload);
        return true;
      }
      u8* word = dataWord(index);
      if (!word) return false;
      memcpy(word, &payload, 4);
      return true;
    };

// The step to the next instruction after a step that ran the given number of instructions more
// than the one it started (it made sure the fuel holds them): the fuel paid for all at once. An
// inline step leaves the position inside the code or just past it, where the form sends the cycle
// to the general path.
#define NEXT_AFTER(more)       \
  do {                         \
    fuel -= 1 + (more);        \
    if (fuel < 0) [[unlikely]] \
      goto outOfFuel;          \
    DISPATCH;                  \
  } while (false)
#define NEXT NEXT_AFTER(0)
#define DISPATCH                     \
  do {                               \
    start = position;                \
    at = code + position;            \
    goto* s_labels[forms[position]]; \
  } while (false)
// The step from a position read back from the process, which may lie anywhere: outside the code
// (or in an image without forms) the general path finds what is wrong.
#define NEXT_CHECKED                                 \
  do {                                               \
    fuel -= 1;                                       \
    if (fuel < 0) [[unlikely]]                       \
      goto outOfFuel;                                \
    if (position >= length || !forms) [[unlikely]] { \
      start = position;                              \
      goto handler;                                  \
    }                                                \
    DISPATCH;                                        \
  } while (false)

// The fused steps over direct variables come in two copies, one laid out for locals (under the
// step's own label) and one for data words (its label with Words): the kind a loop keeps its
// variables in runs straight through, and a mix still runs right. The copy for locals hands a step
// whose first variable is a data word to the other; each copy names its layout.
#define LAYOUT(Layout, wordsCopy)                     \
  if constexpr (Layout::Locals) {                     \
    if (!(Read<u16>(at + 1) & TypedBit)) [[unlikely]] \
      goto wordsCopy;                                 \
  }                                                   \
  [[maybe_unused]] constexpr Layout layout {}
#define IN_BOTH_LAYOUTS(CASE, op) CASE(op, , LocalsFirst) CASE(op, Words, WordsFirst)
#define IN_BOTH_LAYOUTS_LOAD_PUSH_ARITHMETIC_CASE(op) IN_BOTH_LAYOUTS(LOAD_PUSH_ARITHMETIC_CASE, op)
#define IN_BOTH_LAYOUTS_LOAD_PAIR_ARITHMETIC_CASE(op) IN_BOTH_LAYOUTS(LOAD_PAIR_ARITHMETIC_CASE, op)
#define IN_BOTH_LAYOUTS_LOAD_SCALED_ARITHMETIC_STORE_CASE(op) \
  IN_BOTH_LAYOUTS(LOAD_SCALED_ARITHMETIC_STORE_CASE, op)
#define IN_BOTH_LAYOUTS_LOAD_COMPARE_JUMP_CASE(op) IN_BOTH_LAYOUTS(LOAD_COMPARE_JUMP_CASE, op)

    NEXT_CHECKED;

  outOfFuel:
    // Budgeted: the budget is spent (the fuel keeps what it held), or an atomic extension runs.
    ++fuel;
    if (extra == 0 || !SpendBudget(budget, extra)) return writeBack(position);
    // The fuel moves from 0 to the budget without counting; this instruction counts.
    if (extra == 0) fuel = budget;
    counted += u64(fuel) + 1;
    start = position;
    if (position >= length || !forms) goto handler;
    DISPATCH;

  nop:
    position += 1;
    NEXT;

  pushInt:
    if (length - position < 5 || !stack.HasRoom(1)) goto handler;
    stack.PushUnchecked(ScriptValue_t::TagInt, Read<u32>(at + 1));
    position += 5;
    NEXT;

  pushFloat:
    if (length - position < 5 || !stack.HasRoom(1)) goto handler;
    stack.PushUnchecked(ScriptValue_t::TagFloat, Read<u32>(at + 1));
    position += 5;
    NEXT;

  load : {
    u32 payload;
    if (length - position < 3 || !stack.HasRoom(1) || !PeekVariable(Read<u16>(at + 1), &payload))
      goto handler;
    stack.PushUnchecked(LoadedTag(*at), payload);
    position += 3;
    NEXT;
  }

  loadDirect : {
    u32 payload;
    if (!peekDirect(1, LocalsFirst{}, &payload) || !stack.HasRoom(1)) goto handler;
    stack.PushUnchecked(LoadedTag(*at), payload);
    position += 3;
    NEXT;
  }

  incLocal : {
    ScriptValue_t* value = localAt(1);
    if (!value || !Accepts(*value, ScriptValue_t::TagInt)) goto handler;
    // An unset variable takes the operand itself.
    value->Replace(ScriptValue_t::TagInt,
                   value->GetTag() == ScriptValue_t::TagInt ? value->GetPayload() + 1 : 1);
    position += 3;
    NEXT;
  }

  loadDirectPair : {
    // Both loads as one step when the budget has room for both; otherwise the first alone.
    u32 payloads[2];
    if (!peekDirect(1, LocalsFirst{}, &payloads[0]) || !peekDirect(4, LocalsFirst{}, &payloads[1]) ||
        !stack.HasRoom(2) || fuel <= 0)
      goto loadDirect;
    stack.PushPairUnchecked(LoadedTag(at[0]), payloads[0], LoadedTag(at[3]), payloads[1]);
    start = position + 3;
    position += 6;
    NEXT_AFTER(1);
  }

  storeDirect : {
    // Pops the top into the variable; a local must lie below it and take the kind.
    u32 n = stack.GetCount();
    if (n < 1 || IsObject(stack.At(n - 1)) ||
        !pokeDirect(1, StoredTag(*at), stack.At(n - 1).GetPayload(), n - 1, LocalsFirst{}))
      goto handler;
    stack.DropNumbers(1);
    position += 3;
    NEXT;
  }

  incJump : {
    // The increment and the jump back as one step, when the budget has room for both and the jump
    // stays in this image; otherwise the increment alone.
    ScriptValue_t* value = localAt(1);
    u32 target;
    if (!value || !Accepts(*value, ScriptValue_t::TagInt) || fuel <= 0 || !local(Read<s32>(at + 4), &target))
      goto incLocal;
    value->Replace(ScriptValue_t::TagInt,
                   value->GetTag() == ScriptValue_t::TagInt ? value->GetPayload() + 1 : 1);
    start = position + 3;
    position = target;
    NEXT_AFTER(1);
  }

#define ASSIGN_CASE(op)                                 \
  assign_##op : {                                       \
    u32 size = AssignInline<op>(at, length - position); \
    if (!size) goto handler;                            \
    position += size;                                   \
    NEXT;                                               \
  }
    ASSIGN_OPCODES(ASSIGN_CASE)
#undef ASSIGN_CASE

// The assignment and the jump after it as one step, when the budget has room for both and the jump
// stays in this image; otherwise the assignment alone.
#define ASSIGN_JUMP_CASE(op)                                               \
  assignJump_##op : {                                                      \
    u32 target;                                                            \
    if (fuel <= 0 || !local(Read<s32>(at + 8), &target)) goto assign_##op; \
    if (!AssignInline<op>(at, length - position)) goto handler;            \
    start = position + 7;                                                  \
    position = target;                                                     \
    NEXT_AFTER(1);                                                         \
  }
    ASSIGN_JUMP_OPCODES(ASSIGN_JUMP_CASE)
#undef ASSIGN_JUMP_CASE

// One copy per opcode, so the operation and the kind are known when it compiles.
//
// A constant pushed and taken at once by the arithmetic as one step, when the budget has room for
// both: the value below takes the answer, and the constant's slot, never written, stays unset as the
// pop would leave it. Otherwise the push alone.
#define ARITHMETIC_CASE(opcode)                                                                           \
  arithmetic_##opcode : {                                                                                 \
    if (!binary(ArithmeticTag(opcode), ArithmeticCall<opcode>{})) goto handler;                           \
    position += 1;                                                                                        \
    NEXT;                                                                                                 \
  }                                                                                                       \
  pushArithmetic_##opcode : {                                                                             \
    u32 n = stack.GetCount(), result;                                                                     \
    if (n < 1 || !stack.HasRoom(1) || fuel <= 0) goto pushAlone;                                          \
    ScriptValue_t& a = stack.At(n - 1);                                                                   \
    if (IsObject(a) || !ArithmeticOf<opcode>(a.GetPayload(), Read<u32>(at + 1), &result)) goto pushAlone; \
    a.Replace(ArithmeticTag(opcode), result);                                                             \
    start = position + 5;                                                                                 \
    position += 6;                                                                                        \
    NEXT_AFTER(1);                                                                                        \
  }
    ARITHMETIC_OPCODES(ARITHMETIC_CASE)
#undef ARITHMETIC_CASE

// A variable loaded, a constant pushed and both taken at once by the arithmetic as one step, when
// the budget has room for the three and the stack for the two values: the answer takes the slot the
// load would fill, and the constant's slot, never written, stays unset as the pop would leave it.
// Otherwise the load alone.
//
// The same with the store of the answer as one step, when the budget has room for the four: no
// slot is written, and the variable takes the answer. Otherwise the three.
#define LOAD_PUSH_ARITHMETIC_CASE(opcode, copy, Layout)                                                    \
  loadPushArithmetic##copy##_##opcode : {                                                                  \
    LAYOUT(Layout, loadPushArithmeticWords_##opcode);                                                      \
    u32 value, result;                                                                                     \
    if (!peekDirect(1, layout, &value) || !stack.HasRoom(2) || fuel < 2) goto loadDirect;                  \
    if (!ArithmeticOf<opcode>(value, Read<u32>(at + 4), &result)) goto loadDirect;                         \
    stack.PushUnchecked(ArithmeticTag(opcode), result);                                                    \
    start = position + 8;                                                                                  \
    position += 9;                                                                                         \
    NEXT_AFTER(2);                                                                                         \
  }                                                                                                        \
  loadPushArithmeticStore##copy##_##opcode : {                                                             \
    LAYOUT(Layout, loadPushArithmeticStoreWords_##opcode);                                                 \
    u32 value, result;                                                                                     \
    if (!peekDirect(1, layout, &value) || !stack.HasRoom(2) || fuel < 3) goto loadPushArithmetic_##opcode; \
    if (!ArithmeticOf<opcode>(value, Read<u32>(at + 4), &result) ||                                        \
        !pokeDirect(10, ArithmeticTag(opcode), result, ~0u, layout))                                       \
      goto loadPushArithmetic_##opcode;                                                                    \
    start = position + 9;                                                                                  \
    position += 12;                                                                                        \
    NEXT_AFTER(3);                                                                                         \
  }
    ARITHMETIC_OPCODES(IN_BOTH_LAYOUTS_LOAD_PUSH_ARITHMETIC_CASE)
#undef LOAD_PUSH_ARITHMETIC_CASE

// Two variables loaded and taken at once by the arithmetic as one step, in the same way; otherwise
// the loads. With the store after them, the four as one step; otherwise the three.
#define LOAD_PAIR_ARITHMETIC_CASE(opcode, copy, Layout)                                                     \
  loadPairArithmetic##copy##_##opcode : {                                                                   \
    LAYOUT(Layout, loadPairArithmeticWords_##opcode);                                                       \
    u32 first, second, result;                                                                              \
    if (!peekDirect(1, layout, &first) || !peekDirect(4, layout, &second) || !stack.HasRoom(2) || fuel < 2) \
      goto loadDirectPair;                                                                                  \
    if (!ArithmeticOf<opcode>(first, second, &result)) goto loadDirectPair;                                 \
    stack.PushUnchecked(ArithmeticTag(opcode), result);                                                     \
    start = position + 6;                                                                                   \
    position += 7;                                                                                          \
    NEXT_AFTER(2);                                                                                          \
  }                                                                                                         \
  loadPairArithmeticStore##copy##_##opcode : {                                                              \
    LAYOUT(Layout, loadPairArithmeticStoreWords_##opcode);                                                  \
    u32 first, second, result;                                                                              \
    if (!peekDirect(1, layout, &first) || !peekDirect(4, layout, &second) || !stack.HasRoom(2) || fuel < 3) \
      goto loadPairArithmetic_##opcode;                                                                     \
    if (!ArithmeticOf<opcode>(first, second, &result) ||                                                    \
        !pokeDirect(8, ArithmeticTag(opcode), result, ~0u, layout))                                         \
      goto loadPairArithmetic_##opcode;                                                                     \
    start = position + 7;                                                                                   \
    position += 10;                                                                                         \
    NEXT_AFTER(3);                                                                                          \
  }
    ARITHMETIC_OPCODES(IN_BOTH_LAYOUTS_LOAD_PAIR_ARITHMETIC_CASE)
#undef LOAD_PAIR_ARITHMETIC_CASE

// A variable loaded, a variable loaded and multiplied by a pushed constant, the two taken by the
// arithmetic, and the store of the answer, as one step when the budget has room for the six and the
// stack for the three values: no slot is written, and the variable takes the answer. Otherwise the
// two loads.
#define LOAD_SCALED_ARITHMETIC_STORE_CASE(opcode, copy, Layout)                                             \
  loadScaledArithmeticStore##copy##_##opcode : {                                                            \
    LAYOUT(Layout, loadScaledArithmeticStoreWords_##opcode);                                                \
    constexpr u8 scale = ArithmeticTag(opcode) == ScriptValue_t::TagFloat ? MULF : MULI;                    \
    u32 first, second, term, result;                                                                        \
    if (!peekDirect(1, layout, &first) || !peekDirect(4, layout, &second) || !stack.HasRoom(3) || fuel < 5) \
      goto loadDirectPair;                                                                                  \
    if (!ArithmeticOf<scale>(second, Read<u32>(at + 7), &term) ||                                           \
        !ArithmeticOf<opcode>(first, term, &result) ||                                                      \
        !pokeDirect(14, ArithmeticTag(opcode), result, ~0u, layout))                                        \
      goto loadDirectPair;                                                                                  \
    start = position + 13;                                                                                  \
    position += 16;                                                                                         \
    NEXT_AFTER(5);                                                                                          \
  }
    ARITHMETIC_OPCODES(IN_BOTH_LAYOUTS_LOAD_SCALED_ARITHMETIC_STORE_CASE)
#undef LOAD_SCALED_ARITHMETIC_STORE_CASE

  pushAlone:
    if (*at == PUSHF) goto pushFloat;
    goto pushInt;

  compare : {
    bool done = binary(ScriptValue_t::TagInt, [&](u32 a, u32 b, u32* result) {
      *result = Compare(*at, a, b) ? 1 : 0;
      return true;
    });
    if (!done) goto handler;
    position += 1;
    NEXT;
  }

// The compare and the jump that pops its answer, as one step when the budget has room for both and
// the jump stays in this image; otherwise the compare alone.
//
// The load, the push, the compare and the popping jump as one step: the two values pushed and
// popped again leave the stack as it was (its slots past the count are unset). Without room in the
// budget or on the stack, or with a jump out of this image, the load alone.
//
// One copy of each per compare opcode, so the relation is known when it compiles.
#define COMPARE_JUMP_CASES(op)                                                \
  compareJump_##op : {                                                        \
    u32 n = stack.GetCount();                                                 \
    if (n < 2 || fuel <= 0) goto compare;                                     \
    ScriptValue_t& a = stack.At(n - 2);                                       \
    ScriptValue_t& b = stack.At(n - 1);                                       \
    if (IsObject(a) || IsObject(b)) goto compare;                             \
    bool jump = Compare(op, a.GetPayload(), b.GetPayload()) == (at[1] == JT); \
    u32 target = position + 10;                                               \
    if (jump && !local(Read<s32>(at + 2), &target)) goto compare;             \
    start = position + 1;                                                     \
    stack.DropNumbers(2);                                                     \
    position = target;                                                        \
    NEXT_AFTER(1);                                                            \
  }
    COMPARE_OPCODES(COMPARE_JUMP_CASES)
#undef COMPARE_JUMP_CASES
#define LOAD_COMPARE_JUMP_CASE(op, copy, Layout)                                          \
  loadCompareJump##copy##_##op : {                                                        \
    LAYOUT(Layout, loadCompareJumpWords_##op);                                            \
    u32 value;                                                                            \
    if (!peekDirect(1, layout, &value) || !stack.HasRoom(2) || fuel < 3) goto loadDirect; \
    bool jump = Compare(op, value, Read<u32>(at + 4)) == (at[9] == JT);                   \
    u32 target = position + 18;                                                           \
    if (jump && !local(Read<s32>(at + 10), &target)) goto loadDirect;                     \
    start = position + 9;                                                                 \
    position = target;                                                                    \
    NEXT_AFTER(3);                                                                        \
  }
    COMPARE_OPCODES(IN_BOTH_LAYOUTS_LOAD_COMPARE_JUMP_CASE)
#undef LOAD_COMPARE_JUMP_CASE

  jump:
    if (length - position < 5 || !local(Read<s32>(at + 1), &position)) goto handler;
    NEXT;

  jumpIf : {
    ScriptValue_t* top = stack.FindTop();
    if (length - position < 9 || !top || IsObject(*top)) goto handler;
    bool jump = (top->GetPayload() != 0) == (*at == JT);
    u32 target = position + 9;
    if (jump && !local(Read<s32>(at + 1), &target)) goto handler;
    if (Read<s32>(at + 5) != 0) stack.DropNumbers(1);
    position = target;
    NEXT;
  }

  callFunction : {
    u32 target;
    if (length - position < 3 || !m_callStack.HasRoom(1)) goto handler;
    u16 function = Read<u16>(at + 1);
    if (function >= m_image->GetFunctionCount() || !local(m_image->GetFunction(function), &target))
      goto handler;
    // A routine opens its frame first: the call and that FRAME as one step when the budget has room
    // for both; otherwise the call alone.
    if (fuel > 0 && length - target >= 5 && code[target] == FRAME && Read<s32>(code + target + 1) >= 0 &&
        m_callStack.HasRoom(2)) {
      m_callStack.PushPairUnchecked(ScriptValue_t::TagInt, base + position + 3, ScriptValue_t::TagInt,
                                    m_frameBase);
      m_frameBase = u16(stack.GetCount());
      start = target;
      position = target + 5;
      NEXT_AFTER(1);
    }
    m_callStack.PushUnchecked(ScriptValue_t::TagInt, base + position + 3);
    position = target;
    NEXT;
  }

  ret : {
    ScriptValue_t* top = m_callStack.FindTop();
    if (!top || IsObject(*top) || !local(s32(top->GetPayload()), &position)) goto handler;
    m_callStack.DropNumbers(1);
    NEXT;
  }

  frame : {
    if (length - position < 5) goto handler;
    s32 operand = Read<s32>(at + 1);
    if (operand >= 0) {
      if (!m_callStack.HasRoom(1)) goto handler;
      m_callStack.PushUnchecked(ScriptValue_t::TagInt, m_frameBase);
      m_frameBase = u16(stack.GetCount());
    } else {
      // The arguments below the frame go; the results above it move down into their place.
      u32 n = u32(-s64(operand));
      ScriptValue_t* saved = m_callStack.FindTop();
      if (n > m_frameBase || !saved || IsObject(*saved) || !stack.Remove(m_frameBase - n, n)) goto handler;
      m_frameBase = u16(saved->GetPayload());
      m_callStack.DropNumbers(1);
    }
    position += 5;
    NEXT;
  }

  frameReturn : {
    // The frame closed and the return as one step, when the budget has room for both and the return
    // takes its common case (checked before the frame closes); otherwise the frame alone.
    u32 n = u32(-s64(Read<s32>(at + 1)));
    u32 calls = m_callStack.GetCount();
    if (fuel <= 0 || calls < 2 || n > m_frameBase) goto frame;
    ScriptValue_t& saved = m_callStack.At(calls - 1);
    ScriptValue_t& back = m_callStack.At(calls - 2);
    u32 target;
    if (IsObject(saved) || IsObject(back) || !local(s32(back.GetPayload()), &target) ||
        !stack.Remove(m_frameBase - n, n))
      goto frame;
    m_frameBase = u16(saved.GetPayload());
    m_callStack.DropNumbers(2);
    start = position + 5;
    position = target;
    NEXT_AFTER(1);
  }

  popN : {
    if (length - position < 5) goto handler;
    s32 n = Read<s32>(at + 1);
    if (n < 0 || u32(n) > stack.GetCount()) goto handler;
    for (s32 i = 0; i < n; ++i) stack.Pop();
    position += 5;
    NEXT;
  }

  pushString : {
    // A common string of the process's own image; others through the handler.
    u32 handle = length - position < 3 ? 0 : m_image->FindOwnStringHandle(Read<u16>(at + 1));
    if (!handle || !stack.HasRoom(1)) goto handler;
    stack.PushUnchecked(ScriptValue_t::TagText, handle);
    // Pushing a string costs nothing.
    giveBack(1);
    position += 3;
    NEXT;
  }

  pushStringPair : {
    // Both pushes as one step; each gives back its instruction, so the budget only has to allow
    // the second to start. Otherwise the first alone.
    u32 first = m_image->FindOwnStringHandle(Read<u16>(at + 1));
    u32 second = m_image->FindOwnStringHandle(Read<u16>(at + 4));
    if (!first || !second || !stack.HasRoom(2) || extra != 0) goto pushString;
    stack.PushPairUnchecked(ScriptValue_t::TagText, first, ScriptValue_t::TagText, second);
    // Outside the budget both still add theirs (it counts once the constructor has ended). No
    // atomic extension runs here, so a budgeted run keeps its budget in the fuel.
    if (budgeted) {
      ++fuel;
      counted += 2;
    } else {
      budget += 2;
      ++counted;
    }
    start = position + 3;
    position += 6;
    NEXT;
  }

  callNative : {
    // The call runs native code, which may change anything: unless it left the process in this
    // image and mode, the registers are read afresh.
    OpaqueType_t* object = length - position < 11 ? nullptr : PeekObject(Read<u16>(at + 1));
    if (!object) goto handler;
    bool drop = forms[position] == ScriptForm::CallNativeDrop;
    // Two texts joined into a String, with the drop of the result as the next step when the budget
    // has room for it.
    if (drop && fuel > 0 && JoinTextsInline(object, at)) {
      start = position + 11;
      position += 16;
      NEXT_AFTER(1);
    }
    writeBack(position + 11);
    u16 flags = m_flags;
    if (NativeCall(object, false, false, Read<u16>(at + 3), Read<u16>(at + 5), Read<u32>(at + 7)) == EndRun)
      return;
    if (m_ip.image != image || m_flags != flags) goto next;
    position = m_ip.position;
    readBudget();
    readData();
    // The POPN that drops the results, as the next step when the budget has room for it.
    u32 results = Read<u32>(at + 7) & 0xFF;
    if (drop && position == u32(at - code) + 11 && results <= stack.GetCount() && fuel > 0) {
      --fuel;
      start = position;
      for (u32 i = 0; i < results; ++i) stack.Pop();
      position += 5;
    }
    NEXT_CHECKED;
  }

  yield:
    return writeBack(position + 1);

  generic:
    goto handler;

#undef NEXT
#undef NEXT_AFTER
#undef NEXT_CHECKED
#undef DISPATCH
#undef LAYOUT
#undef IN_BOTH_LAYOUTS
#undef IN_BOTH_LAYOUTS_LOAD_PUSH_ARITHMETIC_CASE
#undef IN_BOTH_LAYOUTS_LOAD_PAIR_ARITHMETIC_CASE
#undef IN_BOTH_LAYOUTS_LOAD_SCALED_ARITHMETIC_STORE_CASE
#undef IN_BOTH_LAYOUTS_LOAD_COMPARE_JUMP_CASE

  handler:
    writeBack(start);
    m_currentInstruction = GetInstructionOffset();
    m_opcode = Operand<u8>();
    if (m_codeFault) return;
    // Code that runs off its image ends the run rather than spinning on the fault.
    if ((this->*s_instructions[m_opcode])() == EndRun || m_codeFault) return;
  next:;
  }
}

#undef ARITHMETIC_OPCODES
#undef ASSIGN_JUMP_OPCODES
#undef ASSIGN_OPCODES
#undef COMPARE_OPCODES
