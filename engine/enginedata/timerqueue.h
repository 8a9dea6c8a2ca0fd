// The timer queue: update objects that are called at intervals, ordered by their next due time.
// Entries name their objects by memory handle; a handle whose object is gone reads as none, and a
// key of 0 marks an entry as dead. Entries lie in one array without gaps.
#pragma once

#include "engine/zstdlib/ztypes.h"

class TimerQueue {
 public:
  struct Entry {
    REF key;
    s32 priority;
    ZTime due;
    Entry* prev;
    Entry* next;
  };
  static constexpr int Capacity = 128;

  // A new entry due at 0, so it fires in the next timer pass, before every entry due later and
  // after those of a smaller or equal priority; null, after an error, when the queue is full.
  Entry* Add(REF key, s32 priority);
  // Moves the entry before the first one that is due later, or at the same time with a greater
  // priority.
  void Reschedule(Entry* entry, ZTime due);
  Entry* Find(REF key);
  // The array's last entry moves into the place of the removed one.
  void Remove(Entry* entry);
  void Clear();
  // Takes over the other queue's entries, in their order, leaving the other empty (a scene pushed
  // over the running one keeps its timers this way).
  void MoveFrom(TimerQueue* other);
  Entry* GetHead() const { return m_head; }
  int GetCount() const { return m_count; }

 private:
  void Unlink(Entry* entry);
  // Links the entry in front of the first entry for which goesBefore is true (at the end without).
  template <class Before>
  void LinkBefore(Entry* entry, Before goesBefore);

  Entry m_entries[Capacity] = {};
  Entry* m_head = nullptr;
  int m_count = 0;
};
