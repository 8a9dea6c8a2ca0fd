/*
 * Holds the vector operations that need trigonometry or random numbers. Both turning functions
 * split their inputs into unit directions and lengths, turn the direction, then apply the blended
 * length at the end. They work on copies, so the result may overwrite an input.
 */
#include "engine/zstdlib/zvec3.h"

#include "engine/system/zsysinterface.h"

void Vec3RandomUnit(ZVec3& v) {
  v.x = SysInterface->RandomFloatSigned(ZSRC);
  v.y = SysInterface->RandomFloatSigned(ZSRC);
  v.z = SysInterface->RandomFloatSigned(ZSRC);
  if (v.IsZero() || v.NormalizeUnlessZero() < MathTooSmall) v.Set(1.0f, 0.0f, 0.0f);
}

float Vec3Angle(const ZVec3& a, const ZVec3& b) {
  return SafeAcos(Vec3Dot(a, b) / (a.Length() * b.Length()));
}

// The result stays in locals until the final Set, so dst may be v itself, as Vec3RotateEuler
// relies on.
void Vec3RotateEulerTo(ZVec3& dst, const ZVec3& v, const ZVec3& angles) {
  float sz, cz, sx, cx, sy, cy;
  SinCos(sz, cz, angles.z);
  SinCos(sx, cx, angles.x);
  SinCos(sy, cy, angles.y);
  float x1 = cz * v.x - sz * v.y;
  float y1 = sz * v.x + cz * v.y;
  float y2 = cx * y1 - sx * v.z;
  float z1 = sx * y1 + cx * v.z;
  float z2 = cy * z1 - sy * x1;
  float x2 = cy * x1 + sy * z1;
  dst.Set(x2, y2, z2);
}

void Vec3Slerp(ZVec3& dst, const ZVec3& a, const ZVec3& b, float tAngle, float tLength) {
  float len0 = a.Length();
  ZVec3 aUnit = {1.0f, 0.0f, 0.0f};
  if (len0 < 0.00001f)
    len0 = 1.0f;
  else
    aUnit = a * (1.0f / len0);
  ZVec3 bUnit = b;
  float len1 = bUnit.NormalizeUnlessZero();

  // A frame (bUnit, v, w) in which a lies in the bUnit-w plane.
  ZVec3 v = Vec3Cross(aUnit, bUnit);
  // Parallel or opposite directions give no usable cross product, so any axis perpendicular to
  // bUnit serves.
  if (v.Length() < 0.001f) {
    ZVec3 h;
    Vec3Perpendicular(h, bUnit);
    v = Vec3Cross(h, bUnit);
  }
  ZVec3 w = Vec3Cross(v, bUnit);
  v.NormalizeUnlessZero();
  w.NormalizeUnlessZero();

  ZVec3 n = {Vec3Dot(aUnit, bUnit), Vec3Dot(aUnit, v), Vec3Dot(aUnit, w)};
  float phi = AngleFromXY(n.x, n.z);
  // Takes the short way round: 3pi/2 becomes -pi/2, and with tAngle 0.5 the turn then leaves -pi/4
  // to bUnit, which lies at angle 0.
  if (phi > MathPi) phi -= MathTwoPi;
  Vec3RotateEuler(n, ZVec3{0.0f, tAngle * phi, 0.0f});

  dst = bUnit * n.x + v * n.y + w * n.z;
  dst.Scale(len0 + tLength * (len1 - len0));
}

bool Vec3RotateToward(ZVec3& dst, const ZVec3& from, const ZVec3& to, float maxAngle) {
  ZVec3 aUnit = from, bUnit = to;
  float len0 = aUnit.NormalizeUnlessZero();
  float len1 = bUnit.NormalizeUnlessZero();
  float c = Vec3Dot(aUnit, bUnit);
  float theta = SafeAcos(c);
  // Written as a negation so that a NaN angle also ends at the target.
  if (!(maxAngle < theta)) {
    dst = to;
    return true;
  }
  // p points away from the target, across from.
  ZVec3 p = aUnit * c - bUnit;
  if (p.NormalizeUnlessZero() == 0.0f && !aUnit.IsZero()) {
    // Exactly opposite: any way round will do; prefer turning about the vertical.
    p = Vec3Cross(aUnit, ZVec3{0.0f, 1.0f, 0.0f});
    // A vertical aUnit has no cross product with the vertical, so another perpendicular is taken.
    if (p.LengthSq() < MathTooSmall) Vec3Perpendicular(p, aUnit);
    p.NormalizeUnlessZero();
  }
  float s, co;
  SinCos(s, co, maxAngle);
  dst = aUnit * co - p * s;
  // Turning pi/4 out of pi/2 gives f = 0.5, so lengths 2 and 4 give 3.
  float f = theta > MathTooSmall ? maxAngle / theta : 0.0f;
  dst.SetLength(len0 + f * (len1 - len0));
  return false;
}
