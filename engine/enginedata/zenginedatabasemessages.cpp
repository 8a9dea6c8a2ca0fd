#include <cctype>

#include "engine/enginedata/zenginedatabase.h"

namespace {

// Numbers stay below this.
constexpr u32 MessageNumberLimit = 2048;

std::string LowerCase(const char* name) {
  std::string lower = name ? name : "";
  for (char& c : lower) c = char(tolower(u8(c)));
  return lower;
}

}  // namespace

u16 ZEngineDataBase::RegisterMessageName(const char* name, u16 requested, const char*, int) {
  std::string lower = LowerCase(name);
  for (size_t i = 1; i < m_messageNames.size(); ++i) {
    if (m_messageNames[i] == lower) return u16(i);
  }
  u32 number = requested;
  if (number == 0) {
    // Skip numbers already taken by a requested registration.
    do {
      ++m_lastMessageNumber;
    } while (m_lastMessageNumber < m_messageNames.size() && !m_messageNames[m_lastMessageNumber].empty());
    number = m_lastMessageNumber;
  }
  if (number >= MessageNumberLimit) return 0;
  if (number >= m_messageNames.size()) m_messageNames.resize(number + 1);
  m_messageNames[number] = lower;
  return u16(number);
}

const char* ZEngineDataBase::GetMessageName(u16 number) {
  if (number == 0 || number >= m_messageNames.size() || m_messageNames[number].empty()) return nullptr;
  return m_messageNames[number].c_str();
}

ZGEOM* ZEngineDataBase::GeomFromRef(s32) { return nullptr; }
