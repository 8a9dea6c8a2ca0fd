// Small vector functions of the physics module that the whole program calls, on vectors given by
// address.
#pragma once

#include <cmath>

#include "engine/zstdlib/zvec3.h"

inline float Vec3LengthSqOf(const ZVec3* v) { return v->z * v->z + v->y * v->y + v->x * v->x; }
inline float Vec3LengthOf(const ZVec3* v) { return std::sqrt(Vec3LengthSqOf(v)); }
inline float Vec3DotOf(const ZVec3* a, const ZVec3* b) { return a->z * b->z + a->y * b->y + a->x * b->x; }
inline void Vec3SetXYZ(ZVec3* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
}
// The same address for both is allowed.
inline void Vec3CopyTo(ZVec3* destination, const ZVec3* source) {
  float x = source->x, y = source->y, z = source->z;
  Vec3SetXYZ(destination, x, y, z);
}

// A random unit vector from three system random numbers in [-0.5, 0.5], drawn again while too short.
void RandomUnitDirection(ZVec3* out);
