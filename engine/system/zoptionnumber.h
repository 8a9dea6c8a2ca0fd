// An option the program reads as a number, declared once with its name and range. Its text becomes
// a value only through ReadSetting (engine/zstdlib/zsettingrange.h): a text that is no finite number
// within the range is said in a line and leaves the setting as it was. Every declaration enters the
// list of the program's numeric options (All), so a test can give each of them odd values.
//
// Declare options at namespace scope (or as static members), so that they are listed before the
// program's entry runs; options whose names are made at run time are listed when they are made.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/ztypes.h"

class zstring;

class ZOptionNumber {
 public:
  struct Entry {
    std::string name;
    ZSettingRange range;
  };

  ZOptionNumber(const char* name, const ZSettingRange& range);

  const char* Name() const { return m_name.c_str(); }
  const ZSettingRange& Range() const { return m_range; }

  // How a blank text reads: refused like any text that is no number, or as 1, for an option that
  // counts as on when given without a value.
  enum class Blank : unsigned char { Refused, On };

  // The option's text from the system's options; false when it is not given.
  bool Given(zstring* text) const;
  // The option's text in force (the system's options', or what a configuration holds for it) into
  // *value; false, said, when it is no number within the range. A refused text leaves the value in
  // force before it: that of the option's last earlier line that reads (read without a word: those
  // lines were replaced, not refused), else *value unchanged. True when *value holds a number the
  // option was given. Options read at every use are refused again at every use: the same text is
  // said once.
  template <typename T>
  bool Take(const char* text, T* value, Blank blank = Blank::Refused) const {
    const char* shown = text ? text : "";
    const bool earlier = TakeEarlierLines(value, blank);
    if (ReadsAsOne(shown, blank)) {
      *value = T(1);
      return true;
    }
    const size_t key = std::hash<std::string_view>{}(shown);
    if (m_refused && *m_refused == key) return earlier;
    if (ReadSetting(Name(), shown, m_range, value)) return true;
    m_refused = key;
    return earlier;
  }
  // The given option's number into *value; false, *value unchanged, when it is not given or no line
  // of it reads.
  template <typename T>
  bool Read(T* value) const;
  // A text of this option as a switch: any number but 0 is on.
  bool TakeSwitch(const char* text, bool* on, Blank blank = Blank::Refused) const;
  // The given option's number as a switch.
  bool ReadSwitch(bool* on) const;
  // The same for an option that counts as on when given without a value.
  bool ReadPresenceSwitch(bool* on) const;

  // Every numeric option declared, once each by name (any case), in the order of declaration.
  static const std::vector<Entry>& All();

 private:
  static bool ReadsAsOne(const char* text, Blank blank) { return blank == Blank::On && IsBlankSetting(text); }
  // The option's earlier lines (ZSysInterface::GetEarlierOptionValues) read into *value, each that
  // reads over the one before, without a word; true when one did.
  template <typename T>
  bool TakeEarlierLines(T* value, Blank blank) const {
    bool taken = false;
    for (const std::string& text : EarlierLines()) {
      if (ReadsAsOne(text.c_str(), blank)) {
        *value = T(1);
        taken = true;
      } else if (ParseSetting(text.c_str(), m_range, value)) {
        taken = true;
      }
    }
    return taken;
  }
  // The texts of the option's earlier lines, first to last; none without a system interface.
  const std::vector<std::string>& EarlierLines() const;

  std::string m_name;
  ZSettingRange m_range;
  // The text refused last, by its hash: the option outlives the memory system, so it keeps no
  // block of it.
  mutable std::optional<size_t> m_refused;
};
