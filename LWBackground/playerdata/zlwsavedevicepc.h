// The PC save device: keeps the player profiles as files in the user's documents folder and runs
// the quick save and quick load of a level for the file windows. One device is a member of each
// level's controller, made and ended with it.
//
// A profile file is the profile's 1,024-byte record followed by the zlib CRC-32 of those bytes,
// little-endian: exactly FileSize bytes. A file of another size or with a CRC that does not match
// is damaged as a whole; nothing of it is used. Only regular files whose names end in ".dat" count
// as profiles; anything else in the folder is left alone.
//
// No name ever leads out of the profiles folder: a name joined to it (typed by the player, listed
// from the folder or read back from a stored record) is refused when it holds a separator, "..", a
// drive or a control character, and a new profile's file name is made from the player's name with
// every character but letters, digits, blanks, '-' and '_' replaced.
//
// Every command answers success and, on failure, writes one of the status codes below; the device
// never retries. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zlwsavedevice.h"
#include "engine/zstdlib/zstring.h"

class ZLWSaveDevicePC : public ZLWSaveDevice {
 public:
  // Commands of QueryCommand and ExecuteCommand.
  enum : s32 {
    CommandSaveProfile = 0,
    CommandLoadAllProfiles = 1,
    CommandLoadFoundProfiles = 2,
    CommandDeleteProfile = 3,
    CommandQuickSave = 4,
    CommandQuickLoad = 5,
    CommandSaveNewProfile = 8,
  };
  // Status codes a failed command writes (StatusNoCheck when none applies).
  enum : s32 {
    StatusNoSpace = 8,
    StatusWriteFailed = 9,
    StatusReadFailed = 10,
    StatusPartMissing = 14,
    StatusNoProfiles = 15,
    StatusProfileExists = 16,
    StatusDamaged = 17,
    StatusFolderFull = 18,
  };
  static constexpr int MaxProfiles = 64;
  static constexpr int NameSize = 128;
  static constexpr int FileSize = CPlayerProfile::RecordSize + 4;
  static constexpr u64 MinFreeBytes = 1024;
  // A new profile's file name is cut to this many bytes before ".dat".
  static constexpr int BaseNameBytes = 31;
  // The level's quick save lives in this engine save slot, which keeps its save whole until a new
  // one was written completely.
  static constexpr int QuickSaveSlot = 1;
  static constexpr int SaveParts = 3;
  static constexpr const char* DefaultFolderName = "Profiles";
  // The device state (GetCheckStatus) of a profiles folder the game can no longer write.
  static constexpr s32 StateFolderLost = 1;

  ZLWSaveDevicePC();

  // The profiles folder: documents folder + the game's folder + the localized "Profiles" (or
  // "Profiles" itself when that text is no plain folder name), each made when missing.
  void InitPaths() override;
  bool QueryCommand(s32 command, s32* status) override;
  bool ExecuteCommand(s32 command, s32* status) override;
  // The device's state, watched by the file windows: StateFolderLost while the profiles folder is
  // gone or cannot be written (deleted, or its drive unplugged or read-only while the game runs),
  // else StatusNoCheck (also before InitPaths).
  s32 GetCheckStatus() override;
  s32* GetSlotTable() override { return m_slots; }
  u8* GetRecordTable() override { return &m_records[0][0]; }
  s32 GetMaxProfiles() override { return m_maxProfiles; }
  // Activates the display object; nothing for null.
  void ActivateInfo(ZGEOM* display) override;
  // The first of MaxProfiles names of NameSize bytes each.
  char* GetNameTable() override { return &m_names[0][0]; }

  // True when the profiles folder's drive has at least MinFreeBytes free, else StatusNoSpace.
  bool CheckFreeSpace(s32* status);

  // The file name of a new profile for the player's name (see the head of this file), ".dat"
  // included, into out of NameSize bytes.
  static void MakeProfileFileName(const char* playerName, char* out);
  // Whether the name may be joined to a folder: not empty, shorter than NameSize, no separator,
  // drive, "..", or control character.
  static bool IsPlainFileName(const char* name);

  bool ArePathsReady() const { return m_pathsReady != 0; }
  const zstring& GetProfilesFolder() const { return m_profilesFolder; }
  // The profile files the last search found, in the order the folder listed them.
  const std::vector<std::string>& GetFoundFiles() const { return m_foundFiles; }

 private:
  // Whether the command works on the profile (which a device without one refuses).
  static bool NeedsProfile(s32 command);
  // Operations of the commands.
  bool FindProfiles();
  bool SaveProfile(s32* status);
  bool LoadProfile(s32* status);
  bool LoadAllProfiles(bool search, s32* status);
  bool CheckNewProfile(s32* status);
  bool DeleteProfile();
  bool QuickSave(s32* status);
  bool QuickLoadCheck(s32* status);
  bool QuickLoad(s32* status);
  // Keeps the loaded profile in the next row of the tables, while there is room.
  void KeepLoadedProfile();
  // The path of the named file in the profiles folder; false (logged) for a name that is not plain.
  bool ProfilePath(const char* name, zstring* path) const;
  // The localized name of the profiles folder, or DefaultFolderName.
  static const char* ProfilesFolderName();
  static void SetLevelSaved(bool saved);

  char m_names[MaxProfiles][NameSize] = {};
  s32 m_slots[MaxProfiles] = {};
  u8 m_records[MaxProfiles][CPlayerProfile::RecordSize] = {};
  s32 m_pathsReady = 0;
  std::vector<std::string> m_foundFiles;
  s32 m_maxProfiles = MaxProfiles;
  zstring m_profilesFolder;
};
