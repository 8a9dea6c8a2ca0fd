/*
 * Appends text to the error log for two kinds of caller: ordinary code, which may resolve paths
 * and ask for the time zone, and a signal handler, which may not. Refresh does that work ahead and
 * leaves the results in g_resolved and g_utcOffset, which NativePath and FormatLocalTime then only
 * read. StartErrorLog and ErrorLogPrintf call Refresh themselves and so belong in ordinary code; a
 * handler builds its text with Piece instead.
 */
#include "engine/system/_wintel/zerrorlog.h"

#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/zstdlib/zstring.h"
#include "platform/win/pfile.h"

const zstring* ErrorLogReportPath = nullptr;

namespace {

constexpr size_t MaxPath = 4096;
// Seconds to add to UTC, as of the last Refresh; a change to or from daylight saving time shows
// only after the next one.
std::atomic<long> g_utcOffset{0};

const char* ReportPathText() { return ErrorLogReportPath ? ErrorLogReportPath->c_str() : "error.log"; }

// The report path as the file system resolves it ('\' and '/' both separate, names matched without
// regard to case), worked out in advance for the signal handler, which cannot do it. Two records:
// the one in use is published atomically, so a report never reads one half written.
struct ResolvedPath {
  const zstring* source;
  char text[MaxPath];  // the path as given
  char path[MaxPath];  // as resolved
};
ResolvedPath g_resolved[2];
std::atomic<int> g_currentResolved{-1};

void NativePath(char* out, size_t capacity) {
  const char* text = ReportPathText();
  int current = g_currentResolved.load();
  if (current >= 0) {
    const ResolvedPath& resolved = g_resolved[current];
    // Both the pointer and the text are compared, since the string behind an unchanged pointer may
    // have been given new contents.
    if (resolved.source == ErrorLogReportPath && strcmp(resolved.text, text) == 0 && resolved.path[0]) {
      StrCopyBounded(out, capacity, resolved.path);
      return;
    }
  }
  // Changed since it was resolved: '\' still separates folders.
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i] == '\\' ? '/' : text[i];
  out[i] = 0;
}

// Goes on after a partial write and after an interrupting signal; on another error, or when
// nothing is written, the rest is dropped.
void WriteAll(int file, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(file, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= size_t(written);
  }
}

// Days since 1970-01-01 to a civil date.
void CivilFromDays(long days, long* year, int* month, int* day) {
  // Counts from 1 March of year 0 in eras of 400 years (146097 days), so a leap day falls at the
  // end of its year. Day 0 becomes 719468: era 4, year 369 of it, day 306 of that year, shifted
  // month 10, which is 1 January, and January and February add one to the year: 1970.
  days += 719468;
  long era = (days >= 0 ? days : days - 146096) / 146097;
  long dayOfEra = days - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long shifted = (5 * dayOfYear + 2) / 153;
  *day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
  *month = int(shifted < 10 ? shifted + 3 : shifted - 9);
  *year = yearOfEra + era * 400 + (*month <= 2);
}

// Takes values from 0 to 99; with a blank as the leading character 7 gives " 7", with '0' it gives
// "07".
void PutTwoDigits(char* out, int value, char leading) {
  out[0] = value >= 10 ? char('0' + value / 10) : leading;
  out[1] = char('0' + value % 10);
}

}  // namespace

namespace ErrorLog {

void Append(const char* text, size_t length) {
  char path[MaxPath];
  NativePath(path, sizeof path);
  int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  WriteAll(file, text, length);
  close(file);
}

void Refresh() {
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local)) g_utcOffset = local.tm_gmtoff;
  // Fills the record that is not in use: 0 at first and after 1, 1 after 0. The index is stored
  // last, when the record is complete.
  ResolvedPath& next = g_resolved[g_currentResolved.load() == 0 ? 1 : 0];
  next.source = ErrorLogReportPath;
  StrCopyBounded(next.text, sizeof next.text, ReportPathText());
  StrCopyBounded(next.path, sizeof next.path, PlatformResolvePath(next.text).c_str());
  g_currentResolved = int(&next - g_resolved);
}

void FormatLocalTime(char out[26]) { FormatCtime(s64(time(nullptr)) + g_utcOffset.load(), out); }

void FormatCtime(s64 seconds, char out[26]) {
  static const char Days[] = "ThuFriSatSunMonTueWed";  // 1970-01-01 was a Thursday
  static const char Months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Rounds down, also before 1970: -1 second is day -1 with 86399 seconds in it, so Wednesday 31
  // December 1969, 23:59:59.
  long days = long(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
  long inDay = long(seconds - s64(days) * 86400);
  long year;
  int month, day;
  CivilFromDays(days, &year, &month, &day);
  memcpy(out, Days + 3 * (((days % 7) + 7) % 7), 3);
  out[3] = ' ';
  memcpy(out + 4, Months + 3 * (month - 1), 3);
  out[7] = ' ';
  PutTwoDigits(out + 8, day, ' ');
  out[10] = ' ';
  PutTwoDigits(out + 11, int(inDay / 3600), '0');
  out[13] = ':';
  PutTwoDigits(out + 14, int(inDay / 60 % 60), '0');
  out[16] = ':';
  PutTwoDigits(out + 17, int(inDay % 60), '0');
  out[19] = ' ';
  // Four-digit years, as every date this program meets has.
  long y = year < 0 ? 0 : year % 10000;
  for (int i = 23; i >= 20; --i, y /= 10) out[i] = char('0' + y % 10);
  out[24] = '\n';
  out[25] = 0;
}

Piece::Piece() {
  memcpy(m_text, "    ", 4);
  m_length = 4;
}

Piece& Piece::Text(const char* text) {
  while (*text && m_length + 1 < Size) m_text[m_length++] = *text++;
  return *this;
}

// The digits come out lowest first and are copied in reverse. The loop runs at least once, so zero
// prints as "0".
Piece& Piece::Hex(u64 value) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value);
  while (count > 0 && m_length + 1 < Size) m_text[m_length++] = digits[--count];
  return *this;
}

void Piece::Write() { Append(m_text, m_length); }

}  // namespace ErrorLog

void ErrorLogPrintf(const char* format, ...) {
  ErrorLog::Refresh();
  char text[1024] = "    ";
  va_list args;
  va_start(args, format);
  vsnprintf(text + 4, sizeof text - 4, format, args);
  va_end(args);
  ErrorLog::Append(text, strlen(text));
}

void StartErrorLog() {
  ErrorLog::Refresh();
  char path[MaxPath];
  NativePath(path, sizeof path);
  // Only empties or creates the file; the line below is then appended like every other piece. The
  // time brings its own line end, so the format has none.
  int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file >= 0) close(file);
  char now[26];
  ErrorLog::FormatLocalTime(now);
  ErrorLogPrintf("Starting error log on: %s", now);
}
