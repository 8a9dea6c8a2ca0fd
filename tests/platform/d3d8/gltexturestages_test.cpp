// The texture matrices and projection fix-up the GL backend derives from our conventions.
#include "platform/d3d8/gltexturestages.h"

#include <gtest/gtest.h>

#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/glfixedfunction.h"

using namespace d3d8;

namespace {

std::array<float, 4> Apply(const GlMatrix& m, std::array<float, 4> v) {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) r[row] += m.At(row, k) * v[k];
  return r;
}

}  // namespace

// A coordinate pair is transformed as (u, v, 1, 0): the third row moves it.
TEST(GlTextureMatrix, PairsTakeTheOffsetFromTheThirdRow) {
  Matrix scroll = MatrixIdentity();
  scroll.m[2][0] = 0.25f;
  scroll.m[2][1] = 0.5f;
  scroll.m[3][0] = 9.0f;  // the fourth row does not reach a pair
  GlMatrix m = GlTextureStages::TextureMatrix(scroll, TextureTransform::Count2, 2);
  std::array<float, 4> out = Apply(m, {0.5f, 0.5f, 0, 1});  // GL's form of the pair
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  EXPECT_EQ(
      Apply(GlTextureStages::TextureMatrix(scroll, TextureTransform::Disable, 2), {0.5f, 0.5f, 0, 1})[0],
      0.5f);
}

// Three projected outputs divide by the third: GL's q takes it.
TEST(GlTextureMatrix, ProjectedCountThreeDividesByTheThirdOutput) {
  Matrix bias{};
  bias.m[0][0] = 0.5f;
  bias.m[1][1] = -0.5f;
  bias.m[3][0] = 0.5f;
  bias.m[3][1] = 0.5f;
  bias.m[3][2] = 1.0f;
  bias.m[3][3] = 1.0f;
  GlMatrix m =
      GlTextureStages::TextureMatrix(bias, TextureTransform::Count3 | TextureTransform::Projected, 0);
  std::array<float, 4> out = Apply(m, {0.5f, 0.5f, 2.0f, 1.0f});  // a generated position
  EXPECT_FLOAT_EQ(out[0] / out[3], 0.75f);
  EXPECT_FLOAT_EQ(out[1] / out[3], 0.25f);
}

// Depth 0..1 becomes GL's -1..1, y turns over, and the picture moves by half a pixel.
TEST(GlProjectionFixup, DepthRangeFlipAndHalfPixel) {
  GlMatrix f = GlFixedFunction::ProjectionFixup(Viewport{0, 0, 200, 100, 0, 1});
  std::array<float, 4> nearTop = Apply(f, {0, 1, 0, 1});
  EXPECT_FLOAT_EQ(nearTop[2], -1.0f);
  EXPECT_FLOAT_EQ(nearTop[1], -1.0f + 0.01f);
  EXPECT_FLOAT_EQ(nearTop[0], 0.005f);
  EXPECT_FLOAT_EQ(Apply(f, {0, 0, 2, 2})[2], 2.0f);  // far plane at w = 2
}
