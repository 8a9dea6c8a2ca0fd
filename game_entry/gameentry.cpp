#include "game_entry/gameentry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LWInterfaces/zprojectif.h"
#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zcommandlineword.h"
#include "engine/system/zrunexitcode.h"
#include "engine/system/zusersettings.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"
#include "game_entry/larkspurscriptscheduler.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinexception.h"

void* AppInstance = nullptr;
CGlobalCom* GlobalComPtr = nullptr;
LarkspurScriptScheduler_t* ScriptSchedulerPtr = nullptr;

namespace {

template <class T, class... Args>
T* Make(Args... args) {
  return new (std::nothrow) T(args...);
}

const GameEntryFactories Defaults = {
    [] { return static_cast<ZSysCom*>(Make<ZSysComWintel>()); },
    [] { return static_cast<ZSysMem*>(Make<ZSysMemWintel>(nullptr, -1, 0)); },
    [] { return static_cast<ZSysFile*>(Make<ZSysFileWintel>()); },
    [](void* instance) { return static_cast<ZSysInterface*>(Make<ZSysInterfaceWintel>(instance)); },
    [] { return static_cast<ZSysInput*>(Make<ZSysInputWintel>()); },
    [] { return Make<ZScriptDll>(); },
    [] { return CreateScriptInterfaces(); },
    [] { return CreateProjectIf(); },
};

// A singleton that cannot be made leaves the program without a service every later step relies
// on: stop here with a clear message instead of failing on first use.
template <class T>
T* Required(T* object, const char* what) {
  if (object) return object;
  if (SysCom) SysCom->FatalError("Could not create the %s", what);
  fprintf(stderr, "Fatal error: could not create the %s\n", what);
  _Exit(-1);
}

// The executable's own options file: its path with the extension replaced by ".ini".
std::string OwnIniPath(const std::string& exe) {
  size_t slash = exe.find_last_of("/\\");
  size_t dot = exe.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return exe + ".ini";
  return exe.substr(0, dot) + ".ini";
}

zstring IncludeOptionsFile(const std::string& path, const char* commandLine) {
  std::string text = "@\"" + path + "\" " + commandLine;
  return zstring(text.c_str());
}

void RunScriptExport() {
  EngineBringUp(AppInstance, nullptr);
  ScriptEngine = Required(EntryFactories.makeScriptEngine(), "script engine");
  ScriptEngine->SetConsoleOutput(true);
  ScriptEngine->RegisterBuiltinTypes();
  ScriptInterfaces = Required(EntryFactories.makeScriptInterfaces(), "script interfaces");
  ScriptInterfaces->Init();
  ScriptEngineStartHook();
  ScriptEngineStopHook();
  ScriptInterfaces->Shutdown();
  delete ScriptInterfaces;
  ScriptEngine->Shutdown();
  delete ScriptEngine;
  ScriptInterfaces = nullptr;
  ScriptEngine = nullptr;
  EngineTeardown();
}

}  // namespace

GameEntryFactories EntryFactories = Defaults;

const GameEntryFactories& DefaultEntryFactories() { return Defaults; }

std::vector<std::string> DefaultOptionsFiles(const char* executablePath) {
  std::string exe = executablePath ? executablePath : "";
  std::vector<std::string> files;
  if (!exe.empty()) files.push_back(OwnIniPath(exe));
  size_t slash = exe.find_last_of("/\\");
  files.push_back((slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "main.ini");
  return files;
}

namespace {

// The words of an option string as JoinCommandLine writes them: blanks part them, double quotes
// group, and a doubled quote inside quotes stands for itself.
std::vector<std::string> OptionStringWords(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* c = line; *c; ++c) {
    if (quoted) {
      if (*c != '"') {
        word += *c;
      } else if (c[1] == '"') {
        word += *c++;
      } else {
        quoted = false;
      }
    } else if (*c == '"') {
      quoted = inWord = true;
    } else if (strchr(" \t\r\n", *c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Whether the command line names its own options file with a word "@file". An "@" inside a word
// (a path, or an option line's text) names none.
bool NamesItsOptionsFile(const char* commandLine) {
  const std::vector<std::string> words = OptionStringWords(commandLine);
  for (size_t i = 0; i < words.size(); ++i) {
    const ZCommandLineWord::Kind kind = ZCommandLineWord::Of(words[i].c_str());
    if (kind == ZCommandLineWord::IncludedFile) return true;
    if (ZCommandLineWord::Wants(kind)) ++i;  // the switch's argument is no word of its own
  }
  return false;
}

}  // namespace

zstring BuildOptionString(const char* commandLine, const char* executablePath) {
  if (!commandLine) commandLine = "";
  if (NamesItsOptionsFile(commandLine)) return zstring(commandLine);
  for (const std::string& file : DefaultOptionsFiles(executablePath)) {
    if (PlatformFileReadable(file.c_str())) return IncludeOptionsFile(file, commandLine);
  }
  // Without an options file of its own the player's settings are kept in the user's folder.
  const std::string kept = ZUserSettings::OptionsFile();
  if (!kept.empty()) return IncludeOptionsFile(kept, commandLine);
  return zstring((std::string("@main.ini ") + commandLine).c_str());
}

zstring JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    const char* arg = argv[i];
    // Quoted so that the option string splits back into exactly these arguments: blanks, line
    // breaks and quotes stay inside their argument.
    if (!strpbrk(arg, " \t\r\n\"")) {
      line += arg;
      continue;
    }
    line += '"';
    for (const char* c = arg; *c; ++c) line += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    line += '"';
  }
  return zstring(line.c_str());
}

int GameMain(void* instance, const char* commandLine, const char* executablePath) {
  AppInstance = instance;
  PlatformCreateNamedMutex("Tinstar");
  zstring options = BuildOptionString(commandLine, executablePath);

  // Both switches are found anywhere in the option string, inside a longer word too, as the option
  // dispatcher's table has them (ZCommandLineWord); "-ExportSIF" wins when both are there.
  if (strstr(options.c_str(), "-ExportSIF")) {
    RunScriptExport();
    return 0;
  }
  if (strstr(options.c_str(), "-TC")) {
    EngineBringUp(instance, nullptr);
    SysCom->SetSource(ZSRC)->Printf("Using Try Catch In Larkspur::RunMain ... \n");
    // Processor exceptions are caught as well, after their report.
    if (PlatformCatchAll([&] { SysInterface->RunMain(options.c_str()); })) {
      // WinMainCatchHandler: no teardown, the state is not trusted any more.
      SysCom->SetSource(ZSRC)->Printf("\nExecption Caught! (in ZSysInterfaceWintel::RunMain)\n");
      fflush(stdout);
      _Exit(1);
    }
    EngineTeardown();
    return RunExitCode();
  }
  EngineBringUp(instance, "Larkspur Wardens");
  SysInterface->RunMain(options.c_str());
  EngineTeardown();
  return RunExitCode();
}

bool EngineBringUp(void* instance, const char* applicationName) {
  GlobalComPtr = &GlobalCom;
  Required(EntryFactories.makeLog(), "log channel");
  Required(EntryFactories.makeMemory(), "memory system");
  Required(EntryFactories.makeFiles(), "file system");
  Required(EntryFactories.makeSystem(instance), "system interface");
  Required(EntryFactories.makeInput(), "input system");
  SysCom->ConnectDebugTool(SysInterface->GetMainWindow());
  if (applicationName) SysInterface->SetApplicationName(applicationName);
  return SysInterface->Initialise();
}

void EngineTeardown() {
  if (SysCom) SysCom->Release();
  delete SysInput;
  SysInput = nullptr;
  delete SysInterface;
  SysInterface = nullptr;
  delete SysFile;
  SysFile = nullptr;
  delete SysMem;
  SysMem = nullptr;
  delete SysCom;
  SysCom = nullptr;
}

void ScriptEngineStartHook() {
  // A start without the matching stop must not lose the previous scheduler.
  delete ScriptSchedulerPtr;
  ScriptSchedulerPtr = new LarkspurScriptScheduler_t();
  if (ScriptEngine) {
    ScriptEngine->SetScheduler(ScriptSchedulerPtr);
    // The machine keeps the number for whoever asks it; nothing of this game reads it.
    ScriptEngine->SetVmParameter(9);
  }
  if (!ProjectInterfacePtr) {
    ProjectInterfacePtr = EntryFactories.makeProjectInterface();
    if (ProjectInterfacePtr) ProjectInterfacePtr->Init();
  }
}

void ScriptEngineStopHook() {
  if (ScriptSchedulerPtr) {
    delete ScriptSchedulerPtr;
    ScriptSchedulerPtr = nullptr;
  }
  if (ProjectInterfacePtr) {
    ProjectInterfacePtr->Shutdown();
    delete ProjectInterfacePtr;
    ProjectInterfacePtr = nullptr;
  }
}
