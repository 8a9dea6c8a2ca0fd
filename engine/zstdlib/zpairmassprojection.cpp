/*
 * Splits a two-body correction by inverse mass: SetMasses stores a pair whose sum is never near
 * zero, and Project divides by that sum.
 */
#include "engine/zstdlib/zpairmassprojection.h"

namespace {

float InverseMass(float mass) {
  if (mass <= 0.0001f) return 10000.0f;
  if (mass >= 10000.0f) return 0.0f;
  return 1.0f / mass;
}

}  // namespace

bool ZPairMassProjection::SetMasses(float massA, float massB) {
  m_inverseMassA = InverseMass(massA);
  m_inverseMassB = InverseMass(massB);
  if (m_inverseMassA + m_inverseMassB < 0.0001f) {
    m_inverseMassA = m_inverseMassB = 1.0f;
    return false;
  }
  return true;
}

void ZPairMassProjection::Project(ZVec3& a, ZVec3& b, ZVec3& axis) const {
  axis.NormalizeUnlessZero();
  float da = Vec3Dot(a, axis), db = Vec3Dot(b, axis);
  // With masses 1 and 3, da 0 and db 4, u is 3: the lighter point moves 3, the heavier 1.
  float u = (da * m_inverseMassB + db * m_inverseMassA) / (m_inverseMassA + m_inverseMassB);
  a += axis * (u - da);
  b += axis * (u - db);
}
