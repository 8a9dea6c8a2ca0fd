// A scheduler supplied by the game that runs the script processes in place of the built-in pass.
#pragma once

class ExternalScheduler_t {
public:
  virtual ~ExternalScheduler_t() = default;
  // Runs the processes of the table once per frame.
  virtual void RunProcesses(void* processTable) = 0;
  // The machine never asks for it; the game answers its own time slice.
  virtual int GetTimeSlice() = 0;
};
