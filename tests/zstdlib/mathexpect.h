// Tolerant comparisons of vectors, matrices and quaternions for the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/zstdlib/zmath.h"

inline testing::AssertionResult VecNear(const ZVec3& a, const ZVec3& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                     << b.y << ", " << b.z << ")";
}

inline testing::AssertionResult MatNear(const ZMat3& a, const ZMat3& b, float tol = 1e-5f) {
  for (int r = 0; r < 3; ++r) {
    auto row = VecNear(a.r[r], b.r[r], tol);
    if (!row) return testing::AssertionFailure() << "row " << r << ": " << row.message();
  }
  return testing::AssertionSuccess();
}

inline testing::AssertionResult QuatNear(const ZQuat& a, const ZQuat& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.w - b.w) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                     << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Same rotation: q and -q are equal.
inline testing::AssertionResult SameRotation(const ZQuat& a, const ZQuat& b, float tol = 1e-5f) {
  if (QuatNear(a, b, tol)) return testing::AssertionSuccess();
  return QuatNear(a, b * -1.0f, tol);
}

inline ZMat3 Identity3() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// Unit quaternion of a right-handed turn by angle about a unit axis.
inline ZQuat QuatAxisAngle(const ZVec3& axis, float angle) {
  float s = std::sin(angle * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// A frame whose axes have unit length, are at right angles and are right-handed.
inline bool IsOrthonormal(const ZMat3& m, float tol = 1e-4f) {
  const ZVec3 &x = m.XAxis(), &y = m.YAxis(), &z = m.ZAxis();
  return std::fabs(x.Length() - 1) < tol && std::fabs(y.Length() - 1) < tol &&
         std::fabs(z.Length() - 1) < tol && VecNear(Vec3Cross(y, z), x, tol) &&
         VecNear(Vec3Cross(z, x), y, tol);
}
