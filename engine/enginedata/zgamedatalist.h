// The registries of the game data: a count and a fixed array, filled by appending at index count
// and emptied by moving the last entry into the freed place, so the order is not kept. Nothing is
// ever written past the capacity: a full registry refuses the entry.
//
// ZGameDataList holds non-owning pointers; ZCountedArray holds records by value.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Logs that a full registry of the game data dropped an entry ("WARNING: ...").
void ZGameDataListFull(const char* listName, int capacity);

template <class E, int Capacity>
class ZCountedArray {
 public:
  static constexpr int kCapacity = Capacity;

  // Appends the entry; false (nothing changed) when the array is full.
  bool Append(const E& entry) {
    if (count < 0 || count >= Capacity) return false;
    entries[count++] = entry;
    return true;
  }
  // Appends the entry; a full array drops it with a warning naming the list.
  bool AppendOrWarn(const E& entry, const char* listName) {
    if (Append(entry)) return true;
    ZGameDataListFull(listName, Capacity);
    return false;
  }
  // The index of the first entry equal to the key; -1 when absent.
  template <class K>
  int IndexOf(const K& key) const {
    for (int i = 0; i < count; i++)
      if (entries[i] == key) return i;
    return -1;
  }
  template <class K>
  bool Contains(const K& key) const {
    return IndexOf(key) >= 0;
  }
  // The last entry moves into the place; the index must be below count.
  void RemoveAt(int index) {
    entries[index] = entries[--count];
    entries[count] = E{};
  }
  // Removes the first entry equal to the key; false when absent.
  template <class K>
  bool Remove(const K& key) {
    const int index = IndexOf(key);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }
  // Removes every entry the test answers true for and answers how many went. The entry moved into
  // a freed place is tested in its turn, so two neighbours that both fail both go.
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
    for (int i = 0; i < count; i++) entries[i] = E{};
    count = 0;
  }
  bool IsFull() const { return count >= Capacity; }
  int Size() const { return count; }
  E* begin() { return entries; }
  E* end() { return entries + count; }
  const E* begin() const { return entries; }
  const E* end() const { return entries + count; }

  s32 count = 0;
  E entries[Capacity] = {};
};

template <class T, int Capacity>
using ZGameDataList = ZCountedArray<T*, Capacity>;
