// The records of drifting road debris: the properties of the list that runs it (routine
// RoadDebrisWriter::Routine), whose members are the boxes the pieces appear in, and of those boxes.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

struct RoadDebrisWriter {
  // The routine the list carries.
  static constexpr const char* Routine = "ZLIST_RoadDebris";

  struct Debris {
    std::vector<u32> sources;  // the boxes' GeomRefs, the list's members
    u32 piece = 0;             // the GeomRef of the geom each piece copies
    s32 count = 0;             // pieces at a time (the routine takes at most five)
    ZVec3 velocity{};          // a piece's mean velocity, units a second
    ZVec3 spread{};            // each component lies within the mean's plus or minus this
  };

  // The list's properties: its members, then the debris's section.
  static std::vector<u8> Properties(const Debris& debris);
  // A box volume's properties: its half sizes.
  static std::vector<u8> BoxProperties(const ZVec3& half);
};
