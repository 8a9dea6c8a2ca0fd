/*
 * Keeps a bounded array of goals in ascending priority, so the highest is the last element and
 * popping it is a decrement. Add finds the slot by walking up from the bottom, and removals close
 * the gap as one run, which preserves the order. The active goal is a separate copy that only
 * Announced and Load replace, so it can name a goal that has since left the array.
 */
#include "LWBackground/statequeue.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"

StateQueue::Insert StateQueue::Add(const GoalEntry& entry, u32* index) {
  if (m_count >= Capacity) {
    ZLOG("WARNING: Goal stack full");
    return Insert::Full;
  }
  u32 at = 0;
  for (; at < m_count; at++) {
    // Compared before the priority test, so the entry that ends the walk is checked too.
    if (m_entries[at].Is(entry.goal, entry.target)) return Insert::Duplicate;
    if (m_entries[at].priority > entry.priority) break;
  }
  // Shifts from the top down, since going upward would overwrite entries not yet copied. With
  // priorities 5, 10, 10, 20 a new 10 lands at index 3, above its equals.
  for (u32 i = m_count; i > at; i--) m_entries[i] = m_entries[i - 1];
  m_entries[at] = entry;
  m_count++;
  if (index) *index = at;
  return Insert::Done;
}

void StateQueue::Announced() {
  if (!m_count) return;
  for (u32 i = 0; i < m_count; i++) m_entries[i].age = s16(m_entries[i].age + 1);
  // Stopping one short spares the top. After a removal the next entry has moved into i, so i
  // stays.
  for (u32 i = 0; i + 1 < m_count;) {
    const GoalEntry& entry = m_entries[i];
    if (entry.maxAge != 0 && entry.age >= entry.maxAge) {
      RemoveAt(i);
    } else {
      i++;
    }
  }
  m_active = Top();
}

int StateQueue::FindLowest(s32 goal) const {
  for (u32 i = 0; i < m_count; i++)
    if (m_entries[i].goal == goal) return int(i);
  return -1;
}

int StateQueue::FindLowest(s32 goal, s32 target) const {
  for (u32 i = 0; i < m_count; i++)
    if (m_entries[i].Is(goal, target)) return int(i);
  return -1;
}

void StateQueue::PopAbove(s32 level) {
  while (m_count && s32(Top().priority) > level) PopTop();
}

void StateQueue::PopAtOrAbove(s32 level) {
  while (m_count && s32(Top().priority) >= level) PopTop();
}

void StateQueue::RemoveInRange(s32 high, s32 low) {
  // With high 20 and low 10, priorities 5, 10, 15, 30 give the run from 1 to 3, and two entries
  // go.
  RemoveFirstRun([=](s32 p) { return low <= p && p <= high; }, [=](s32 p) { return p > high; });
}

void StateQueue::RemoveBetween(s32 high, s32 low) {
  RemoveFirstRun([=](s32 p) { return low < p && p < high; }, [=](s32 p) { return p >= high; });
}

template <class Inside, class End>
void StateQueue::RemoveFirstRun(Inside inside, End end) {
  u32 first = 0;
  while (first < m_count && !inside(s32(m_entries[first].priority))) first++;
  u32 last = first;
  while (last < m_count && !end(s32(m_entries[last].priority))) last++;
  RemoveRun(first, last);
}

void StateQueue::RemoveRun(u32 first, u32 end) {
  // An empty run ends here, as when no entry passed the inside test.
  if (first >= end || end > m_count) return;
  const u32 removed = end - first;
  for (u32 i = first; i + removed < m_count; i++) m_entries[i] = m_entries[i + removed];
  m_count -= removed;
}

void StateQueue::SaveEntry(ZSaveGame* writer, const GoalEntry& entry) {
  writer->Write(entry.priority)->Write(entry.goal)->Write(entry.target)->Write(entry.age);
  writer->Write(u8(entry.maxAge))->Write(u8(entry.maxAge < 0 ? 0xFF : 0));
}

GoalEntry StateQueue::LoadEntry(ZLoadGame* reader) {
  GoalEntry entry{};
  u8 maxAge = 0, sign = 0;
  reader->ReadRecord(&entry.priority, &entry.goal, &entry.target, &entry.age, &maxAge, &sign);
  // The sign byte is read only to keep the reader's position; the sign is derived again from the
  // age.
  entry.maxAge = s8(maxAge);
  entry.maxAgeSign = s8(entry.maxAge < 0 ? -1 : 0);
  return entry;
}

void StateQueue::Save(ZSaveGame* writer) const {
  writer->Write(m_count);
  for (u32 i = 0; i < m_count; i++) SaveEntry(writer, m_entries[i]);
  SaveEntry(writer, m_active);
}

bool StateQueue::Load(ZLoadGame* reader) {
  u32 count = 0;
  reader->Read(&count);
  // Subtracting from the capacity cannot wrap, while adding a huge saved count to m_count could.
  if (count > Capacity - m_count) {
    ZLOG("ERROR: A saved goal stack of %u entries does not fit behind the %u present", count, m_count);
    reader->SetFailed();
    return false;
  }
  for (u32 i = 0; i < count; i++) m_entries[m_count++] = LoadEntry(reader);
  m_active = LoadEntry(reader);
  return !reader->HasFailed();
}
