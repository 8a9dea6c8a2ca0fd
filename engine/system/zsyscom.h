// The log channel: printf-style messages tagged with their source file and line, fatal errors, and
// the program's side of the debug-tool protocol.
#pragma once

#include <atomic>
#include <cstdarg>

#include "engine/zstdlib/ztypes.h"

class LINKREFTAB;
class STRINGREFTAB;

#define ZPRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

// What the profile report needs of the scene and the routines, connected by the layers that own
// them. Until then every geom counts as present (with an empty name) and every routine as alive.
struct ZProfileLinks {
  // Name of the geom with this reference; null when it no longer exists.
  const char* (*geomName)(u32 geomRef) = nullptr;
  // Whether a routine's memory handle still resolves.
  bool (*routineExists)(u32 memoryHandle) = nullptr;
  // Clears the routine's pointer to its profile record (the routine exists).
  void (*forgetRecord)(u32 memoryHandle) = nullptr;
};

// A record of the profiling table: the reference word and five extra words.
enum ZProfileWord : int {
  ProfileCycles = 0,  // processor cycles in the current frame
  ProfileEventKind,
  ProfileGeomRef,
  ProfileMemoryHandle,  // of the routine
  ProfileClassName,     // the routine's class-name text
  ProfileIdleFrames,    // consecutive frames without cycles
  ProfileRecordWords
};

class ZSysCom {
 public:
  static constexpr int MessageSize = 8192;
  static constexpr int ShortSize = 1024;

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
  // Printf for a line that may come over and over (a fault met every frame): it is logged the
  // first time, then counted, the count logged at 10, 100, 1,000 ... and at the channel's release.
  virtual void PrintfRepeated(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void LogMessage(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void ConsolePrintf(const char* format, ...) ZPRINTF_LIKE(2, 3) = 0;
  virtual void SendProfileData() = 0;
  // Hands the console the lines other threads logged since the last call. Main thread; the frame
  // loop calls it once a frame.
  virtual void EchoQueuedLines() {}
  virtual bool ReservedQuery(u32, u32, u32, u32, u32) { return false; }
  virtual bool IsDebuggerAttached();
  virtual void ReleaseProfileTable();
  // printf with one more conversion, %v, which prints float vectors: "%v" one group of three,
  // "%Mv" one group of M, "%N.Mv" N groups of M; a count of 0 means one group or three floats.
  // Callers hand a buffer of MessageSize bytes; FormatBounded takes any size.
  virtual int FormatV(char* buffer, const char* format, va_list args);

  // Formats into capacity bytes at most (terminator included, the text cut to fit); returns the
  // length written.
  static int FormatBounded(char* buffer, size_t capacity, const char* format, va_list args);

  // The routine base fills the profiling table while it exists.
  LINKREFTAB* GetProfileTable() { return m_profileTable; }
  // Whether a debug tool has registered its window and not left since.
  bool HasDebugTool() const { return m_toolWindow != nullptr; }
  static void SetProfileLinks(const ZProfileLinks& links);

 protected:
  static bool ProfileRoutineExists(u32 memoryHandle);
  static void ProfileForgetRecord(u32 memoryHandle);
  static const char* ProfileGeomName(u32 geomRef);

  u32 m_messageId = 0;
  int m_programId = 1234;
  LINKREFTAB* m_profileTable = nullptr;
  std::atomic<bool> m_ready{false};
  bool m_profileRequested = false;
  bool m_debuggerOutput = false;
  int m_optionCountdown = 10;
  void* m_programWindow = nullptr;
  std::atomic<void*> m_toolWindow{nullptr};
  // Each thread tags its own messages (the sound threads log too).
  static thread_local const char* s_sourceFile;
  static thread_local int s_sourceLine;
};

extern ZSysCom* SysCom;

// Called on conditions that must not happen. Without a hook the innermost open fault boundary
// (zfaultboundary.h) stops its piece of work; outside every boundary the program stops here.
using FatalErrorHookFn = void (*)();
extern FatalErrorHookFn FatalErrorHook;
void CallFatalErrorHook();

// Where a failed check fired: the source file, the line and the condition's text.
struct ZCheckSite {
  const char* file = nullptr;
  int line = 0;
  const char* condition = nullptr;
};

// The check being reported while the fatal-error hook runs on this thread; an empty site (null
// texts) when the hook was called without one.
ZCheckSite CurrentFailedCheck();

// Reports a failed check: logs "ERROR: Check failed: <condition> (<file>:<line>)" (to standard
// error while there is no log channel), then calls the fatal-error hook with the site readable
// through CurrentFailedCheck.
void ZReportFailedCheck(const char* condition, const char* file, int line);

// Reports a failed check; answers false when the hook returns. Inline, so the compiler knows that
// code after a passed check sees the condition hold (an index checked against its array stays
// inside it).
inline bool ZCheckFailed(const char* condition, const char* file, int line) {
  ZReportFailedCheck(condition, file, line);
  return false;
}

// Tests a condition that must hold; a failure is reported through ZCheckFailed. Answers whether
// the condition held, for `if (!Z_CHECK(p)) return false;`.
#define Z_CHECK(cond) (static_cast<bool>(cond) || ZCheckFailed(#cond, __FILE__, __LINE__))

// Reports a failure that has no condition of its own to test (an operation the class does not
// provide, a case that cannot occur) through ZCheckFailed; the text says what should have held, as
// a condition would ("the type loads itself"). Answers false.
#define Z_FAIL(what) ZCheckFailed(what, __FILE__, __LINE__)

// Logging for code that may also run before the log channel exists or after it is gone (static
// initialisers, teardown): the message is dropped without a channel.
#define ZLOG(...) (SysCom ? SysCom->SetSource(ZSRC)->Printf(__VA_ARGS__) : void())

// A fatal error through the log channel; without a channel the message goes to standard error, the
// fatal-error hook gets its chance to unwind, and the process ends.
[[noreturn]] void ZFatalError(const char* format, ...) ZPRINTF_LIKE(1, 2);
