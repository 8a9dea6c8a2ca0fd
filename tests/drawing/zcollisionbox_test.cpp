// The collision box's queries over a gathered-strip buffer written by hand: the sweep's floor and
// wall handling, rays at the ends of their range, oriented boxes, the blocker push-out and the
// per-strip bounds.
#include "engine/drawing/zcollisionbox.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/zstdlib/zmat3.h"
#include "tests/common/lwtest.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// Gathered strips in a buffer of the given size: world vertices turned into the box's frame.
class StripBuffer {
 public:
  explicit StripBuffer(size_t size) : bytes(size, 0) {}

  void Add(ZCollisionBox& box, const std::vector<ZVec3>& world, u32 id0 = 0, u32 id1 = 0) {
    ZGatheredStrip head = {u32(world.size()), 0, id0, id1, 0, 0};
    memcpy(bytes.data() + used, &head, sizeof head);
    used += sizeof head;
    for (const ZVec3& v : world) {
      ZVec3 local = box.WorldToLocalPoint(v);
      memcpy(bytes.data() + used, &local, sizeof local);
      used += sizeof local;
    }
    ++count;
  }
  void Install(ZCollisionBox& box) {
    box.SetStripBuffer(bytes.data(), s32(bytes.size()));
    *box.StripCountField() = count;
  }

  std::vector<u8> bytes;
  size_t used = 0;
  s32 count = 0;
};

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// A square floor at height y, 200 wide, as one strip.
std::vector<ZVec3> Floor(float y) { return {{-100, y, -100}, {100, y, -100}, {-100, y, 100}, {100, y, 100}}; }

class CollisionBoxTest : public EngineTest {
 protected:
  CollisionBoxTest() : strips(4096) {
    box.SetBox(Identity(), {0, 0, 0}, {200, 200, 200});
    box.SetTimes(1.0f, 1.0f / 60.0f);
  }
  void Install() { strips.Install(box); }

  ZCollisionBox box;
  StripBuffer strips;
};

TEST_F(CollisionBoxTest, SweepOntoAFlatFloorStopsAtTheRadiusAndFillsTheGround) {
  strips.Add(box, Floor(0.0f), 0x11, 0x22);
  Install();
  ZCollisionBoxGround ground;
  ZVec3 end = {0, 40, 0}, velocity;
  EXPECT_FALSE(box.SweepEllipsoid(&ground, {0, 60, 0}, &end, {30, 50, 30}, &velocity, 0));
  EXPECT_NEAR(end.y, 50.0f, 0.05f);
  EXPECT_NEAR(end.x, 0.0f, 1e-4f);
  EXPECT_NEAR(end.z, 0.0f, 1e-4f);
  EXPECT_EQ(ground.hit, 1);
  EXPECT_EQ(ground.id0, 0x11u);
  EXPECT_EQ(ground.id1, 0x22u);
  // Per 1/60 s at a step of 1/60 s: the achieved movement, never upwards for a move down.
  EXPECT_NEAR(velocity.y, -10.0f, 0.05f);
  EXPECT_LE(velocity.y, 0.0f);
}

TEST_F(CollisionBoxTest, SweepAboveTheSkinReportsNoGround) {
  strips.Add(box, Floor(0.0f));
  Install();
  ZCollisionBoxGround ground;
  ZVec3 end = {0, 59, 0}, velocity;
  box.SweepEllipsoid(&ground, {0, 70, 0}, &end, {30, 50, 30}, &velocity, 0);
  EXPECT_EQ(ground.hit, 0);
  EXPECT_FLOAT_EQ(end.y, 59.0f);
}

TEST_F(CollisionBoxTest, SweepIntoAWallPushesSidewaysOnly) {
  // A wall in the plane x = 50, one triangle whose edges lie far from the sphere.
  strips.Add(box, {{50, -150, -100}, {50, 150, -100}, {50, 0, 200}});
  Install();
  ZCollisionBoxGround ground;
  ZVec3 end = {40, 0, 10}, velocity;
  box.SweepEllipsoid(&ground, {0, 0, 0}, &end, {30, 30, 30}, &velocity, 0);
  EXPECT_NEAR(end.x, 20.0f, 0.05f);
  EXPECT_NEAR(end.y, 0.0f, 1e-4f);
  EXPECT_NEAR(end.z, 10.0f, 1e-4f);
  EXPECT_EQ(ground.hit, 0);
  // The horizontal speed never exceeds the requested one.
  EXPECT_LE(std::hypot(velocity.x, velocity.z), std::hypot(40.0f, 10.0f) + 1e-3f);
}

TEST_F(CollisionBoxTest, SweepWithEmptyBufferKeepsTheClampedEnd) {
  Install();
  ZCollisionBoxGround ground;
  // The end lies beyond the box: it is pulled in by the radius.
  ZVec3 end = {0, 500, 0}, velocity;
  box.SweepEllipsoid(&ground, {0, 0, 0}, &end, {10, 20, 10}, &velocity, 0);
  EXPECT_FLOAT_EQ(end.y, 180.0f);
  EXPECT_EQ(ground.hit, 0);
  EXPECT_EQ(box.GetGroundRef(), 0u);
  // A zero time step gives no velocity.
  box.SetTimes(1.0f, 0.0f);
  end = {0, 10, 0};
  box.SweepEllipsoid(&ground, {0, 0, 0}, &end, {10, 20, 10}, &velocity, 0);
  EXPECT_TRUE(velocity == (ZVec3{0, 0, 0}));
}

struct RayCase {
  const char* name;
  ZVec3 start;
  ZVec3 direction;
  bool hits;
  float t;
};

class CollisionBoxRayTest : public CollisionBoxTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(CollisionBoxRayTest, HitsWithinTheRangeOnly) {
  strips.Add(box, Floor(0.0f), 7, 9);
  Install();
  const RayCase& c = GetParam();
  ZCollisionBoxHit hit;
  ASSERT_EQ(box.RayCast(&hit, c.start, c.direction, true), c.hits);
  if (!c.hits) {
    EXPECT_FLOAT_EQ(hit.t, 1.0f);
    return;
  }
  EXPECT_FLOAT_EQ(hit.t, c.t);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_EQ(hit.triangle, -1);
  EXPECT_EQ(hit.id0, 7u);
  EXPECT_EQ(hit.id1, 9u);
}

INSTANTIATE_TEST_SUITE_P(Rays, CollisionBoxRayTest,
                         ::testing::Values(RayCase{"AtZero", {0, 0, 0}, {0, -10, 0}, true, 0.0f},
                                           RayCase{"Halfway", {5, 10, 5}, {0, -20, 0}, true, 0.5f},
                                           RayCase{"AtOne", {0, 10, 0}, {0, -10, 0}, false, 0.0f},
                                           RayCase{"Beyond", {0, 10, 0}, {0, -5, 0}, false, 0.0f},
                                           RayCase{"Behind", {0, -1, 0}, {0, -10, 0}, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionBoxTest, OneSidedRaysSkipBackFacesAndTheNearestHitWins) {
  strips.Add(box, Floor(0.0f), 1);
  strips.Add(box, Floor(-5.0f), 2);
  Install();
  ZCollisionBoxHit hit;
  bool down = box.RayCast(&hit, {0, 10, 0}, {0, -20, 0}, false);
  bool up = box.RayCast(&hit, {0, -10, 0}, {0, 20, 0}, false);
  EXPECT_NE(down, up);
  ASSERT_TRUE(box.RayCast(&hit, {0, 10, 0}, {0, -20, 0}, true));
  EXPECT_EQ(hit.id0, 1u);
  EXPECT_FLOAT_EQ(hit.t, 0.5f);
}

TEST_F(CollisionBoxTest, OrientedBoxKeepsItsHalfSizesAlongItsOwnAxesInARotatedBox) {
  ZMat3 turned;
  Mat3FromAxisAngle(turned, {0, 1, 0}, 1.5707964f);
  box.SetBox(turned, {0, 0, 0}, {200, 200, 200});
  strips.Add(box, {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}});
  Install();
  // Long along the world z axis: it reaches the floor only with its own half sizes.
  EXPECT_TRUE(box.HitsOrientedBox(Identity(), {0, 0.5f, 50}, {1, 1, 45}));
  EXPECT_FALSE(box.HitsOrientedBox(Identity(), {0, 0.5f, 50}, {45, 1, 1}));
  EXPECT_FALSE(box.HitsOrientedBox(Identity(), {0, 5, 0}, {1, 1, 1}));
}

TEST_F(CollisionBoxTest, EmptyBufferFindsNothing) {
  Install();
  ZCollisionBoxHit hit;
  EXPECT_FALSE(box.RayCast(&hit, {0, 10, 0}, {0, -20, 0}, true));
  EXPECT_FALSE(box.HitsOrientedBox(Identity(), {0, 0, 0}, {50, 50, 50}));
}

struct PushCase {
  const char* name;
  ZVec3 point;
  bool pushed;
  ZVec3 result;
};

class BlockerTest : public CollisionBoxTest, public ::testing::WithParamInterface<PushCase> {};

// A wall 20 wide along x and 100 along z around the origin; extra half sizes of 5.
TEST_P(BlockerTest, PushesOutAlongTheNearerSide) {
  box.SetBox(Identity(), {10, 0, 0}, {200, 200, 200});
  box.SetBlocker(Identity(), {0, 0, 0}, {10, 50, 50});
  const PushCase& c = GetParam();
  ZVec3 point = c.point;
  EXPECT_EQ(box.PushOutOfBlocker(&point, {5, 5, 5}), c.pushed);
  EXPECT_NEAR(point.x, c.result.x, 1e-4f);
  EXPECT_NEAR(point.y, c.result.y, 1e-4f);
  EXPECT_NEAR(point.z, c.result.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Blocker, BlockerTest,
                         ::testing::Values(PushCase{"OutOnX", {12, 3, 0}, true, {15.01f, 3, 0}},
                                           PushCase{"OutOnNegativeX", {-12, 3, 0}, true, {-15.01f, 3, 0}},
                                           PushCase{"OutOnZ", {0, 0, 52}, true, {0, 0, 55.01f}},
                                           PushCase{"EqualPushesGoAlongZ", {0, 0, 40}, true, {0, 0, 55.01f}},
                                           PushCase{"OnTheFaceIsOutside", {15, 0, 0}, false, {15, 0, 0}},
                                           PushCase{"AboveIsOutside", {0, 60, 0}, false, {0, 60, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionBoxTest, NoBlockerPushesNothingAndANewGatherClearsIt) {
  ZVec3 point = {0, 0, 0};
  EXPECT_FALSE(box.PushOutOfBlocker(&point, {0, 0, 0}));
  box.SetBlocker(Identity(), {0, 0, 0}, {10, 10, 10});
  box.BeginGather();
  EXPECT_FALSE(box.PushOutOfBlocker(&point, {0, 0, 0}));
}

TEST_F(CollisionBoxTest, BoundsThatDoNotAllFitAreReportedAndTheRestStillCollide) {
  // Two strips of 4 vertices: 144 bytes of strips, bounds from byte 144; room for one record only.
  StripBuffer tight(144 + 24 + 8);
  tight.Add(box, Floor(0.0f), 1);
  tight.Add(box, Floor(0.0f), 2);
  tight.Install(box);
  box.GatherStripsWithBounds();
  EXPECT_TRUE(
      log.Contains("ERROR: Stack buffer size 176 too small for amount of strips and their bounding info"));
  EXPECT_EQ(box.GetBoundsCount(), 1u);
  EXPECT_EQ(reinterpret_cast<const u8*>(box.GetBounds()) - tight.bytes.data(), 144);
  // Outside a scene the strips are bounded by their own vertices.
  EXPECT_EQ(box.GetBounds()[0].min, (ZVec3{-100, 0, -100}));
  EXPECT_EQ(box.GetBounds()[0].max, (ZVec3{100, 0, 100}));
  ZCollisionBoxGround ground;
  ZVec3 end = {0, 40, 0}, velocity;
  box.SweepEllipsoid(&ground, {0, 60, 0}, &end, {30, 50, 30}, &velocity, 0);
  EXPECT_NEAR(end.y, 50.0f, 0.05f);
}

TEST_F(CollisionBoxTest, SphereTouchesTheNearestEdgeOutsideTheFace) {
  ZVec3 m;
  float depth = 0.0f;
  // Beyond the edge from (0,0,0) to (1,0,0), 0.5 out along -z.
  ASSERT_TRUE(ZCollisionBox::SphereTriangleContact({0.5f, 0, -0.5f}, 1.0f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                                   &m, &depth));
  EXPECT_NEAR(depth, 0.5f, 1e-5f);
  EXPECT_NEAR(m.z, 1.0f, 1e-5f);
  EXPECT_FALSE(
      ZCollisionBox::SphereTriangleContact({0.5f, 0, -2}, 1.0f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, &m, &depth));
  // Two equal corners: no face, and the sweep skips such triangles altogether.
  EXPECT_FALSE(
      ZCollisionBox::SphereTriangleContact({0, 5, 0}, 1.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, &m, &depth));
}

}  // namespace
