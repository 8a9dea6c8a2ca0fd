// The error log: a plain text file ("error.log" beside the executable by default) that receives a
// report of every processor exception reaching one of the system's catch-all handlers.
//
// Reports are written from inside a signal handler, so everything that writes the log works with
// async-signal-safe calls only: the file is opened, appended to and closed with open/write/close
// for every piece, and the texts are formatted by hand into fixed buffers.
#pragma once

#include <cstddef>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ztypes.h"

class zstring;

// The error-log path the reports go to; null sends them to "error.log" in the current folder. The
// system interface points it at its error-log path ('\' and '/' both separate).
extern const zstring* ErrorLogReportPath;

// Formats one piece of a report after four blanks (1,024 bytes at most) and appends it to the log.
void ErrorLogPrintf(const char* format, ...) ZPRINTF_LIKE(1, 2);

// Empties the log and writes "Starting error log on: " and the local time.
void StartErrorLog();

// What the report writer uses; all of it is async-signal-safe.
namespace ErrorLog {

// Appends the bytes to the log file (created when missing); a failure is not reported.
void Append(const char* text, size_t length);

// Works out in advance what a report written inside a signal handler cannot: the local time's
// offset from UTC and the report path as the file system resolves it. A path changed since is
// still used, with '\' turned into '/'. Not async-signal-safe.
void Refresh();
// The current local time as ctime writes it: "Thu Jan  1 00:00:00 1970\n" (26 bytes with the NUL).
void FormatLocalTime(char out[26]);
// The same for a time given in seconds since 1970 (local or UTC: no offset is applied).
void FormatCtime(s64 seconds, char out[26]);

// A piece of a report built in a fixed buffer: four blanks, then the text, cut at 1,024 bytes.
class Piece {
 public:
  Piece();
  Piece& Text(const char* text);
  Piece& Hex(u64 value);  // lower-case digits, as %x prints them
  void Write();           // appends the piece to the log

 private:
  static constexpr size_t Size = 1024;
  char m_text[Size];
  size_t m_length = 0;
};

}  // namespace ErrorLog
