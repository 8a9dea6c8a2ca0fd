// The player stats: the part of the player profile that holds the player's name, the difficulty,
// the zone where play resumes, the current area, mirrors of the player's control and sound
// options, the charisma values the level controller keeps, and the objective bits of the level
// being played. Stored in bytes 0-383 of the profile record (0-255 in version-1 records).
//
// Stored layout of version 2 (329 bytes, little-endian; version 1 ends before the area records):
//   0 version, 4 name (64 bytes, zero-padded), 68 resume zone (4 characters, no terminator),
//   72 difficulty, 76 current area (2 characters), 78 auto level, 79 wide screen,
//   80 charisma experience, 84 charisma level, 88 control setting (low byte, read back with its
//   sign), 89 rumble, 90 invert horizontal, 91 invert vertical, 92 music, 96 speech, 100 effects
//   volume, 104 level bits, 108 all-prisoners-freed flag, 109 objective masks (kind 0 slots 0-4,
//   kind 1 slots 0-4, kind 2 slots 0-4), 169 the five area records, each as its values
//   7, 6, 5, 4, 1, 0, 2, 3.
// Objective counts are not stored: the level controller hands them out anew each level.
#pragma once

#include "LWBackground/cprofilebuffer.h"

class CPlayerStats : public CProfileSubClass {
 public:
  static constexpr s32 CurrentVersion = 2;
  static constexpr int NameSize = 64;  // name bytes stored, terminator included
  static constexpr int ObjectiveKinds = 3;
  static constexpr int ObjectiveSlots = 5;  // sub-zones A-D, then anything else
  static constexpr int AreaRecords = 5;
  static constexpr int AreaValues = 8;
  static constexpr s32 VersionOneSize = 169;
  static constexpr s32 VersionTwoSize = 329;

  // Defaults; the engine option "DifficultyLevel" ("veryeasy", "easy", "medium", "hard", any
  // case) sets the difficulty, another text is logged and leaves medium.
  CPlayerStats();

  bool PutDataIntoBuffer(CProfileBuffer* buffer) override;
  // Reads versions 1 and 2; another version is logged and changes nothing but the version.
  bool TakeDataOutOfBuffer(CProfileBuffer* buffer) override;

  // Copies the name; from 63 characters on it is logged and cut to 63. Null counts as empty.
  void SetPlayerName(const char* name);
  const char* GetPlayerName() const { return m_pacPlayerName; }
  // The first four characters of the code (fewer when it ends sooner); null does nothing.
  void SetResumeZone(const char* code);
  const char* GetResumeZone() const { return m_resumeZone; }
  // The first two characters (fewer when it ends sooner); null does nothing.
  void SetCurrentArea(const char* text);
  const char* GetCurrentArea() const { return m_currentArea; }

  // Refreshes the option mirrors from GlobalCom (a missing key reads 0); the wide-screen mirror
  // then comes from the user configuration when there is one.
  void ReadOptions();
  // The engine option "Recruits", when present, becomes the charisma level.
  void ReadRecruitsOption();
  // Called after loads; nothing to do.
  void Update() {}

  // 0 very easy, 1 easy, 2 medium, 3 hard.
  s32 GetDifficulty() const { return m_difficulty; }
  void SetDifficulty(s32 difficulty) { m_difficulty = difficulty; }
  s32 GetControlSetting() const { return m_controlSetting; }
  s32 GetMusicVolume() const { return m_musicVolume; }
  s32 GetSpeechVolume() const { return m_speechVolume; }
  s32 GetEffectsVolume() const { return m_effectsVolume; }
  bool GetRumble() const { return m_rumble != 0; }
  bool GetInvertHorizontal() const { return m_invertHorizontal != 0; }
  bool GetInvertVertical() const { return m_invertVertical != 0; }
  bool GetAutoLevel() const { return m_autoLevel != 0; }
  bool GetWideScreen() const { return m_wideScreen != 0; }

  // The charisma values the level controller keeps in the profile: the experience (a fresh
  // profile starts with 75 in area 1 and 25 in area 2) and the level, which is the recruit limit.
  s32 GetCharismaExperience() const { return m_charismaExperience; }
  void SetCharismaExperience(s32 value) { m_charismaExperience = value; }
  s32 GetCharismaLevel() const { return m_charismaLevel; }
  void SetCharismaLevel(s32 value) { m_charismaLevel = value; }
  // Set by the level controller when every prisoner of the level was freed.
  bool GetAllPrisonersFreed() const { return m_allPrisonersFreed != 0; }
  void SetAllPrisonersFreed(bool flag) { m_allPrisonersFreed = flag ? 1 : 0; }

  // Objectives, kind 0-2 and slot 0-4; a kind or slot outside those, or a bit above 31, reads
  // false or 0 and changes nothing.
  bool GetObjectiveBit(int bit, int kind, int slot) const;
  void SetObjectiveBit(int bit, int kind, bool flag, int slot);
  // True when the kind's count is 0 or its bits 0 to count - 1 are all set in the slot's mask.
  bool AllObjectiveBitsSet(int kind, int slot) const;
  // Set bits among bits 0 to count - 1 of the slot's mask.
  int CountObjectiveBits(int kind, int slot) const;
  // The number of objectives of the kind in the running level (its target counter).
  s32 GetObjectiveCount(int kind) const;
  void SetObjectiveCount(int kind, s32 count);
  u32 GetObjectiveMask(int kind, int slot) const;
  // Counts and masks 0.
  void ClearObjectiveBits();

  // The level bit word: bits 0-30 of the current level, merged into kind 1 of a slot.
  u32 GetLevelBits() const { return m_levelBits; }
  void SetLevelBits(u32 bits) { m_levelBits = bits; }
  int CountLevelBits() const;
  void MergeLevelBits(int slot);

  // The statistics counters of a slot: AreaValues values; null for a slot outside 0-4.
  s32* GetAreaRecord(int slot);
  void ClearAreaRecords();

 private:
  static bool ValidObjective(int kind, int slot);
  void ReadDifficultyOption();
  void PutAreaRecords(CProfileBuffer* buffer) const;
  void TakeFields(CProfileBuffer* buffer);
  void TakeAreaRecords(CProfileBuffer* buffer);

  char m_pacPlayerName[NameSize] = {};
  char m_resumeZone[5] = {};
  char m_currentArea[3] = {'N', 'A', 0};
  s32 m_controlSetting = 1;
  s32 m_musicVolume = 0;
  s32 m_speechVolume = 0;
  s32 m_effectsVolume = 0;
  s32 m_difficulty = 2;
  u8 m_rumble = 0;
  u8 m_invertHorizontal = 0;
  u8 m_invertVertical = 0;
  u8 m_autoLevel = 0;
  u8 m_wideScreen = 0;
  u8 m_allPrisonersFreed = 0;
  s32 m_charismaExperience = 0;
  s32 m_charismaLevel = 0;
  u32 m_levelBits = 0;
  u32 m_objectiveMasks[ObjectiveKinds][ObjectiveSlots] = {};
  s32 m_objectiveCounts[ObjectiveKinds] = {};
  s32 m_areaRecords[AreaRecords][AreaValues] = {};
};
