// Row-major 4x4 matrices in row-vector form, the layout handed to the renderer: rows (x axis, 0),
// (y axis, 0), (z axis, 0), (position, 1).
#pragma once

#include "engine/zstdlib/zmat3.h"

struct ZMat4 {
  float m[4][4];

  void Transpose() {
    for (int r = 0; r < 4; ++r)
      for (int c = r + 1; c < 4; ++c) {
        float t = m[r][c];
        m[r][c] = m[c][r];
        m[c][r] = t;
      }
  }
};

static_assert(sizeof(ZMat4) == 64, "ZMat4 is stored as sixteen floats");

inline void Mat4Copy(ZMat4& dst, const ZMat4& src) { dst = src; }

inline void Mat4FromMat3Pos(ZMat4& dst, const ZMat3& m, const ZVec3& pos) {
  const ZVec3* rows[4] = {&m.XAxis(), &m.YAxis(), &m.ZAxis(), &pos};
  for (int r = 0; r < 4; ++r) {
    dst.m[r][0] = rows[r]->x;
    dst.m[r][1] = rows[r]->y;
    dst.m[r][2] = rows[r]->z;
    dst.m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
}
inline void Mat4FromMatPos(ZMat4& dst, const ZMatPos& matpos) {
  Mat4FromMat3Pos(dst, matpos.mat, matpos.pos);
}

inline void Mat4Transpose(ZMat4& dst, const ZMat4& src) {
  ZMat4 t = src;
  t.Transpose();
  dst = t;
}

// dst = a . b, the ordinary product.
inline void Mat4Multiply(ZMat4& dst, const ZMat4& a, const ZMat4& b) {
  ZMat4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t.m[r][c] =
          a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  dst = t;
}

// The reverse of Mat4FromMat3Pos: the axes from rows 0 to 2 (x, y, z) and the position from row 3.
inline void Mat3PosFromMat4(ZMat3& mat, ZVec3& pos, const ZMat4& src) {
  ZVec3* rows[4] = {&mat.XAxis(), &mat.YAxis(), &mat.ZAxis(), &pos};
  for (int r = 0; r < 4; ++r) rows[r]->Set(src.m[r][0], src.m[r][1], src.m[r][2]);
}

// The inverse of a rotation-and-translation matrix: the rotation transposed and the translation
// carried back through it, -(p . row j) for each column j.
inline void Mat4RigidInverse(ZMat4& dst, const ZMat4& src) {
  ZMat4 t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[r][c] = src.m[c][r];
    t.m[r][3] = 0.0f;
  }
  for (int c = 0; c < 3; ++c)
    t.m[3][c] = -(src.m[3][0] * src.m[c][0] + src.m[3][1] * src.m[c][1] + src.m[3][2] * src.m[c][2]);
  t.m[3][3] = 1.0f;
  dst = t;
}
