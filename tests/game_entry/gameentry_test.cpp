/*
 * Runs the program's entry point with each subsystem replaced by a subclass that notes its steps,
 * such as creation, calls and destruction, in one shared trace. The fixture installs these through
 * the global EntryFactories; GameMain then creates them, and the order tests compare the whole
 * trace with the expected one, so a missing, extra or misplaced step fails. The trace is cleared
 * before each fixture test and the default factories are put back after it. Other tests call parts
 * of the entry directly: the choice of the options file, the joining of the command line and the
 * start and stop hooks of scripting.
 */
#include "game_entry/gameentry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "LWInterfaces/zprojectif.h"
#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "game_entry/larkspurscriptscheduler.h"
#include "tests/common/lwtest.h"

namespace {

// The steps the entry took. The test reads them after the memory system is gone, so they are kept
// in the C heap: a block of the engine's heap left at its end would be reported as not freed.
std::vector<std::string> g_trace;
// Makes RecSystem::RunMain throw after noting its step. SetUp clears it, so the setting does not
// carry over to the next fixture test.
bool g_throwInRunMain = false;

void Trace(const std::string& step) {
  ZLibraryAllocScope cHeap;
  // Built anew from the characters: the scope governs only what is allocated inside it, while the
  // block of the step passed in may already come from the engine's heap.
  g_trace.emplace_back(step.c_str());
}

class RecLog : public ZSysComWintel {
 public:
  RecLog() { Trace("+log"); }
  ~RecLog() override { Trace("-log"); }
  // Noted apart from the destructor, since the two come at different times: the log is released
  // first in the teardown but destroyed last, after the memory system.
  void Release() override {
    Trace("release log");
    ZSysComWintel::Release();
  }
  void ConnectDebugTool(void* window) override {
    Trace("connect");
    ZSysComWintel::ConnectDebugTool(window);
  }
};

class RecMem : public ZSysMemWintel {
 public:
  RecMem() : ZSysMemWintel(0, -1, 0) { Trace("+mem"); }
  ~RecMem() override { Trace("-mem"); }
};

class RecFile : public ZSysFile {
 public:
  RecFile() { Trace("+file"); }
  ~RecFile() override { Trace("-file"); }
};

class RecSystem : public ZSysInterfacePack {
 public:
  RecSystem() { Trace("+system"); }
  ~RecSystem() override { Trace("-system"); }
  bool Initialise() override {
    // The name is part of the step because it depends on the mode: set for a plain run, empty with
    // -TC and -ExportSIF.
    Trace("initialise " + std::string(GetApplicationName().c_str()));
    return true;
  }
  void RunMain(const char* options) override {
    Trace(std::string("run ") + options);
    if (g_throwInRunMain) throw std::runtime_error("boom");
  }
};

class RecInput : public ZSysInput {
 public:
  RecInput() { Trace("+input"); }
  ~RecInput() override { Trace("-input"); }
};

class RecScript : public ZScriptDll {
 public:
  RecScript() { Trace("+script"); }
  ~RecScript() override { Trace("-script"); }
  void RegisterBuiltinTypes() override {
    // Notes the state at the moment of the call, which shows whether console output was switched
    // on before the types were registered.
    Trace(std::string("builtins console=") + (GetConsoleOutput() ? "on" : "off"));
  }
  void SetScheduler(ExternalScheduler_t* s) override {
    // A null scheduler gets its own words. The expected export trace does not contain them, so a
    // call that clears the scheduler during teardown would fail that test.
    Trace(s ? "scheduler" : "no scheduler");
    ZScriptDll::SetScheduler(s);
  }
  void SetVmParameter(s32 v) override { Trace("vm " + std::to_string(v)); }
  void Shutdown() override { Trace("shutdown script"); }
};

// Notes no creation step, so its first entry is "init interfaces"; the same holds for RecProject,
// which begins with "start project".
class RecInterfaces : public ScriptInterfaceModule {
 public:
  ~RecInterfaces() override { Trace("-interfaces"); }
  void Init() override { Trace("init interfaces"); }
  void Shutdown() override { Trace("shutdown interfaces"); }
};

class RecProject : public ZProjectIf {
 public:
  ~RecProject() override { Trace("-project"); }
  void Start() override { Trace("start project"); }
  void Stop() override { Trace("stop project"); }
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace.clear();
    g_throwInRunMain = false;
    // The lambdas fill the members by position: log, memory, file, system, input, script,
    // interfaces, project. The casts give each lambda the base class pointer as its return type.
    EntryFactories = {
        [] { return static_cast<ZSysCom*>(new RecLog()); },
        [] { return static_cast<ZSysMem*>(new RecMem()); },
        [] { return static_cast<ZSysFile*>(new RecFile()); },
        [](void*) { return static_cast<ZSysInterface*>(new RecSystem()); },
        [] { return static_cast<ZSysInput*>(new RecInput()); },
        [] { return static_cast<ZScriptDll*>(new RecScript()); },
        [] { return static_cast<ScriptInterfaceModule*>(new RecInterfaces()); },
        [] { return static_cast<ZProjectIf*>(new RecProject()); },
    };
  }
  void TearDown() override { EntryFactories = DefaultEntryFactories(); }
  TempDir dir;
};

}  // namespace

TEST_F(EntryTest, OptionStringChoosesOptionsFile) {
  // No file of this name is written; the path only tells where to look: its folder for main.ini,
  // its name for the executable's own .ini file.
  std::string exe = dir.File("LarkspurWarden");
  // Neither file present: the user's settings, else main.ini when no folder of settings is known.
  {
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", dir.File("config").c_str());
    EXPECT_EQ(std::string(BuildOptionString("-w 800", exe.c_str()).c_str()),
              "@\"" + dir.File("config/LarkspurWarden/options.ini") + "\" -w 800");
    ScopedEnvironmentVariable noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironmentVariable noHome("HOME", nullptr);
    EXPECT_STREQ(BuildOptionString("-w 800", exe.c_str()).c_str(), "@main.ini -w 800");
  }
  // main.ini beside the executable.
  dir.Write("main.ini", "");
  EXPECT_EQ(std::string(BuildOptionString("-w 800", exe.c_str()).c_str()),
            "@\"" + dir.File("main.ini") + "\" -w 800");
  // The executable's own file beats main.ini; an executable without extension gets ".ini" appended.
  dir.Write("LarkspurWarden.ini", "");
  EXPECT_EQ(std::string(BuildOptionString("", exe.c_str()).c_str()),
            "@\"" + dir.File("LarkspurWarden.ini") + "\" ");
  dir.Write("game.ini", "");
  // An existing extension is replaced, not added to: game.bin leads to game.ini.
  EXPECT_EQ(std::string(BuildOptionString("x", dir.File("game.bin").c_str()).c_str()),
            "@\"" + dir.File("game.ini") + "\" x");
  // A word "@file" names the command line's own options file: the line is taken unchanged.
  for (const char* line : {"@mine.ini -w 800", "-w 800 \"@my file.ini\""})
    EXPECT_STREQ(BuildOptionString(line, exe.c_str()).c_str(), line);
  // An '@' inside a word or in an option line's text names none: the options files are read.
  for (const char* line : {"-path c:\\a@b", "-o \"InputScript me@home.txt\"", "-o @line"})
    EXPECT_EQ(std::string(BuildOptionString(line, exe.c_str()).c_str()),
              "@\"" + dir.File("LarkspurWarden.ini") + "\" " + line);
}

TEST(EntryCommandLine, JoinQuotesArgumentsWithBlanks) {
  const char* args[] = {"-o", "Width 800", "@my file.ini"};
  EXPECT_STREQ(JoinCommandLine(3, args).c_str(), "-o \"Width 800\" \"@my file.ini\"");
  EXPECT_STREQ(JoinCommandLine(0, args).c_str(), "");
}

TEST_F(EntryTest, BringUpAndTeardownInOrder) {
  // Created before GameMain so that it sees the end of the memory system, which happens inside
  // that call.
  UnfreedBlocksWatch unfreed;
  // Without options files the run names the user's settings.
  ScopedEnvironmentVariable config("XDG_CONFIG_HOME", dir.File("config").c_str());
  EXPECT_EQ(GameMain(nullptr, "-x", dir.File("prog").c_str()), 0);
  const std::string run = "run @\"" + dir.File("config/LarkspurWarden/options.ini") + "\" -x";
  // After the log's release the teardown is the creation in reverse. The memory system goes after
  // everything but the log, so the others can still give back their blocks.
  std::vector<std::string> expected = {
      "+log", "+mem",        "+file",  "+system", "+input", "connect", "initialise Larkspur Wardens",
      run,    "release log", "-input", "-system", "-file",  "-mem",    "-log"};
  EXPECT_EQ(g_trace, expected);
  EXPECT_FALSE(unfreed.Reported()) << "the memory system went with blocks still held";
  EXPECT_EQ(SysCom, nullptr);
  EXPECT_EQ(SysMem, nullptr);
  EXPECT_EQ(SysFile, nullptr);
  EXPECT_EQ(SysInterface, nullptr);
  EXPECT_EQ(SysInput, nullptr);
}

TEST_F(EntryTest, ExportSifRunsStartThenStopHookAndReturnsZero) {
  UnfreedBlocksWatch unfreed;
  // -TC is given too, but the export wins: no run step is expected. The scripting parts come up
  // after the five base parts and go down before them, the project first, then the interfaces,
  // then the script engine.
  EXPECT_EQ(GameMain(nullptr, "-ExportSIF -TC", dir.File("prog").c_str()), 0);
  std::vector<std::string> expected = {"+log",
                                       "+mem",
                                       "+file",
                                       "+system",
                                       "+input",
                                       "connect",
                                       "initialise ",
                                       "+script",
                                       "builtins console=on",
                                       "init interfaces",
                                       "scheduler",
                                       "vm 9",
                                       "start project",
                                       "stop project",
                                       "-project",
                                       "shutdown interfaces",
                                       "-interfaces",
                                       "shutdown script",
                                       "-script",
                                       "release log",
                                       "-input",
                                       "-system",
                                       "-file",
                                       "-mem",
                                       "-log"};
  EXPECT_EQ(g_trace, expected);
  EXPECT_FALSE(unfreed.Reported()) << "the memory system went with blocks still held";
  EXPECT_EQ(ScriptEngine, nullptr);
  EXPECT_EQ(ScriptInterfaces, nullptr);
  EXPECT_EQ(ProjectInterfacePtr, nullptr);
  EXPECT_EQ(ScriptSchedulerPtr, nullptr);
}

TEST_F(EntryTest, CatchAllModeSelectedBySubstring) {
  LogCapture log;
  EXPECT_EQ(GameMain(nullptr, "-TCX", dir.File("prog").c_str()), 0);
  EXPECT_TRUE(log.Contains("Using Try Catch In Larkspur::RunMain ... "));
  // Index 6 is the seventh step, after the five creations and "connect".
  EXPECT_EQ(g_trace[6], "initialise ");  // no application name in this mode
}

TEST_F(EntryTest, CatchAllModeEndsWithCodeOneOnException) {
  // This style runs the test again in a fresh process, so the throw flag and the exit stay out of
  // this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_throwInRunMain = true;
        GameMain(nullptr, "-TC", dir.File("prog").c_str());
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(EntryHooks, StartHookMakesSchedulerAndProjectOnce) {
  CoreEnvironment env;
  ZScriptDll script;
  // The hooks work on this global. It points at a local object here, so it has to be cleared
  // before the test ends.
  ScriptEngine = &script;
  ScriptEngineStartHook();
  ASSERT_NE(ScriptSchedulerPtr, nullptr);
  EXPECT_EQ(script.GetScheduler(), ScriptSchedulerPtr);
  EXPECT_EQ(script.GetVM()->GetParameter(), 9);
  EXPECT_EQ(ScriptSchedulerPtr->GetTimeSlice(), 100000);
  EXPECT_EQ(ScriptSchedulerPtr->resumeIndex, 0);
  EXPECT_EQ(ScriptSchedulerPtr->firstRun, 1);
  // Kept to show that a second start reuses the project object rather than making another.
  ZProjectIf* project = ProjectInterfacePtr;
  ASSERT_NE(project, nullptr);
  ScriptEngineStartHook();  // the old scheduler is replaced by the stop hook in real runs
  EXPECT_EQ(ProjectInterfacePtr, project);
  ScriptEngineStopHook();
  EXPECT_EQ(ProjectInterfacePtr, nullptr);
  EXPECT_EQ(ScriptSchedulerPtr, nullptr);
  ScriptEngine = nullptr;
}
