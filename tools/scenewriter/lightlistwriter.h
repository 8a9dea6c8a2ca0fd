// The light-list block of a packed scene: a header, the static lists of the scene's lit nodes and
// lights, and spare room (run-time list heads and overflow chunks) for the lists the engine's light
// gathering fills and for objects made at run time. The lists written here start empty; the engine
// fills them as it finds which lights reach which nodes.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class LightListWriter {
 public:
  // Adds an empty list; answers its handle, the value of the owning object's light-list field.
  u32 AddEmptyList();
  // The block with room for the run-time lists and the overflow chunks (three entries each).
  std::vector<u8> Block(u32 runtimeLists, u32 chunks) const;

 private:
  std::vector<u32> m_lists;  // the static list area after the header
};
