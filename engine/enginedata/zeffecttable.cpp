/*
 * Answers effect look-ups with pointers into the table's own storage, so a Set that grows the
 * vector makes record pointers handed out earlier invalid.
 */
#include "engine/enginedata/zeffecttable.h"

const ZEffectTemplate* ZEffectTable::Find(u32 index) const {
  if (index >= m_entries.size() || !m_entries[index].set) return nullptr;
  return &m_entries[index].record;
}

void ZEffectTable::Set(u32 index, const ZEffectTemplate& record) {
  // Setting index 5 in an empty table makes six entries, of which 0 to 4 stay unset.
  if (index >= m_entries.size()) m_entries.resize(size_t(index) + 1);
  m_entries[index] = {true, record};
}

const std::string* ZEffectTable::FindGroup(u32 key) const {
  const auto found = m_groups.find(key);
  return found == m_groups.end() ? nullptr : &found->second;
}
