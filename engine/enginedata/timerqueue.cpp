/*
 * Keeps the used entries packed at the front of a fixed array while prev and next thread them in
 * firing order. Add and Reschedule both place an entry through LinkBefore, with a comparison of
 * their own. Remove and MoveFrom put entries at new addresses, so an Entry pointer kept across
 * them may name another timer or none.
 */
#include "engine/enginedata/timerqueue.h"

#include "engine/system/zsyscom.h"

template <class Before>
void TimerQueue::LinkBefore(Entry* entry, Before goesBefore) {
  Entry* prev = nullptr;
  Entry* at = m_head;
  while (at && !goesBefore(at)) {
    prev = at;
    at = at->next;
  }
  entry->prev = prev;
  entry->next = at;
  (prev ? prev->next : m_head) = entry;
  if (at) at->prev = entry;
}

void TimerQueue::Unlink(Entry* entry) {
  (entry->prev ? entry->prev->next : m_head) = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  entry->prev = entry->next = nullptr;
}

TimerQueue::Entry* TimerQueue::Add(REF key, s32 priority) {
  if (m_count == Capacity) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Timer queue is full (%d entries): a timer was not added",
                                    Capacity);
    return nullptr;
  }
  Entry* entry = &m_entries[m_count++];
  *entry = {key, priority, 0, nullptr, nullptr};
  // A nonzero due ends the search, so the entry stays among those due at 0: with priorities 1 and
  // 3 there, a new 3 goes after both.
  LinkBefore(entry, [priority](const Entry* at) { return at->due != 0 || at->priority > priority; });
  return entry;
}

void TimerQueue::Reschedule(Entry* entry, ZTime due) {
  Unlink(entry);
  entry->due = due;
  LinkBefore(entry, [entry](const Entry* at) {
    return at->due > entry->due || (at->due == entry->due && at->priority > entry->priority);
  });
}

TimerQueue::Entry* TimerQueue::Find(REF key) {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].key == key) return &m_entries[i];
  }
  return nullptr;
}

void TimerQueue::Remove(Entry* entry) {
  // Unlinking first also corrects the links of the last entry when it is a neighbour, so the copy
  // below carries valid ones.
  Unlink(entry);
  Entry* last = &m_entries[--m_count];
  if (entry == last) return;
  // The last entry takes the freed place; its neighbours follow it there.
  *entry = *last;
  (entry->prev ? entry->prev->next : m_head) = entry;
  if (entry->next) entry->next->prev = entry;
}

void TimerQueue::Clear() {
  m_head = nullptr;
  m_count = 0;
}

void TimerQueue::MoveFrom(TimerQueue* other) {
  if (other == this) return;
  m_count = other->m_count;
  // The links point into the other's array: each keeps its index here.
  auto here = [this, other](Entry* entry) {
    return entry ? m_entries + (entry - other->m_entries) : nullptr;
  };
  for (int i = 0; i < m_count; ++i) {
    m_entries[i] = other->m_entries[i];
    m_entries[i].prev = here(other->m_entries[i].prev);
    m_entries[i].next = here(other->m_entries[i].next);
  }
  m_head = here(other->m_head);
  other->Clear();
}
