// The script virtual machine: the table of running processes and threads, the event-name table,
// and the per-frame run. It is the event manager's receiver of events. Threads come after their
// parent in the table.
//
// This is the part of the machine that processes need; the image cache, the external scheduler,
// saving and the status lines are not here yet.
#pragma once

#include <memory>
#include <vector>

#include "engine/Skein_Engine/scripteventmanager.h"

class Process_t;
class SKEINEventIds;
class ScriptHostInterface_t;

class ScriptVM_t : public ScriptEventReceiver_t {
 public:
  static constexpr u32 InitialProcessRoom = 10;

  // Makes the type library (when there is none yet) and the event-name table.
  explicit ScriptVM_t(ScriptHostInterface_t* host);
  ScriptVM_t(const ScriptVM_t&) = delete;
  ScriptVM_t& operator=(const ScriptVM_t&) = delete;
  // Kills every process, then frees the event-name table and the type library.
  ~ScriptVM_t() override;

  ScriptHostInterface_t* GetHost() const { return m_host; }
  SKEINEventIds* GetEventIds() const { return m_eventIds.get(); }

  // Takes the process into the table and sets it to its image's entry point.
  void AddProcess(Process_t* process);
  // Runs every process once, in table order; a process that asked to terminate is killed.
  void RunAll();
  // Removes, reports and deletes the process; a top-level process takes its threads with it. A
  // pointer not in the table changes nothing.
  void KillProcess(Process_t* process);
  void KillAllProcesses();
  bool HasProcess(const Process_t* process) const;
  u32 GetProcessCount() const { return u32(m_processes.size()); }
  Process_t* GetProcess(u32 i) const { return i < m_processes.size() ? m_processes[i] : nullptr; }
  // The process the built-in pass runs.
  Process_t* GetCurrentProcess() const { return m_current; }
  // A thread of the process's top-level process, started in the state; the new process count.
  u32 SpawnThread(Process_t* process, u32 stateAddress);

  bool IsProcessAlive(Process_t* process) override { return HasProcess(process); }
  void QueueAndDeliver(Process_t* process, ScriptEvent_t* event) override;

  // The machine that lives, or null.
  static ScriptVM_t* GetInstance();

 private:
  ScriptHostInterface_t* m_host;
  std::unique_ptr<SKEINEventIds> m_eventIds;
  std::vector<Process_t*> m_processes;
  Process_t* m_current = nullptr;
};
