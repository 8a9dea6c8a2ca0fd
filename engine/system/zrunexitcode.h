// The code the program ends with: 0 unless something the run was asked to do failed (an input
// script's wait that never held). Whoever fails it sets the code and asks the engine to quit; the
// program's entry answers it once the engine is down.
#pragma once

void SetRunExitCode(int code);
int RunExitCode();
