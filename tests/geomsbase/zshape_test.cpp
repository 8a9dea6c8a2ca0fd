// Spline shapes: the spline built from the primitive's keys, segment lookups by key and parameter,
// nearest points, stepping by distance, normalising and shared segment arrays.
#include "engine/geomsbase/zshape.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysmem.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

class ShapeTest : public PrimTest {
 protected:
  // Five keys along x, 100 apart.
  ZSHAPE* AddLine(const char* name = "line") {
    return AddShape(name, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}});
  }
};

void ExpectNear(const ZVec3& actual, const ZVec3& expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ShapeTest, TheSplineFollowsThePrimitivesKeys) {
  ZSHAPE* shape = AddLine();
  EXPECT_EQ(shape->GetKeyCount(), 5);
  ASSERT_NE(shape->GetSegmentArray(), nullptr);
  EXPECT_EQ(shape->GetShape()->GetSegmentCount(), 4);
  EXPECT_NEAR(shape->GetShape()->GetLength(), 400.0f, 0.01f);
  ZVec3 point;
  shape->GetShape()->EvalPoint(point, 0.625f);
  ExpectNear(point, {250, 0, 0});
  // The box holds the keys and their control points.
  ASSERT_TRUE(shape->GetBounds());
  ExpectNear(shape->GetNode()->GetBoundCenter(), {200, 0, 0});
  EXPECT_NEAR(shape->GetNode()->GetBoundSize().x, 200.0f, 0.01f);
  // A primitive of fewer than two keys leaves no spline.
  shape->GetNode()->SetPrimitive(AppendShape(prims, nullptr, 0));
  shape->BuildSpline();
  EXPECT_EQ(shape->GetSegmentArray(), nullptr);
  EXPECT_EQ(shape->GetShape()->GetSegmentCount(), 0);
  shape->GetShape()->EvalPoint(point, 0.5f);
  EXPECT_EQ(point, (ZVec3{0, 0, 0}));
}

TEST_F(ShapeTest, SegmentsByParameterAndByKey) {
  ZSHAPE* shape = AddLine();
  ZShapeKey* keys = shape->GetKeys();
  float local = -1;
  EXPECT_EQ(shape->GetSegmentAt(0.6f, &local), keys + 2);
  EXPECT_NEAR(local, 0.4f, 1e-5);
  EXPECT_EQ(shape->GetSegmentAt(1.0f, &local), keys + 3);
  EXPECT_EQ(local, 1.0f);
  EXPECT_EQ(shape->GetSegmentAt(-3.0f, &local), keys);
  EXPECT_EQ(local, 0.0f);
  EXPECT_EQ(shape->GetSegmentParam(keys + 2), 0.5f);
  EXPECT_EQ(shape->GetSegmentEndParam(keys + 2), 0.75f);
  ZShapeKey stranger{};
  EXPECT_EQ(shape->GetSegmentParam(&stranger), 0.0f);
  EXPECT_EQ(shape->GetSegmentEndParam(&stranger), 0.0f);
  EXPECT_TRUE(log.Contains("WARNING: Segment not found"));
}

TEST_F(ShapeTest, NearestKeysAndPoints) {
  ZSHAPE* shape = AddLine();
  ZShapeKey* keys = shape->GetKeys();
  // Key 2's first control point (233.3) is nearer than key 3 itself.
  EXPECT_EQ(shape->ClosestSegmentParam({240, 50, 0}, nullptr), 0.5f);
  EXPECT_EQ(shape->ClosestSegmentParam({0, 0, 0}, keys + 3), 0.75f);
  ZVec3 nearest;
  EXPECT_NEAR(shape->SegmentDistance(&nearest, keys + 1, {150, 30, 0}), 30.0f, 0.2f);
  EXPECT_NEAR(nearest.x, 150.0f, 0.2f);
  // The last key starts no segment.
  EXPECT_EQ(shape->SegmentDistance(&nearest, keys + 4, {150, 30, 0}), -1.0f);
  // Samples are compared in world space.
  shape->SetPos({0, 0, 1000});
  EXPECT_NEAR(shape->NearestSampleParam(0, {100, 0, 1000}, 0.05f), 0.25f, 1e-5);
  EXPECT_EQ(shape->NearestSampleParam(0, {9999, 0, 1000}, 0.3f), 1.0f);
  ZShapeKey stranger{};
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(shape->ClosestSegmentParam({0, 0, 0}, &stranger), "index >= 0");
}

TEST_F(ShapeTest, SteppingByDistanceWalksTheWayTheOffsetPoints) {
  ZSHAPE* shape = AddLine();
  ZVec3 point, tangent;
  float t = shape->StepByDistance(&point, &tangent, 0.5f, {50, 0, 0});
  EXPECT_NEAR(point.x, 250.0f, 0.1f);
  EXPECT_NEAR(t, 0.625f, 1e-3);
  EXPECT_GT(tangent.x, 0.0f);
  // The doubling probes pass the start before they are out of reach: the start stands in for them.
  t = shape->StepByDistance(&point, &tangent, 0.5f, {-120, 0, 0});
  EXPECT_NEAR(point.x, 80.0f, 0.1f);
  // Past either end the walk stops there.
  EXPECT_EQ(shape->StepByDistance(&point, &tangent, 0.9999f, {10, 0, 0}), 1.0f);
  ExpectNear(point, {400, 0, 0});
  EXPECT_EQ(shape->StepByDistance(&point, &tangent, 0.1f, {-500, 0, 0}), 0.0f);
}

TEST_F(ShapeTest, NormalizingReplacesTheArrayWithEqualSegments) {
  ZSHAPE* shape = AddShape("bent", {{0, 0, 0}, {25, 0, 0}, {25, 0, 100}});
  ZSplineSegment* old = shape->GetSegmentArray();
  shape->Normalize();
  EXPECT_NE(shape->GetSegmentArray(), old);
  EXPECT_EQ(shape->GetShape()->GetSegments(), shape->GetSegmentArray());
  EXPECT_EQ(shape->GetShape()->GetSegmentCount(), 16);
  EXPECT_TRUE(shape->GetShape()->IsUniform());
  ZVec3 end;
  shape->GetShape()->EvalPoint(end, 1.0f);
  ExpectNear(end, {25, 0, 100});
}

TEST_F(ShapeTest, CopiesShareTheSegmentArray) {
  ZSHAPE* shape = AddLine();
  ZSHAPE* copy = AddLine("copy");
  copy->CopyFrom(shape);
  EXPECT_EQ(copy->GetSegmentArray(), shape->GetSegmentArray());
  // The copy's spline is not copied; it let go of its own array.
  EXPECT_EQ(copy->GetShape()->GetSegmentCount(), 0);
  EXPECT_TRUE(SysMem->IsShared(shape->GetSegmentArray()));
  // Each holder frees once; the array lives until the last.
  delete shape;
  ZVec3 point;
  ASSERT_NE(copy->GetSegmentArray(), nullptr);
  copy->GetSegmentArray()[3].Evaluate(point, 1.0f);
  ExpectNear(point, {400, 0, 0});
  copy->BuildSpline();
  EXPECT_EQ(copy->GetShape()->GetSegmentCount(), 4);
}

}  // namespace
