/*
 * Keeps one exit code for the program; the last value set wins.
 */
#include "engine/system/zrunexitcode.h"

namespace {

int s_exitCode = 0;

}  // namespace

void SetRunExitCode(int code) { s_exitCode = code; }

int RunExitCode() { return s_exitCode; }
