// The mission variables part of the profile.
#include "LWBackground/csavemissions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zsettingrange.h"

namespace {

constexpr size_t ZoneCodeLength = 4;
constexpr size_t AreaPrefixLength = 3;

// The zone code a name begins with: at most its first four bytes, terminated.
void ZoneOf(const char* name, char (&zone)[ZoneCodeLength + 1]) {
  size_t length = strnlen(name, ZoneCodeLength);
  memcpy(zone, name, length);
  zone[length] = 0;
}

}  // namespace

// The recent entries have no initializer of their own, and 0 would name the first variable, so
// they must be set to -1 before anything reads them.
CSaveMissions::CSaveMissions() { ClearResentMissions(); }

// Declaring ------------------------------------------------------------------------------------

bool CSaveMissions::AddMission(s32 kind, const char* name, const char* textKey, s32 marker) {
  if (kind == MISSIONKIND_ADDITIONAL) {
    ZLOG(
        "CSaveMissions::AddMission, can not an Additional variable use AddAdditonal instead. %s was not "
        "added.",
        name ? name : "");
    return false;
  }
  return AddAnyMission(kind, name, textKey, marker);
}

bool CSaveMissions::AddAdditonal(const char* name, s32 marker) {
  return AddAnyMission(MISSIONKIND_ADDITIONAL, name, nullptr, marker);
}

bool CSaveMissions::AddAnyMission(s32 kind, const char* name, const char* textKey, s32 marker) {
  if (!name) return false;
  if (m_count >= MaxMissions) {
    ZLOG(
        "CSaveMissions::AddMission, not enough room in mission array, increase maximum size. Mission %s was "
        "not "
        "added.",
        name);
    return false;
  }
  // The five arrays are parallel: one index describes one variable in all of them, and that index
  // is also its byte position in the stored record. A duplicate name is accepted, but lookups by
  // name reach only the first.
  m_names[m_count] = name;
  m_textKeys[m_count] = textKey;
  m_values[m_count] = 0;
  m_kinds[m_count] = kind;
  m_markers[m_count] = marker;
  ++m_count;
  return true;
}

void CSaveMissions::HideMission(const char* name) {
  s32 index = Find(name);
  // Changing the kind also takes a zone flag out of the completion tests and mission counts. Its
  // value stays and is still saved.
  if (index >= 0) m_kinds[index] = MISSIONKIND_HIDDEN;
}

// Values ---------------------------------------------------------------------------------------

s32 CSaveMissions::Find(const char* name) const {
  if (!name) return -1;
  for (s32 i = 0; i < m_count; ++i) {
    if (strcmp(m_names[i], name) == 0) return i;
  }
  return -1;
}

s32 CSaveMissions::GetLevelVar(const char* name) const {
  s32 index = Find(name);
  return index >= 0 ? m_values[index] : 0;
}

void CSaveMissions::SetLevelVar(const char* name, s32 value) {
  s32 index = Find(name);
  if (index < 0) {
    ZLOG(
        "Warning, CSaveMissions::SetLevelVar could not find variable: %s. The variable might have a wrong "
        "name or "
        "is not added in the PlayerProfiles constructor.",
        name ? name : "");
    return;
  }
  // Writing the same value again must not use up another recent entry. Going from 0 to 1 and then
  // to 2 does take two, since AddResentMission does not look for an earlier entry of the same
  // variable.
  if (m_values[index] == value) return;
  m_values[index] = value;
  AddResentMission(index);
}

void CSaveMissions::AddResentMission(s32 index) {
  if (!Declared(index)) return;
  if (m_kinds[index] == MISSIONKIND_ADDITIONAL || m_kinds[index] == MISSIONKIND_HIDDEN) return;
  // The first free entry is taken, so after a clear the list fills from the front in order of
  // change. FindRecentMission relies on this when it judges the zone by entry 0 and stops at the
  // first free entry.
  for (s32& entry : m_recent) {
    if (entry == -1) {
      entry = index;
      return;
    }
  }
  ZLOG(
      "CSaveMissions::AddResentMission, not enough room for resent missions, increase size of resent mission "
      "array. Resent mission %s was not added",
      m_names[index]);
}

void CSaveMissions::ClearResentMissions() {
  for (s32& entry : m_recent) entry = -1;
}

void CSaveMissions::ReadLevelVarsFromOptions() {
  // Without the system interface there are no options to ask for, and the values stay as they are.
  if (!SysInterface) return;
  for (s32 i = 0; i < m_count; ++i) {
    // The missions' names come from the level data: their options are read as they are met.
    zstring text;
    if (SysInterface->GetOption(m_names[i], &text))
      ReadSetting(m_names[i], text.c_str(), AnyNumberRange, &m_values[i]);
  }
}

// Zone and area queries ------------------------------------------------------------------------

bool CSaveMissions::NameBegins(s32 index, const char* code, size_t n) const {
  // A code shorter than its n bytes names no zone or area; an equal name holds those n bytes.
  return code && strnlen(code, n) == n && Declared(index) && strncmp(m_names[index], code, n) == 0;
}

// A search for a counterexample: one matching flag at 0 answers false, and any other value,
// negative ones included, counts as set. Since NameBegins matches nothing for a null or too short
// code, such a code answers true, so callers that act on the result must check the code
// themselves.
bool CSaveMissions::FlagsSet(const char* code, size_t n) const {
  for (s32 i = 0; i < m_count; ++i) {
    if (m_kinds[i] == MISSIONKIND_FLAG && NameBegins(i, code, n) && m_values[i] == 0) return false;
  }
  return true;
}

bool CSaveMissions::IsZoneComplete(const char* zone) const { return FlagsSet(zone, ZoneCodeLength); }

bool CSaveMissions::IsAreaComplete(const char* area) const { return FlagsSet(area, AreaPrefixLength); }

void CSaveMissions::CompleteZoneIfDone(const char* zone) {
  if (!zone || !IsZoneComplete(zone)) return;
  for (s32 i = 0; i < m_count; ++i) {
    // Targets, completed and hidden variables are set along with the flags, and a target holding 5
    // drops to 1. The direct write bypasses SetLevelVar, so none of this is listed as recent.
    if (m_kinds[i] != MISSIONKIND_ADDITIONAL && NameBegins(i, zone, ZoneCodeLength)) m_values[i] = 1;
  }
}

int CSaveMissions::CountZoneMissions(const char* zone) const {
  int n = 0;
  for (s32 i = 0; i < m_count; ++i)
    n += m_kinds[i] == MISSIONKIND_FLAG && NameBegins(i, zone, ZoneCodeLength);
  return n;
}

int CSaveMissions::CountZoneMissionsDone(const char* zone) const {
  int n = 0;
  for (s32 i = 0; i < m_count; ++i) {
    n += m_kinds[i] == MISSIONKIND_FLAG && NameBegins(i, zone, ZoneCodeLength) && m_values[i] != 0;
  }
  return n;
}

void CSaveMissions::ListCompletedZones(const char* area, s32 out[6]) const {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  // The count lives in the last element, so the limit of 5 below also keeps a zone number from
  // overwriting it.
  s32& listed = out[5];
  for (s32 i = 0; i < m_count; ++i) {
    if (m_kinds[i] != MISSIONKIND_FLAG || !NameBegins(i, area, AreaPrefixLength)) continue;
    // The name holds the three prefix bytes, so its fourth byte (maybe the terminator) is there to
    // read; a name without a zone letter names no zone.
    const char* name = m_names[i];
    if (name[3] == 0) continue;
    // "C03A" gives 3 x 10 + 1 = 31 and "C03D" gives 34. The second character takes no part, so
    // "C13A" would give 31 as well.
    s32 number = (name[2] - '0') * 10 + (name[3] - 'A' + 1);
    bool known = false;
    // A zone turns up once for each of its flags, so a number already listed is skipped.
    for (s32 n = 0; n < listed; ++n) known = known || out[n] == number;
    char zone[ZoneCodeLength + 1];
    // The area holds only the prefix, so the full zone code for the completion test is cut from
    // the variable's own name.
    ZoneOf(name, zone);
    if (known || !IsZoneComplete(zone)) continue;
    if (listed < 5) out[listed++] = number;
  }
}

void CSaveMissions::GetZoneMissionList(CZoneMissionList* out, const char* zone) const {
  out->count = 0;
  // Tested over all the zone's flags, apart from the loop below, so it holds even when the list is
  // full and further variables are left out.
  out->allDone = IsZoneComplete(zone);
  for (s32 i = 0; i < m_count && out->count < CZoneMissionList::Capacity; ++i) {
    if (m_kinds[i] == MISSIONKIND_HIDDEN || !NameBegins(i, zone, ZoneCodeLength)) continue;
    int n = out->count++;
    out->names[n] = m_names[i];
    out->values[n] = m_values[i];
    out->markers[n] = m_markers[i];
    out->kinds[n] = m_kinds[i];
  }
}

void CSaveMissions::FindRecentMission(CRecentMissionTexts* out, s32* indices) const {
  out->count = 0;
  // A free first entry skips the zone test, and the loop at the end then stops at once, leaving
  // the count 0.
  if (Declared(m_recent[0])) {
    char zone[ZoneCodeLength + 1];
    ZoneOf(m_names[m_recent[0]], zone);
    if (IsZoneComplete(zone)) {
      char completed[ZoneCodeLength + 16];
      // For "C03A" this builds "C03A_Completed", 14 characters and a terminator, which fits the 20
      // bytes.
      snprintf(completed, sizeof completed, "%s_Completed", zone);
      s32 index = Find(completed);
      if (index >= 0) {
        out->textKeys[0] = m_textKeys[index];
        if (indices) indices[0] = index;
        out->count = 1;
      }
      // A complete zone never falls through to the recent list: without a declared completed
      // variable the count stays 0.
      return;
    }
  }
  for (s32 entry : m_recent) {
    if (!Declared(entry)) break;
    // The index is stored before the count advances, so indices and textKeys stay paired by
    // position.
    if (indices) indices[out->count] = entry;
    out->textKeys[out->count++] = m_textKeys[entry];
  }
}

const char* CSaveMissions::GetTextId(s32 index) const {
  return Declared(index) ? m_textKeys[index] : nullptr;
}

void CSaveMissions::GetIndicesByArea(const char* area, s32* indices, s32* count) const {
  s32 n = 0;
  for (s32 i = 0; i < m_count; ++i) {
    if (NameBegins(i, area, AreaPrefixLength)) indices[n++] = i;
  }
  *count = n;
}

bool CSaveMissions::MatchesZone(s32 index, const char* zone) const {
  return NameBegins(index, zone, ZoneCodeLength);
}

bool CSaveMissions::MatchesArea(s32 index, const char* area) const {
  return NameBegins(index, area, AreaPrefixLength);
}

int CSaveMissions::CountZoneVars(const char* zone) const {
  int n = 0;
  for (s32 i = 0; i < m_count; ++i) n += NameBegins(i, zone, ZoneCodeLength);
  return n;
}

bool CSaveMissions::GetZoneVar(const char* zone, int n, const char** name, bool* set) const {
  for (s32 i = 0; i < m_count; ++i) {
    // The count is lowered only for variables of the zone, because the name test comes first. With
    // n = 2 the first two matches are passed over and the third is returned; a negative n acts
    // like 0.
    if (!NameBegins(i, zone, ZoneCodeLength) || n-- > 0) continue;
    *name = m_names[i];
    *set = m_values[i] != 0;
    return true;
  }
  return false;
}

void CSaveMissions::PrintMissions() const {
  ZLOG("PrintMissions(), Start");
  ZLOG("Number of missions: %i", int(m_count));
  for (s32 i = 0; i < m_count; ++i) ZLOG("Mission: %s, status: %i", m_names[i], int(m_values[i]));
  ZLOG("PrintMissions(), End");
}

void CSaveMissions::PrintLevelVars(const char* zone) const {
  ZLOG("CSaveMissions::PrintLevelVars, Variables for this level:");
  for (s32 i = 0; i < m_count; ++i) {
    if (NameBegins(i, zone, ZoneCodeLength)) ZLOG("%s\t %i", m_names[i], int(m_values[i]));
  }
  ZLOG("CSaveMissions::PrintLevelVars, End");
}

// The stored part ------------------------------------------------------------------------------

bool CSaveMissions::PutDataIntoBuffer(CProfileBuffer* buffer) {
  m_version = CurrentVersion;
  buffer->PutInt(m_version);
  // All 116 bytes are written, 0 for undeclared slots, so the recent entries start at byte 120
  // however many variables exist. Only the low byte survives: a value of 256 is stored as 0 and
  // loads as unset.
  for (s32 i = 0; i < MaxMissions; ++i) buffer->PutByte(i < m_count ? u8(m_values[i]) : 0);
  // A free entry, -1, becomes 0xFF. Indices reach at most 115, so they fit a signed byte and come
  // back unchanged.
  for (s32 entry : m_recent) buffer->PutByte(u8(entry));
  return !buffer->HasError();
}

bool CSaveMissions::TakeDataOutOfBuffer(CProfileBuffer* buffer) {
  if (!buffer->GetInt(&m_version)) return false;
  if (m_version != 1 && m_version != 2) {
    ZLOG("CSaveMissions::TakeDataOutOfBuffer, can not load data, unsupported save version.");
    return !buffer->HasError();
  }
  // The variables must be declared before loading: AddAnyMission resets its slot to 0, and
  // TakeRecent drops indices that are not yet declared. Values are written directly, so a load
  // adds no recent entries.
  for (s32& value : m_values) {
    u8 byte;
    if (buffer->GetByte(&byte)) value = s8(byte);
  }
  TakeRecent(buffer, m_version == 1);
  return !buffer->HasError();
}

void CSaveMissions::TakeRecent(CProfileBuffer* buffer, bool asIntegers) {
  for (s32& entry : m_recent) {
    s32 value = -1;
    u8 byte = 0;
    if (asIntegers) {
      // A failed read keeps the entry as it was; the buffer's error flag then makes the whole load
      // answer false.
      if (!buffer->GetInt(&value)) continue;
    } else {
      if (!buffer->GetByte(&byte)) continue;
      value = s8(byte);
    }
    // Only a declared index may be kept: every later use indexes the tables with it.
    entry = Declared(value) ? value : -1;
  }
}
