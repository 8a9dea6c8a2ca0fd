// The log channel: printf-style messages tagged with their source file and line, fatal errors.
#pragma once

#include <cstdarg>

#include "engine/zstdlib/ztypes.h"

class LINKREFTAB;
class STRINGREFTAB;

#define ZPRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

class ZSysCom {
public:
  ZSysCom();

  virtual int Format(char* buffer, const char* format, ...) ZPRINTF_LIKE(3, 4) = 0;
  virtual ~ZSysCom();
  virtual void Release();
  virtual int GetProgramId() { return m_programId; }
  virtual u32 GetMessageId() { return m_messageId; }
  virtual void ConnectDebugTool(void* programWindow) = 0;
  virtual void PostToTool(int kind, uword value, bool wait) = 0;
  virtual uword HandleToolMessage(uword wParam, uword lParam) = 0;
  virtual ZSysCom* SetSource(const char* file, int line) = 0;
  [[noreturn]] virtual void FatalError(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void DataToDebug(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void Printf(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual bool PrintfOnce(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void LogMessage(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void ConsolePrintf(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void SendProfileData() = 0;
  virtual bool ReservedQuery(u32, u32, u32, u32, u32) { return false; }
  virtual bool IsDebuggerAttached();
  virtual void ReleaseProfileTable();
  virtual int FormatV(char* buffer, const char* format, va_list args);

  // Bounded variant of FormatV used wherever the buffer size is known.
  int FormatBounded(char* buffer, size_t capacity, const char* format, va_list args);

protected:
  u32 m_messageId = 0;
  int m_programId = 1234;
  LINKREFTAB* m_profileTable = nullptr;
  bool m_ready = false;
  bool m_profileRequested = false;
  bool m_debuggerOutput = false;
  int m_optionCountdown = 10;
  const char* m_sourceFile = "";
  int m_sourceLine = 0;
  void* m_programWindow = nullptr;
  void* m_toolWindow = nullptr;
};

extern ZSysCom* SysCom;

// Called on conditions that must not happen. Without a hook the program stops here.
using FatalErrorHookFn = void (*)();
extern FatalErrorHookFn FatalErrorHook;
void CallFatalErrorHook();

// Logging for code that may also run before the log channel exists or after it is gone (static
// initialisers, teardown): the message is dropped without a channel.
#define ZLOG(...) (SysCom ? SysCom->SetSource(ZSRC)->Printf(__VA_ARGS__) : void())

// A fatal error through the log channel; without a channel the message goes to standard error, the
// fatal-error hook gets its chance to unwind, and the process ends.
[[noreturn]] void ZFatalError(const char* format, ...) ZPRINTF_LIKE(1, 2);
