// Two-float vectors. Several operations also take the x and y of a ZVec3.
#pragma once

#include <cmath>

#include "engine/zstdlib/zvec3.h"

struct ZVec2 {
  float x, y;

  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }
  float LengthSq() const { return x * x + y * y; }
  float Length() const { return std::sqrt(LengthSq()); }
  ZVec2& Scale(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  // Returns the old length; (0, 0) is left as it is and gives 0.
  float Normalize() {
    if (x == 0.0f && y == 0.0f) return 0.0f;
    float len = Length();
    Scale(1.0f / len);
    return len;
  }
};

static_assert(sizeof(ZVec2) == 8, "ZVec2 is stored as two floats");

inline bool operator==(const ZVec2& a, const ZVec2& b) { return a.x == b.x && a.y == b.y; }

// The second operand of the sums and differences may be a ZVec2 or a ZVec3 (its x and y).
template <typename V>
inline void Vec2Add(ZVec2& v, const V& w) {
  v.x += w.x;
  v.y += w.y;
}
template <typename V>
inline void Vec2AddTo(ZVec2& dst, const ZVec2& a, const V& b) {
  dst.Set(a.x + b.x, a.y + b.y);
}
template <typename V>
inline void Vec2Sub(ZVec2& v, const V& w) {
  v.x -= w.x;
  v.y -= w.y;
}
template <typename V>
inline void Vec2SubTo(ZVec2& dst, const ZVec2& a, const V& b) {
  dst.Set(a.x - b.x, a.y - b.y);
}

inline void Vec2MulComponents(ZVec2& v, const ZVec2& w) {
  v.x *= w.x;
  v.y *= w.y;
}
inline void Vec2ScaleTo(ZVec2& dst, const ZVec2& v, float s) { dst.Set(v.x * s, v.y * s); }
inline void Vec2Min(ZVec2& v, const ZVec2& w) {
  if (w.x < v.x) v.x = w.x;
  if (w.y < v.y) v.y = w.y;
}
inline float Vec2DistanceSq(const ZVec2& a, const ZVec2& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
inline float Vec2Distance(const ZVec2& a, const ZVec2& b) { return std::sqrt(Vec2DistanceSq(a, b)); }

// dst = (v.x, v.y), normalised as ZVec2::Normalize; returns the length.
inline float Vec2NormalizeFromVec3(ZVec2& dst, const ZVec3& v) {
  dst.Set(v.x, v.y);
  return dst.Normalize();
}

// m is the 2x2 matrix [[m0, m1], [m2, m3]]: row vector times matrix.
inline void Vec2Transform(ZVec2& v, const float m[4]) {
  v.Set(v.x * m[0] + v.y * m[2], v.x * m[1] + v.y * m[3]);
}
// Matrix times column vector.
inline void Vec2TransformTransposed(ZVec2& v, const float m[4]) {
  v.Set(v.x * m[0] + v.y * m[1], v.x * m[2] + v.y * m[3]);
}
