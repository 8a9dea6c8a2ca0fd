// The stack-trace report writer: a self-contained diagnostic that writes a report header, the
// stack trace and a source dump around an address through three exchangeable output routines.
//
// Its symbols come from the platform's debugging helper library, which this platform does not
// have: the symbol start fails, and a report holds its header and its closing line only. Nothing in
// the program calls it; it keeps its interface for a platform that has such a library.
#pragma once

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ztypes.h"
#include "platform/win/pwinexception.h"

class ZStackTraceReport {
 public:
  using BeginFn = void (*)();
  using PrintFn = void (*)(const char* format, ...);
  using EndFn = void (*)();
  using ReportHookFn = void (*)(const char* text);

  // Counted: the first user starts the symbols, the last one stops them. False when the debugging
  // helper library or one of its functions is missing.
  static bool SymbolStart();
  static void SymbolStop();

  // The output routines; null restores a default. By default begin opens a temporary file, print
  // writes a line to it (2,048 bytes at most) and end reads the report back (16,383 bytes at most)
  // and hands it to the report hook, which does nothing unless one is set.
  static void SetOutput(BeginFn begin, PrintFn print, EndFn end);
  static void SetReportHook(ReportHookFn hook);
  // A print routine that sends the line to the debugger output instead.
  static void DebuggerPrint(const char* format, ...) ZPRINTF_LIKE(1, 2);

  // The begin routine and the header: command line, the executable's time stamp, a dashed line and,
  // with an exception, "Exception at <address>: <text>".
  static void ReportStart(u32 code, const PExceptionPointers* exception);
  // Up to maxFrames frames walked from the exception's context; nothing without symbols.
  static void StackTrace(const PExceptionPointers* exception, int maxFrames);
  // The source lines around the address; nothing without symbols.
  static void FunctionDump(u64 address, int linesBefore, int linesAfter);
  // A dashed line and the end routine.
  static void ReportEnd();

  // The exception's text: "ACCESS_VIOLATION (write to <address>)", the status name, or
  // "Unknown exception <code>".
  static void ExceptionText(u32 code, const PExceptionPointers* exception, char* out, size_t capacity);
};
