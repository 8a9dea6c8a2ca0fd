// A scheduler supplied by the game that runs the script processes in place of the built-in pass.
//
// Each frame the machine hands it the process table. The scheduler runs the processes it chooses
// (Process_t::Execute), kills every process whose terminate flag is then set through
// ScriptVM_t::KillProcess (which closes the table up behind it) and leaves the table's order alone.
// It may read each process's count of instructions run in its last call and set each process's
// priority, the number of instructions a process may run per call.
#pragma once

#include <vector>

class Process_t;
class ScriptVM_t;

// The machine's process table, in run order: each thread comes after its top-level process.
using ScriptProcessTable_t = std::vector<Process_t*>;

class ExternalScheduler_t {
 public:
  virtual ~ExternalScheduler_t() = default;
  // Runs the processes of the table; called once per frame.
  virtual void RunProcesses(const ScriptProcessTable_t& processes) = 0;
  // The machine never asks for it; the game answers its own time slice.
  virtual int GetTimeSlice() = 0;

  // The machine the scheduler runs for; the script engine module sets it when it installs the
  // scheduler.
  void SetVM(ScriptVM_t* vm) { m_vm = vm; }
  ScriptVM_t* GetVM() const { return m_vm; }

 private:
  ScriptVM_t* m_vm = nullptr;
};
