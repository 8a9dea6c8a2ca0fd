#include "engine/zstdlib/ztrianglemapping.h"

bool ZTriangleMapping::Init(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec2& t0,
                            const ZVec2& t1, const ZVec2& t2) {
  m_origin = p0;
  m_base = t0;
  m_edge1 = {t1.x - t0.x, t1.y - t0.y};
  m_edge2 = {t2.x - t0.x, t2.y - t0.y};
  ZVec3 e1 = p1 - p0, e2 = p2 - p0;
  ZMat3 edges = {{e1, e2, Vec3Cross(e1, e2)}};
  if (Mat3Inverse(m_inverse, edges)) return true;
  m_inverse = ZMat3{};
  return false;
}

void ZTriangleMapping::Map(const ZVec3& point, ZVec2& out) const {
  // offset = w1 e1 + w2 e2 + w3 n, so the weights are the offset (as a row) times the inverse.
  ZVec3 d = point - m_origin;
  ZVec3 w = m_inverse.r[0] * d.x + m_inverse.r[1] * d.y + m_inverse.r[2] * d.z;
  out.Set(m_base.x + w.x * m_edge1.x + w.y * m_edge2.x, m_base.y + w.x * m_edge1.y + w.y * m_edge2.y);
}
