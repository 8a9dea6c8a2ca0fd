#include "game_entry/larkspurscriptscheduler.h"

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/system/zsysinterface.h"

void LarkspurScriptScheduler_t::RunProcesses(const ScriptProcessTable_t& processes) {
  ScriptVM_t* vm = GetVM();
  float frameSeconds = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  auto budget = s64(frameSeconds * InstructionsPerSecond);
  if (firstRun) {
    for (Process_t* process : processes) process->SetPriority(FirstRunPriority);
  }
  if (resumeIndex < 0 || size_t(resumeIndex) >= processes.size()) resumeIndex = 0;
  s64 used = 0;
  // A killed process closes the table up behind it; the one that takes its place waits for the
  // next pass, as in the machine's own run.
  while (size_t(resumeIndex) < processes.size()) {
    Process_t* process = processes[size_t(resumeIndex)];
    process->Execute();
    // Read before a kill deletes the process.
    used += process->GetInstructionCount();
    if (process->IsTerminateRequested() && vm) vm->KillProcess(process);
    ++resumeIndex;
    if (!firstRun && used > budget) break;
  }
  firstRun = 0;
}
