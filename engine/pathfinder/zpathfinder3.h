// The level's pathfinder, as the characters reach it: kept to the one query the script interfaces
// make until the pathfinder is built.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZPathfinder3 {
 public:
  virtual ~ZPathfinder3() = default;
  // Moves the position to the nearest walkable cell within the ranges; false when there is none.
  virtual bool FindNearestWalkable(ZVec3* position, float rangeA, float rangeB, float step) = 0;
};
