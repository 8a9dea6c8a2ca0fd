// The system interface: the engine's hub object (options, paths, time, modules, main loop).
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class ZConsole;
class ZDllBase;
class ZScriptDll;
class ScriptInterfaceModule;

class ZSysInterface {
public:
  ZSysInterface();
  virtual ~ZSysInterface();

  virtual bool Initialise() = 0;
  virtual void RunMain(const char* optionString) = 0;
  virtual void SetCommandLine(const char* text) { m_commandLine = text; }
  virtual bool GetOption(const char* name, zstring* valueOut);
  virtual void CloseRenderWindows() {}

  // The engine's random generator; callers pass their source file and line for the replay trace.
  virtual void SeedRandom(u32 seed, const char* file, int line);
  virtual s32 Random(const char* file, int line);         // 0 .. 32767
  virtual float RandomFloat(const char* file, int line);   // 0 .. 1
  virtual float RandomFloatSigned(const char* file, int line);  // -1 .. about 1

  // What the log channel and the core allocators ask of the system interface.
  virtual void SetBusyFlag() { m_busy = 1; }
  virtual void ClearBusyFlag() { m_busy = 0; }
  bool GetBusyFlag() const { return m_busy != 0; }
  virtual bool HandleConsoleWord(const char*, const char*) { return true; }
  virtual ZConsole* GetConsole() { return m_console; }
  virtual void SetConsole(ZConsole* console) { m_console = console; }
  virtual float GetCyclesPerSecond() { return 1e9f; }
  void SetRefTabLoopCheck(bool on) { m_refTabLoopCheck = on; }
  bool GetRefTabLoopCheck() const { return m_refTabLoopCheck; }
  void ChangeProfilingConsumers(int delta) { m_profilingConsumers += delta; }
  int GetProfilingConsumers() const { return m_profilingConsumers; }

  const zstring& GetCommandLine() const { return m_commandLine; }
  void SetApplicationName(const char* name) { m_appName = name; }
  const zstring& GetApplicationName() const { return m_appName; }
  void* GetMainWindow() const { return m_mainWindow; }

protected:
  zstring m_commandLine;
  zstring m_appName;
  zstring m_rootFolder;
  void* m_mainWindow = nullptr;
  bool m_restartPending = false;
  bool m_quit = false;
  bool m_initialised = false;
  u32 m_randomSeed = 0;
  bool m_seeded = false;
  u8 m_busy = 0;
  bool m_refTabLoopCheck = true;
  int m_profilingConsumers = 0;
  ZConsole* m_console = nullptr;
};

class ZSysInterfacePack : public ZSysInterface {
public:
  ZSysInterfacePack();
};

extern ZSysInterface* SysInterface;

// The script engine module and the engine script-interfaces module, created with the first scene.
extern ZScriptDll* ScriptEngine;
extern ScriptInterfaceModule* ScriptInterfaces;

// The game's hooks around the script layer (the game's scheduler and project interface).
void ScriptEngineStartHook();
void ScriptEngineStopHook();
