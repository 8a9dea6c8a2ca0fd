// Quaternions (x, y, z, w; w last) and their conversions to and from ZMat3 frames.
#pragma once

#include "engine/zstdlib/zmat3.h"

struct ZQuat {
  float x, y, z, w;

  void Set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }
  float LengthSq() const { return x * x + y * y + z * z + w * w; }
  ZQuat& Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
  }
  ZQuat& Conjugate() {
    x = -x;
    y = -y;
    z = -z;
    return *this;
  }
  // A quaternion of length exactly 0 stays unchanged.
  ZQuat& Normalize() {
    float len = std::sqrt(LengthSq());
    if (len != 0.0f) Scale(1.0f / len);
    return *this;
  }
};

static_assert(sizeof(ZQuat) == 16, "ZQuat is stored as four floats");

inline bool operator==(const ZQuat& a, const ZQuat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline ZQuat operator+(const ZQuat& a, const ZQuat& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline ZQuat operator-(const ZQuat& a, const ZQuat& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline ZQuat operator*(const ZQuat& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }

// Four-component dot product.
inline float QuatDot(const ZQuat& a, const ZQuat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Hamilton product a (x) b.
inline ZQuat QuatProduct(const ZQuat& a, const ZQuat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline void QuatMultiply(ZQuat& dst, const ZQuat& a, const ZQuat& b) { dst = QuatProduct(a, b); }
// The same product with the destination last.
inline void QuatMultiplyTo(const ZQuat& a, const ZQuat& b, ZQuat& dst) { dst = QuatProduct(a, b); }
// dst = (v, 0) (x) q.
inline void QuatFromVecMultiply(ZQuat& dst, const ZVec3& v, const ZQuat& q) {
  dst = QuatProduct(ZQuat{v.x, v.y, v.z, 0.0f}, q);
}
// Source first, destination second.
inline void QuatCopy(const ZQuat& src, ZQuat& dst) { dst = src; }
// b += a.
inline void QuatAdd(const ZQuat& a, ZQuat& b) { b = b + a; }

void QuatLog(const ZQuat& src, ZQuat& dst);
void QuatExp(const ZQuat& src, ZQuat& dst);
// Negates q when that brings it to the same half of the sphere as ref.
void QuatAlignSign(ZQuat& q, const ZQuat& ref);

// Interpolates from a (t = 0) to b (t = 1); close inputs (dot above 0.9) are blended linearly and the
// result is then not of unit length.
void QuatSlerp(ZQuat& dst, const ZQuat& a, const ZQuat& b, float t);
// Plain spherical interpolation without sign alignment.
void QuatSlerpRaw(const ZQuat& from, const ZQuat& to, float t, ZQuat& dst);
void QuatSlerpShortest(const ZQuat& from, const ZQuat& to, float t, ZQuat& dst);

// Inner control point of q between prev and next.
void QuatSquadControl(const ZQuat& prev, const ZQuat& q, const ZQuat& next, ZQuat& dst);
// Spherical quadrangle interpolation between q1 (t = 0) and q2 (t = 1).
void QuatSquad(ZQuat& dst, const ZQuat& q0, float t, const ZQuat& q1, const ZQuat& q2, const ZQuat& q3);

// Steps from toward to with the turn limited to [minAngle, maxAngle].
void QuatRotateToward(ZQuat& dst, const ZQuat& from, const ZQuat& to, float maxAngle, float minAngle);
void QuatRotateTowardShortest(ZQuat& dst, const ZQuat& from, const ZQuat& to, float maxAngle, float minAngle);

// Diagnostic: logs and returns true when |q| is not within 0.0001 of 1.
bool QuatCheckUnit(const ZQuat& q);

// Non-unit quaternions are normalised implicitly.
void QuatToMat3(ZMat3& m, const ZQuat& q);
void Mat3ToQuat(ZQuat& q, const ZMat3& m);
// QuatToMat3 in fixed point (x 2^30, truncated), the axes written in the order x, y, z.
void QuatToFixedMat3(s32 out[9], const ZQuat& q);
