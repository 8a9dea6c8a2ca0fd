#include "platform/d3d8/d3dxmath.h"

#include <gtest/gtest.h>

using namespace d3d8;

TEST(D3dxMath, PlaceholderBuild) { EXPECT_EQ(MatrixIdentity().m[3][3], 1.0f); }
