// The script interpreter against Lua 5.4 on the same small programs: an integer loop on locals and
// on globals, a float loop, a script function called in a loop, a native method called in a loop and text
// concatenation. Each program is written twice, as a compiled script image (built with the script assembler)
// and as Lua source run through Lua's C API; one benchmark iteration runs the whole loop once, and both
// results are checked against the expected value. The loops come in two shapes: with the fused
// instructions (INC, ADDVVI, ADDSF) and in the plain shape (load, arithmetic, store); the loops on
// globals are also put against Lua's loop on locals. The script runs as a process in its state, as
// the machine runs it each frame, with a budget large enough for the whole loop.
#include <bit>
#include <cstdio>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <string>
#include <utility>

#include "bench/benchratio.h"
#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Engine/opaquestring.h"
#include "engine/Skein_Engine/ppofile.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "tools/scriptasm/ppoassembler.h"

namespace {

using Label = PpoAssembler::Label;
using namespace ScriptOp;

// Typed locals below the frame base: the last pushed is 0xFFFF.
constexpr u16 Local(int fromTop) { return u16(0x10000 - fromTop); }

// A native object with one method: "add" (index 0) answers the sum of its two integer arguments.
class Adder : public OpaqueType_t {
 public:
  Adder() { EnsureMethodData(s_methods, this); }
  void DeleteObject(OpaqueType_t* object) override { delete object; }
  s32 ReservedFirst() override { return 0; }
  s32 ReservedSecond() override { return 0; }
  void CallMethod(MethodCall_t* call) override {
    if (!s_methods.Dispatch(this, call)) OpaqueType_t::CallMethod(call);
  }
  void PushCopy(ScriptValueRange_t* range) override {
    if (ScriptValue_t* slot = range->Append()) slot->SetObject(this);
  }
  void RegisterMethods(OpaqueMethodList_t* list) override {
    static const OpaqueMethodDef_t methods[] = {{"add", "Int a", "Int a, Int b", Add}};
    RegisterMethodDefs(list, s_methods, methods, 1);
    OpaqueType_t::RegisterMethods(list);
  }
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }
  const char* GetTypeName() override { return "Adder"; }
  void PrepareSave(OpaqueObjectSerialBuffer_t*) override {}

 private:
  static void Add(OpaqueType_t*, MethodCall_t* call) {
    call->results->AtOffset(0).SetInt(call->arguments->AtOffset(0).GetInt() +
                                      call->arguments->AtOffset(1).GetInt());
  }
  static OpaqueMethodArrayOf_t<4> s_methods;
};

OpaqueMethodArrayOf_t<4> Adder::s_methods;

int LuaAdd(lua_State* lua) {
  lua_pushinteger(lua, luaL_checkinteger(lua, 1) + luaL_checkinteger(lua, 2));
  return 1;
}

// The engine pieces a script process needs, brought up once: log channel, memory system, host,
// machine and the type library with "String".
struct Engine {
  Engine() {
    new ZSysComWintel();
    new ZSysMemWintel(0, -1, 0);
    host = std::make_unique<CHostInterface>();
    vm = std::make_unique<ScriptVM_t>(host.get());
    RunTimeTypeLibrary_t::GetInstance()->addNewType("String", "STRING", "", "", KindOpaque, 4, 1, &strings);
  }
  OpaqueStringFactory_t strings;
  std::unique_ptr<CHostInterface> host;
  std::unique_ptr<ScriptVM_t> vm;
};

Engine& TheEngine() {
  static Engine* engine = new Engine();
  return *engine;
}

// A script whose constructor starts the state "Main"; the state's body runs one whole program per
// run: it gives itself the budget, runs the loop, stores the result in a data word and yields.
struct ScriptProgram {
  PpoAssembler s{"bench"};
  u32 result = 0;
  u32 object = 0;
  Label loop = 0, done = 0, top = 0;

  // Locals are pushed by the caller before it enters the frame.
  ScriptProgram() {
    s.SetCurrentEventSlot(s.DataWord());
    s.SetControlWordSlot(s.DataWord());
    result = s.DataWord();
    object = s.DataWord();
    Label entry = s.NewLabel(), body = s.NewLabel();
    s.SetEntry(entry);
    s.Bind(entry);
    s.Op(STARTSTATE).Code(body);
    s.Op(END);
    s.State("Main", body);
    s.Bind(body);
    top = s.Here();
    s.Op(SETBUDGET).S32(0x7FFFFFFF);
    loop = s.NewLabel();
    done = s.NewLabel();
  }
  // while local(counter) < n: the loop head.
  void LoopHead(u16 counter, s32 n) {
    s.Bind(loop);
    s.Op(LOADI).U16(counter).Op(PUSHI).S32(n).Op(LTI).Op(JF).Code(done).S32(1);
  }
  // Two float locals from 0.0 in a frame, then while local(x) < n: the loop head.
  void FloatLoopHead(u16 x, float n) {
    s.Op(PUSHF).F32(0).Op(PUSHF).F32(0).Op(FRAME).S32(0);
    s.Bind(loop);
    s.Op(LOADF).U16(x).Op(PUSHF).F32(n).Op(LTF).Op(JF).Code(done).S32(1);
  }
  // Continues the loop; after it, stores the local into the result, leaves the frame and yields.
  void LoopTail(u16 resultLocal, bool isFloat, s32 locals) {
    s.Op(JMP).Code(loop);
    s.Bind(done);
    s.Op(isFloat ? LOADF : LOADI).U16(resultLocal).Op(isFloat ? STOREF : STOREI).U16(u16(result));
    s.Op(FRAME).S32(-locals).Op(YIELD).Op(JMP).Code(top);
  }
  // Continues the loop; after it, stores the data word into the result and yields.
  void GlobalLoopTail(u16 word) {
    s.Op(JMP).Code(loop);
    s.Bind(done);
    s.Op(LOADI).U16(word).Op(STOREI).U16(u16(result)).Op(YIELD).Op(JMP).Code(top);
  }
};

constexpr s32 IntegerCount = 50000;
constexpr s32 FloatCount = 5000;
constexpr s32 CallCount = 20000;
constexpr s32 TextCount = 20000;

// s = 0; i = 0; while i < n: s += i; i += 1.
PpoAssembler IntegerLoopScript(u32* result, u32*) {
  ScriptProgram p;
  u16 s = Local(2), i = Local(1);
  p.s.Op(PUSHI).S32(0).Op(PUSHI).S32(0).Op(FRAME).S32(0);
  p.LoopHead(i, IntegerCount);
  p.s.Op(ADDVVI).U16(s).U16(i).Op(INC).U16(i);
  p.LoopTail(s, false, 2);
  *result = p.result;
  return p.s;
}

// The integer loop on two data words, as a script keeps its globals.
PpoAssembler GlobalLoopScript(u32* result, u32*) {
  ScriptProgram p;
  u16 s = u16(p.s.DataWord()), i = u16(p.s.DataWord());
  p.s.Op(SETVI).U16(s).S32(0).Op(SETVI).U16(i).S32(0);
  p.LoopHead(i, IntegerCount);
  p.s.Op(ADDVVI).U16(s).U16(i).Op(INC).U16(i);
  p.GlobalLoopTail(s);
  *result = p.result;
  return p.s;
}

// The same loops in the plain shape a compiler writes without the fused instructions: every
// assignment a load, the arithmetic and a store, every loop test a load, a constant and a compare.

// i += 1 as load, push, add and store.
void PlainIncrement(ScriptProgram& p, u16 i) {
  p.s.Op(LOADI).U16(i).Op(PUSHI).S32(1).Op(ADDI).Op(STOREI).U16(i);
}

// s = 0; i = 0; while i < n: s = s + i; i = i + 1, on locals.
PpoAssembler PlainIntegerLoopScript(u32* result, u32*) {
  ScriptProgram p;
  u16 s = Local(2), i = Local(1);
  p.s.Op(PUSHI).S32(0).Op(PUSHI).S32(0).Op(FRAME).S32(0);
  p.LoopHead(i, IntegerCount);
  p.s.Op(LOADI).U16(s).Op(LOADI).U16(i).Op(ADDI).Op(STOREI).U16(s);
  PlainIncrement(p, i);
  p.LoopTail(s, false, 2);
  *result = p.result;
  return p.s;
}

// The plain integer loop on two data words.
PpoAssembler PlainGlobalLoopScript(u32* result, u32*) {
  ScriptProgram p;
  u16 s = u16(p.s.DataWord()), i = u16(p.s.DataWord());
  p.s.Op(PUSHI).S32(0).Op(STOREI).U16(s).Op(PUSHI).S32(0).Op(STOREI).U16(i);
  p.LoopHead(i, IntegerCount);
  p.s.Op(LOADI).U16(s).Op(LOADI).U16(i).Op(ADDI).Op(STOREI).U16(s);
  PlainIncrement(p, i);
  p.GlobalLoopTail(s);
  *result = p.result;
  return p.s;
}

// s = 0.0; x = 0.0; while x < n: s += x * 0.5; x += 1.0, or in the plain shape s = s + x * 0.5;
// x = x + 1.0.
PpoAssembler FloatShapeScript(bool plain, u32* result) {
  ScriptProgram p;
  u16 s = Local(2), x = Local(1);
  p.FloatLoopHead(x, float(FloatCount));
  if (plain) {
    p.s.Op(LOADF).U16(s).Op(LOADF).U16(x).Op(PUSHF).F32(0.5f).Op(MULF).Op(ADDF).Op(STOREF).U16(s);
    p.s.Op(LOADF).U16(x).Op(PUSHF).F32(1.0f).Op(ADDF).Op(STOREF).U16(x);
  } else {
    p.s.Op(LOADF).U16(x).Op(PUSHF).F32(0.5f).Op(MULF).Op(ADDSF).U16(s);
    p.s.Op(ADDVF).U16(x).F32(1.0f);
  }
  p.LoopTail(s, true, 2);
  *result = p.result;
  return p.s;
}

PpoAssembler FloatLoopScript(u32* result, u32*) { return FloatShapeScript(false, result); }
PpoAssembler PlainFloatLoopScript(u32* result, u32*) { return FloatShapeScript(true, result); }

// add(a, b) = a + b as a script function; s = add(s, i) in the loop, i stepped by INC or, in the
// plain shape, by a load, the addition and a store.
PpoAssembler CallLoopScript(bool plain, u32* result) {
  ScriptProgram p;
  Label add = p.s.NewLabel();
  u16 function = p.s.Function(add);
  u16 s = Local(2), i = Local(1);
  p.s.Op(PUSHI).S32(0).Op(PUSHI).S32(0).Op(FRAME).S32(0);
  p.LoopHead(i, CallCount);
  p.s.Op(LOADI).U16(s).Op(LOADI).U16(i).Op(CALLF).U16(function).Op(STOREI).U16(s);
  if (plain) {
    PlainIncrement(p, i);
  } else {
    p.s.Op(INC).U16(i);
  }
  p.LoopTail(s, false, 2);
  p.s.Bind(add);
  p.s.Op(FRAME).S32(0).Op(LOADI).U16(Local(2)).Op(LOADI).U16(Local(1)).Op(ADDI);
  p.s.Op(FRAME).S32(-2).Op(RET);
  *result = p.result;
  return p.s;
}

PpoAssembler FunctionCallScript(u32* result, u32*) { return CallLoopScript(false, result); }
PpoAssembler PlainFunctionCallScript(u32* result, u32*) { return CallLoopScript(true, result); }

// s = adder.add(s, i) in the loop, the native object held in a data word.
PpoAssembler NativeCallScript(u32* result, u32* object) {
  ScriptProgram p;
  u16 s = Local(2), i = Local(1);
  p.s.Op(PUSHI).S32(0).Op(PUSHI).S32(0).Op(FRAME).S32(0);
  p.LoopHead(i, CallCount);
  p.s.Op(LOADI).U16(s).Op(LOADI).U16(i);
  p.s.Op(CALLNV).U16(u16(p.object)).U16(p.s.String("add")).U16(0).S32(CallWord(1, 2));
  p.s.Op(STOREI).U16(s).Op(INC).U16(i);
  p.LoopTail(s, false, 2);
  *result = p.result;
  *object = p.object;
  return p.s;
}

// text = "abc" ## "def" in the loop, the text object held in a data word; the result is the count.
PpoAssembler ConcatenationScript(u32* result, u32* object) {
  ScriptProgram p;
  u16 i = Local(1);
  p.s.Op(PUSHI).S32(0).Op(FRAME).S32(0);
  p.LoopHead(i, TextCount);
  p.s.Op(PUSHS).U16(p.s.String("abc")).Op(PUSHS).U16(p.s.String("def"));
  p.s.Op(CALLNV).U16(u16(p.object)).U16(p.s.String("=##Str")).U16(6).S32(CallWord(1, 2));
  p.s.Op(POPN).S32(1).Op(INC).U16(i);
  p.LoopTail(i, false, 1);
  *result = p.result;
  *object = p.object;
  return p.s;
}

// One program: both forms, the object its script calls, and the check of each run's answer.
struct Program {
  std::function<PpoAssembler(u32*, u32*)> script;
  const char* lua;
  std::function<OpaqueType_t*()> makeObject;
  // Checks the script's result word (and object); the Lua result on the stack top.
  std::function<bool(u32, OpaqueType_t*)> checkScript;
  std::function<bool(lua_State*)> checkLua;
};

s64 Sum(s64 n) { return n * (n - 1) / 2; }

// A program whose answer is the integer sum of 0 to n - 1.
Program SumProgram(std::function<PpoAssembler(u32*, u32*)> script, const char* lua, s64 n,
                   std::function<OpaqueType_t*()> makeObject = nullptr) {
  return {std::move(script), lua, std::move(makeObject),
          [n](u32 word, OpaqueType_t*) { return s32(word) == Sum(n); },
          [n](lua_State* l) { return lua_tointeger(l, -1) == Sum(n); }};
}

const Program IntegerLoop = SumProgram(
    IntegerLoopScript, "local s, i = 0, 0 while i < 50000 do s = s + i i = i + 1 end return s", IntegerCount);

const Program GlobalLoop = SumProgram(
    GlobalLoopScript, "s, i = 0, 0 while i < 50000 do s = s + i i = i + 1 end return s", IntegerCount);

const Program FloatLoop{
    FloatLoopScript,
    "local s, x = 0.0, 0.0 while x < 5000.0 do s = s + x * 0.5 x = x + 1.0 end return s",
    nullptr,
    [](u32 word, OpaqueType_t*) { return std::bit_cast<float>(word) == float(Sum(FloatCount)) * 0.5f; },
    [](lua_State* l) { return lua_tonumber(l, -1) == double(Sum(FloatCount)) * 0.5; },
};

const char LuaFunctionCall[] =
    "local function add(a, b) return a + b end "
    "local s, i = 0, 0 while i < 20000 do s = add(s, i) i = i + 1 end return s";

const Program FunctionCall = SumProgram(FunctionCallScript, LuaFunctionCall, CallCount);

const Program PlainIntegerLoop = {PlainIntegerLoopScript, IntegerLoop.lua, nullptr, IntegerLoop.checkScript,
                                  IntegerLoop.checkLua};
const Program PlainGlobalLoop = {PlainGlobalLoopScript, GlobalLoop.lua, nullptr, GlobalLoop.checkScript,
                                 GlobalLoop.checkLua};
const Program PlainFloatLoop = {PlainFloatLoopScript, FloatLoop.lua, nullptr, FloatLoop.checkScript,
                                FloatLoop.checkLua};
const Program PlainFunctionCall = SumProgram(PlainFunctionCallScript, LuaFunctionCall, CallCount);

const Program NativeCall =
    SumProgram(NativeCallScript,
               "local add = add local s, i = 0, 0 while i < 20000 do s = add(s, i) i = i + 1 end return s",
               CallCount, [] { return static_cast<OpaqueType_t*>(new Adder()); });

const Program Concatenation{
    ConcatenationScript,
    "local t, i = nil, 0 while i < 20000 do t = 'abc' .. 'def' i = i + 1 end return t",
    [] { return static_cast<OpaqueType_t*>(new OpaqueString_t()); },
    [](u32 word, OpaqueType_t* text) {
      return s32(word) == TextCount && std::string(text->GetCStr()) == "abcdef";
    },
    [](lua_State* l) { return std::string(lua_tostring(l, -1)) == "abcdef"; },
};

// The script's process in its state, ready to run the program once per Execute.
class ScriptRun {
 public:
  explicit ScriptRun(const Program& program) : m_program(program) {
    Engine& engine = TheEngine();
    u32 objectWord = 0;
    std::string file = program.script(&m_resultWord, &objectWord).File();
    SerialInfo_t stream;
    stream.Attach(file.data(), s32(file.size()));
    PpoFile_t container;
    m_image = std::make_unique<VMImageInfo_t>();
    if (!container.Read(&stream, "bench.ppo") || !m_image->Load(container.GetBody(), false, nullptr)) {
      m_image.reset();
      return;
    }
    m_process = new Process_t(m_image.get(), nullptr, false);
    engine.vm->AddProcess(m_process);
    if (program.makeObject) {
      m_object = program.makeObject();
      m_process->WriteDataWord(objectWord, m_object->GetHandle());
    }
    // The constructor: the process enters its state.
    m_process->Execute();
  }
  ~ScriptRun() {
    if (m_process) TheEngine().vm->KillProcess(m_process);
    if (m_object) m_object->Release();
  }
  bool Ready() const { return m_process != nullptr; }
  void Run() { m_process->Execute(); }
  bool Check() {
    u32 word = 0;
    return m_process->ReadDataWord(m_resultWord, &word) && m_program.checkScript(word, m_object);
  }

 private:
  const Program& m_program;
  std::unique_ptr<VMImageInfo_t> m_image;
  Process_t* m_process = nullptr;
  OpaqueType_t* m_object = nullptr;
  u32 m_resultWord = 0;
};

void RunScript(benchmark::State& state, const Program* program) {
  ScriptRun run(*program);
  if (!run.Ready()) return state.SkipWithError("the script image does not load");
  for (auto _ : state) run.Run();
  if (!run.Check()) state.SkipWithError("the script's result is wrong");
}

// The Lua chunk compiled once into a function; each iteration calls it.
void RunLua(benchmark::State& state, const Program* program) {
  lua_State* lua = luaL_newstate();
  lua_pushcfunction(lua, LuaAdd);
  lua_setglobal(lua, "add");
  if (luaL_loadstring(lua, program->lua) != LUA_OK) {
    lua_close(lua);
    return state.SkipWithError("the Lua program does not compile");
  }
  int function = luaL_ref(lua, LUA_REGISTRYINDEX);
  bool right = true;
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_call(lua, 0, 1);
    right = right && program->checkLua(lua);
    lua_pop(lua, 1);
  }
  lua_close(lua);
  if (!right) state.SkipWithError("the Lua program's result is wrong");
}

}  // namespace

BENCHMARK_CAPTURE(RunScript, IntegerLoop, &IntegerLoop)->Name("IntegerLoop/engine");
BENCHMARK_CAPTURE(RunLua, IntegerLoop, &IntegerLoop)->Name("IntegerLoop/reference");
BENCHMARK_CAPTURE(RunScript, GlobalLoop, &GlobalLoop)->Name("GlobalLoop/engine");
BENCHMARK_CAPTURE(RunLua, GlobalLoop, &GlobalLoop)->Name("GlobalLoop/reference");
BENCHMARK_CAPTURE(RunScript, FloatLoop, &FloatLoop)->Name("FloatLoop/engine");
BENCHMARK_CAPTURE(RunLua, FloatLoop, &FloatLoop)->Name("FloatLoop/reference");
BENCHMARK_CAPTURE(RunScript, FunctionCall, &FunctionCall)->Name("FunctionCall/engine");
BENCHMARK_CAPTURE(RunLua, FunctionCall, &FunctionCall)->Name("FunctionCall/reference");
BENCHMARK_CAPTURE(RunScript, PlainIntegerLoop, &PlainIntegerLoop)->Name("PlainIntegerLoop/engine");
BENCHMARK_CAPTURE(RunLua, PlainIntegerLoop, &PlainIntegerLoop)->Name("PlainIntegerLoop/reference");
BENCHMARK_CAPTURE(RunScript, PlainGlobalLoop, &PlainGlobalLoop)->Name("PlainGlobalLoop/engine");
BENCHMARK_CAPTURE(RunLua, PlainGlobalLoop, &PlainGlobalLoop)->Name("PlainGlobalLoop/reference");
BENCHMARK_CAPTURE(RunScript, PlainFloatLoop, &PlainFloatLoop)->Name("PlainFloatLoop/engine");
BENCHMARK_CAPTURE(RunLua, PlainFloatLoop, &PlainFloatLoop)->Name("PlainFloatLoop/reference");
BENCHMARK_CAPTURE(RunScript, PlainFunctionCall, &PlainFunctionCall)->Name("PlainFunctionCall/engine");
BENCHMARK_CAPTURE(RunLua, PlainFunctionCall, &PlainFunctionCall)->Name("PlainFunctionCall/reference");
BENCHMARK_CAPTURE(RunScript, NativeCall, &NativeCall)->Name("NativeCall/engine");
BENCHMARK_CAPTURE(RunLua, NativeCall, &NativeCall)->Name("NativeCall/reference");
BENCHMARK_CAPTURE(RunScript, Concatenation, &Concatenation)->Name("Concatenation/engine");
BENCHMARK_CAPTURE(RunLua, Concatenation, &Concatenation)->Name("Concatenation/reference");

int main(int argc, char** argv) {
  // A script keeps its variables in data words where Lua would keep them in locals: the loops on
  // globals are also measured against Lua's loop on locals.
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double luaLocals = reporter.Median("IntegerLoop/reference");
    if (luaLocals <= 0.0) return;
    for (const char* shape : {"GlobalLoop", "PlainGlobalLoop"}) {
      std::string name = std::string(shape) + "/engine";
      printf("%-40s engine / Lua locals = %.2f\n", shape, reporter.Median(name) / luaLocals);
    }
  });
}
