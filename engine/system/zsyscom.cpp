#include "engine/system/zsyscom.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "engine/zstdlib/ccom.h"

ZSysCom* SysCom = nullptr;
FatalErrorHookFn FatalErrorHook = nullptr;

// The program-wide named-value store lives over a static area and exists before the entry runs.
alignas(16) static u8 GlobalComArea[8192];
CGlobalCom GlobalCom(GlobalComArea, sizeof GlobalComArea);

void CallFatalErrorHook() {
  if (FatalErrorHook) {
    FatalErrorHook();
    return;
  }
  // No hook: the break into the debugger. Without a debugger attached this ends the process.
  fflush(stdout);
  raise(SIGTRAP);
  abort();
}

ZSysCom::ZSysCom() { SysCom = this; }

ZSysCom::~ZSysCom() {
  if (SysCom == this) SysCom = nullptr;
}

void ZSysCom::Release() { ReleaseProfileTable(); }

void ZSysCom::ReleaseProfileTable() { m_profileTable = nullptr; }

bool ZSysCom::IsDebuggerAttached() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool attached = false;
  while (fgets(line, sizeof line, status)) {
    if (strncmp(line, "TracerPid:", 10) == 0) {
      attached = atoi(line + 10) != 0;
      break;
    }
  }
  fclose(status);
  return attached;
}

int ZSysCom::FormatV(char* buffer, const char* format, va_list args) {
  // Callers of the unbounded form hand buffers of the log's message size.
  return FormatBounded(buffer, 8192, format, args);
}

int ZSysCom::FormatBounded(char* buffer, size_t capacity, const char* format, va_list args) {
  if (!capacity) return 0;
  int n = vsnprintf(buffer, capacity, format, args);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  return n < int(capacity) ? n : int(capacity) - 1;
}

void ZFatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (SysCom) SysCom->FatalError("%s", message);
  fprintf(stderr, "ERROR: %s\n", message);
  fflush(stderr);
  if (FatalErrorHook) FatalErrorHook();
  fflush(stdout);
  _exit(-1);
}
