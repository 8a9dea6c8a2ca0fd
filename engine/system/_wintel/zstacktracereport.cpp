/*
 * Writes a diagnostic report through three function pointers for begin, print and end, which start
 * as routines that collect the lines in a temporary file. ReportStart calls begin and prints the
 * header; ReportEnd prints the closing line and calls end, where the default routine reads the
 * file back and passes its text to the hook. The pointers, the file and the hook are shared by all
 * callers without a lock, so one report has to be ended before another starts.
 */
#include "engine/system/_wintel/zstacktracereport.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/system/_wintel/zexceptionreport.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwin.h"

namespace {

const char Dashes[] = "-------------------------------------------------------------";  // 61

// Null between reports, and during one when tmpfile failed; FilePrint and FileEnd check for that.
FILE* g_reportFile = nullptr;
ZStackTraceReport::ReportHookFn g_reportHook = nullptr;

void FormatLine(char* line, size_t capacity, const char* format, va_list args) {
  vsnprintf(line, capacity, format, args);
}

void FileBegin() { g_reportFile = tmpfile(); }

void FilePrint(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  FormatLine(line, sizeof line, format, args);
  va_end(args);
  if (g_reportFile) fprintf(g_reportFile, "%s\n", line);
}

void FileEnd() {
  if (!g_reportFile) return;
  // Static, so the text handed to the hook is overwritten by the next report; a hook that needs it
  // longer has to copy it.
  static char text[16384];
  // C requires a repositioning between writing to a stream and reading from it; this one also
  // starts the reading at the first line.
  rewind(g_reportFile);
  size_t length = fread(text, 1, sizeof text - 1, g_reportFile);
  text[length] = 0;
  if (g_reportHook) g_reportHook(text);
  fclose(g_reportFile);
  g_reportFile = nullptr;
}

// These are never null, as SetOutput puts the default in place of a null argument, so the report
// methods call them unchecked.
ZStackTraceReport::BeginFn g_begin = FileBegin;
ZStackTraceReport::PrintFn g_print = FilePrint;
ZStackTraceReport::EndFn g_end = FileEnd;

void DebuggerLine(const char* format, va_list args) {
  char line[2048];
  // One byte is held back for the line break: at most 2,046 characters, the newline and the
  // terminator fill the 2,048 bytes.
  FormatLine(line, sizeof line - 1, format, args);
  strcat(line, "\n");
  PlatformDebugOutput(line);
}

struct StatusName {
  u32 code;
  const char* name;
};

// Searched from the top by ExceptionText. Access violations are not listed because they are
// handled before the search, with their address.
const StatusName StatusNames[] = {
    {0x00000000, "WAIT_0"},
    {0x00000080, "ABANDONED_WAIT_0"},
    {0x000000C0, "USER_APC"},
    {0x00000102, "TIMEOUT"},
    {0x00000103, "PENDING"},
    {0x40000005, "SEGMENT_NOTIFICATION"},
    {PEXCEPTION_GUARD_PAGE, "GUARD_PAGE_VIOLATION"},
    {PEXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
    {PEXCEPTION_BREAKPOINT, "BREAKPOINT"},
    {PEXCEPTION_SINGLE_STEP, "SINGLE_STEP"},
    {PEXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
    {PEXCEPTION_FLT_DENORMAL_OPERAND, "FLOAT_DENORMAL_OPERAND"},
    {PEXCEPTION_FLT_DIVIDE_BY_ZERO, "FLOAT_DIVIDE_BY_ZERO"},
    {PEXCEPTION_FLT_INEXACT_RESULT, "FLOAT_INEXACT_RESULT"},
    {PEXCEPTION_FLT_INVALID_OPERATION, "FLOAT_INVALID_OPERATION"},
    {PEXCEPTION_FLT_OVERFLOW, "FLOAT_OVERFLOW"},
    {PEXCEPTION_FLT_STACK_CHECK, "FLOAT_STACK_CHECK"},
    {PEXCEPTION_FLT_UNDERFLOW, "FLOAT_UNDERFLOW"},
    {PEXCEPTION_INT_DIVIDE_BY_ZERO, "INTEGER_DIVIDE_BY_ZERO"},
    {PEXCEPTION_INT_OVERFLOW, "INTEGER_OVERFLOW"},
    {PEXCEPTION_PRIV_INSTRUCTION, "PRIVILEGED_INSTRUCTION"},
    {PEXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
    {PEXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
    {PEXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
    {PEXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
    {PEXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
    {PEXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
    {0xC0000017, "NO_MEMORY"},
    {0xC00002B4, "FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5, "FLOAT_MULTIPLE_TRAPS"},
    {0xC000013A, "CONTROL_C_EXIT"},
};

}  // namespace

// No debugging helper library on this platform: the start fails, so there is never a user to stop.
bool ZStackTraceReport::SymbolStart() { return false; }

void ZStackTraceReport::SymbolStop() {}

void ZStackTraceReport::SetOutput(BeginFn begin, PrintFn print, EndFn end) {
  g_begin = begin ? begin : FileBegin;
  g_print = print ? print : FilePrint;
  g_end = end ? end : FileEnd;
}

void ZStackTraceReport::SetReportHook(ReportHookFn hook) { g_reportHook = hook; }

void ZStackTraceReport::DebuggerPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebuggerLine(format, args);
  va_end(args);
}

void ZStackTraceReport::ExceptionText(u32 code, const PExceptionPointers* exception, char* out,
                                      size_t capacity) {
  u64 parameters[2];
  // The first parameter tells the kind of access (zero: read), the second the address. With
  // another parameter count the code goes on to the table, which does not list it, and ends as an
  // unknown exception.
  if (code == PEXCEPTION_ACCESS_VIOLATION && GetExceptionParameters(exception, parameters) == 2) {
    snprintf(out, capacity, "ACCESS_VIOLATION (%s %p)", parameters[0] ? "write to" : "read from",
             reinterpret_cast<void*>(uintptr_t(parameters[1])));
    return;
  }
  for (const StatusName& status : StatusNames) {
    if (status.code == code) {
      snprintf(out, capacity, "%s", status.name);
      return;
    }
  }
  snprintf(out, capacity, "Unknown exception %p", reinterpret_cast<void*>(uintptr_t(code)));
}

void ZStackTraceReport::ReportStart(u32 code, const PExceptionPointers* exception) {
  g_begin();
  g_print("Program command line %s", SysInterface ? SysInterface->GetCommandLine().c_str() : "");
  struct stat info;
  struct tm stamp = {};
  std::string exe = PlatformExecutablePath();
  // The file's modification time stands for the compile time. When stat fails the zeroed stamp is
  // printed as "19000100 - 00:00", since tm_year counts from 1900 and tm_mon from 0.
  if (stat(exe.c_str(), &info) == 0) localtime_r(&info.st_mtime, &stamp);
  g_print("Program compile time %02d%02d%02d - %02d:%02d ", stamp.tm_year + 1900, stamp.tm_mon + 1,
          stamp.tm_mday, stamp.tm_hour, stamp.tm_min);
  g_print("%s", Dashes);
  // The begin routine has run by now, so ReportEnd is due even for a report without an exception.
  if (!exception) return;
  char text[256];
  ExceptionText(code, exception, text, sizeof text);
  g_print("Exception at %p: %s", reinterpret_cast<void*>(uintptr_t(GetExceptionAddress(exception))), text);
}

// Frames and source lines are found through the symbols; without them there is nothing to report.
void ZStackTraceReport::StackTrace(const PExceptionPointers*, int) {}

void ZStackTraceReport::FunctionDump(u64, int, int) {}

void ZStackTraceReport::ReportEnd() {
  g_print("%s", Dashes);
  g_end();
}
