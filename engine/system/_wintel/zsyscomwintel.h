// The log channel of this platform: standard output, the console, the debug tool and fatal-error
// handling.
#pragma once

#include <mutex>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"
#include "platform/win/toollink.h"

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

  // Takes what the debug tool sent; waits up to timeoutMs for it. The frame loop calls it through
  // SendProfileData; a message pump may call it too.
  void PumpToolMessages(int timeoutMs);
  // The debug tool's endpoint, open only with the option "DebugToolSocket".
  const ToolLink& GetToolLink() const { return m_toolLink; }

  // Where messages go; standard output unless redirected (tests capture it here).
  using Sink = void (*)(const char* text);
  static void SetSink(Sink sink) { s_sink = sink; }

 private:
  // Formats the tagged message of Printf; returns where the message starts after the tag.
  size_t ComposeTagged(char* buffer, bool checkLength, const char* format, va_list args);
  void EmitPrintf(const char* format, va_list args);
  // Printf whether or not the channel is ready.
  void PrintAlways(const char* format, ...) ZPRINTF_LIKE(2, 3);
  void UpdateDebuggerOutput();
  void Emit(const char* text);
  void SendTextToTool(const char* text);
  void SendProfileRecord(const uword* record, const char* geomName, float timeFactor);
  void RunToolCommand(u16 atom);
  void StopProfiling();
  static void OnToolEvent(void* self, const ToolEvent& event);

  STRINGREFTAB* m_onceTable = nullptr;
  std::mutex m_lock;  // one message at a time, from any thread
  ToolLink m_toolLink;
  static Sink s_sink;
};

// The current user's account as "domain\account" (the domain is the machine's name).
zstring GetUserAccountName();
