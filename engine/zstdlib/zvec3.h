// Three-float vectors: positions and directions in world units (y up, +z forward).
#pragma once

#include <cmath>

#include "engine/zstdlib/zscalar.h"

struct ZVec3 {
  float x, y, z;

  void Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  float LengthSq() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSq()); }
  bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
  // Components by number: 0 x, 1 y, 2 z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  ZVec3& Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  ZVec3& Negate() {
    x = -x;
    y = -y;
    z = -z;
    return *this;
  }
  // No zero check: callers guarantee a vector of nonzero length.
  ZVec3& Normalize() { return Scale(1.0f / Length()); }
  // Normalises a vector that is not exactly zero and returns its old length.
  float NormalizeUnlessZero() {
    float len = Length();
    if (len != 0.0f) Scale(1.0f / len);
    return len;
  }
  // Rescales to the given length; a vector of length exactly 0 stays unchanged.
  ZVec3& SetLength(float len) {
    float old = Length();
    if (old != 0.0f) Scale(len / old);
    return *this;
  }

  ZVec3& operator+=(const ZVec3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  ZVec3& operator-=(const ZVec3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  ZVec3& operator*=(float s) { return Scale(s); }
};

static_assert(sizeof(ZVec3) == 12, "ZVec3 is stored as three floats");

inline ZVec3 operator+(const ZVec3& a, const ZVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline ZVec3 operator-(const ZVec3& a, const ZVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline ZVec3 operator-(const ZVec3& v) { return {-v.x, -v.y, -v.z}; }
inline ZVec3 operator*(const ZVec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline ZVec3 operator*(float s, const ZVec3& v) { return v * s; }
inline bool operator==(const ZVec3& a, const ZVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Elementary operations.
inline float Vec3Dot(const ZVec3& a, const ZVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed cross product.
inline ZVec3 Vec3Cross(const ZVec3& a, const ZVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline ZVec3 Vec3Sub(const ZVec3& a, const ZVec3& b) { return a - b; }
inline ZVec3 Vec3Neg(const ZVec3& v) { return -v; }
inline ZVec3 Vec3Scale(const ZVec3& v, float s) { return v * s; }
// a . (b x c): the determinant of the three vectors as rows.
inline float Vec3TripleProduct(const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  return Vec3Dot(a, Vec3Cross(b, c));
}
inline float Vec3Det3(const ZVec3& a, const ZVec3& b, const ZVec3& c) { return Vec3TripleProduct(a, b, c); }
inline ZVec3 Vec3Lerp(const ZVec3& a, const ZVec3& b, float t) { return a + (b - a) * t; }

inline float Vec3DistanceSq(const ZVec3& a, const ZVec3& b) { return (a - b).LengthSq(); }
inline float Vec3Distance(const ZVec3& a, const ZVec3& b) { return (a - b).Length(); }

inline void Vec3ScaleTo(ZVec3& dst, const ZVec3& v, float s) { dst = v * s; }
inline void Vec3NegateTo(ZVec3& dst, const ZVec3& v) { dst = -v; }
// No zero check, as ZVec3::Normalize.
inline void Vec3NormalizeTo(ZVec3& dst, const ZVec3& v) { dst = v * (1.0f / v.Length()); }

inline void Vec3MulComponents(ZVec3& v, const ZVec3& w) {
  v.x *= w.x;
  v.y *= w.y;
  v.z *= w.z;
}
inline void Vec3MulComponentsTo(ZVec3& dst, const ZVec3& a, const ZVec3& b) {
  dst = {a.x * b.x, a.y * b.y, a.z * b.z};
}
// Each product truncated toward zero.
inline void Vec3MulComponentsToInt(s32 dst[3], const ZVec3& a, const ZVec3& b) {
  dst[0] = TruncToInt32(a.x * b.x);
  dst[1] = TruncToInt32(a.y * b.y);
  dst[2] = TruncToInt32(a.z * b.z);
}

inline void Vec3Max(ZVec3& v, const ZVec3& w) {
  if (w.x > v.x) v.x = w.x;
  if (w.y > v.y) v.y = w.y;
  if (w.z > v.z) v.z = w.z;
}
inline void Vec3Min(ZVec3& v, const ZVec3& w) {
  if (w.x < v.x) v.x = w.x;
  if (w.y < v.y) v.y = w.y;
  if (w.z < v.z) v.z = w.z;
}

// Splits v into its part along a unit axis and the rest; returns v . axis.
inline float Vec3SplitAlong(ZVec3& parallel, ZVec3& perpendicular, const ZVec3& v, const ZVec3& axis) {
  float d = Vec3Dot(v, axis);
  parallel = axis * d;
  perpendicular = v - parallel;
  return d;
}
inline void Vec3RemoveComponent(ZVec3& v, const ZVec3& axis) { v -= axis * Vec3Dot(v, axis); }

// Some vector perpendicular to v, not normalised.
inline void Vec3Perpendicular(ZVec3& dst, const ZVec3& v) {
  if (std::fabs(v.x) < 0.9f)
    dst = {0.0f, -v.z, v.y};
  else
    dst = {v.z, 0.0f, -v.x};
}

// Three random numbers in [-1, 1] from the system's generator, normalised; (1, 0, 0) when they are
// all 0 or too short.
void Vec3RandomUnit(ZVec3& v);

// Angle between two nonzero vectors, in [0, pi].
float Vec3Angle(const ZVec3& a, const ZVec3& b);

// Rotation by Euler angles (x angle, y angle, z angle): about z in the x-y plane, then about x in the
// y-z plane, then about y in the z-x plane.
void Vec3RotateEulerTo(ZVec3& dst, const ZVec3& v, const ZVec3& angles);
inline void Vec3RotateEuler(ZVec3& v, const ZVec3& angles) { Vec3RotateEulerTo(v, v, angles); }

// Turns the direction of a toward b by the fraction tAngle of the angle between them and moves the
// length from |a| toward |b| by the fraction tLength.
void Vec3Slerp(ZVec3& dst, const ZVec3& a, const ZVec3& b, float tAngle, float tLength);

// Turns from toward to by at most maxAngle radians, the length following in proportion. Returns
// true (and dst = to exactly) when to was within reach.
bool Vec3RotateToward(ZVec3& dst, const ZVec3& from, const ZVec3& to, float maxAngle);
