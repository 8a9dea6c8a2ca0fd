// The matrix conversions between the engine's orientations and the device's row-vector matrices,
// and the projections of shadow textures.
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A rotation of 30 degrees about the engine's y axis, as a ZMat3 keeps it.
ZMat3 Turned() {
  ZMat3 m;
  m.SetIdentity();
  float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  // Only x and z are turned; the y axis stays as SetIdentity left it.
  m.XAxis().Set(c, 0.0f, -s);
  m.ZAxis().Set(s, 0.0f, c);
  return m;
}

// Row 0 takes the matrix's third row and row 2 its first, while the position fills row 3.
// Converting back must undo the exchange.
TEST(D3DTransforms, AnOrientationBecomesReversedRowsWithThePosition) {
  ZMat3 m = Turned();
  ZVec3 p{1.0f, 2.0f, 3.0f};
  d3d8::Matrix matrix = D3DMatrixFromMatPos(m, p);
  EXPECT_FLOAT_EQ(matrix.m[0][0], m.r[2].x) << "row 0 is M2";
  EXPECT_FLOAT_EQ(matrix.m[2][2], m.r[0].z) << "row 2 is M0";
  EXPECT_FLOAT_EQ(matrix.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(matrix.m[3][3], 1.0f);
  ZMat3 back;
  ZVec3 position;
  D3DMatPosFromMatrix(matrix, &back, &position);
  for (int r = 0; r < 3; ++r) {
    EXPECT_FLOAT_EQ(back.r[r].x, m.r[r].x);
    EXPECT_FLOAT_EQ(back.r[r].z, m.r[r].z);
  }
  EXPECT_FLOAT_EQ(position.z, 3.0f);
}

// Multiplies the matrix by its inverse and expects the identity; the position is not zero, so the
// inverse's translation is tested too.
TEST(D3DTransforms, TheRigidInverseUndoesTheMatrix) {
  ZVec3 p{4.0f, -2.0f, 7.0f};
  d3d8::Matrix matrix = D3DMatrixFromMatPos(Turned(), p);
  d3d8::Matrix inverse = D3DRigidInverse(matrix);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += matrix.m[r][k] * inverse.m[k][c];
      EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
  }
}

// The depth terms 101 / 100 and -101 / 100 belong to a near plane at 1 and a far plane at 101. The
// window is 2 wide over 128 texels, so half a texel is 1 / 128, and both shifted terms become (-2
// / 128) / -2 = 1 / 128.
TEST(D3DTransforms, AShadowProjectionIsMovedByHalfATexel) {
  d3d8::Matrix centred = D3DShadowProjection(-1.0f, 1.0f, -1.0f, 1.0f, 101.0f, 0.0f, 0.0f, 128.0f, 128.0f);
  d3d8::Matrix moved = D3DShadowProjection(-1.0f, 1.0f, -1.0f, 1.0f, 101.0f, 0.5f, 0.5f, 128.0f, 128.0f);
  EXPECT_FLOAT_EQ(centred.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(centred.m[2][0], 0.0f);
  EXPECT_FLOAT_EQ(centred.m[2][2], 101.0f / 100.0f);
  EXPECT_FLOAT_EQ(centred.m[3][2], -101.0f / 100.0f);
  // The window moved left and down by 2 * 0.5 / 128.
  EXPECT_FLOAT_EQ(moved.m[2][0], (-1.0f - 1.0f / 128 + 1.0f - 1.0f / 128) / (-2.0f));
  EXPECT_FLOAT_EQ(moved.m[2][1], (1.0f - 1.0f / 128 - 1.0f - 1.0f / 128) / (-2.0f));
}

}  // namespace
