// Planar texture mapping: texture coordinates for points of a triangle's plane (decals and
// projected geometry).
#pragma once

#include "engine/zstdlib/zvec2.h"

class ZPlanarMapping {
 public:
  // The triangle is seen along the dominant axis of its normal; each point gets its own texture
  // coordinate and the map is affine in between.
  void Init(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& normal, const ZVec2& t0,
            const ZVec2& t1, const ZVec2& t2);
  void Map(const ZVec3& point, ZVec2& out) const;

 private:
  int m_axisU = 0;
  int m_axisV = 1;
  float m_invDet = 0.0f;
  // Weights of the two texture edges: w1 = c0 u + c1 v + c2, w2 = c3 u + c4 v + c5.
  float m_coef[6] = {};
  ZVec2 m_base = {};
  ZVec2 m_edge1 = {};
  ZVec2 m_edge2 = {};
};
