#include "engine/zstdlib/zsettingrange.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/system/zsyscom.h"

namespace {

constexpr const char* Blanks = " \t\r\n";

// A number as a person reads it: a whole number of up to 15 digits in full ("1000000",
// "-2147483648"), any other as the shortest text that reads back as it ("0.1", "1e+300").
std::string Shown(double value) {
  char text[32];
  const bool whole = std::fabs(value) < 1e15 && value == std::trunc(value);
  const auto [end, error] = whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                  : std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

// The text's one number between blanks; false when there is none, or more than a number, or a
// number that no double holds. from_chars reads the "C" locale's form whatever the program's.
bool ParseNumber(const char* text, double* number) {
  const char* begin = text + strspn(text, Blanks);
  const char* end = begin + strlen(begin);
  while (end > begin && strchr(Blanks, end[-1])) --end;
  if (begin < end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, *number);
  return begin < end && error == std::errc() && stop == end;
}

bool IsHeld(const ZSettingRange& range) {
  return range.beyond == ZSettingRange::Held && range.low <= range.high;
}

}  // namespace

bool ParseSettingNumber(const char* text, const ZSettingRange& range, double* number) {
  double read = 0.0;
  if (!ParseNumber(text ? text : "", &read) || !std::isfinite(read)) return false;
  if (!IsHeld(range) && !(read >= range.low && read <= range.high)) return false;
  *number = std::clamp(read, range.low, range.high);
  return true;
}

bool ReadSettingNumber(const char* name, const char* text, const ZSettingRange& range, double current,
                       double* number) {
  const char* shown = text ? text : "";
  if (!ParseSettingNumber(shown, range, number)) {
    ZLOG("ERROR: %s needs a finite number from %s to %s: '%s'; it stays %s", name, Shown(range.low).c_str(),
         Shown(range.high).c_str(), shown, Shown(current).c_str());
    return false;
  }
  double read = 0.0;
  ParseNumber(shown, &read);
  if (*number != read) {
    ZLOG("WARNING: %s takes a number from %s to %s: '%s' is held to %s", name, Shown(range.low).c_str(),
         Shown(range.high).c_str(), shown, Shown(*number).c_str());
  }
  return true;
}

bool IsBlankSetting(const char* text) { return !text || text[strspn(text, Blanks)] == 0; }
