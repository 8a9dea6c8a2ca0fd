// A registry of the game data: a count and a fixed array of non-owning pointers. Entries are
// appended at index count and removed by moving the last entry into the freed place, so the order
// is not kept. Nothing is ever written past the capacity: a full list refuses the entry.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Logs that a full registry of the game data dropped an entry ("WARNING: ...").
void ZGameDataListFull(const char* listName, int capacity);

template <class T, int Capacity>
class ZGameDataList {
 public:
  static constexpr int kCapacity = Capacity;

  // Appends the entry; false (nothing changed) when the list is full.
  bool Append(T* entry) {
    if (count >= Capacity) return false;
    entries[count++] = entry;
    return true;
  }
  // Appends the entry; a full list drops it with a warning naming the list.
  bool AppendOrWarn(T* entry, const char* listName) {
    if (Append(entry)) return true;
    ZGameDataListFull(listName, Capacity);
    return false;
  }
  // The index of the first entry naming it; -1 when absent.
  int IndexOf(const T* entry) const {
    for (int i = 0; i < count; i++)
      if (entries[i] == entry) return i;
    return -1;
  }
  bool Contains(const T* entry) const { return IndexOf(entry) >= 0; }
  // The last entry moves into the place; the index must be below count.
  void RemoveAt(int index) {
    entries[index] = entries[--count];
    entries[count] = nullptr;
  }
  // Removes the first entry naming it; false when absent.
  bool Remove(const T* entry) {
    const int index = IndexOf(entry);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }
  // Removes every entry the test answers true for, and answers how many went. The entry moved into
  // a freed place is tested in its turn as well.
  template <class Test>
  int RemoveIf(Test test) {
    int removed = 0;
    for (int i = 0; i < count;) {
      if (test(entries[i])) {
        RemoveAt(i);
        removed++;
      } else {
        i++;
      }
    }
    return removed;
  }
  void Clear() {
    for (int i = 0; i < count; i++) entries[i] = nullptr;
    count = 0;
  }
  bool IsFull() const { return count >= Capacity; }
  T* const* begin() const { return entries; }
  T* const* end() const { return entries + count; }

  s32 count = 0;
  T* entries[Capacity] = {};
};
