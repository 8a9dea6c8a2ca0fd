// Sorted list of words searched by prefix (tab completion). The words stay the caller's.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZPrefixList {
 public:
  ZPrefixList(const char* const* words, int count);
  ZPrefixList(const ZPrefixList&) = delete;
  ZPrefixList& operator=(const ZPrefixList&) = delete;
  ~ZPrefixList();

  // First word, in sorted order, that begins with the prefix (case-insensitive); null when none.
  const char* FindFirst(const char* prefix);
  // The word before the current one when it also begins with the stored prefix.
  const char* FindPrev();
  // The word after the current one when it also begins with the stored prefix.
  const char* FindNext();

  int Count() const { return m_count; }

 private:
  bool Matches(int index) const;

  const char** m_words = nullptr;
  int m_count = 0;
  char* m_prefix = nullptr;
  int m_index = 0;
};
