// A save game's part file opened for a test to damage: the part's block inflated, its buffers
// changed in place, and the part written back stored (uncompressed), which the reader takes as it
// takes a deflated one, with its check made anew when it had one, so the damage reaches the reader
// past the check. The layout is the writer's (engine/enginedata/zsavegame.h): header {stored
// length, total, level}, then the block {total, stored length, stored flag, payload}, whose data
// starts with the directory {count, then {key, size, offset} each}; a buffer of type t has key t + 1;
// then, in a tied part, the tie {"PTIE", the save number}, kept as it was; then the check {"PSUM",
// the CRC-32 of every byte before the CRC}.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class SavePartFile {
 public:
  // False when the file is missing or is no whole part.
  bool Read(const std::string& path);
  // False when the file could not be written.
  bool Write(const std::string& path) const;
  // The bytes of the buffer of the type, for changing in place; null (size 0) when the part has none.
  u8* Buffer(int type, u32* size);

 private:
  std::vector<u8> m_data;
  u32 m_level = 0;
  std::vector<u8> m_tie;
  bool m_checked = false;
};
