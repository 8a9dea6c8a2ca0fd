// Texture coordinates for points near a triangle, by their weights along its two edges.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec2.h"

class ZTriangleMapping {
 public:
  // False when the triangle is too small to invert its edge matrix; Map then gives t0.
  bool Init(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec2& t0, const ZVec2& t1,
            const ZVec2& t2);
  void Map(const ZVec3& point, ZVec2& out) const;

 private:
  ZVec3 m_origin = {};
  // Array inverse of the rows (edge 1, edge 2, their cross product).
  ZMat3 m_inverse = {};
  ZVec2 m_base = {};
  ZVec2 m_edge1 = {};
  ZVec2 m_edge2 = {};
};
