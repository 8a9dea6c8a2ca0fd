// A save slot's parts as one saved game. Every part of a save the engine database writes carries
// the save's number (ZSaveGame's tie), and the parts take the slot's places one after another
// (ZSysFile::CommitSave): a program ended between those moves leaves parts of two saves in the slot,
// with the rest of the new save staged beside them. Before the slot is read or saved again, such a
// save is finished from its staged parts, so a reader meets one whole save, or parts whose numbers
// say they do not belong together.
//
// A committed part's number is read from its last bytes without checking the part (the reader checks
// it whole); a staged part is checked whole before it is moved in.
#pragma once

#include "engine/zstdlib/ztypes.h"

class zstring;

class ZSaveSlot {
 public:
  explicit ZSaveSlot(int slot) : m_slot(slot) {}

  // One more than the highest number the slot's committed parts carry: 1 for an empty slot or one
  // whose parts carry none.
  u32 NextSaveNumber() const;
  // When the committed parts carry different numbers and the staged parts hold the rest of the
  // newest of them, moves those in. True, said in the log, when the slot was finished so.
  bool FinishCutOffSave() const;

 private:
  static constexpr int PartCount = 3;
  // What a part file says of its save: missing, or the number it carries (0 for none).
  static constexpr s64 Missing = -1;

  s64 CommittedNumber(int part) const;
  s64 StagedNumber(int part) const;
  bool StagedPartIsWhole(int part) const;
  static s64 NumberOfFile(const zstring& path);

  int m_slot;
};
