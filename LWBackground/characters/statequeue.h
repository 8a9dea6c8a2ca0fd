// An actor's goal stack: up to 16 goals, each a state of the actor's script with a target, sorted
// by priority with the top (highest) last; among equal priorities the newest is highest. Beside the
// stack it keeps the active goal, a copy of the goal last announced to the script.
//
// The queue only keeps and orders the entries. Announcing a goal (sending it to the actor's
// script) is the actor's; the queue gives the steps that follow an announcement (ageing, expiry and
// the copy into the active record) in Announced.
//
// The saved form: the count, every entry bottom first as its six fields (16 bytes), then the
// active record the same way. A load appends behind the entries present and fails, taking nothing,
// when the saved entries would not fit.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

// One goal; its six fields are its 16-byte saved and scripted form.
struct GoalEntry {
  u32 priority;   // 0 is never pushed
  s32 goal;       // a state address of the actor's script
  s32 target;     // GeomRef, or 0
  s16 age;        // announcements since it was pushed
  s8 maxAge;      // 0: never expires
  s8 maxAgeSign;  // 0, or -1 for a negative maximum age

  bool Is(s32 g, s32 t) const { return goal == g && target == t; }
  static GoalEntry Make(u32 priority, s32 goal, s32 target, s8 maxAge) {
    return {priority, goal, target, 0, maxAge, s8(maxAge < 0 ? -1 : 0)};
  }
};
static_assert(sizeof(GoalEntry) == 16);

class StateQueue {
 public:
  static constexpr u32 Capacity = 16;
  static constexpr u32 EntryBytes = 16;

  // What an insertion did.
  enum class Insert { Done, Full, Duplicate };

  u32 GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  // Entry i counted from the bottom; the caller keeps i below the count.
  const GoalEntry& At(u32 i) const { return m_entries[i]; }
  const GoalEntry& Top() const { return m_entries[m_count - 1]; }
  const GoalEntry& GetActive() const { return m_active; }

  // Puts the entry below the first one of a higher priority (unsigned), else on top; *index is
  // where it went. A full stack logs "WARNING: Goal stack full". Duplicates (the same goal and
  // target) are looked for only among the entries the walk passes before it stops.
  Insert Add(const GoalEntry& entry, u32* index);
  // After the top was announced: every entry ages by one, the entries below the top whose maximum
  // age is reached go, and the active record becomes the top.
  void Announced();

  // The lowest entry with the goal (and target); -1 when none.
  int FindLowest(s32 goal) const;
  int FindLowest(s32 goal, s32 target) const;
  // Removes entry i; those above move down.
  void RemoveAt(u32 i) { RemoveRun(i, i + 1); }
  void PopTop() { m_count--; }
  // Pops while the top's priority (signed) is above the level, or at least the level.
  void PopAbove(s32 level);
  void PopAtOrAbove(s32 level);
  // Removes the entries with low <= priority <= high (signed), or low < priority < high.
  void RemoveInRange(s32 high, s32 low);
  void RemoveBetween(s32 high, s32 low);

  void Save(ZSaveGame* writer) const;
  // False, with the reader failed, when the saved count exceeds the room left.
  bool Load(ZLoadGame* reader);

 private:
  // The run from the first entry the inside test accepts up to the first one from there that the
  // end test accepts goes in one move.
  template <class Inside, class End>
  void RemoveFirstRun(Inside inside, End end);
  void RemoveRun(u32 first, u32 end);
  static void SaveEntry(ZSaveGame* writer, const GoalEntry& entry);
  static GoalEntry LoadEntry(ZLoadGame* reader);

  u32 m_count = 0;
  GoalEntry m_entries[Capacity] = {};
  GoalEntry m_active = {};
};
