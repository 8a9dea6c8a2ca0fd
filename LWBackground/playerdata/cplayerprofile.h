// The player's persistent progress: the zone being played, the profile's file name and save slot,
// the stats, the mission variables of every zone, the carried inventory, the sewer entrances used
// and the clue counts. One profile lives in every level's controller; since a level's objects die
// with it, the profile travels between levels as one 1,024-byte record in GlobalCom, and reaches
// the disk only through the save device, which writes that record into the profile's file.
//
// The record (version 2): the stats in bytes 0-383, the missions in 384-511, the inventory in
// 512-639, the sewers in 640-939, zeros up to the 32-bit little-endian version at 1016, zeros
// after. Version-1 records keep the stats in 0-255 and the missions in 256-511. A version word of 0
// is an empty record. Loading a part never reaches outside its slice (see cprofilebuffer.h).
//
// Store keys are matched without regard to case over the key lengths below; "ProfileBackUp" is
// looked up over its first 12 characters.
#pragma once

#include "LWBackground/cclues.h"
#include "LWBackground/cplayerinventory.h"
#include "LWBackground/cplayerstats.h"
#include "LWBackground/csavemissions.h"
#include "LWBackground/zsewercontrol.h"

// The texts of a debriefing: a text section and up to 8 keys in it.
struct CDebriefing {
  static constexpr int Capacity = 8;
  const char* section = nullptr;
  const char* textKeys[Capacity] = {};
  s32 count = 0;
};

class CPlayerProfile {
 public:
  static constexpr s32 RecordSize = 1024;
  static constexpr s32 CurrentVersion = 2;
  static constexpr s32 VersionOffset = 1016;
  static constexpr int FileNameSize = 128;
  static constexpr int SerialSize = 8;
  static constexpr int ZoneCodeSize = 5;
  // Missions read from the profile's conditions and the clue tables.
  static constexpr int DeclaredMissions = 82;

  static constexpr const char* ProfileKey = "Profile";
  static constexpr u32 ProfileKeyLength = 7;
  static constexpr const char* FileNameKey = "FileName";
  static constexpr u32 FileNameKeyLength = 8;
  static constexpr const char* BackupKey = "ProfileBackUp";
  static constexpr u32 BackupKeyLength = 12;
  static constexpr const char* SerialKey = "SaveDeviceSerialNumber";
  static constexpr u32 SerialKeyLength = 22;
  static constexpr const char* InitializedKey = "ProfileInitialized";
  static constexpr const char* BackupInitializedKey = "ProfileBackUpInitialized";
  static constexpr const char* SaveSlotKey = "SaveGameSlot";
  static constexpr const char* InMemoryKey = "ProfileInMem";

  // Fresh parts, save slot -1, the 82 mission variables declared; registers itself (and its
  // stats, which answer the game's negative difficulty) in the running scene's game data.
  CPlayerProfile();
  ~CPlayerProfile();
  CPlayerProfile(const CPlayerProfile&) = delete;
  CPlayerProfile& operator=(const CPlayerProfile&) = delete;

  // Makes the zone current: a new area clears the objective bits, the recent list and the area
  // records and sets "FirstTimeInZone"; a hub ("C03R") sets up its clues, another zone becomes the
  // stats' current area. Only the first four characters count; a shorter code reads nothing past
  // its end.
  void EnterZone(const char* zoneCode);
  // Makes the zone current again where the profile's record already holds its entry (a saved game
  // restored): the code, and a hub's clues; "FirstTimeInZone", the objective bits, the recent list,
  // the area records and the current area stay as the record has them.
  void ResumeInZone(const char* zoneCode);
  // Every field as a newly made profile has it (zone, file name, save slot, serial, clues, stats,
  // mission values and recent list, inventory and sewers); the registration in the game data
  // stays. A new player's profile starts this way.
  void StartAfresh();
  // From the backup: loads it when one exists and answers false. Otherwise a store without a
  // profile gets this one ("ProfileInMem" set) and the answer is true (a new profile); else the
  // stored profile is loaded and the answer is false.
  bool Fetch(bool fromBackup);
  // Builds the record (option mirrors refreshed) and stores it: as backup under "ProfileBackUp"
  // alone, else with the file name, the save slot and the serial.
  void Store(bool asBackup);
  // Fills RecordSize bytes.
  void SaveProfileToBuffer(u8* record, bool refreshOptions);
  // Reads RecordSize bytes. False, nothing changed, for version 0 and for an unknown version
  // (logged); the held-weapon table is replaced, not added to. A record taken marks the profile
  // store's profile as initialised.
  bool LoadProfileFromBuffer(const u8* record);
  // LoadProfileFromBuffer without the mark: for a record restored with a saved game, whose values
  // hold the mark as it stood at the save.
  bool TakeRecord(const u8* record);
  // Play resumes in the next area's hub once every zone flag of the current area is set (the clue
  // counts start over), else in the current zone; then the profile is stored.
  void SetResumeZone();

  void SetMissionVar(const char* name, s32 value) { m_missions.SetLevelVar(name, value); }
  s32 GetMissionVar(const char* name) const { return m_missions.GetLevelVar(name); }
  bool IsFirstTimeInZone() const { return GetMissionVar("FirstTimeInZone") != 0; }
  void ListCompletedZones(const char* area, s32 out[6]) const { m_missions.ListCompletedZones(area, out); }
  void GetZoneMissionList(const char* zone, CZoneMissionList* out) const {
    m_missions.GetZoneMissionList(out, zone);
  }

  const char* GetFileName() const { return m_fileName; }
  // Takes a bare file name (the save device makes its path) and answers the position after the
  // text's terminator. A name of 128 bytes or more, or one holding a separator, "..", a drive or a
  // control character, is logged and refused: the old name stays.
  const char* SetFileName(const char* text);

  bool IsProfileInitialized() const;
  void SetProfileInitialized();
  // Reads "SaveDeviceSerialNumber" into the serial; absent, it stays.
  void FetchSerialNumber();

  // The debriefing texts: area 8 tells 1 to 4 of its closing comments; another area the texts of
  // the recent changes, or without any one clue of the current sub-zone. The recent list is
  // cleared.
  void GetDebriefing(CDebriefing* out);
  // Four values, all 0 but in area 2: the first 1 when "C02B_Flag" is set, the second 2 when
  // "C02A_Flag" is.
  void GetAreaFlags(s32 out[4]) const;
  // The demo levels' fixed inventory for each of "DEMO2A", "DEMO7A", "DEMO9A" set, then the
  // inventory is given to the hero (in hand unless the zone is a hub).
  void SetupDemoInventory();
  // Copies the hero's carried weapons and item counts into the inventory.
  void CaptureInventory();
  // Fills the clue record for the hub of the code's area digit; another digit adds nothing.
  void SetupClues(const char* zoneCode);

  CPlayerInventory* GetInventory() { return &m_inventory; }
  CPlayerStats* GetStats() { return &m_stats; }
  const CPlayerStats* GetStats() const { return &m_stats; }
  CSaveMissions* GetMissions() { return &m_missions; }
  const CSaveMissions* GetMissions() const { return &m_missions; }
  CClues* GetClues() { return &m_clues; }
  ZSewerControl* GetSewers() { return &m_sewers; }
  const char* GetZoneCode() const { return m_zoneCode; }
  bool WasFetched() const { return m_fetched != 0; }
  s32 GetSaveSlot() const { return m_saveSlot; }
  void SetSaveSlot(s32 slot) { m_saveSlot = slot; }
  const u8* GetSerial() const { return m_serial; }

 private:
  void DeclareMissions();
  void LoadFromStore();
  // The area digit of the zone code; 0 when the code is shorter.
  // Keeps the code's first four characters; answers how many there were.
  size_t TakeZoneCode(const char* zoneCode);
  char AreaDigit() const { return m_zoneCode[2]; }
  bool InHub() const { return m_zoneCode[3] == 'R'; }
  // The zone code is a zone's: "C0", the area digit and the sub-zone's letter.
  bool NamesZone() const {
    return m_zoneCode[0] == 'C' && m_zoneCode[1] == '0' && m_zoneCode[2] >= '0' && m_zoneCode[2] <= '9' &&
           m_zoneCode[3] >= 'A' && m_zoneCode[3] <= 'Z';
  }
  void PickAreaEightComments(CDebriefing* out);

  char m_zoneCode[ZoneCodeSize] = {};
  u8 m_fetched = 0;
  char m_fileName[FileNameSize] = {};
  s32 m_saveSlot = -1;
  u8 m_serial[SerialSize] = {};
  CClues m_clues;
  CPlayerStats m_stats;
  CSaveMissions m_missions;
  CPlayerInventory m_inventory;
  ZSewerControl m_sewers;
};
