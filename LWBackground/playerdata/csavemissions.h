// The mission variables of the player profile: named integers that level logic, scripts and the
// HUD set as objectives are reached, with the short list of recent changes the debriefing shows,
// and the zone and area completion tests of the map windows. Stored in bytes 384-511 of the
// profile record (256-511 in version-1 records).
//
// The profile's constructor declares the variables in a fixed order; only their values and the
// recent list are stored, so the order is part of the record. A variable belongs to a zone when its
// name begins with the zone's four-character code ("C03A") and to an area when it begins with the
// area's three-character prefix ("C03"); names compare as exact bytes.
//
// Stored layout of version 2 (128 bytes): version, the low byte of each of the 116 values, the low
// byte of each of the 8 recent entries (0xFF free). Version 1 (152 bytes) keeps the recent entries
// as 4-byte integers. Bytes read back are sign-extended: 200 comes back as -56, 0xFF as -1. A
// recent entry that names no declared variable loads as free.
#pragma once

#include "LWBackground/cprofilebuffer.h"

enum CMissionKind : s32 {
  MISSIONKIND_FLAG = 0,        // zone flag: counts for completion
  MISSIONKIND_TARGET = 1,      // zone target
  MISSIONKIND_COMPLETED = 2,   // the zone's completed variable
  MISSIONKIND_ADDITIONAL = 3,  // never listed as recent
  MISSIONKIND_HIDDEN = 4,      // left out of lists and the recent list
};

// The variables of one zone as the map windows show them.
struct CZoneMissionList {
  static constexpr int Capacity = 16;
  const char* names[Capacity];
  s32 values[Capacity];
  s32 markers[Capacity];
  s32 kinds[Capacity];
  s32 count;
  bool allDone;  // every zone flag of the zone is set
};

// The text keys the debriefing shows.
struct CRecentMissionTexts {
  static constexpr int Capacity = 8;
  const char* textKeys[Capacity];
  s32 count;
};

class CSaveMissions : public CProfileSubClass {
 public:
  static constexpr s32 CurrentVersion = 2;
  static constexpr int MaxMissions = 116;
  static constexpr int MaxRecent = 8;
  static constexpr s32 NoMarker = 19;
  static constexpr s32 VersionOneSize = 4 + MaxMissions + 4 * MaxRecent;
  static constexpr s32 VersionTwoSize = 4 + MaxMissions + MaxRecent;

  CSaveMissions();

  bool PutDataIntoBuffer(CProfileBuffer* buffer) override;
  // Reads versions 1 and 2; another version is logged and changes nothing but the version.
  bool TakeDataOutOfBuffer(CProfileBuffer* buffer) override;

  // Declaring. Names and text keys are not copied: they must outlive the object (static texts).
  // AddMission refuses kind 3 (AddAdditonal declares those); every form refuses a 117th variable.
  // Each answers whether the variable was added.
  bool AddMission(s32 kind, const char* name, const char* textKey, s32 marker);
  bool AddAdditonal(const char* name, s32 marker);
  bool AddAnyMission(s32 kind, const char* name, const char* textKey, s32 marker);
  // The first variable of that exact name becomes hidden.
  void HideMission(const char* name);

  // The value of the variable of that exact name; 0 when none is declared.
  s32 GetLevelVar(const char* name) const;
  // Stores a changed value and lists the change as recent (not for kinds 3 and 4); an undeclared
  // name is logged and changes nothing.
  void SetLevelVar(const char* name, s32 value);
  // Lists the variable in the first free recent entry (not for kinds 3 and 4); logged when all
  // entries are used.
  void AddResentMission(s32 index);
  void ClearResentMissions();
  // An engine option named like a variable sets its value (no recent entry).
  void ReadLevelVarsFromOptions();

  // Zone and area queries over the zone flags (kind 0); true for a zone or area that has none.
  bool IsZoneComplete(const char* zone) const;
  bool IsAreaComplete(const char* area) const;
  // When the zone is complete, every variable of the zone but the additional ones becomes 1.
  void CompleteZoneIfDone(const char* zone);
  int CountZoneMissions(const char* zone) const;
  int CountZoneMissionsDone(const char* zone) const;
  // The completed zones of an area as area digit x 10 + letter position (A = 1), in declaration
  // order, at most 5; out[5] is their count.
  void ListCompletedZones(const char* area, s32 out[6]) const;
  // Every variable of the zone that is not hidden, in declaration order.
  void GetZoneMissionList(CZoneMissionList* out, const char* zone) const;
  // The debriefing's texts: the zone's completed text when the first recent change completed its
  // zone, else the text keys of the recent list. indices (MaxRecent entries, may be null) gets the
  // variables' indices.
  void FindRecentMission(CRecentMissionTexts* out, s32* indices) const;
  // The text key of a declared index; null otherwise.
  const char* GetTextId(s32 index) const;
  // The indices (up to MaxMissions) of every variable of the area, and their count.
  void GetIndicesByArea(const char* area, s32* indices, s32* count) const;
  bool MatchesZone(s32 index, const char* zone) const;
  bool MatchesArea(s32 index, const char* area) const;
  int CountZoneVars(const char* zone) const;
  // The n-th variable of the zone (any kind): its name and whether it is set. False, outputs
  // untouched, when the zone has fewer.
  bool GetZoneVar(const char* zone, int n, const char** name, bool* set) const;

  void PrintMissions() const;
  void PrintLevelVars(const char* zone) const;

  s32 GetCount() const { return m_count; }
  s32 GetKind(s32 index) const { return Declared(index) ? m_kinds[index] : -1; }
  s32 GetRecent(int slot) const { return slot >= 0 && slot < MaxRecent ? m_recent[slot] : -1; }

 private:
  bool Declared(s32 index) const { return index >= 0 && index < m_count; }
  s32 Find(const char* name) const;
  // Whether the variable's name begins with the first n bytes of the code.
  bool NameBegins(s32 index, const char* code, size_t n) const;
  // Every zone flag among the variables whose names begin with the first n bytes of the code set.
  bool FlagsSet(const char* code, size_t n) const;
  void TakeRecent(CProfileBuffer* buffer, bool asIntegers);

  const char* m_names[MaxMissions] = {};
  const char* m_textKeys[MaxMissions] = {};
  s32 m_values[MaxMissions] = {};
  s32 m_recent[MaxRecent];
  s32 m_count = 0;
  s32 m_kinds[MaxMissions] = {};
  s32 m_markers[MaxMissions] = {};
};
