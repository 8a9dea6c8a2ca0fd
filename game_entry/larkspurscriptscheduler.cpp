#include "game_entry/larkspurscriptscheduler.h"

void LarkspurScriptScheduler_t::RunProcesses(void*) { firstRun = 0; }
