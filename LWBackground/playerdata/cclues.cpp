/*
 * Chooses which clue to tell for a two-character group key, favouring those told least. A clue's
 * position in the table also indexes its use count and is what the groups list. GetClueText runs
 * the whole pick: it loads the stored counts, groups the clues whose conditions hold, lets
 * PickClue choose and count one, and stores the counts again. The groups share the record's single
 * count array, so what PickClue counts up is what Store writes. Without a missions object from
 * SetProfile, a pick adds no clues to the groups.
 */
#include "LWBackground/cclues.h"

#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/csavemissions.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

void CClueGroup::SetKey(const char* key) {
  size_t length = key ? strnlen(key, KeyLength) : 0;
  memcpy(m_key, key, length);
  m_key[length] = 0;
}

void CClueGroup::Add(s32 index) {
  if (m_count >= MaxIndices) return;
  for (int i = 0; i < m_count; ++i) {
    // Each GetClueText call groups the available clues again, so without this check repeats would
    // fill the 16 places.
    if (m_indices[i] == index) return;
  }
  m_indices[m_count++] = index;
}

void CClueGroup::Remove(s32 index) {
  for (int i = 0; i < m_count;) {
    if (m_indices[i] == index) {
      // The index stays put because the value moved in is unchecked. Removing 4 from {4, 7, 4}
      // brings in the last 4, then 7, leaving {7}.
      m_indices[i] = m_indices[--m_count];
    } else {
      ++i;
    }
  }
}

CClues::CClues() {
  for (CClueGroup& group : m_groups) group.SetUseCounts(m_useCounts);
}

void CClues::AddClue(const char* textKey, const char* variable1, s32 value1, const char* variable2,
                     s32 value2) {
  if (!textKey || m_clueCount >= MaxClues) return;
  for (int i = 0; i < m_clueCount; ++i) {
    if (strcmp(m_clues[i].textKey, textKey) == 0) return;
  }
  // A null variable reads as unset in ConditionHolds, so a missing second condition copies the
  // first rather than adding a test of its own.
  if (!variable2) {
    variable2 = variable1;
    value2 = value1;
  }
  m_clues[m_clueCount] = Clue{textKey, variable1, variable2, u8(value1), u8(value2)};
  m_useCounts[m_clueCount] = 0;
  ++m_clueCount;
}

CClueGroup* CClues::FindClue(const char* groupKey) {
  if (!groupKey || strlen(groupKey) != CClueGroup::KeyLength) return nullptr;
  for (int i = 0; i < m_groupCount; ++i) {
    if (strcmp(m_groups[i].GetKey(), groupKey) == 0) return &m_groups[i];
  }
  if (m_groupCount >= MaxGroups) return nullptr;
  CClueGroup* group = &m_groups[m_groupCount++];
  group->SetKey(groupKey);
  return group;
}

void CClues::AddClueToGroup(s32 index) {
  const char* key = GetClueTextKey(index);
  if (!key) return;
  size_t length = strlen(key);
  if (length < CClueGroup::KeyLength) return;
  CClueGroup* group = FindClue(key + length - CClueGroup::KeyLength);
  if (group) group->Add(index);
}

const char* CClues::GetClueTextKey(s32 index) const {
  return index >= 0 && index < m_clueCount ? m_clues[index].textKey : nullptr;
}

bool CClues::ConditionHolds(const char* variable, u8 value) const {
  s32 set = variable && m_missions->GetLevelVar(variable) != 0 ? 1 : 0;
  // The variable is reduced to 0 or 1 first: a level variable of 5 satisfies an expected 1, but an
  // expected 5 is never met.
  return set == value;
}

bool CClues::IsAvailable(const Clue& clue) const {
  return ConditionHolds(clue.variable1, clue.value1) && ConditionHolds(clue.variable2, clue.value2);
}

void CClues::GroupAvailableClues() {
  if (!m_missions) return;
  for (int i = 0; i < m_clueCount; ++i) {
    if (IsAvailable(m_clues[i])) AddClueToGroup(i);
  }
}

bool CClues::GetClueText(const char* groupKey, CClueText* out, s32* index) {
  *out = CClueText();
  LoadUseCounts();
  GroupAvailableClues();
  if (!groupKey || !*groupKey) return false;
  CClueGroup* group = FindClue(groupKey);
  if (!group) return false;
  s32 picked = PickClue(group);
  if (picked < 0) return false;
  out->section = m_section;
  out->textKey = m_clues[picked].textKey;
  if (index) *index = picked;
  Store();
  return true;
}

s32 CClues::PickClue(CClueGroup* group) {
  u8* counts = group->GetUseCounts();
  if (!counts || group->GetCount() == 0) return -1;
  u8 least = 255;
  for (int n = 0; n < group->GetCount(); ++n) {
    if (counts[group->GetIndex(n)] < least) least = counts[group->GetIndex(n)];
  }
  s32 candidates[CClueGroup::MaxIndices];
  int found = 0;
  for (int n = 0; n < group->GetCount(); ++n) {
    if (counts[group->GetIndex(n)] == least) candidates[found++] = group->GetIndex(n);
  }
  int chosen = int(EngineRandomUnit() * float(found));
  // With 3 candidates, a random value of 0.5 gives 1.5, cut to 1; a value of 1.0 would give 3, one
  // past the end, and is brought back to 2.
  if (chosen >= found) chosen = found - 1;
  if (chosen < 0) chosen = 0;
  s32 index = candidates[chosen];
  ++counts[index];
  return index;
}

void CClues::LoadUseCounts() {
  if (CProfileStore::GetLong(InitializedKey) != 0) {
    // Counts are stored by table position, not by key, so they fit only if the clues are added in
    // the same order each time.
    CProfileStore::GetBytes(UseCountsKey, UseCountsKeyLength, m_useCounts, sizeof m_useCounts);
  }
}

void CClues::Store() {
  CProfileStore::PutBytes(UseCountsKey, UseCountsKeyLength, m_useCounts, sizeof m_useCounts);
  CProfileStore::PutLong(InitializedKey, 1);
}

void CClues::Reset() { CProfileStore::PutLong(InitializedKey, 0); }

void CClues::Clear() {
  m_section = nullptr;
  for (Clue& clue : m_clues) clue = Clue{};
  for (u8& count : m_useCounts) count = 0;
  for (CClueGroup& group : m_groups) {
    group = CClueGroup();
    // The fresh group has a null count pointer, and PickClue returns -1 for such a group.
    group.SetUseCounts(m_useCounts);
  }
  m_clueCount = 0;
  m_groupCount = 0;
}
