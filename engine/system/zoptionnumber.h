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

  // The option's text from the system's options; false when it is not given.
  bool Given(zstring* text) const;
  // A text of this option (from the system's options or elsewhere) into *value; false, said, with
  // *value unchanged when it is no number within the range. Options read at every use are refused
  // again at every use: the same text is said once.
  template <typename T>
  bool Take(const char* text, T* value) const {
    const char* shown = text ? text : "";
    const size_t key = std::hash<std::string_view>{}(shown);
    if (m_refused && *m_refused == key) return false;
    if (ReadSetting(Name(), shown, m_range, value)) return true;
    m_refused = key;
    return false;
  }
  // The given option's number into *value; false, *value unchanged, when it is not given or refused.
  template <typename T>
  bool Read(T* value) const;
  // A text of this option as a switch: any number but 0 is on.
  bool TakeSwitch(const char* text, bool* on) const;
  // The given option's number as a switch.
  bool ReadSwitch(bool* on) const;
  // The same for an option that counts as on when given without a value.
  bool ReadPresenceSwitch(bool* on) const;

  // Every numeric option declared, once each by name (any case), in the order of declaration.
  static const std::vector<Entry>& All();

 private:
  std::string m_name;
  ZSettingRange m_range;
  // The text refused last, by its hash: the option outlives the memory system, so it keeps no
  // block of it.
  mutable std::optional<size_t> m_refused;
};
