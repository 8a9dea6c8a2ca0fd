/*
 * Builds, inverts, turns, blends and repairs orientation frames. The frame builders keep one
 * handedness, x = y cross z, y = z cross x and z = x cross y, so two axes always settle the third,
 * and swapping the operands of a product would mirror the frame. Degenerate input ends in a
 * fallback: the inverse reports failure, the direction builder changes its reference axis, and the
 * interpolation returns its first frame.
 */
#include "engine/zstdlib/zmat3.h"

void Mat3FromDoubles(ZMat3& dst, const double d[9]) {
  for (int i = 0; i < 9; ++i) dst.r[i / 3][i % 3] = float(d[i]);
}

void Mat3ToDoubles(double d[9], const ZMat3& src) {
  for (int i = 0; i < 9; ++i) d[i] = src.r[i / 3][i % 3];
}

bool Mat3Inverse(ZMat3& dst, const ZMat3& src) {
  // Columns of the adjugate are the cross products of the rows.
  ZVec3 c0 = Vec3Cross(src.r[1], src.r[2]);
  ZVec3 c1 = Vec3Cross(src.r[2], src.r[0]);
  ZVec3 c2 = Vec3Cross(src.r[0], src.r[1]);
  // Expansion along the first row. For rows (2, 0, 0), (0, 4, 0), (0, 0, 5), c0 is (20, 0, 0) and
  // det is 40, so element (0, 0) of the inverse is 20 / 40 = 0.5.
  float det = Vec3Dot(src.r[0], c0);
  // Both signs matter: the identity frame, with its rows stored z, y, x, has determinant -1.
  if (det > -1e-6f && det < 1e-6f) return false;
  float inv = 1.0f / det;
  for (int row = 0; row < 3; ++row) {
    dst.r[row].Set(c0[row] * inv, c1[row] * inv, c2[row] * inv);
  }
  return true;
}

void Mat3RotateRowsEuler(ZMat3& m, const ZVec3& angles) {
  for (ZVec3& axis : m.r) Vec3RotateEuler(axis, angles);
}

void Mat3RotateColumnsEuler(ZMat3& m, const ZVec3& angles) {
  for (int c = 0; c < 3; ++c) {
    ZVec3 column = {m.r[2][c], m.r[1][c], m.r[0][c]};
    Vec3RotateEuler(column, angles);
    m.r[2][c] = column.x;
    m.r[1][c] = column.y;
    m.r[0][c] = column.z;
  }
}

namespace {

// Rotation about a unit axis; sign -1 gives the transposed rotation.
void AxisAngleRotation(ZMat3& m, float x, float y, float z, float angle, float sign) {
  float s, c;
  SinCos(s, c, angle);
  // Flipping the sine alone transposes the rotation, as the cosine terms are symmetric. A quarter
  // turn about (0, 0, 1) sends the x axis to (0, 1, 0) with sign 1 and to (0, -1, 0) with sign -1.
  s *= sign;
  float t = 1.0f - c;
  m.XAxis().Set(x * x * t + c, x * y * t + z * s, x * z * t - y * s);
  m.YAxis().Set(x * y * t - z * s, y * y * t + c, y * z * t + x * s);
  m.ZAxis().Set(x * z * t + y * s, y * z * t - x * s, z * z * t + c);
}

}  // namespace

void Mat3FromAxisAngle(ZMat3& m, const ZVec3& axis, float angle) {
  AxisAngleRotation(m, axis.x, axis.y, axis.z, angle, 1.0f);
}

void Mat3FromAxisAngleDeg(ZMat3& m, float degrees, float x, float y, float z) {
  AxisAngleRotation(m, x, y, z, degrees * MathDegToRad, -1.0f);
}

void Mat3FromDirection(ZMat3& m, const ZVec3* dir, const ZVec3* up) {
  ZVec3 z = {0.0f, 0.0f, 1.0f};
  if (dir && !dir->IsZero()) {
    ZVec3 d = *dir;
    if (d.NormalizeUnlessZero() >= MathTooSmall) z = d;
  }

  // An up vector (nearly) along z cannot fix the frame's roll; the default reference axes can.
  bool useUp = false;
  if (up) {
    float upLen = up->Length();
    // z has unit length, so the dot product is the cosine times upLen; scaling the limit by upLen
    // lets up have any length.
    useUp = upLen != 0.0f && std::fabs(Vec3Dot(z, *up)) <= MathNearlyOne * upLen;
  }
  ZVec3 x;
  if (useUp) {
    x = Vec3Cross(*up, z);
  } else {
    // For z = (0, 1, 0) the reference becomes (1, 0, 0), giving x = (0, 0, 1) and y = (1, 0, 0);
    // the usual reference would give a zero cross product.
    ZVec3 u = std::fabs(z.y) > MathNearlyOne ? ZVec3{1.0f, 0.0f, 0.0f} : ZVec3{0.0f, 1.0f, 0.0f};
    x = Vec3Cross(u, z);
  }
  x.NormalizeUnlessZero();
  m.ZAxis() = z;
  m.XAxis() = x;
  m.YAxis() = Vec3Cross(z, x);
}

namespace {

bool TooShort(const ZVec3& v) { return v.IsZero() || v.Length() < MathTooSmall; }

}  // namespace

void Mat3Interpolate(ZMat3& dst, const ZMat3& a, const ZMat3& b, float t) {
  if (t < MathTooSmall) {
    dst = a;
    return;
  }
  if (t > MathNearlyOne) {
    dst = b;
    return;
  }
  ZVec3 yi = Vec3Lerp(a.YAxis(), b.YAxis(), t);
  if (Vec3Dot(a.ZAxis(), b.ZAxis()) > 0.0f && Vec3Dot(a.YAxis(), b.YAxis()) > 0.0f) {
    // Close frames: blending the axes linearly is good enough.
    ZVec3 zi = Vec3Lerp(a.ZAxis(), b.ZAxis(), t);
    ZVec3 x = Vec3Cross(yi, zi);
    x.NormalizeUnlessZero();
    yi.NormalizeUnlessZero();
    dst.XAxis() = x;
    dst.YAxis() = yi;
    dst.ZAxis() = Vec3Cross(x, yi);
    return;
  }
  ZVec3 zi;
  Vec3Slerp(zi, a.ZAxis(), b.ZAxis(), t, t);
  // Opposite y axes cancel in the linear blend: (0, 1, 0) and (0, -1, 0) at t = 0.5 give zero,
  // which has no direction to normalize.
  if (TooShort(zi) || TooShort(yi)) {
    dst = a;
    return;
  }
  zi.Normalize();
  yi.Normalize();
  ZVec3 x = Vec3Cross(yi, zi);
  if (TooShort(x)) {
    dst = a;
    return;
  }
  x.Normalize();
  dst.XAxis() = x;
  // This path keeps the blended z axis and rebuilds y from it, while the linear path above keeps y
  // and rebuilds z.
  dst.YAxis() = Vec3Cross(zi, x);
  dst.ZAxis() = zi;
}

void Mat3Orthonormalize(ZMat3& m) {
  // The incoming z axis is ignored. With x = (1, 0.1, 0) and y = (0, 2, 0), z becomes (0, 0, 1), x
  // becomes (1, 0, 0) and y ends as (0, 1, 0).
  ZVec3 z = Vec3Cross(m.XAxis(), m.YAxis());
  z.NormalizeUnlessZero();
  ZVec3 x = Vec3Cross(m.YAxis(), z);
  x.NormalizeUnlessZero();
  m.ZAxis() = z;
  m.XAxis() = x;
  m.YAxis() = Vec3Cross(z, x);
}
