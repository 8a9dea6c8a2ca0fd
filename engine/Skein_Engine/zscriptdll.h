// The script engine module object.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ExternalScheduler_t;
class Process_t;

class ZScriptDll : public ZDllBase {
public:
  ZScriptDll();
  ~ZScriptDll() override;

  void Init() override;
  void Shutdown() override;

  // Runs the script processes once per frame; there are none to run yet.
  virtual void Update() {}

  virtual void SetConsoleOutput(bool on) { m_consoleOutput = on; }
  virtual void RegisterBuiltinTypes() { m_builtinsRegistered = true; }
  virtual void SetScheduler(ExternalScheduler_t* scheduler) { m_scheduler = scheduler; }
  virtual void SetVmParam(int value) { m_vmParam = value; }
  // A killed process is detached from its geom; geoms do not carry scripts yet.
  virtual void OnProcessFinished(Process_t* process) { (void)process; }

  bool ConsoleOutput() const { return m_consoleOutput; }
  bool BuiltinsRegistered() const { return m_builtinsRegistered; }
  ExternalScheduler_t* Scheduler() const { return m_scheduler; }
  int VmParam() const { return m_vmParam; }

private:
  bool m_consoleOutput = false;
  bool m_builtinsRegistered = false;
  ExternalScheduler_t* m_scheduler = nullptr;
  int m_vmParam = 0;
};
