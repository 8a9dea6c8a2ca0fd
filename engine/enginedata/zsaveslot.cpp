/*
 * Reads the save numbers from the tails of a slot's committed and staged part files and compares
 * them. From them it derives the number for the next save, and it decides whether a slot holding
 * parts of two saves can be completed by moving staged parts in. Nothing is kept between calls:
 * the files are the only state, so each call sees them as they are.
 */
#include "engine/enginedata/zsaveslot.h"

#include <algorithm>
#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zstring.h"

u32 ZSaveSlot::NextSaveNumber() const {
  if (!SysFile) return 1;
  s64 highest = 0;
  for (int part = 1; part <= PartCount; ++part) highest = std::max(highest, CommittedNumber(part));
  return u32(highest) + 1;
}

bool ZSaveSlot::FinishCutOffSave() const {
  if (!SysFile) return false;
  s64 committed[PartCount] = {}, staged[PartCount] = {};
  s64 newest = 0;
  bool mixed = false;
  for (int i = 0; i < PartCount; ++i) {
    committed[i] = CommittedNumber(i + 1);
    staged[i] = StagedNumber(i + 1);
    newest = std::max({newest, committed[i], staged[i]});
    mixed = mixed || committed[i] != committed[0];
  }
  // Numbers 7, 6, 6 are mixed with 7 the newest; 6, 6, 6 beside staged 7s are not, so a save of
  // which no part was moved yet is left alone.
  if (!mixed || newest <= 0) return false;
  for (int i = 0; i < PartCount; ++i) {
    if (committed[i] != newest && (staged[i] != newest || !StagedPartIsWhole(i + 1))) return false;
  }
  // The moves start only after every missing part was found staged and whole, so a slot that
  // cannot be finished stays untouched.
  for (int i = 0; i < PartCount; ++i) {
    if (committed[i] != newest && !SysFile->CommitSavePart(m_slot, i + 1)) return false;
  }
  ZLOG("Savegame slot %d: the save that was cut off while it took the slot's place is finished", m_slot);
  return true;
}

s64 ZSaveSlot::CommittedNumber(int part) const {
  zstring name;
  SysFile->BuildSaveFileName(&name, m_slot, part);
  return NumberOfFile(name);
}

s64 ZSaveSlot::StagedNumber(int part) const {
  zstring name;
  SysFile->BuildStagedSaveFileName(&name, m_slot, part);
  return name.length() ? NumberOfFile(name) : Missing;
}

s64 ZSaveSlot::NumberOfFile(const zstring& path) {
  int size = SysFile ? SysFile->GetSize(path.c_str(), true) : -1;
  if (size < 0) return Missing;
  u8 trailer[ZSaveGame::PartTrailerSize];
  if (u32(size) < sizeof trailer ||
      SysFile->ReadFile(path.c_str(), trailer, int(sizeof trailer), size - int(sizeof trailer), true) !=
          int(sizeof trailer))
    return 0;
  return ZSaveGame::TrailerSaveNumber(trailer);
}

bool ZSaveSlot::StagedPartIsWhole(int part) const {
  zstring name;
  SysFile->BuildStagedSaveFileName(&name, m_slot, part);
  int size = SysFile->GetSize(name.c_str(), true);
  if (size < int(ZSaveGame::PartTrailerSize)) return false;
  std::vector<u8> bytes(size_t(size), 0);
  return SysFile->ReadFile(name.c_str(), bytes.data(), size, 0, true) == size &&
         ZSaveGame::PartCheckMatches(bytes.data(), u32(size) - ZSaveGame::PartCheckSize);
}
