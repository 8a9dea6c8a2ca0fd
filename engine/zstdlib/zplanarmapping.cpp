/*
 * Init projects a triangle onto two coordinate axes and solves for the weights of its two edges
 * there; Map applies the stored solution to a point, so Init has to run first.
 */
#include "engine/zstdlib/zplanarmapping.h"

void ZPlanarMapping::Init(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& normal,
                          const ZVec2& t0, const ZVec2& t1, const ZVec2& t2) {
  // The axis with the largest normal component is dropped, which keeps the projected triangle as
  // large as possible; a tie with z drops z.
  float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  if (ax > ay) {
    if (ax > az) {
      m_axisU = 2;
      m_axisV = 1;
    } else {
      m_axisU = 1;
      m_axisV = 0;
    }
  } else if (az < ay) {
    m_axisU = 2;
    m_axisV = 0;
  } else {
    m_axisU = 1;
    m_axisV = 0;
  }
  float u0 = p0[m_axisU], v0 = p0[m_axisV];
  float e1u = p1[m_axisU] - u0, e1v = p1[m_axisV] - v0;
  float e2u = p2[m_axisU] - u0, e2v = p2[m_axisV] - v0;
  float det = e1u * e2v - e1v * e2u;
  m_invDet = std::fabs(det) < MathTooSmall ? MathHuge : 1.0f / det;

  // The inverse of the 2x2 edge matrix: p0 gives weights (0, 0), p1 gives (1, 0) and p2 gives (0,
  // 1).
  m_coef[0] = e2v * m_invDet;
  m_coef[1] = -e2u * m_invDet;
  m_coef[2] = -(m_coef[0] * u0 + m_coef[1] * v0);
  m_coef[3] = -e1v * m_invDet;
  m_coef[4] = e1u * m_invDet;
  m_coef[5] = -(m_coef[3] * u0 + m_coef[4] * v0);
  m_base = t0;
  m_edge1 = {t1.x - t0.x, t1.y - t0.y};
  m_edge2 = {t2.x - t0.x, t2.y - t0.y};
}

void ZPlanarMapping::Map(const ZVec3& point, ZVec2& out) const {
  float u = point[m_axisU], v = point[m_axisV];
  float w1 = m_coef[0] * u + m_coef[1] * v + m_coef[2];
  float w2 = m_coef[3] * u + m_coef[4] * v + m_coef[5];
  out.Set(m_base.x + w1 * m_edge1.x + w2 * m_edge2.x, m_base.y + w1 * m_edge1.y + w2 * m_edge2.y);
}
