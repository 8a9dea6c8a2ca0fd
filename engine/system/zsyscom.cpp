#include "engine/system/zsyscom.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/system/zfatalhooksite.h"
#include "engine/system/zfaultboundary.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/linkreftab.h"

ZSysCom* SysCom = nullptr;
FatalErrorHookFn FatalErrorHook = nullptr;

thread_local const char* ZSysCom::s_sourceFile = "";
thread_local int ZSysCom::s_sourceLine = 0;

// The program-wide named-value store lives over a static area and exists before the entry runs. It
// holds every option given as well as the values the game keeps there, so it leaves room for both.
alignas(16) static u8 GlobalComArea[16384];
CGlobalCom GlobalCom(GlobalComArea, sizeof GlobalComArea);

namespace {

ZProfileLinks g_profileLinks;

}  // namespace

void CallFatalErrorHook() {
  if (FatalErrorHook) {
    FatalErrorHook();
    return;
  }
  // No hook (the running program): the piece of work that met the failure stops, when it can.
  if (ZFaultBoundary::HandToBoundary()) return;
  // Outside every boundary: the break into the debugger. Without a debugger attached this ends the process.
  fflush(stdout);
  raise(SIGTRAP);
  abort();
}

namespace {
thread_local ZCheckSite t_failedCheck;

// Keeps the site readable for the hook's handler and clears it on every way out, a hook that
// unwinds included.
class FailedCheckScope {
 public:
  explicit FailedCheckScope(const ZCheckSite& site) : m_previous(t_failedCheck) { t_failedCheck = site; }
  ~FailedCheckScope() { t_failedCheck = m_previous; }

 private:
  ZCheckSite m_previous;
};
}  // namespace

ZCheckSite CurrentFailedCheck() { return t_failedCheck; }

void ZReportFailedCheck(const char* condition, const char* file, int line) {
  // Before the log channel exists (or after it is gone) the line still reaches whoever reads the
  // program's output: without a hook the next step is the trap.
  if (SysCom) {
    SysCom->SetSource(file, line)->Printf("ERROR: Check failed: %s (%s:%d)", condition, file, line);
  } else {
    fprintf(stderr, "ERROR: Check failed: %s (%s:%d)\n", condition, file, line);
    fflush(stderr);
  }
  CallFatalErrorHookAt({file, line, condition});
}

void CallFatalErrorHookAt(const ZCheckSite& site) {
  FailedCheckScope scope(site);
  CallFatalErrorHook();
}

void ZFatalError(const char* format, ...) {
  char message[ZSysCom::ShortSize];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (SysCom) SysCom->FatalError("%s", message);
  fprintf(stderr, "ERROR: %s\n", message);
  fflush(stderr);
  if (FatalErrorHook) CallFatalErrorHookAt({ZSRC, message});
  fflush(stdout);
  _exit(-1);
}

ZSysCom::ZSysCom() { SysCom = this; }

ZSysCom::~ZSysCom() {
  delete m_profileTable;
  if (SysCom == this) SysCom = nullptr;
}

void ZSysCom::Release() { ReleaseProfileTable(); }

void ZSysCom::SetProfileLinks(const ZProfileLinks& links) { g_profileLinks = links; }

bool ZSysCom::ProfileRoutineExists(u32 memoryHandle) {
  return g_profileLinks.routineExists ? g_profileLinks.routineExists(memoryHandle) : true;
}

void ZSysCom::ProfileForgetRecord(u32 memoryHandle) {
  if (g_profileLinks.forgetRecord) g_profileLinks.forgetRecord(memoryHandle);
}

const char* ZSysCom::ProfileGeomName(u32 geomRef) {
  return g_profileLinks.geomName ? g_profileLinks.geomName(geomRef) : "";
}

// Every routine with a record loses its pointer to it and the tool hears of each removal.
void ZSysCom::ReleaseProfileTable() {
  if (m_profileTable) {
    REFTABITER it;
    m_profileTable->StartLoop(&it);
    while (uword* record = m_profileTable->GetNextRecord(&it)) {
      u32 handle = u32(record[ProfileMemoryHandle]);
      if (!handle) continue;
      if (ProfileRoutineExists(handle)) ProfileForgetRecord(handle);
      PostToTool(21, handle, false);
    }
    delete m_profileTable;
    m_profileTable = nullptr;
  }
  if (m_profileRequested) {
    PostToTool(22, 0, false);
    m_profileRequested = false;
  }
}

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
  return FormatBounded(buffer, MessageSize, format, args);
}
