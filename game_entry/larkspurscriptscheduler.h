// The game's script scheduler: runs the script processes within a per-frame instruction budget,
// resuming next frame with the process after the one that used the budget up.
#pragma once

#include "engine/Skein_Engine/externalscheduler.h"
#include "engine/zstdlib/ztypes.h"

class LarkspurScriptScheduler_t : public ExternalScheduler_t {
 public:
  // Instructions the processes may run per second of frame time.
  static constexpr float InstructionsPerSecond = 3000.0f;
  // The priority every process gets on the first run.
  static constexpr u16 FirstRunPriority = 50;

  void RunProcesses(const ScriptProcessTable_t& processes) override;
  int GetTimeSlice() override { return 100000; }

  // The table index the next run starts at.
  int resumeIndex = 0;
  // Set until the first run: it runs every process without a budget.
  int firstRun = 1;
};
