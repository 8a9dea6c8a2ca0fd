// The log channel of this platform: standard output, the console, the debug tool and fatal-error
// handling.
//
// Any thread may log (the sound threads do); one message goes out at a time, whole. The console and
// the option store belong to the main thread (the thread that made the channel): a line another
// thread logs goes out at once everywhere else, and waits in a queue for the console until the main
// thread next logs or calls EchoQueuedLines, so the console shows every line in the order logged.
#pragma once

#include <mutex>
#include <thread>

#include "engine/system/zrepeatedlines.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zconsole.h"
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
  void PrintfRepeated(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void LogMessage(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void ConsolePrintf(const char* format, ...) override ZPRINTF_LIKE(2, 3);
  void SendProfileData() override;
  void EchoQueuedLines() override;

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
  bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }
  // The line for the console: shown at once on the main thread (after the queued ones), queued on
  // any other. Called with m_lock held.
  void EchoToConsole(const char* text);
  void QueueConsoleLine(const char* text);
  void DrainConsoleQueue();
  void SendTextToTool(const char* text);
  void SendProfileRecord(const uword* record, const char* geomName, float timeFactor);
  void RunToolCommand(u16 atom);
  void StopProfiling();
  static void OnToolEvent(void* self, const ToolEvent& event);

  // Lines of other threads waiting for the console; as many as it shows, as the console would
  // scroll older ones out anyway. A ring of fixed slots on the C heap, made at the first queued
  // line: the channel outlives the memory system, and queueing must not wait for its lock.
  static constexpr int QueuedLineCount = ZConsole::OutputLineCount;
  static constexpr int QueuedLineSize = ShortSize;

  STRINGREFTAB* m_onceTable = nullptr;
  ZRepeatedLines m_repeatedLines;
  std::mutex m_lock;  // one message at a time, from any thread
  std::thread::id m_mainThread = std::this_thread::get_id();
  char* m_queuedLines = nullptr;
  int m_queueHead = 0;   // the oldest waiting line
  int m_queueCount = 0;  // lines waiting
  ToolLink m_toolLink;
  static Sink s_sink;
};

// The current user's account as "domain\account" (the domain is the machine's name).
zstring GetUserAccountName();
