#include "platform/d3d8/d3dxmath.h"

#include <gtest/gtest.h>

using namespace d3d8;

namespace {

Vector3 Transform(const Vector3& p, const Matrix& m) {
  Vector3 r;
  r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  return r;
}

void ExpectNear(const Vector3& expected, const Vector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-5f);
  EXPECT_NEAR(expected.y, actual.y, 1e-5f);
  EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

}  // namespace

TEST(D3dxMath, ProductAppliesTheLeftMatrixFirst) {
  Matrix scale = MatrixIdentity(), move = MatrixIdentity();
  scale.m[0][0] = 2.0f;
  move.m[3][0] = 5.0f;
  ExpectNear({7, 0, 0}, Transform({1, 0, 0}, MatrixMultiply(scale, move)));
  ExpectNear({12, 0, 0}, Transform({1, 0, 0}, MatrixMultiply(move, scale)));
  Matrix t = MatrixTranspose(move);
  EXPECT_EQ(t.m[0][3], 5.0f);
  EXPECT_EQ(t.m[3][0], 0.0f);
  EXPECT_EQ(MatrixTranspose(t), move);
}

// The eye goes to the origin, the target onto +z, up onto +y and the right-hand side onto +x.
TEST(D3dxMath, LeftHandedLookAt) {
  Matrix view = MatrixLookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectNear({0, 0, 0}, Transform({10, 0, 0}, view));
  ExpectNear({0, 0, 10}, Transform({0, 0, 0}, view));
  ExpectNear({0, 1, 10}, Transform({0, 1, 0}, view));
  // Looking along -x with y up, +z lies on the left-handed right-hand side.
  ExpectNear({-1, 0, 10}, Transform({0, 0, -1}, view));
}
