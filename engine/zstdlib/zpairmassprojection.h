// Moves two points onto a common plane across an axis, each in proportion to its inverse mass (the
// linked objects' two-body position correction).
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZPairMassProjection {
 public:
  // Masses at or below 0.0001 count as 10,000 in inverse, at or above 10,000 as immovable. False (and
  // both inverse masses 1.0) when neither point could move.
  bool SetMasses(float massA, float massB);
  // A non-zero axis is normalised in place.
  void Project(ZVec3& a, ZVec3& b, ZVec3& axis) const;

  float InverseMassA() const { return m_inverseMassA; }
  float InverseMassB() const { return m_inverseMassB; }

 private:
  float m_inverseMassA = 1.0f;
  float m_inverseMassB = 1.0f;
};
