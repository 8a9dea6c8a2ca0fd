// The game's script scheduler: runs the script processes within a per-frame instruction budget.
#pragma once

#include "engine/Skein_Engine/externalscheduler.h"

class LarkspurScriptScheduler_t : public ExternalScheduler_t {
public:
  void RunProcesses(void* processTable) override;
  int GetTimeSlice() override { return 100000; }

  int resumeIndex = 0;
  int firstRun = 1;
};
