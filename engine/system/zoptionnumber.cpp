/*
 * Gathers each declared numeric option in one shared list and reads its text as a number or a
 * switch. The readers fetch the text through Given and hand it to Take, which falls back on
 * EarlierLines when it refuses that text.
 */
#include "engine/system/zoptionnumber.h"

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Built on first call, so constructors running during static initialisation in other files find it
// ready.
std::vector<ZOptionNumber::Entry>& Entries() {
  static std::vector<ZOptionNumber::Entry> entries;
  return entries;
}

}  // namespace

ZOptionNumber::ZOptionNumber(const char* name, const ZSettingRange& range) : m_name(name), m_range(range) {
  for (const Entry& entry : Entries()) {
    // The first declaration's range stays listed; this object still reads with its own.
    if (StrCmpNoCase(entry.name.c_str(), name) == 0) return;
  }
  Entries().push_back({m_name, m_range});
}

const std::vector<ZOptionNumber::Entry>& ZOptionNumber::All() { return Entries(); }

bool ZOptionNumber::Given(zstring* text) const {
  return SysInterface && SysInterface->GetOption(Name(), text);
}

const std::vector<std::string>& ZOptionNumber::EarlierLines() const {
  static const std::vector<std::string> none;
  const std::vector<std::string>* lines =
      SysInterface ? SysInterface->GetEarlierOptionValues(Name()) : nullptr;
  return lines ? *lines : none;
}

template <typename T>
bool ZOptionNumber::Read(T* value) const {
  zstring text;
  return Given(&text) && Take(text.c_str(), value);
}

// Read's body is visible only here, so another value type needs its own line.
template bool ZOptionNumber::Read(float*) const;
template bool ZOptionNumber::Read(double*) const;
template bool ZOptionNumber::Read(s32*) const;
template bool ZOptionNumber::Read(u8*) const;

bool ZOptionNumber::TakeSwitch(const char* text, bool* on, Blank blank) const {
  s32 number = *on ? 1 : 0;
  // With earlier line "1" and refused text "abc", Take yields 1: on.
  if (!Take(text, &number, blank)) return false;
  *on = number != 0;
  return true;
}

bool ZOptionNumber::ReadSwitch(bool* on) const {
  zstring text;
  return Given(&text) && TakeSwitch(text.c_str(), on);
}

bool ZOptionNumber::ReadPresenceSwitch(bool* on) const {
  zstring text;
  return Given(&text) && TakeSwitch(text.c_str(), on, Blank::On);
}
