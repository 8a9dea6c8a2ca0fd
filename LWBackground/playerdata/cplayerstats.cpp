// The player stats part of the profile.
#include "LWBackground/cplayerstats.h"

#include <strings.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "LWBackground/zplayerhud.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

namespace {

// The charisma level, as the HUD keeps it.
const ZOptionNumber RecruitsOption("Recruits", ZPlayerHud::CharismaRange);

// The order in which each area record's values are stored.
constexpr int AreaValueOrder[CPlayerStats::AreaValues] = {7, 6, 5, 4, 1, 0, 2, 3};

// Copies at most n characters of the text, stopping at its terminator, and terminates.
void CopyCode(char* dest, const char* text, size_t n) {
  // dest needs n + 1 bytes: with n = 4, "C03RX" is cut to "C03R" and the terminator goes to
  // dest[4]. strnlen looks at no more than n characters, so a text without a terminator can be
  // passed too.
  size_t length = strnlen(text, n);
  memcpy(dest, text, length);
  dest[length] = 0;
}

// The menus store these as numbers and flags; given as options they are texts of the same numbers.
s32 GlobalLong(const char* name) {
  // A name for which GetInteger writes nothing reads as 0.
  s32 value = 0;
  GlobalCom.GetInteger(name, &value);
  return value;
}

// Compares instead of casting, because a cast to u8 would turn 256 into 0.
u8 GlobalFlag(const char* name) { return GlobalLong(name) != 0 ? 1 : 0; }

}  // namespace

CPlayerStats::CPlayerStats() { ReadDifficultyOption(); }

// The position in the list is the level, so "hard" gives 3, in any letter case. Without the system
// interface, without the option or with an unknown text, m_difficulty keeps its value. A record
// loaded later replaces what was read here.
void CPlayerStats::ReadDifficultyOption() {
  zstring text;
  if (!SysInterface || !SysInterface->GetOption("DifficultyLevel", &text)) return;
  ZLOG("Setting difficulty level to '%s'", text.c_str());
  static const char* const names[] = {"veryeasy", "easy", "medium", "hard"};
  for (s32 level = 0; level < 4; ++level) {
    if (strcasecmp(text.c_str(), names[level]) == 0) {
      m_difficulty = level;
      return;
    }
  }
  ZLOG("Invalid difficulty level (use: easy, medium or hard): '%s'", text.c_str());
}

// A null name counts as empty, and a long one is cut to NameSize - 1 characters, not refused.
void CPlayerStats::SetPlayerName(const char* name) {
  if (!name) name = "";
  if (strlen(name) >= NameSize - 1) {
    ZLOG("CPlayerStats::SetPlayerName, m_pacPlayerName, is too small to hold the string.");
  }
  CopyCode(m_pacPlayerName, name, NameSize - 1);
}

void CPlayerStats::SetResumeZone(const char* code) {
  if (code) CopyCode(m_resumeZone, code, sizeof m_resumeZone - 1);
}

void CPlayerStats::SetCurrentArea(const char* text) {
  if (text) CopyCode(m_currentArea, text, sizeof m_currentArea - 1);
}

void CPlayerStats::ReadOptions() {
  m_controlSetting = GlobalLong("ControlSettingP0");
  m_rumble = GlobalFlag("Rumble0");
  m_invertHorizontal = GlobalFlag("InvertHorizontal0");
  m_invertVertical = GlobalFlag("InvertVertical0");
  m_autoLevel = GlobalFlag("AutoLevel0");
  m_wideScreen = GlobalFlag("WideScreen");
  m_musicVolume = GlobalLong("MusicV");
  m_speechVolume = GlobalLong("SpeechV");
  m_effectsVolume = GlobalLong("SfxV");
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  // The engine configuration, when there is one, has the last word and replaces the value read
  // from the global above.
  if (configuration) m_wideScreen = configuration->IsWideScreen() ? 1 : 0;
}

void CPlayerStats::ReadRecruitsOption() { RecruitsOption.Read(&m_charismaLevel); }

// Objectives ------------------------------------------------------------------------------------

bool CPlayerStats::ValidObjective(int kind, int slot) {
  // Guards the array indices taken from callers: when it fails, the getters answer false or 0 and
  // the setters do nothing.
  return kind >= 0 && kind < ObjectiveKinds && slot >= 0 && slot < ObjectiveSlots;
}

bool CPlayerStats::GetObjectiveBit(int bit, int kind, int slot) const {
  // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, hence the check
  // on bit.
  if (!ValidObjective(kind, slot) || bit < 0 || bit > 31) return false;
  return (m_objectiveMasks[kind][slot] >> bit) & 1u;
}

void CPlayerStats::SetObjectiveBit(int bit, int kind, bool flag, int slot) {
  if (!ValidObjective(kind, slot) || bit < 0 || bit > 31) return;
  u32 mask = 1u << bit;
  if (flag) {
    m_objectiveMasks[kind][slot] |= mask;
  } else {
    m_objectiveMasks[kind][slot] &= ~mask;
  }
}

namespace {

// The bits 0 to count - 1 of a 32-bit mask; a count outside 0-32 is taken at its nearest bound.
u32 LowBits(s32 count) {
  if (count <= 0) return 0;
  // 1u << 32 would be undefined, so the full mask has its own case. Below it, a count of 5 gives
  // 32 - 1 = 0x1F.
  if (count >= 32) return ~0u;
  return (1u << count) - 1u;
}

}  // namespace

// Bits at or above the kind's count are ignored: with count 3, mask 0xF passes and 0x5 fails. A
// count of 0 asks for nothing, so the answer is true.
bool CPlayerStats::AllObjectiveBitsSet(int kind, int slot) const {
  if (!ValidObjective(kind, slot)) return false;
  u32 wanted = LowBits(m_objectiveCounts[kind]);
  return (m_objectiveMasks[kind][slot] & wanted) == wanted;
}

int CPlayerStats::CountObjectiveBits(int kind, int slot) const {
  if (!ValidObjective(kind, slot)) return 0;
  // With count 3, a mask of 0x16 is reduced to 0x6 and the answer is 2.
  return std::popcount(m_objectiveMasks[kind][slot] & LowBits(m_objectiveCounts[kind]));
}

s32 CPlayerStats::GetObjectiveCount(int kind) const {
  // Slot 0 is passed only to check the kind; one count serves all slots of a kind.
  return ValidObjective(kind, 0) ? m_objectiveCounts[kind] : 0;
}

void CPlayerStats::SetObjectiveCount(int kind, s32 count) {
  // The counts are not written to the record, so a load leaves them as they stand and they have to
  // be set to suit the restored masks.
  if (ValidObjective(kind, 0)) m_objectiveCounts[kind] = count;
}

u32 CPlayerStats::GetObjectiveMask(int kind, int slot) const {
  return ValidObjective(kind, slot) ? m_objectiveMasks[kind][slot] : 0;
}

void CPlayerStats::ClearObjectiveBits() {
  memset(m_objectiveMasks, 0, sizeof m_objectiveMasks);
  memset(m_objectiveCounts, 0, sizeof m_objectiveCounts);
}

// Bit 31 is left out, so the highest answer is 31.
int CPlayerStats::CountLevelBits() const { return std::popcount(m_levelBits & 0x7FFFFFFFu); }

void CPlayerStats::MergeLevelBits(int slot) {
  // Adds bits to kind 1 and clears none. Bit 31, which CountLevelBits ignores, is merged too.
  if (ValidObjective(1, slot)) m_objectiveMasks[1][slot] |= m_levelBits;
}

// Hands out the stats' own storage, not a copy: what is written through it goes into the next
// record, and ClearAreaRecords zeroes it in place. A slot out of range answers null, which the
// caller must check.
s32* CPlayerStats::GetAreaRecord(int slot) {
  return slot >= 0 && slot < AreaRecords ? m_areaRecords[slot] : nullptr;
}

void CPlayerStats::ClearAreaRecords() { memset(m_areaRecords, 0, sizeof m_areaRecords); }

// The stored part ---------------------------------------------------------------------------------

bool CPlayerStats::PutDataIntoBuffer(CProfileBuffer* buffer) {
  // Stats loaded from an older record are written in the current layout from here on.
  m_version = CurrentVersion;
  // The fields carry no tags, so TakeFields must read them in the same order and widths; a change
  // on one side alone shifts everything after it.
  buffer->PutInt(m_version);
  // The name is always terminated within its 64 bytes; the rest of them are zero.
  for (char c : m_pacPlayerName) buffer->PutChar(c);
  // Four characters go out without a terminator; TakeFields puts it back at index 4.
  for (int i = 0; i < 4; ++i) buffer->PutChar(m_resumeZone[i]);
  buffer->PutInt(m_difficulty);
  buffer->PutChar(m_currentArea[0]);
  buffer->PutChar(m_currentArea[1]);
  buffer->PutByte(m_autoLevel);
  buffer->PutByte(m_wideScreen);
  buffer->PutInt(m_charismaExperience);
  buffer->PutInt(m_charismaLevel);
  // Only the low byte is kept, so settings from -128 to 127 survive: -1 goes out as 0xFF and comes
  // back through s8 as -1.
  buffer->PutByte(u8(m_controlSetting));
  buffer->PutByte(m_rumble);
  buffer->PutByte(m_invertHorizontal);
  buffer->PutByte(m_invertVertical);
  buffer->PutInt(m_musicVolume);
  buffer->PutInt(m_speechVolume);
  buffer->PutInt(m_effectsVolume);
  buffer->PutUInt(m_levelBits);
  buffer->PutByte(m_allPrisonersFreed);
  for (const auto& kind : m_objectiveMasks) {
    for (u32 mask : kind) buffer->PutUInt(mask);
  }
  PutAreaRecords(buffer);
  return !buffer->HasError();
}

void CPlayerStats::PutAreaRecords(CProfileBuffer* buffer) const {
  for (const auto& record : m_areaRecords) {
    // The first stored value is record[7], the fifth record[1], the sixth record[0].
    // TakeAreaRecords walks the same table, so each value returns to its own index.
    for (int value : AreaValueOrder) buffer->PutInt(record[value]);
  }
}

bool CPlayerStats::TakeDataOutOfBuffer(CProfileBuffer* buffer) {
  if (!buffer->GetInt(&m_version)) return false;
  if (m_version != 1 && m_version != 2) {
    ZLOG("CPlayerStats::TakeDataOutOfBuffer, can not load data, unsupported save version.");
    return !buffer->HasError();
  }
  TakeFields(buffer);
  // Version 1 data has no area records, so those in memory keep the values they had.
  if (m_version == 2) TakeAreaRecords(buffer);
  return !buffer->HasError();
}

void CPlayerStats::TakeFields(CProfileBuffer* buffer) {
  // A damaged record may hold no terminator: the name ends at its last byte at the latest.
  buffer->GetData(m_pacPlayerName, NameSize);
  m_pacPlayerName[NameSize - 1] = 0;
  for (int i = 0; i < 4; ++i) buffer->GetChar(&m_resumeZone[i]);
  m_resumeZone[4] = 0;
  buffer->GetInt(&m_difficulty);
  buffer->GetChar(&m_currentArea[0]);
  buffer->GetChar(&m_currentArea[1]);
  m_currentArea[2] = 0;
  buffer->GetByte(&m_autoLevel);
  buffer->GetByte(&m_wideScreen);
  buffer->GetInt(&m_charismaExperience);
  buffer->GetInt(&m_charismaLevel);
  u8 control;
  // Assigned only after a successful read, because control holds no defined value otherwise.
  if (buffer->GetByte(&control)) m_controlSetting = s8(control);
  buffer->GetByte(&m_rumble);
  buffer->GetByte(&m_invertHorizontal);
  buffer->GetByte(&m_invertVertical);
  buffer->GetInt(&m_musicVolume);
  buffer->GetInt(&m_speechVolume);
  buffer->GetInt(&m_effectsVolume);
  buffer->GetUInt(&m_levelBits);
  buffer->GetByte(&m_allPrisonersFreed);
  for (auto& kind : m_objectiveMasks) {
    for (u32& mask : kind) buffer->GetUInt(&mask);
  }
}

void CPlayerStats::TakeAreaRecords(CProfileBuffer* buffer) {
  for (auto& record : m_areaRecords) {
    for (int value : AreaValueOrder) buffer->GetInt(&record[value]);
  }
}
