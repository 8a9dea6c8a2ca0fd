// The sample scene's pathfinder: the walkable space of the hall and yard floors, joined at the
// doorway, in cells of 50 on one layer below the floor, as the level editor would compute it.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

struct SampleScenePathfinder {
  static constexpr u32 TypeId = 0x200075;
  static constexpr const char* Name = "PathFinder";
  // Where the floors join: the doorway's half width about x = 0 and the wall's z.
  static constexpr float DoorwayHalfWidth = 100.0f;
  static constexpr float WallZ = 400.0f;

  // The pathfinder's property block: its DATA entry and the switches after it.
  static std::vector<u8> Properties();
  // The property block of a pathfinder over other floors: their DATA entry and the same switches.
  static std::vector<u8> Properties(const std::vector<u8>& data);
};
