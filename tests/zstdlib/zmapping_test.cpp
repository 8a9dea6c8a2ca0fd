/*
 * Checks two ways of carrying texture coordinates from a triangle to points in space, the
 * projection of a pair of points onto a common plane weighted by mass, and the 16-byte aligned
 * allocator. The two mappings share one table of triangles and coordinates, and are held to the
 * same rule that each corner gets back its own coordinate. Degenerate triangles, extreme masses
 * and extreme sizes have their own expectations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/zstdlib/zaligned16.h"
#include "engine/zstdlib/zpairmassprojection.h"
#include "engine/zstdlib/zplanarmapping.h"
#include "engine/zstdlib/ztrianglemapping.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// Compares each component by absolute difference. A tolerance of 0 demands equality, and a NaN
// fails whatever the tolerance.
bool UvNear(const ZVec2& a, const ZVec2& b, float tol = 1e-4f) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

struct MappingCase {
  // The normal need not be the triangle's true one: the fourth triangle's edges have the cross
  // product (-16, -16, 16), but its normal here is (0.3, 0.5, 0.6). The corners must still map
  // exactly.
  ZVec3 p[3], normal;
};

// Triangles facing along each axis, so every choice of projected axes is taken.
const MappingCase Triangles[] = {
    {{{1, 0, 0}, {1, 4, 1}, {1, 1, 5}}, {1, 0, 0}},
    {{{0, 0, 3}, {4, 1, 3}, {1, 5, 3}}, {0, 0, -1}},
    {{{0, 2, 0}, {4, 2, 1}, {1, 2, 5}}, {0, 1, 0}},
    {{{0, 0, 0}, {4, 0, 4}, {0, 4, 4}}, {0.3f, 0.5f, 0.6f}},
    {{{0, 0, 0}, {4, 4, 0}, {0, 4, 4}}, {0.6f, 0.3f, 0.6f}},
};
const ZVec2 Uvs[3] = {{0, 0}, {1, 0}, {0.25f, 1}};

}  // namespace

TEST(ZPlanarMapping, EachCornerGetsItsOwnCoordinate) {
  for (const MappingCase& c : Triangles) {
    ZPlanarMapping mapping;
    mapping.Init(c.p[0], c.p[1], c.p[2], c.normal, Uvs[0], Uvs[1], Uvs[2]);
    for (int i = 0; i < 3; ++i) {
      ZVec2 uv;
      mapping.Map(c.p[i], uv);
      EXPECT_TRUE(UvNear(uv, Uvs[i])) << i << ": " << uv.x << " " << uv.y;
    }
    // Affine in between: the centroid maps to the mean.
    ZVec2 uv;
    // The mean of (0, 0), (1, 0) and (0.25, 1) is (1.25 / 3, 1 / 3).
    mapping.Map((c.p[0] + c.p[1] + c.p[2]) * (1.0f / 3), uv);
    EXPECT_TRUE(UvNear(uv, ZVec2{1.25f / 3, 1.0f / 3}));
  }
}

TEST(ZPlanarMapping, DegenerateTriangleUsesAHugeReciprocal) {
  // The reciprocal of a vanishing determinant is 1e38, bit pattern 0x7E967699.
  float huge = 1e38f;
  u32 bits;
  memcpy(&bits, &huge, sizeof bits);
  EXPECT_EQ(bits, 0x7E967699u);

  ZPlanarMapping mapping;
  const ZVec3 p = {1, 1, 1};
  mapping.Init(p, p, p, ZVec3{0, 0, 1}, Uvs[0], Uvs[1], Uvs[2]);
  ZVec2 uv;
  // The point has zero offset from the first corner, and zero times a finite 1e38 stays zero. An
  // infinite reciprocal would give NaN here.
  mapping.Map(p, uv);
  EXPECT_TRUE(UvNear(uv, Uvs[0]));
}

TEST(ZTriangleMapping, WeightsAlongTheEdges) {
  for (const MappingCase& c : Triangles) {
    ZTriangleMapping mapping;
    ASSERT_TRUE(mapping.Init(c.p[0], c.p[1], c.p[2], Uvs[0], Uvs[1], Uvs[2]));
    for (int i = 0; i < 3; ++i) {
      ZVec2 uv;
      mapping.Map(c.p[i], uv);
      EXPECT_TRUE(UvNear(uv, Uvs[i])) << i;
    }
    // A point off the plane maps like its foot on the plane.
    ZVec3 n = Vec3Cross(c.p[1] - c.p[0], c.p[2] - c.p[0]);
    ZVec2 uv;
    // n is not normalised, so the distance varies by triangle: for the first one n is (19, 0, 0)
    // and the point lies 1.9 off the plane.
    mapping.Map(c.p[1] + n * 0.1f, uv);
    EXPECT_TRUE(UvNear(uv, Uvs[1]));
  }
  ZTriangleMapping flat;
  // Corners on one line span no plane. Init reports this, and Map then gives the first coordinate
  // for a far point too, exactly.
  EXPECT_FALSE(flat.Init(ZVec3{0, 0, 0}, ZVec3{1, 0, 0}, ZVec3{2, 0, 0}, Uvs[0], Uvs[1], Uvs[2]));
  ZVec2 uv;
  flat.Map(ZVec3{5, 5, 5}, uv);
  EXPECT_TRUE(UvNear(uv, Uvs[0], 0));
}

TEST(ZPairMassProjection, InverseMasses) {
  struct Case {
    float a, b;
    bool ok;
    float invA, invB;
  } cases[] = {
      {0, 0, true, 10000, 10000},       {20000, 20000, false, 1, 1}, {2, 20000, true, 0.5f, 0},
      {0.0001f, 4, true, 10000, 0.25f}, {10000, 1, true, 0, 1},
  };
  // Masses of 0 and 0.0001 both give the inverse 10000, and masses from 10000 up count as
  // immovable with inverse 0. Two immovable points are refused, and both inverses then read 1.
  for (const Case& c : cases) {
    ZPairMassProjection p;
    EXPECT_EQ(p.SetMasses(c.a, c.b), c.ok) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(p.InverseMassA(), c.invA);
    EXPECT_FLOAT_EQ(p.InverseMassB(), c.invB);
  }
  ZPairMassProjection fresh;
  EXPECT_EQ(fresh.InverseMassA(), 1.0f);
  EXPECT_EQ(fresh.InverseMassB(), 1.0f);
}

TEST(ZPairMassProjection, MovesBothPointsOntoOnePlane) {
  ZPairMassProjection p;
  ZVec3 a = {1, 0, 5}, b = {2, 3, 9}, axis = {0, 0, 2};
  // The axis is normalised in place. With equal inverse masses the points meet halfway along it:
  // (5 + 9) / 2 = 7.
  p.Project(a, b, axis);
  EXPECT_EQ(axis, (ZVec3{0, 0, 1}));
  EXPECT_TRUE(VecNear(a, ZVec3{1, 0, 7}));
  EXPECT_TRUE(VecNear(b, ZVec3{2, 3, 7}));

  // The lighter point moves more: inverse masses 1 and 0.25.
  p.SetMasses(1, 4);
  a = {0, 0, 0};
  b = {0, 10, 0};
  axis = {0, 1, 0};
  // The gap of 10 is shared by inverse mass: a moves 10 * 1 / 1.25 = 8 and b moves 10 * 0.25 /
  // 1.25 = 2, so both end at 8.
  p.Project(a, b, axis);
  EXPECT_TRUE(VecNear(a, ZVec3{0, 8, 0}));
  EXPECT_TRUE(VecNear(b, ZVec3{0, 8, 0}));
  // An immovable point stays.
  p.SetMasses(1, 1e6f);
  a = {0, 0, 0};
  // b still lies at 8 from the step before; its inverse mass is now 0, so a covers the whole
  // distance.
  p.Project(a, b, axis);
  EXPECT_TRUE(VecNear(b, ZVec3{0, 8, 0}));
  EXPECT_TRUE(VecNear(a, ZVec3{0, 8, 0}));
}

TEST(AllocAligned16, BlocksAreAlignedAndFreed) {
  for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(100), size_t(4096)}) {
    void* block = AllocAligned16(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    memset(block, 0xAB, size);
    FreeAligned16(block);
  }
  FreeAligned16(nullptr);
  // Adding 15 bytes of alignment room to this size would wrap round to 6, so the request must fail
  // instead of returning a tiny block.
  EXPECT_EQ(AllocAligned16(SIZE_MAX - 8), nullptr);
}
