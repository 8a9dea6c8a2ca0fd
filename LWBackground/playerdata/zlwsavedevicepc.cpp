#include "LWBackground/zlwsavedevicepc.h"

#include <strings.h>
#include <zlib.h>

#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysreplacefile.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr const char* ProfileExtension = ".dat";
constexpr const char* LevelSavedKey = "SaveGameOnThisLevel";

u32 RecordCrc(const u8* record) {
  return u32(crc32(crc32(0, nullptr, 0), record, uInt(CPlayerProfile::RecordSize)));
}

void PutLE32(u8* at, u32 value) {
  for (int i = 0; i < 4; ++i) at[i] = u8(value >> (8 * i));
}

u32 ReadLE32(const u8* at) {
  u32 value = 0;
  for (int i = 0; i < 4; ++i) value |= u32(at[i]) << (8 * i);
  return value;
}

bool EndsWithProfileExtension(const char* name) {
  const size_t length = strlen(name), extension = strlen(ProfileExtension);
  return length > extension && strcasecmp(name + length - extension, ProfileExtension) == 0;
}

// Letters beyond ASCII that a player's name may keep in its file name: the Latin, Greek and
// Cyrillic letters (the Windows-1252 letters among them), not the symbols between them.
bool IsWideLetter(u32 code) {
  if (code == 0xAA || code == 0xB5 || code == 0xBA) return true;
  if (code >= 0xC0 && code <= 0x24F) return code != 0xD7 && code != 0xF7;
  if (code >= 0x386 && code <= 0x3FF) return code != 0x387;
  if (code >= 0x400 && code <= 0x52F) return code < 0x482 || code > 0x489;
  return false;
}

bool IsNameCharacter(u32 code) {
  if (code < 0x80) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
           code == ' ' || code == '-' || code == '_';
  }
  return IsWideLetter(code);
}

// Whether the bytes from start to end are the character's own well-formed encoding: a malformed
// sequence may swallow a separator as a continuation byte, so it never counts as a letter.
bool IsWellFormed(const char* start, const char* end, u32 code) {
  char encoded[5];
  const int length = Utf8EncodeChar(encoded, code);
  return length == end - start && memcmp(encoded, start, size_t(length)) == 0;
}

}  // namespace

ZLWSaveDevicePC::ZLWSaveDevicePC() = default;

// Names and paths -----------------------------------------------------------------------------------

void ZLWSaveDevicePC::MakeProfileFileName(const char* playerName, char* out) {
  size_t used = 0;
  for (const char* cursor = playerName ? playerName : ""; *cursor;) {
    const char* start = cursor;
    const u32 code = Utf8DecodeChar(&cursor);
    const bool kept = IsNameCharacter(code) && IsWellFormed(start, cursor, code);
    // A byte of a malformed sequence is replaced alone; what it swallowed is looked at anew.
    if (!kept && !IsWellFormed(start, cursor, code)) cursor = start + 1;
    const size_t length = kept ? size_t(cursor - start) : 1;
    // Cut at a whole character.
    if (used + length > size_t(BaseNameBytes)) break;
    if (kept) {
      memcpy(out + used, start, length);
    } else {
      out[used] = '_';
    }
    used += length;
  }
  snprintf(out + used, size_t(NameSize) - used, "%s", ProfileExtension);
}

bool ZLWSaveDevicePC::IsPlainFileName(const char* name) {
  if (!name || !*name || strlen(name) >= size_t(NameSize) || strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool ZLWSaveDevicePC::ProfilePath(const char* name, zstring* path) const {
  if (!IsPlainFileName(name)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZLWSaveDevicePC, \"%.40s\" is no plain profile file name",
                                    name ? name : "");
    return false;
  }
  *path = m_profilesFolder + name;
  return true;
}

const char* ZLWSaveDevicePC::ProfilesFolderName() {
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database ? database->GetLocaleText("Menu/HelpText", "Profiles") : nullptr;
  return IsPlainFileName(text) && strcmp(text, ".") != 0 ? text : DefaultFolderName;
}

void ZLWSaveDevicePC::InitPaths() {
  m_pathsReady = 1;
  if (!SysInterface) return;
  m_profilesFolder = SysInterface->GetUserDocumentsFolder();
  for (const char* part : {SysInterface->GetApplicationName().c_str(), ProfilesFolderName()}) {
    m_profilesFolder += part;
    if (SysFile && !SysFile->Exists(m_profilesFolder.c_str(), true))
      SysFile->MakeDir(m_profilesFolder.c_str());
    m_profilesFolder += "\\";
  }
}

s32 ZLWSaveDevicePC::GetCheckStatus() {
  if (!m_pathsReady || !SysFile || !m_profilesFolder.length()) return StatusNoCheck;
  return SysFile->IsWritableFolder(m_profilesFolder.c_str()) ? StatusNoCheck : StateFolderLost;
}

void ZLWSaveDevicePC::ActivateInfo(ZGEOM* display) {
  if (display) display->Activate();
}

bool ZLWSaveDevicePC::CheckFreeSpace(s32* status) {
  if (SysFile && SysFile->GetDiskFree(m_profilesFolder.c_str()) >= MinFreeBytes) return true;
  *status = StatusNoSpace;
  return false;
}

// Commands ------------------------------------------------------------------------------------------

bool ZLWSaveDevicePC::NeedsProfile(s32 command) {
  return (command >= 0 && command <= CommandDeleteProfile) || command == CommandSaveNewProfile;
}

bool ZLWSaveDevicePC::QueryCommand(s32 command, s32* status) {
  *status = StatusNoCheck;
  if (!m_profile && NeedsProfile(command)) return false;
  switch (command) {
    case CommandLoadAllProfiles:
      if (FindProfiles()) return true;
      *status = StatusNoProfiles;
      return false;
    case CommandQuickLoad:
      return QuickLoadCheck(status);
    case CommandSaveNewProfile:
      return CheckNewProfile(status);
    default:
      return true;
  }
}

bool ZLWSaveDevicePC::ExecuteCommand(s32 command, s32* status) {
  if (!m_profile && NeedsProfile(command)) return false;
  switch (command) {
    case CommandSaveProfile:
    case CommandSaveNewProfile:
      return SaveProfile(status);
    case CommandLoadAllProfiles:
      return LoadAllProfiles(true, status);
    case CommandLoadFoundProfiles:
      return LoadAllProfiles(false, status);
    case CommandDeleteProfile:
      return DeleteProfile();
    case CommandQuickSave:
      return QuickSave(status);
    case CommandQuickLoad:
      return QuickLoad(status);
    default:
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: The save device has no command %d on this platform; nothing was done", command);
      return false;
  }
}

// Profiles ------------------------------------------------------------------------------------------

bool ZLWSaveDevicePC::FindProfiles() {
  m_foundFiles.clear();
  if (!SysFile || !m_profilesFolder.length()) return false;
  STRINGREFTAB listed(MaxProfiles);
  // The listing makes the folder again when it has gone.
  SysFile->ListDocumentFolder(&listed, ProfilesFolderName());
  REFTABITER it;
  listed.StartLoop(&it);
  while (uword* record = listed.GetNextRecordNoCheck(&it)) {
    const char* name = STRINGREFTAB::Text(record);
    // A name too long for the tables is skipped rather than cut, which would name another file.
    if (!IsPlainFileName(name) || !EndsWithProfileExtension(name)) continue;
    if (SysFile->GetSize((m_profilesFolder + name).c_str(), true) < 0) continue;  // no regular file
    m_foundFiles.emplace_back(name);
  }
  return !m_foundFiles.empty();
}

bool ZLWSaveDevicePC::SaveProfile(s32* status) {
  u8 file[FileSize];
  m_profile->SaveProfileToBuffer(file, true);
  PutLE32(file + CPlayerProfile::RecordSize, RecordCrc(file));
  zstring path;
  // The old file stays whole until the new one is written.
  if (ProfilePath(m_profile->GetFileName(), &path) && ReplaceFileContents(path.c_str(), file, sizeof file))
    return true;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: The profile could not be saved in %s%s; check that the folder can be written and "
      "the disk has room",
      m_profilesFolder.c_str(), m_profile->GetFileName());
  *status = StatusWriteFailed;
  return false;
}

bool ZLWSaveDevicePC::LoadProfile(s32* status) {
  zstring path;
  if (!SysFile || !ProfilePath(m_profile->GetFileName(), &path)) {
    *status = StatusReadFailed;
    return false;
  }
  if (SysFile->GetSize(path.c_str(), true) != FileSize) {
    *status = StatusDamaged;
    return false;
  }
  u8 file[FileSize];
  if (SysFile->ReadFile(path.c_str(), file, FileSize, 0, true) != FileSize) {
    *status = StatusReadFailed;
    return false;
  }
  // A record the profile cannot take (an empty or unknown version) is as damaged as a wrong CRC:
  // the profile would otherwise keep the previous file's contents under this file's name.
  if (ReadLE32(file + CPlayerProfile::RecordSize) != RecordCrc(file) ||
      !m_profile->LoadProfileFromBuffer(file)) {
    *status = StatusDamaged;
    return false;
  }
  return true;
}

void ZLWSaveDevicePC::KeepLoadedProfile() {
  if (m_profileCount >= MaxProfiles) return;
  m_profile->SaveProfileToBuffer(m_records[m_profileCount], false);
  snprintf(m_names[m_profileCount], NameSize, "%s", m_profile->GetFileName());
  m_slots[m_profileCount] = m_profile->GetSaveSlot();
  ++m_profileCount;
}

bool ZLWSaveDevicePC::LoadAllProfiles(bool search, s32* status) {
  if (search) FindProfiles();
  m_profileCount = 0;
  // A damaged file does not cost the good ones: every file is read, and the first bad one is
  // named afterwards so the menu can offer to retry or remove exactly that file.
  const std::string* bad = nullptr;
  s32 badStatus = StatusNoCheck;
  for (const std::string& name : m_foundFiles) {
    m_profile->SetFileName(name.c_str());
    s32 fileStatus = StatusNoCheck;
    if (LoadProfile(&fileStatus)) {
      KeepLoadedProfile();
    } else if (!bad) {
      bad = &name;
      badStatus = fileStatus;
    }
  }
  if (bad) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The profile %s%s %s; the other profiles are loaded",
                                    m_profilesFolder.c_str(), bad->c_str(),
                                    badStatus == StatusDamaged ? "is damaged" : "could not be read");
    m_profile->SetFileName(bad->c_str());
    *status = badStatus;
    return false;
  }
  return m_profileCount != 0;
}

bool ZLWSaveDevicePC::CheckNewProfile(s32* status) {
  char name[NameSize];
  MakeProfileFileName(m_profile->GetStats()->GetPlayerName(), name);
  m_profile->SetFileName(name);
  zstring path;
  if (ProfilePath(name, &path) && SysFile && SysFile->Exists(path.c_str(), true)) {
    *status = StatusProfileExists;
    return false;
  }
  FindProfiles();
  const int found = int(m_foundFiles.size());
  m_profileCount = found < MaxProfiles ? found : MaxProfiles;
  if (found < m_maxProfiles) return true;
  *status = StatusFolderFull;
  return false;
}

bool ZLWSaveDevicePC::DeleteProfile() {
  zstring path;
  return SysFile && ProfilePath(m_profile->GetFileName(), &path) && SysFile->Delete(path.c_str());
}

// Quick save and load -------------------------------------------------------------------------------

void ZLWSaveDevicePC::SetLevelSaved(bool saved) {
  GlobalCom.SetLongTyped(LevelSavedKey, saved ? 1 : 0, COMTYPE_LONG);
}

bool ZLWSaveDevicePC::QuickSave(s32* status) {
  ZEngineDataBase* database = EngineDataBase();
  // SaveGame answers true when a part failed; the slot then still holds the previous quick save.
  if (database && !database->SaveGame(QuickSaveSlot)) {
    SetLevelSaved(true);
    return true;
  }
  *status = StatusWriteFailed;
  return false;
}

bool ZLWSaveDevicePC::QuickLoadCheck(s32* status) {
  if (SysInterface) SysInterface->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  s32 saved = 0;
  GlobalCom.GetLongValue(LevelSavedKey, &saved);
  if (saved == 0) {
    SysCom->SetSource(ZSRC)->Printf("%s", "ERROR: This level has no quick save to load; save the game first");
    *status = StatusReadFailed;
    return false;
  }
  for (int part = 1; part <= SaveParts; ++part) {
    if (!SysFile || SysFile->GetSavePartSize(QuickSaveSlot, part) == -1) {
      *status = StatusPartMissing;
      return false;
    }
  }
  return true;
}

bool ZLWSaveDevicePC::QuickLoad(s32* status) {
  ZEngineDataBase* database = EngineDataBase();
  // A slot the engine refuses (damaged) leaves the game running: that is a failed read.
  if (database && database->LoadGame(QuickSaveSlot)) return true;
  *status = StatusReadFailed;
  return false;
}
