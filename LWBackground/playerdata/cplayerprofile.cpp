/*
 * Keeps a player's progress and moves it between the running level, a fixed 1,024-byte record and
 * the global store. Entering a zone updates the mission variables, the stats and the hub clues,
 * and debriefings and the resume zone are worked out from those parts. Saving lets the stats,
 * missions, inventory and sewers each write their own slice of the record; loading reads the
 * slices back by the record's version. The clues are not in the record, so entering or resuming a
 * hub fills them again from the tables here.
 */
#include "LWBackground/cplayerprofile.h"

#include <cstring>
#include <iterator>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwinventorybridge.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// One declared mission variable; the row order is the order of the stored value bytes.
struct MissionDecl {
  const char* name;
  // Picks the declaring call in DeclareMissions: MISSIONKIND_ADDITIONAL rows go to AddAdditonal,
  // the others to AddMission together with this value.
  s32 kind;
  const char* textKey;
  s32 marker;
};

constexpr s32 NoMarker = CSaveMissions::NoMarker;

// Inserting, removing or swapping rows would make the values of records already stored land on
// other variables, since only the position ties a stored value to its name.
constexpr MissionDecl MissionDecls[] = {
    {"C00A_Flag", 0, nullptr, NoMarker},
    {"C02A_Flag", 0, nullptr, 0},
    {"C02A_FuelDepot", 1, "C02RB_Harlan_Gastation2A", 5},
    {"C02A_Completed", 2, "C02RB_Wendel_Flag2A", NoMarker},
    {"C02A_Wendel", 3, nullptr, NoMarker},
    {"C02B_Flag", 0, nullptr, 0},
    {"C02B_Completed", 2, "C02RB_Marisol_Flag2B", NoMarker},
    {"C02B_Marisol", 3, nullptr, NoMarker},
    {"C03A_Flag", 0, nullptr, 0},
    {"C03A_Bridge", 1, "C03RB_Kettridge_Bridge3A", 5},
    {"C03A_Completed", 2, "C03RB_Marisol_Flag3A", NoMarker},
    {"C03B_Flag", 0, nullptr, 0},
    {"C03BS_Helipad", 1, "C03RB_Marisol_Helipad3B", 5},
    {"C03B_Completed", 2, "C03RB_Marisol_Flag3B", NoMarker},
    {"C03C_Flag", 0, nullptr, 0},
    {"C03C_Completed", 2, "C03RB_Marisol_Flag3C", NoMarker},
    {"C03C_PrisonersFreed", 1, "C03RB_Marisol_Prisoners3C", 10},
    {"C04B_Flag", 0, nullptr, 0},
    {"C04B_Helipad", 1, nullptr, 5},
    {"C04B_Completed", 2, "C04RB_Marisol_Flag4B", NoMarker},
    {"C04C_Flag", 0, nullptr, 0},
    {"C04C_Bridge1", 1, nullptr, 6},
    {"C04C_Bridge2", 1, nullptr, 5},
    {"C04C_PowerGen", 3, nullptr, NoMarker},
    {"C04C_Completed", 2, "C04RB_Marisol_Flag4C", NoMarker},
    {"C04C_PrisonersFreed", 3, nullptr, 10},
    {"C04D_Flag", 0, nullptr, 0},
    {"C04D_PowerPlant", 1, "C04RB_Marisol_Power4D", 5},
    {"C04D_Completed", 2, "C04RB_Marisol_Flag4D", NoMarker},
    {"C05A_Drozdov", 0, nullptr, 0},
    {"C05A_Completed", 2, nullptr, NoMarker},
    {"C07A_Flag", 0, nullptr, 0},
    {"C07A_Completed", 2, "C07RB_Kettridge_Flag7A", NoMarker},
    {"C07B_Flag", 0, nullptr, 0},
    {"C07B_Completed", 2, "C07RB_Kettridge_Flag7B", NoMarker},
    {"C07B_Helipad", 1, "C07RB_Kettridge_Helipad7B", 5},
    {"C07B_PowerGen", 3, nullptr, NoMarker},
    {"C07B_FuelStation", 3, nullptr, NoMarker},
    {"C07B_Sniper", 1, nullptr, NoMarker},
    {"C07B_PrisonersFreed", 3, nullptr, 10},
    {"C08A_Flag", 0, nullptr, 0},
    {"C08A_Tower", 1, nullptr, 5},
    {"C08A_Vent", 1, nullptr, 6},
    {"C08A_Completed", 2, nullptr, NoMarker},
    {"C08A_SecondTime", 3, nullptr, NoMarker},
    {"C08B_Flag", 0, nullptr, 0},
    {"C08B_Completed", 2, nullptr, NoMarker},
    {"C08B_WeaponSupply", 3, nullptr, 4},
    {"C08C_Flag", 0, nullptr, 0},
    {"C08C_Cannon03", 1, nullptr, 8},
    {"C08C_Cannon04", 1, nullptr, 9},
    {"C08C_Helipad", 1, nullptr, 5},
    {"C08C_Completed", 2, nullptr, NoMarker},
    {"C08D_Flag", 0, nullptr, 0},
    {"C08D_Helipad", 1, nullptr, 5},
    {"C08D_FuelStation", 1, nullptr, NoMarker},
    {"C08D_Completed", 2, nullptr, NoMarker},
    {"C08E_Flag1", 0, nullptr, 3},
    {"C08E_Flag2", 0, nullptr, 1},
    {"C08E_Flag3", 0, nullptr, 0},
    {"C08E_Flag4", 0, nullptr, 2},
    {"C08E_Completed", 2, nullptr, NoMarker},
    {"C08_HeliFight", 1, nullptr, NoMarker},
    {"C08_HeliTransport", 1, nullptr, NoMarker},
    {"C08E_Marisol", 3, nullptr, 10},
    {"FirstTimeInZone", 3, nullptr, NoMarker},
    {"HintMsg0", 3, nullptr, NoMarker},
    {"HintMsg1", 3, nullptr, NoMarker},
    {"HintMsg2", 3, nullptr, NoMarker},
    {"HintMsg3", 3, nullptr, NoMarker},
    {"HintMsg4", 3, nullptr, NoMarker},
    {"HintMsg5", 3, nullptr, NoMarker},
    {"HintMsg6", 3, nullptr, NoMarker},
    {"HintMsg7", 3, nullptr, NoMarker},
    {"HintMsg8", 3, nullptr, NoMarker},
    {"HintMsg9", 3, nullptr, NoMarker},
    {"HintMsg10", 3, nullptr, NoMarker},
    {"HintMsg11", 3, nullptr, NoMarker},
    {"HintMsg12", 3, nullptr, NoMarker},
    {"HintMsg13", 3, nullptr, NoMarker},
    {"HintMsg14", 3, nullptr, NoMarker},
    {"HintMsg15", 3, nullptr, NoMarker},
};
// A row added or dropped without changing the count in the header stops the build.
static_assert(std::size(MissionDecls) == CPlayerProfile::DeclaredMissions);

// One clue of a hub: told while variable 1 == value 1 and variable 2 == value 2 (no variable 2:
// the first condition alone).
struct ClueDecl {
  const char* textKey;
  const char* variable1;
  s32 value1;
  const char* variable2;
  s32 value2;
};

// Ties the digit at index 2 of a zone code to that hub's text section and clue table. The count
// travels along because the pointer does not carry the array's length.
struct HubClues {
  char areaDigit;
  const char* section;
  const ClueDecl* clues;
  size_t count;
};

// The first two rows need both conditions: they hold with C02B_Flag at 1 and C02A_Flag at 0, and
// stop once C02A_Flag is 1. The other rows look at a single variable.
constexpr ClueDecl Area2Clues[] = {
    {"C02RB_Marisol_Flag2A", "C02B_Flag", 1, "C02A_Flag", 0},
    {"C02RB_Marisol_Wendel2A", "C02B_Flag", 1, "C02A_Flag", 0},
    {"C02RB_Harlan_Flag2A", "C02A_Flag", 0, nullptr, 0},
    {"C02RB_Harlan_Flag2B", "C02B_Flag", 0, nullptr, 0},
    {"C02RB_Harlan_Flag22B", "C02B_Flag", 0, nullptr, 0},
    {"C02RB_Harlan_FuelDepot2A", "C02A_FuelDepot", 0, nullptr, 0},
    {"C02RB_Harlan_FuelDepot2A_2B", "C02A_FuelDepot", 0, nullptr, 0},
    {"C02RB_Harlan_Marisol2B", "C02B_Flag", 0, nullptr, 0},
    {"C02RB_Harlan_Wendel2A", "C02A_Flag", 0, nullptr, 0},
};

constexpr ClueDecl Area3Clues[] = {
    {"C03RB_Marisol_BombC43C_3A", "C03A_Bridge", 0, nullptr, 0},
    {"C03RB_Kettridge_Bridge3A", "C03A_Bridge", 0, nullptr, 0},
    {"C03RB_Kettridge_Helipad3B", "C03BS_Helipad", 0, nullptr, 0},
    {"C03RB_Marisol_Prisoners3C", "C03C_PrisonersFreed", 0, nullptr, 0},
    {"C03RB_Marisol_Flag3A", "C03A_Flag", 0, nullptr, 0},
};

constexpr ClueDecl Area4Clues[] = {
    {"C04RB_Kettridge_Flag4B", "C04B_Flag", 0, nullptr, 0},
    {"C04RB_Kettridge_Flag4C", "C04C_Flag", 0, nullptr, 0},
    {"C04RB_Kettridge_Flag4D", "C04D_Flag", 0, nullptr, 0},
    {"C04RB_Kettridge_Power4D", "C04D_PowerPlant", 0, nullptr, 0},
    {"C04RB_Marisol_4B_4C", "C04B_Helipad", 0, nullptr, 0},
    {"C04RB_Marisol_Bridge4C_4D", "C04C_Bridge1", 0, nullptr, 0},
    {"C04RB_Marisol_Prisoners4C", "C04C_PrisonersFreed", 0, nullptr, 0},
    {"C04RB_Marisol_Helipad4B", "C04B_Helipad", 0, nullptr, 0},
};

constexpr ClueDecl Area5Clues[] = {
    {"C05RB_Marisol_2Drozdov5A", "C05A_Drozdov", 0, nullptr, 0},
    {"C05RB_Marisol_Drozdov5A", "C05A_Drozdov", 0, nullptr, 0},
    {"C05RB_Kettridge_Drozdov5A", "C05A_Drozdov", 0, nullptr, 0},
};

// "C07A_ControlPanel" and "C07A_Tank" are no declared variables: they read 0, so their clues are
// always told.
constexpr ClueDecl Area7Clues[] = {
    {"C07RB_Kettridge_Doors7A", "C07A_ControlPanel", 0, nullptr, 0},
    {"C07RB_Kettridge_Helipad7B_7A", "C07B_Helipad", 0, nullptr, 0},
    {"C07RB_Kid_Prisoners7B", "C07B_PrisonersFreed", 0, nullptr, 0},
    {"C07RB_Kid_Tanks7A", "C07A_Tank", 0, nullptr, 0},
};

// These rows share one condition, so they stop together once C08E_Completed is no longer 0. Their
// keys end in "All", which puts them in the group PickAreaEightComments asks for.
constexpr ClueDecl Area8Clues[] = {
    {"C08RB_Female_Comment03All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Female_Comment04All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment01All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment02All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment05All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment06All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment07All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment08All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment10All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment11All", "C08E_Completed", 0, nullptr, 0},
    {"C08RB_Male_Comment12All", "C08E_Completed", 0, nullptr, 0},
};

// The area-5 section's spelling is the one its text data uses.
constexpr HubClues Hubs[] = {
    {'2', "C02RB/Clues", Area2Clues, std::size(Area2Clues)},
    {'3', "C03RB/Clues", Area3Clues, std::size(Area3Clues)},
    {'4', "C04RB/Clues", Area4Clues, std::size(Area4Clues)},
    {'5', "C05RB/CLues", Area5Clues, std::size(Area5Clues)},
    {'7', "C07RB/Clues", Area7Clues, std::size(Area7Clues)},
    {'8', "C08RB/Clues", Area8Clues, std::size(Area8Clues)},
};

// The debriefing sections of areas 3 to 7; any other area uses area 2's.
const char* DebriefingSection(char areaDigit) {
  // Area 8 does not get here, because GetDebriefing answers it earlier. The default serves '2' and
  // also a zone code too short to have a digit, where the argument is 0.
  switch (areaDigit) {
    case '3':
      return "C03RB/DeBriefing";
    case '4':
      return "C04RB/DeBriefing";
    case '5':
      return "C05RB/DeBriefing";
    case '6':
      return "C06RB/DeBriefing";
    case '7':
      return "C07RB/DeBriefing";
    default:
      return "C02RB/DeBriefing";
  }
}

// The group of area 8's closing comments: the keys ending in "All".
constexpr const char* AreaEightGroup = "ll";
constexpr const char* DemoFlags[] = {"DEMO2A", "DEMO7A", "DEMO9A"};

// The text must be terminated at length, since strstr runs to the terminator. The limit leaves
// room for that terminator in m_fileName: 127 characters pass, 128 do not. An empty text passes
// too, and SetFileName then blanks the name.
bool IsBareFileName(const char* text, size_t length) {
  if (length >= size_t(CPlayerProfile::FileNameSize)) return false;
  if (strstr(text, "..")) return false;
  for (size_t i = 0; i < length; ++i) {
    // Read as unsigned so that bytes from 0x80 up stay above the control range instead of turning
    // negative where char is signed.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

void PutVersion(u8* record, s32 version) {
  // The lowest byte goes first whatever the machine's byte order: version 2 becomes 2, 0, 0, 0 at
  // bytes 1016 to 1019.
  for (int i = 0; i < 4; ++i) record[CPlayerProfile::VersionOffset + i] = u8(u32(version) >> (8 * i));
}

s32 ReadVersion(const u8* record) {
  u32 value = 0;
  // Each byte is widened to u32 before the shift, so a top byte of 0x80 or more does not run into
  // the sign bit of an int.
  for (int i = 0; i < 4; ++i) value |= u32(record[CPlayerProfile::VersionOffset + i]) << (8 * i);
  return s32(value);
}

// Lets one part write or read its slice of the record.
void PutPart(CProfileSubClass* part, u8* record, s32 offset, s32 size) {
  CProfileBuffer buffer;
  buffer.Attach(record + offset, size);
  part->PutDataIntoBuffer(&buffer);
}

void TakePart(CProfileSubClass* part, u8* record, s32 offset, s32 size) {
  CProfileBuffer buffer;
  buffer.Attach(record + offset, size);
  part->TakeDataOutOfBuffer(&buffer);
}

}  // namespace

CPlayerProfile::CPlayerProfile() {
  // A profile made while there is no game data stays unregistered.
  if (ZLWGameData* data = ZLWGameData::Get()) {
    data->playerProfile = this;
    data->profileStats = &m_stats;
  }
  DeclareMissions();
  // The clues are given the address of m_missions, so that object has to stay in place;
  // StartAfresh therefore assigns new values into it.
  m_clues.SetProfile(&m_missions);
}

CPlayerProfile::~CPlayerProfile() {
  // Both pointers registered by the constructor are withdrawn while m_stats is still alive, since
  // members are destroyed only after this body ends.
  if (ZLWGameData* data = ZLWGameData::Get()) {
    data->Forget(this);
    data->Forget(&m_stats);
  }
}

// Expects a CSaveMissions with nothing declared yet, as the constructor and StartAfresh provide.
void CPlayerProfile::DeclareMissions() {
  for (const MissionDecl& decl : MissionDecls) {
    if (decl.kind == MISSIONKIND_ADDITIONAL) {
      m_missions.AddAdditonal(decl.name, decl.marker);
    } else {
      m_missions.AddMission(decl.kind, decl.name, decl.textKey, decl.marker);
    }
  }
}

// Assigns fresh values into the existing members, so the addresses held elsewhere stay valid.
// WasFetched answers false again until the next Fetch.
void CPlayerProfile::StartAfresh() {
  memset(m_zoneCode, 0, sizeof m_zoneCode);
  m_fetched = 0;
  memset(m_fileName, 0, sizeof m_fileName);
  m_saveSlot = -1;
  memset(m_serial, 0, sizeof m_serial);
  m_clues.Clear();
  // The constructor reads the "DifficultyLevel" option again, so a new player starts with the
  // difficulty given there, if any.
  m_stats = CPlayerStats();
  m_missions = CSaveMissions();
  // The fresh missions object has lost its variables, so they are declared again before anything
  // sets or loads one.
  DeclareMissions();
  m_inventory = CPlayerInventory();
  m_sewers = ZSewerControl();
}

// Reads at most four characters, so "C03Rxyz" becomes "C03R" with the answer 4. The buffer is
// zeroed before the copy, which makes AreaDigit and InHub see 0 after a shorter code; it also
// means that the argument must not be m_zoneCode itself.
size_t CPlayerProfile::TakeZoneCode(const char* zoneCode) {
  size_t length = strnlen(zoneCode, ZoneCodeSize - 1);
  memset(m_zoneCode, 0, sizeof m_zoneCode);
  memcpy(m_zoneCode, zoneCode, length);
  return length;
}

void CPlayerProfile::ResumeInZone(const char* zoneCode) {
  if (!zoneCode) return;
  TakeZoneCode(zoneCode);
  if (InHub()) SetupClues(m_zoneCode);
}

// A hub does not change the stats' current area, so going from C02B to C03R and then to C03A
// counts as a new area both times. C03A then stores "3A", and C03B afterwards finds the same digit
// and sets "FirstTimeInZone" to 0.
void CPlayerProfile::EnterZone(const char* zoneCode) {
  if (!zoneCode) return;
  const size_t length = TakeZoneCode(zoneCode);
  // Has to be compared before SetCurrentArea below overwrites the old area.
  if (AreaDigit() == m_stats.GetCurrentArea()[0]) {
    SetMissionVar("FirstTimeInZone", 0);
  } else {
    SetMissionVar("FirstTimeInZone", 1);
    m_stats.ClearObjectiveBits();
    m_missions.ClearResentMissions();
    m_stats.ClearAreaRecords();
  }
  if (InHub()) {
    SetupClues(m_zoneCode);
  } else if (length == ZoneCodeSize - 1) {
    // Skips "C0" and keeps digit and letter: "C04B" gives "4B". A code of fewer than four
    // characters leaves the current area alone.
    m_stats.SetCurrentArea(m_zoneCode + 2);
  }
}

void CPlayerProfile::SaveProfileToBuffer(u8* record, bool refreshOptions) {
  // Bytes that no part fills stay zero, so nothing left in the caller's buffer reaches the store.
  memset(record, 0, RecordSize);
  if (refreshOptions) m_stats.ReadOptions();
  // The slices follow one another: 384 + 128 = 512, 512 + 128 = 640, 640 + 300 = 940, which stays
  // below the version word at 1016. TakeRecord uses the same layout, so both must change together.
  PutPart(&m_stats, record, 0, 384);
  PutPart(&m_missions, record, 384, 128);
  PutPart(&m_inventory, record, 512, 128);
  PutPart(&m_sewers, record, 640, 300);
  PutVersion(record, CurrentVersion);
}

bool CPlayerProfile::LoadProfileFromBuffer(const u8* source) {
  if (!TakeRecord(source)) return false;
  SetProfileInitialized();
  return true;
}

bool CPlayerProfile::TakeRecord(const u8* source) {
  s32 version = ReadVersion(source);
  // A zeroed buffer, as the fetching methods prepare, ends here without a log line.
  if (version == 0) return false;
  if (version != 1 && version != 2) {
    ZLOG("CPlayerProfile::LoadProfileFromBuffer, can not load this version of the profile is not supported.");
    return false;
  }
  // The parts' cursor writes through its pointer; a copy keeps the caller's record untouched.
  u8 record[RecordSize];
  memcpy(record, source, RecordSize);
  // Version 1 gives the missions 512 - 256 = 256 bytes, version 2 gives them 512 - 384 = 128. The
  // inventory and the sewers sit at the same place in both.
  s32 missionsOffset = version == 1 ? 256 : 384;
  TakePart(&m_stats, record, 0, missionsOffset);
  TakePart(&m_missions, record, missionsOffset, 512 - missionsOffset);
  // The inventory part adds the stored amounts to the held table: without this a second load
  // (the backup, another file) into a live profile would double them.
  m_inventory.GetHeldWeapons().Clear();
  TakePart(&m_inventory, record, 512, 128);
  TakePart(&m_sewers, record, 640, 300);
  return true;
}

void CPlayerProfile::Store(bool asBackup) {
  u8 record[RecordSize];
  // The options are refreshed on every store, so the record carries their current values and not
  // those of the last load.
  SaveProfileToBuffer(record, true);
  if (asBackup) {
    CProfileStore::PutBytes(BackupKey, BackupKeyLength, record, RecordSize);
    CProfileStore::PutFlag(BackupInitializedKey, true);
    return;
  }
  CProfileStore::PutBytes(ProfileKey, ProfileKeyLength, record, RecordSize);
  CProfileStore::PutBytes(FileNameKey, FileNameKeyLength, m_fileName, FileNameSize);
  SetProfileInitialized();
  CProfileStore::PutLong(SaveSlotKey, m_saveSlot);
  CProfileStore::PutBytes(SerialKey, SerialKeyLength, m_serial, SerialSize);
}

bool CPlayerProfile::Fetch(bool fromBackup) {
  // Set whatever the outcome: WasFetched tells that a fetch was tried, not that a record was
  // loaded.
  m_fetched = 1;
  bool initialized = IsProfileInitialized();
  bool backup = CProfileStore::GetFlag(BackupInitializedKey);
  if (fromBackup) {
    u8 record[RecordSize] = {};
    if (backup && CProfileStore::GetBytes(BackupKey, BackupKeyLength, record, RecordSize)) {
      LoadProfileFromBuffer(record);
    }
    return false;
  }
  if (!initialized) {
    Store(false);
    CProfileStore::PutLong(InMemoryKey, 1);
    return true;
  }
  LoadFromStore();
  return false;
}

void CPlayerProfile::LoadFromStore() {
  u8 record[RecordSize] = {};
  u32 got = CProfileStore::GetBytes(ProfileKey, ProfileKeyLength, record, RecordSize);
  // Read into a local first, so m_fileName keeps its text when the store has none. The forced
  // terminator covers stored bytes that hold none.
  char name[FileNameSize];
  if (CProfileStore::GetBytes(FileNameKey, FileNameKeyLength, name, FileNameSize)) {
    name[FileNameSize - 1] = 0;
    memcpy(m_fileName, name, FileNameSize);
  }
  m_saveSlot = CProfileStore::GetLong(SaveSlotKey, m_saveSlot);
  FetchSerialNumber();
  // A record refused for its version still leaves the file name, slot and serial read above in
  // place.
  if (got) LoadProfileFromBuffer(record);
}

void CPlayerProfile::SetResumeZone() {
  // IsAreaComplete is asked about the area alone, so "C03A" is cut to "C03".
  char area[4] = {m_zoneCode[0], m_zoneCode[1], m_zoneCode[2], 0};
  if (!NamesZone()) {
    // A level of no zone (one started on its own) keeps the zone "Continue" resumes in.
  } else if (m_missions.IsAreaComplete(area)) {
    // The next digit is the next character code: in "C03B" with area 3 complete, '3' + 1 gives
    // "C04R".
    char resume[5] = {'C', '0', char(AreaDigit() + 1), 'R', 0};
    m_stats.SetResumeZone(resume);
    m_clues.Reset();
  } else {
    m_stats.SetResumeZone(m_zoneCode);
  }
  // Must come before the Store, so that the stored record already holds the 0. In a hub the
  // variable is left alone.
  if (!InHub()) SetMissionVar("FirstTimeInZone", 0);
  Store(false);
}

const char* CPlayerProfile::SetFileName(const char* text) {
  if (!text) return nullptr;
  size_t length = strlen(text);
  if (IsBareFileName(text, length)) {
    memcpy(m_fileName, text, length + 1);
  } else {
    ZLOG("ERROR: CPlayerProfile::SetFileName, \"%.40s\" is no bare file name of fewer than %d bytes", text,
         FileNameSize);
  }
  // Answered for a refused name too, so a caller reading several texts from one buffer keeps its
  // place.
  return text + length + 1;
}

bool CPlayerProfile::IsProfileInitialized() const { return CProfileStore::GetFlag(InitializedKey); }

void CPlayerProfile::SetProfileInitialized() { CProfileStore::PutFlag(InitializedKey, true); }

void CPlayerProfile::FetchSerialNumber() {
  CProfileStore::GetBytes(SerialKey, SerialKeyLength, m_serial, SerialSize);
}

void CPlayerProfile::GetDebriefing(CDebriefing* out) {
  *out = CDebriefing();
  CRecentMissionTexts recent{};
  // The texts are taken out first, because the next call clears the list. That happens for area 8
  // as well, although its recent changes are not told.
  m_missions.FindRecentMission(&recent, nullptr);
  m_missions.ClearResentMissions();
  if (AreaDigit() == '8') {
    PickAreaEightComments(out);
    return;
  }
  if (recent.count > 0) {
    out->section = DebriefingSection(AreaDigit());
    // Keys beyond the eighth are dropped, and the count below is held to the same bound.
    for (int i = 0; i < recent.count && i < CDebriefing::Capacity; ++i) out->textKeys[i] = recent.textKeys[i];
    out->count = recent.count < CDebriefing::Capacity ? recent.count : CDebriefing::Capacity;
    return;
  }
  CClueText clue;
  // With no recent change and no clue found, the caller gets count 0 and a null section.
  if (m_clues.GetClueText(m_stats.GetCurrentArea(), &clue, nullptr)) {
    out->section = clue.section;
    out->textKeys[0] = clue.textKey;
    out->count = 1;
  }
}

// Only picks that found a comment are handed out: the count never names an empty key.
void CPlayerProfile::PickAreaEightComments(CDebriefing* out) {
  // The cast keeps the whole part: a random value of 0 gives 1 draw, 0.5 gives 2, 0.9 gives 3, and
  // 4 needs a value at the very top of the range. That is below the capacity of 8, so the loop
  // needs no bound of its own as long as count starts at 0, which GetDebriefing sees to.
  int drawn = int(EngineRandomUnit() * 3.0f + 1.0f);
  for (int i = 0; i < drawn; ++i) {
    CClueText clue;
    if (!m_clues.GetClueText(AreaEightGroup, &clue, nullptr)) continue;
    out->section = clue.section;
    out->textKeys[out->count++] = clue.textKey;
  }
}

void CPlayerProfile::GetAreaFlags(s32 out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  // The digit alone decides, so the hub C02R gets the flags as well.
  if (AreaDigit() != '2') return;
  if (GetMissionVar("C02B_Flag")) out[0] = 1;
  if (GetMissionVar("C02A_Flag")) out[1] = 2;
}

void CPlayerProfile::SetupDemoInventory() {
  for (const char* flag : DemoFlags) {
    if (!CProfileStore::GetFlag(flag)) continue;
    m_inventory.SetPrimaryWeapon(6, 30);
    m_inventory.SetSecondaryWeapon(4, 16);
    CItemCounts& counts = m_inventory.GetItemCounts();
    counts.Set(INVKIND_GRENADE_12, 10);
    counts.Set(INVKIND_GRENADE_13, 10);
    counts.Set(INVKIND_ITEM_16, 5);
    // With "DEMO9A" alone this count stays as it was; either of the other flags sets it to 1.
    if (strcmp(flag, "DEMO9A") != 0) counts.Set(INVKIND_ITEM_14, 1);
  }
  // Runs even when no demo flag is set, and then hands over the inventory as it stands.
  m_inventory.GiveToHero(!InHub());
}

void CPlayerProfile::CaptureInventory() {
  // The list has to be built before the bridge is given its address, and it must stay alive while
  // the bridge is read.
  CInventoryInfoList list;
  list.BuildFromScene();
  ZLWInventoryBridge bridge;
  bridge.SetData(VanguardGround(), &list);
  CItemCounts& counts = m_inventory.GetItemCounts();
  for (s32 kind :
       {INVKIND_GRENADE_13, INVKIND_GRENADE_12, INVKIND_ITEM_14, INVKIND_ITEM_16, INVKIND_ITEM_15}) {
    counts.Set(kind, bridge.GetGrenadeCount(kind));
  }
  s32 kind = 0;
  s32 rounds = 0;
  // The last argument picks the weapon: true for the primary, false for the secondary.
  bridge.GetWeapon(&kind, &rounds, true);
  m_inventory.SetPrimaryWeapon(kind, rounds);
  bridge.GetWeapon(&kind, &rounds, false);
  m_inventory.SetSecondaryWeapon(kind, rounds);
}

void CPlayerProfile::SetupClues(const char* zoneCode) {
  // Makes sure that index 2 can be read.
  if (!zoneCode || strnlen(zoneCode, 4) < 4) return;
  for (const HubClues& hub : Hubs) {
    // No two rows share a digit, so at most one hub matches; "C06R" matches none.
    if (hub.areaDigit != zoneCode[2]) continue;
    m_clues.SetSection(hub.section);
    for (size_t i = 0; i < hub.count; ++i) {
      const ClueDecl& clue = hub.clues[i];
      m_clues.AddClue(clue.textKey, clue.variable1, clue.value1, clue.variable2, clue.value2);
    }
  }
}
