// The clue record of the player profile. In an area's hub the characters give the player clues:
// text keys of the hub's text section, each told only while two mission variables have given
// values. The record picks the clue to tell for a sub-zone, preferring the clues told least often,
// and keeps how often each was told in GlobalCom ("Clues", "CluesInitialized"), so the counts
// survive level changes without being part of the profile record.
//
// A clue belongs to the group named by the last two characters of its key ("..._Bridge3A" to
// "3A", "..._Comment03All" to "ll"). Groups only grow: an available clue joins its group and stays
// there. Keys are not copied: they must outlive the record (the static clue tables).
#pragma once

#include "engine/zstdlib/ztypes.h"

class CSaveMissions;

// What a clue pick hands out: the text section and the clue's key within it.
struct CClueText {
  const char* section = nullptr;
  const char* textKey = nullptr;
};

class CClueGroup {
 public:
  static constexpr int MaxIndices = 16;
  static constexpr int KeyLength = 2;

  // Keeps the first two characters of the key (fewer when it ends sooner).
  void SetKey(const char* key);
  const char* GetKey() const { return m_key; }
  // Appends the clue index when absent and fewer than 16 are listed.
  void Add(s32 index);
  // Removes every occurrence, moving the last index into its place.
  void Remove(s32 index);
  // The record's use counts (16 bytes), which the group's picks read and count up.
  void SetUseCounts(u8* counts) { m_useCounts = counts; }
  u8* GetUseCounts() const { return m_useCounts; }
  s32 GetCount() const { return m_count; }
  s32 GetIndex(int n) const { return n >= 0 && n < m_count ? m_indices[n] : -1; }

 private:
  char m_key[KeyLength + 1] = {};
  s32 m_indices[MaxIndices] = {};
  s32 m_count = 0;
  u8* m_useCounts = nullptr;
};

class CClues {
 public:
  static constexpr int MaxClues = 16;
  static constexpr int MaxGroups = 6;
  static constexpr const char* UseCountsKey = "Clues";
  static constexpr u32 UseCountsKeyLength = 5;
  static constexpr const char* InitializedKey = "CluesInitialized";

  CClues();
  CClues(const CClues&) = delete;
  CClues& operator=(const CClues&) = delete;

  // The missions object the conditions are read from (not owned); null leaves every clue out.
  void SetProfile(CSaveMissions* missions) { m_missions = missions; }
  void SetSection(const char* section) { m_section = section; }
  const char* GetSection() const { return m_section; }

  // Adds a clue told while (variable 1 is non-zero) == value 1 and (variable 2 is non-zero) ==
  // value 2; a null variable 2 repeats the first condition. Ignored when the key is listed already
  // or 16 clues exist.
  void AddClue(const char* textKey, const char* variable1, s32 value1, const char* variable2, s32 value2);
  // The group of that exact key; absent, a new group when fewer than 6 exist, else null. A key of
  // another length than two names no group (null).
  CClueGroup* FindClue(const char* groupKey);
  // Adds the clue to the group named by the last two characters of its key; a shorter key joins
  // none.
  void AddClueToGroup(s32 index);
  // The clue's key; null past the count.
  const char* GetClueTextKey(s32 index) const;
  // Picks the clue to tell in the group: the use counts are loaded, every available clue joins its
  // group, and the group's least told clue (a random one among equals) is counted and stored. False
  // with an empty output when there is no group key, no room for the group or no clue in it.
  bool GetClueText(const char* groupKey, CClueText* out, s32* index);
  // The group's least told clue (a random one among equals), counted up; -1 when the group lists
  // none.
  s32 PickClue(CClueGroup* group);

  // Reads "Clues" into the use counts when "CluesInitialized" is set.
  void LoadUseCounts();
  // Writes the use counts under "Clues" and sets "CluesInitialized".
  void Store();
  // Clears "CluesInitialized": the next read keeps the counts in memory.
  void Reset();
  // Forgets every clue, group and use count, as a new object starts; the missions object stays.
  void Clear();

  s32 GetClueCount() const { return m_clueCount; }
  s32 GetGroupCount() const { return m_groupCount; }
  u8 GetUseCount(s32 index) const { return index >= 0 && index < MaxClues ? m_useCounts[index] : 0; }
  void SetUseCount(s32 index, u8 count) {
    if (index >= 0 && index < MaxClues) m_useCounts[index] = count;
  }

 private:
  struct Clue {
    const char* textKey;
    const char* variable1;
    const char* variable2;
    u8 value1;
    u8 value2;
  };

  bool IsAvailable(const Clue& clue) const;
  bool ConditionHolds(const char* variable, u8 value) const;
  void GroupAvailableClues();

  const char* m_section = nullptr;
  CSaveMissions* m_missions = nullptr;
  Clue m_clues[MaxClues] = {};
  u8 m_useCounts[MaxClues] = {};
  CClueGroup m_groups[MaxGroups];
  s32 m_clueCount = 0;
  s32 m_groupCount = 0;
};
