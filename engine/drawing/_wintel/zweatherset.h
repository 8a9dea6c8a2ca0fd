// A weather particle set as the renderer draws it: the particles in the unit cube, the boxes (or
// cells) they are replicated into, the planes that bound what the camera sees, the colour and
// whether they are snow flakes or rain streaks. Both the vertex-program path and the processor path
// read this one form; ZWeatherSet::From builds it from the weather objects' hand-over record.
//
// A box maps a unit-cube point (a, b, c) through four base points B0..B3 and four edge vectors
// E0..E3: Ak = Bk + a Ek, then c blends A0 with A1 and A2 with A3, and b blends those two results. A
// particle is shown in a box only when every bit of its group mask is also set in the box's mask.
// A position is kept by the planes when every plane gives n . p + w > 0 (on a plane: dropped).
#pragma once

#include <algorithm>

#include "engine/geomsbase/zweatherbatch.h"
#include "engine/zstdlib/extpolymath.h"

struct ZWeatherBox {
  ZVec3 base[4];
  ZVec3 edge[4];
  u32 mask;

  // The point of the unit-cube fractions in this box.
  ZVec3 PointAt(float a, float b, float c) const;
  // Whether a particle of that group mask is shown in this box.
  bool Shows(u32 particleMask) const { return (particleMask & ~mask) == 0; }
};

class ZWeatherSet {
 public:
  static constexpr int MaxBoxes = ZParticleBoxRecord::MaxCells;
  static constexpr int MaxPlanes = ZParticleBoxRecord::MaxPlanes;
  // The mask of a box drawn on its own: it shows every particle.
  static constexpr u32 AllGroups = 0xFFFFFFFFu;

  ZWeatherSet() = default;
  ZWeatherSet(const ZWeatherSet&) = delete;
  ZWeatherSet& operator=(const ZWeatherSet&) = delete;

  // The set of a hand-over record: its cells (each cell's trilinear basis as base points and edges,
  // its neighbour mask as the box mask), or for a record without cells the one box of its edges,
  // showing every particle. The record's planes bound what is outside when n . p + w > 0, so they
  // are kept here turned around. A record without a far depth hides nothing by depth.
  static void From(const ZParticleBoxRecord& record, ZWeatherSet* out);
  // The number of boxes From makes of the record.
  static int BoxCountOf(const ZParticleBoxRecord& record) {
    return record.cellCount <= 0 || !record.cells ? 1 : std::min(record.cellCount, s32(MaxBoxes));
  }

  // The box of a minimum corner and three edges (x, y, z).
  static ZWeatherBox BoxOf(const ZVec3& origin, const ZVec3 edges[3], u32 mask);
  // The box of a cell's trilinear basis.
  static ZWeatherBox BoxOf(const ZWeatherCellBasis& cell);

  // Whether the position is kept by every plane (always without planes).
  bool Keeps(const ZVec3& p) const;
  bool IsStreaks() const { return streak != 0.0f; }

  s32 count = 0;
  const ZWeatherParticle* particles = nullptr;
  u32 colour = 0;
  float streak = 0.0f;  // 0 snow, otherwise rain streaks
  float cutoff = 0.0f;  // clip-space depth beyond which flakes are hidden (vertex programs)
  s32 planeCount = 0;
  ZPlane planes[MaxPlanes] = {};
  s32 boxCount = 0;
  ZWeatherBox boxes[MaxBoxes] = {};
};
