// The script engine module object.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ExternalScheduler_t;
class Process_t;
class SkeinHostDataExchange_t;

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

  // What geoms ask of the script engine for their attached scripts. Kept to their least until the
  // module runs processes: no process is made, so none is started, killed or sent events.
  // A process of the compiled script with the values and its owner geom; null when none is made.
  virtual Process_t* CreateProcess(const char* scriptName, SkeinHostDataExchange_t* exchange, u32 ownerRef) {
    (void)scriptName, (void)exchange, (void)ownerRef;
    return nullptr;
  }
  virtual void StartProcess(Process_t* process) { (void)process; }
  virtual void KillProcess(Process_t* process) { (void)process; }
  // Releases a script object (the values handed to a script); null does nothing.
  virtual void ReleaseObject(SkeinHostDataExchange_t* object);
  // Queues a geom's reference for release at the next flush.
  virtual void AddPendingRelease(u32 value) { (void)value; }
  // An engine message as the mapped script event, its data in the 32-bit form scripts hold.
  virtual void SendMessageEvent(Process_t* process, u16 message, u32 data) {
    (void)process, (void)message, (void)data;
  }
  virtual void SendNamedEvent(Process_t* process, const char* name, u32 value) {
    (void)process, (void)name, (void)value;
  }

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
