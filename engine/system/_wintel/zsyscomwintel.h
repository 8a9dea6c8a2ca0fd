// The log channel of this platform: standard output, the console and fatal-error handling.
#pragma once

#include "engine/system/zsyscom.h"

class ZSysComWintel : public ZSysCom {
public:
  ZSysComWintel();
  ~ZSysComWintel() override;

  int Format(char* buffer, const char* format, ...) override ZPRINTF_LIKE(3, 4);
  void Release() override;
  void ConnectDebugTool(void* programWindow) override;
  void PostToTool(int kind, uword value, bool wait) override;
  uword HandleToolMessage(uword wParam, uword lParam) override;
  ZSysCom* SetSource(const char* file, int line) override;
  [[noreturn]] void FatalError(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void DataToDebug(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void Printf(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  bool PrintfOnce(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void LogMessage(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void ConsolePrintf(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void SendProfileData() override;

  // Where messages go; standard output unless redirected (tests capture it here).
  using Sink = void (*)(const char* text);
  static void SetSink(Sink sink) { s_sink = sink; }

private:
  void Emit(const char* text);
  static Sink s_sink;
};
