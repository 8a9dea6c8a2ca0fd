// A geom's collision shape for one collision kind: what the scene's segment queries test in place
// of the geom's mesh (a door's slab, a trigger's box). The shape works in its geom's frame and
// belongs to its geom, which hands it out through ZGEOM::GetCollisionShape.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZCollisionShape {
 public:
  virtual ~ZCollisionShape() = default;
  // Whether the segment from start to end (the geom's frame) meets the shape before *fraction;
  // writes the fraction of the hit there when it does.
  virtual bool TestSegment(float* fraction, const ZVec3& start, const ZVec3& end) = 0;
};
