#include "engine/system/_wintel/zsyscomwintel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"
#include "platform/win/pwin.h"

ZSysComWintel::Sink ZSysComWintel::s_sink = nullptr;

namespace {

constexpr size_t MessageSize = 8192;
constexpr size_t ShortSize = 1024;

void EnsureNewline(char* text, size_t capacity) {
  size_t n = strlen(text);
  if ((n == 0 || text[n - 1] != '\n') && n + 1 < capacity) {
    text[n] = '\n';
    text[n + 1] = 0;
  }
}

}  // namespace

ZSysComWintel::ZSysComWintel() {}

ZSysComWintel::~ZSysComWintel() {}

int ZSysComWintel::Format(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatV(buffer, format, args);
  va_end(args);
  return n;
}

void ZSysComWintel::Release() { ZSysCom::Release(); }

void ZSysComWintel::ConnectDebugTool(void* programWindow) {
  m_programWindow = programWindow;
  m_ready = true;
}

void ZSysComWintel::PostToTool(int, uword, bool) {}

uword ZSysComWintel::HandleToolMessage(uword, uword) { return 0; }

ZSysCom* ZSysComWintel::SetSource(const char* file, int line) {
  m_sourceFile = file ? file : "";
  m_sourceLine = line;
  return this;
}

void ZSysComWintel::Emit(const char* text) {
  if (s_sink) {
    s_sink(text);
  } else {
    fputs(text, stdout);
    fflush(stdout);
  }
}

void ZSysComWintel::Printf(const char* format, ...) {
  if (!m_ready) return;
  char buffer[MessageSize];
  int tag = snprintf(buffer, sizeof buffer, "(%s:%d)", m_sourceFile, m_sourceLine);
  if (tag < 0 || size_t(tag) >= sizeof buffer) tag = 0;
  if (size_t(tag) + strlen(format) >= MessageSize) {
    StrCopyBounded(buffer + tag, sizeof buffer - size_t(tag), "[Message too long]");
  } else {
    va_list args;
    va_start(args, format);
    FormatBounded(buffer + tag, sizeof buffer - size_t(tag) - 1, format, args);
    va_end(args);
  }
  if (buffer[tag] == '(') memmove(buffer, buffer + tag, strlen(buffer + tag) + 1);
  EnsureNewline(buffer, sizeof buffer);
  Emit(buffer);
}

bool ZSysComWintel::PrintfOnce(const char* format, ...) {
  if (!m_ready) return false;
  char buffer[MessageSize];
  va_list args;
  va_start(args, format);
  FormatBounded(buffer, sizeof buffer, format, args);
  va_end(args);
  Printf("%s", buffer);
  return true;
}

void ZSysComWintel::LogMessage(const char* format, ...) {
  char buffer[ShortSize + 1];
  va_list args;
  va_start(args, format);
  FormatBounded(buffer, ShortSize, format, args);
  va_end(args);
  EnsureNewline(buffer, sizeof buffer);
  Emit(buffer);
}

void ZSysComWintel::ConsolePrintf(const char*, ...) {}

void ZSysComWintel::DataToDebug(const char*, ...) {}

void ZSysComWintel::SendProfileData() {}

void ZSysComWintel::FatalError(const char* format, ...) {
  char message[ShortSize];
  va_list args;
  va_start(args, format);
  FormatBounded(message, sizeof message, format, args);
  va_end(args);
  bool wasReady = m_ready;
  m_ready = true;
  SetSource(ZSRC)->Printf("ERROR: %s", message);
  m_ready = wasReady;
  if (IsDebuggerAttached()) PlatformDebugBreak();
  // The hook may unwind (a scene load ends cleanly) or record (tests); otherwise the program ends.
  if (FatalErrorHook) FatalErrorHook();
  if (SysInterface) SysInterface->CloseRenderWindows();
  if (!SysInterface || !SysInterface->GetOption("UseTryCatchMainLoop", nullptr)) {
    PlatformMessageBox(message, "Fatal error");
  }
  fflush(stdout);
  _exit(-1);
}
