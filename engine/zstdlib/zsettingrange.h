// How a number typed at the console or held as an option's text becomes the value of a setting
// (a console variable, an option). This is the one place where that happens: console variables
// (cconsolecommand.h) and numeric options (engine/system/zoptionnumber.h) read through it.
//
// The text must be one number as the "C" locale writes it, blanks around it at most. The number
// must be finite and within the setting's range, which is never wider than the setting's type
// holds. Anything else is refused in one line that names the setting, its range and the text, and
// the setting keeps its value; a range that holds numbers beyond it to its ends says so too. So no
// NaN, no infinity and no number too large for an integer conversion gets past this point.
#pragma once

#include <algorithm>
#include <limits>
#include <type_traits>

struct ZSettingRange {
  // What becomes of a finite number beyond the range: refused, or held to the nearer end.
  enum Beyond : unsigned char { Refused, Held };

  double low;
  double high;
  Beyond beyond = Refused;

  // The range narrowed to the values of T.
  template <typename T>
  constexpr ZSettingRange For() const {
    static_assert(std::is_floating_point_v<T> || sizeof(T) <= 4, "a double holds every value of T");
    return {std::max(low, double(std::numeric_limits<T>::lowest())),
            std::min(high, double(std::numeric_limits<T>::max())), beyond};
  }
};

// An on-off setting: 0 is off, 1 on.
inline constexpr ZSettingRange SwitchRange{0.0, 1.0};
// A setting that takes any number its type holds (For narrows the range to the type), for one
// whose every use copes with any value.
inline constexpr ZSettingRange AnyNumberRange{std::numeric_limits<double>::lowest(),
                                              std::numeric_limits<double>::max()};

// The text's number for the setting named: true with *number set when the text is a finite number
// within the range (or held to it, said); false, said, *number untouched, otherwise. current is
// the value the setting keeps, for the line.
bool ReadSettingNumber(const char* name, const char* text, const ZSettingRange& range, double current,
                       double* number);

// The same without a word: true with *number set (held to the range where it holds beyond it)
// when ReadSettingNumber would take the text; false, *number untouched, otherwise.
bool ParseSettingNumber(const char* text, const ZSettingRange& range, double* number);

// The same into a setting of type T; an integer takes the number's whole part.
template <typename T>
bool ReadSetting(const char* name, const char* text, const ZSettingRange& range, T* value) {
  double number = 0.0;
  if (!ReadSettingNumber(name, text, range.For<T>(), double(*value), &number)) return false;
  *value = static_cast<T>(number);
  return true;
}

// The same without a word (ParseSettingNumber).
template <typename T>
bool ParseSetting(const char* text, const ZSettingRange& range, T* value) {
  double number = 0.0;
  if (!ParseSettingNumber(text, range.For<T>(), &number)) return false;
  *value = static_cast<T>(number);
  return true;
}

// True when the text holds nothing but blanks (or is null): a console variable given no value.
bool IsBlankSetting(const char* text);
