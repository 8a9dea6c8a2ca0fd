/*
 * Vector helpers feed the look-at builder: a difference gives the viewing direction, cross
 * products the other two axes and dot products the translation. The general matrix functions stand
 * apart and return new values.
 */
#include "platform/d3d8/d3dxmath.h"

#include <cmath>

namespace d3d8 {

namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Normalize(const Vector3& v) {
  float length = std::sqrt(Dot(v, v));
  // Dividing by a zero length would give NaN. MatrixLookAtLH gets here when eye equals at, or when
  // up is parallel to the view direction.
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix MatrixIdentity() { return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Matrix MatrixTranspose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  Vector3 z = Normalize(Sub(at, eye));
  Vector3 x = Normalize(Cross(up, z));
  Vector3 y = Cross(z, x);
  // With eye (0,0,-5), at the origin and up (0,1,0), the last row is (0,0,5,1), so the origin
  // lands at depth 5.
  return Matrix{{{x.x, y.x, z.x, 0},
                 {x.y, y.y, z.y, 0},
                 {x.z, y.z, z.z, 0},
                 {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

}  // namespace d3d8
