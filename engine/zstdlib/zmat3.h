// 3x3 orientation matrices and matrix-and-position transforms.
//
// The rows of a ZMat3 are the axes of a frame expressed in its parent, stored in the order
// z axis (forward), y axis (up), x axis: the identity is the rows (0, 0, 1), (0, 1, 0), (1, 0, 0).
// Scene files, saved games and every caller depend on this layout. Read with its rows reversed, the
// same nine numbers are the row-vector rotation matrix of the frame.
#pragma once

#include "engine/zstdlib/zvec3.h"

struct ZMat3 {
  ZVec3 r[3];  // r[0] z axis, r[1] y axis, r[2] x axis

  ZVec3& XAxis() { return r[2]; }
  ZVec3& YAxis() { return r[1]; }
  ZVec3& ZAxis() { return r[0]; }
  const ZVec3& XAxis() const { return r[2]; }
  const ZVec3& YAxis() const { return r[1]; }
  const ZVec3& ZAxis() const { return r[0]; }
  // Element (row, column) of the stored array.
  float& At(int row, int col) { return r[row][col]; }
  float At(int row, int col) const { return r[row][col]; }

  void SetIdentity() {
    r[0].Set(0.0f, 0.0f, 1.0f);
    r[1].Set(0.0f, 1.0f, 0.0f);
    r[2].Set(1.0f, 0.0f, 0.0f);
  }
  // A vector given in this frame, expressed in the parent.
  ZVec3 LocalToParent(const ZVec3& v) const { return r[2] * v.x + r[1] * v.y + r[0] * v.z; }
  // A parent-space vector in this frame's coordinates.
  ZVec3 ParentToLocal(const ZVec3& d) const { return {Vec3Dot(d, r[2]), Vec3Dot(d, r[1]), Vec3Dot(d, r[0])}; }
};

static_assert(sizeof(ZMat3) == 36, "ZMat3 is stored as nine floats");

// The transform of a scene node: orientation and the frame's origin in the parent.
struct ZMatPos {
  ZMat3 mat;
  ZVec3 pos;
};

static_assert(sizeof(ZMatPos) == 48, "ZMatPos is stored as twelve floats");

inline bool operator==(const ZMat3& a, const ZMat3& b) {
  return a.r[0] == b.r[0] && a.r[1] == b.r[1] && a.r[2] == b.r[2];
}

inline void Mat3Copy(ZMat3& dst, const ZMat3& src) { dst = src; }
void Mat3FromDoubles(ZMat3& dst, const double d[9]);
void Mat3ToDoubles(double d[9], const ZMat3& src);

// dst = a carried into b's parent: every axis of a is a vector local to frame b. The result is the
// orientation of a frame whose orientation relative to b is a.
inline void Mat3MultiplyTo(ZMat3& dst, const ZMat3& a, const ZMat3& b) {
  ZMat3 t = {{b.LocalToParent(a.r[0]), b.LocalToParent(a.r[1]), b.LocalToParent(a.r[2])}};
  dst = t;
}
inline void Mat3Multiply(ZMat3& a, const ZMat3& b) { Mat3MultiplyTo(a, a, b); }

// dst = a expressed in frame b (a relative to b); undoes Mat3Multiply for orthonormal b.
inline void Mat3MultiplyTransposedTo(ZMat3& dst, const ZMat3& a, const ZMat3& b) {
  ZMat3 t = {{b.ParentToLocal(a.r[0]), b.ParentToLocal(a.r[1]), b.ParentToLocal(a.r[2])}};
  dst = t;
}
inline void Mat3MultiplyTransposed(ZMat3& a, const ZMat3& b) { Mat3MultiplyTransposedTo(a, a, b); }

// Transpose about the anti-diagonal: element (r, c) of dst is element (2 - c, 2 - r) of src. The
// inverse rotation of an orthonormal frame.
inline void Mat3Transpose(ZMat3& dst, const ZMat3& src) {
  ZMat3 t;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) t.r[row][col] = src.r[2 - col][2 - row];
  dst = t;
}

// Ordinary inverse of the nine numbers as a 3x3 array, for solving linear systems. Returns false and
// leaves dst untouched when the determinant lies within +-1e-6.
bool Mat3Inverse(ZMat3& dst, const ZMat3& src);

// x axis *= s.x, y axis *= s.y, z axis *= s.z.
inline void Mat3ScaleAxes(ZMat3& m, const ZVec3& s) {
  m.r[2].Scale(s.x);
  m.r[1].Scale(s.y);
  m.r[0].Scale(s.z);
}

// In place: the parent-space half extents of a box with half sizes v and orientation m.
inline ZVec3& Mat3AbsTransform(const ZMat3& m, ZVec3& v) {
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  ZVec3 t;
  for (int c = 0; c < 3; ++c)
    t[c] = ax * std::fabs(m.r[2][c]) + ay * std::fabs(m.r[1][c]) + az * std::fabs(m.r[0][c]);
  v = t;
  return v;
}

// Rotates each axis by Vec3RotateEuler (a turn of the frame about the parent's axes).
void Mat3RotateRowsEuler(ZMat3& m, const ZVec3& angles);
// Rotates each column, read as (element (2, c), element (1, c), element (0, c)).
void Mat3RotateColumnsEuler(ZMat3& m, const ZVec3& angles);

// Rotation by angle radians about a unit axis. Mat3FromAxisAngleDeg builds the transposed
// rotation, turning the other way for the same angle; callers of each rely on their sense.
void Mat3FromAxisAngle(ZMat3& m, const ZVec3& axis, float angle);
void Mat3FromAxisAngleDeg(ZMat3& m, float degrees, float x, float y, float z);

// A frame whose z axis is dir ((0, 0, 1) for a null, zero or too short dir), its x axis from up (or
// from the default up (0, 1, 0) when up is null).
void Mat3FromDirection(ZMat3& m, const ZVec3* dir, const ZVec3* up);

// Interpolates two frames; t below 2^-13 gives a, above 1 - 2^-13 gives b.
void Mat3Interpolate(ZMat3& dst, const ZMat3& a, const ZMat3& b, float t);

// Rebuilds an orthonormal frame, keeping the y axis's direction as far as possible.
void Mat3Orthonormalize(ZMat3& m);
