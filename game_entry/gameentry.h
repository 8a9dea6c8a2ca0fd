// The game program's entry: the option string, bring-up and teardown of the engine's singletons,
// and the game's hooks around the script layer.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/zstring.h"

class ZSysCom;
class ZSysMem;
class ZSysFile;
class ZSysInterface;
class ZSysInput;
class ZScriptDll;
class ScriptInterfaceModule;
class ZProjectIf;
class CGlobalCom;
class LarkspurScriptScheduler_t;

// How the entry makes the singletons and modules; the defaults make the platform's classes. Each
// maker returns null when its allocation failed.
struct GameEntryFactories {
  ZSysCom* (*makeLog)();
  ZSysMem* (*makeMemory)();
  ZSysFile* (*makeFiles)();
  ZSysInterface* (*makeSystem)(void* instance);
  ZSysInput* (*makeInput)();
  ZScriptDll* (*makeScriptEngine)();
  ScriptInterfaceModule* (*makeScriptInterfaces)();
  ZProjectIf* (*makeProjectInterface)();
};
extern GameEntryFactories EntryFactories;
const GameEntryFactories& DefaultEntryFactories();

extern void* AppInstance;
extern CGlobalCom* GlobalComPtr;
extern LarkspurScriptScheduler_t* ScriptSchedulerPtr;

// The options files a run reads when the command line names none, in the order tried: the
// executable's own (its path with the extension replaced by ".ini", or ".ini" appended) and
// main.ini beside it.
std::vector<std::string> DefaultOptionsFiles(const char* executablePath);

// The option string of a run: the command line, with the executable's own options file (or
// main.ini beside it) in front unless the command line names one with '@'; without either file, the
// options file of the user's settings (ZUserSettings), else main.ini.
zstring BuildOptionString(const char* commandLine, const char* executablePath);

// Joins program arguments (without the program name) into one command line that the option
// string's tokenizer splits back into the same arguments (empty ones are dropped): an argument
// that holds a blank, line break or quote is quoted, its quotes doubled.
zstring JoinCommandLine(int argc, const char* const* argv);

// The whole run: option string, bring-up, main loop (or script export), teardown. Returns the exit
// code.
int GameMain(void* instance, const char* commandLine, const char* executablePath);

bool EngineBringUp(void* instance, const char* applicationName);
void EngineTeardown();
