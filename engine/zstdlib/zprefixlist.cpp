/*
 * Keeps a sorted table of word pointers and a cursor into it. FindFirst stores the prefix and sets
 * the cursor; FindPrev and FindNext then step it. Sorting puts the words that share a prefix side
 * by side, so testing the direct neighbour is enough.
 */
#include "engine/zstdlib/zprefixlist.h"

#include <cstdlib>
#include <cstring>

#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

ZPrefixList::ZPrefixList(const char* const* words, int count) {
  if (!words || count <= 0) return;
  // Only the pointers are copied: sorting leaves the caller's array alone, but the strings must
  // outlive this object.
  m_words = static_cast<const char**>(EngineAlloc(size_t(count) * sizeof(const char*)));
  if (!m_words) return;
  m_count = count;
  memcpy(m_words, words, size_t(count) * sizeof(const char*));
  SortNoCase(m_words, size_t(count));
}

ZPrefixList::~ZPrefixList() {
  EngineFree(m_prefix);
  EngineFree(m_words);
}

bool ZPrefixList::Matches(int index) const {
  return StrNCmpNoCase(m_words[index], m_prefix, strlen(m_prefix)) == 0;
}

const char* ZPrefixList::FindFirst(const char* prefix) {
  EngineFree(m_prefix);
  m_prefix = nullptr;
  if (!prefix) return nullptr;
  size_t length = strlen(prefix);
  m_prefix = static_cast<char*>(EngineAlloc(length + 1));
  if (!m_prefix) return nullptr;
  memcpy(m_prefix, prefix, length + 1);
  for (int i = 0; i < m_count; ++i) {
    if (Matches(i)) {
      m_index = i;
      return m_words[i];
    }
  }
  return nullptr;
}

const char* ZPrefixList::FindPrev() {
  if (!m_prefix || m_index <= 0 || m_index > m_count || !Matches(m_index - 1)) return nullptr;
  return m_words[--m_index];
}

const char* ZPrefixList::FindNext() {
  // The cursor moves only on success, so a failed step at either end leaves the current word in
  // place.
  if (!m_prefix || m_index < 0 || m_index + 1 >= m_count || !Matches(m_index + 1)) return nullptr;
  return m_words[++m_index];
}
