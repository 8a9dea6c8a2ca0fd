// The evaluable spline: Bezier and Catmull-Rom definitions, evaluation by the uniform parameter and
// by arc length, the point limit and re-sampling into segments of equal length.
#include "engine/geomsbase/basicshape.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/drawing/zprimcontrolbase.h"
#include "tests/common/lwtest.h"

namespace {

// Keys of a path through the points whose segments are straight (control points at the thirds).
std::vector<ZShapeKey> StraightKeys(const std::vector<ZVec3>& points) {
  std::vector<ZShapeKey> keys(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    ZVec3 next = i + 1 < points.size() ? points[i + 1] : points[i];
    ZVec3 third = (next - points[i]) * (1.0f / 3.0f);
    keys[i] = {points[i], points[i] + third, points[i] + third * 2.0f};
  }
  return keys;
}

class BasicShapeTest : public ::testing::Test {
 protected:
  ~BasicShapeTest() override {
    for (ZSplineSegment* segments : arrays) FreeSegmentArray(segments);
  }
  ZSplineSegment* Array(int count) {
    arrays.push_back(NewSegmentArray(count));
    return arrays.back();
  }
  // The shape defined over the straight keys through the points.
  void DefineStraight(const std::vector<ZVec3>& points) {
    keys = StraightKeys(points);
    int count = int(points.size()) - 1;
    EXPECT_EQ(shape.DefineBezier(Array(count), keys.data(), count, 0.1f), keys.data() + count);
  }

  LogCapture log;
  CoreEnvironment core;
  BasicShape shape;
  std::vector<ZShapeKey> keys;
  std::vector<ZSplineSegment*> arrays;
};

void ExpectNear(const ZVec3& actual, const ZVec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(BasicShapeTest, BezierKeysGiveSegmentsWithTheirLengths) {
  // A short and a long segment.
  DefineStraight({{0, 0, 0}, {10, 0, 0}, {10, 0, 30}});
  EXPECT_EQ(shape.GetSegmentCount(), 2);
  EXPECT_NEAR(shape.GetLength(), 40.0f, 1e-3);
  EXPECT_NEAR(shape.GetShortestSegment(), 10.0f, 1e-3);
  // The parameter is uniform over segments: 0.5 is the end of the short one.
  ZVec3 point, tangent;
  shape.EvalPoint(point, 0.5f);
  ExpectNear(point, {10, 0, 0});
  shape.EvalPoint(point, 0.75f);
  ExpectNear(point, {10, 0, 15});
  // t = 1 is the end of the last segment, not a segment past it.
  shape.EvalPointTangent(point, tangent, 1.0f);
  ExpectNear(point, {10, 0, 30});
  ExpectNear(tangent, {0, 0, 30});
  // By length, half the path lies inside the long segment.
  shape.EvalPointByLength(point, 0.5f, 0.01f);
  ExpectNear(point, {10, 0, 10}, 0.05f);
  shape.EvalPointByLength(point, 1.0f, 0.01f);
  ExpectNear(point, {10, 0, 30});
  EXPECT_NEAR(shape.RecomputeLength(), 40.0f, 1e-3);
}

TEST_F(BasicShapeTest, AShapeWithoutSegmentsAnswersTheOrigin) {
  ZVec3 point{5, 5, 5}, tangent;
  shape.EvalPoint(point, 0.5f);
  shape.EvalTangent(tangent, 0.5f);
  EXPECT_EQ(point, (ZVec3{0, 0, 0}));
  EXPECT_EQ(tangent, (ZVec3{0, 0, 1}));
  EXPECT_TRUE(shape.IsUniform());
  EXPECT_EQ(shape.HalveToFit(10), -1.0f);
}

TEST_F(BasicShapeTest, CatmullRomPassesThroughItsPointsWithLimitedTangents) {
  const ZVec3 points[] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}};
  shape.DefineCatmullRom(Array(2), points, 3, 20.0f, 0.1f);
  ASSERT_EQ(shape.GetSegmentCount(), 2);
  EXPECT_TRUE(log.Contains("DefineCatmullRom::m_lNrSegments: 2"));
  ZVec3 point, tangent;
  for (int i = 0; i < 3; ++i) {
    shape.EvalPoint(point, float(i) * 0.5f);
    ExpectNear(point, points[i]);
  }
  // Every tangent at a point was cut to the limit.
  for (float t : {0.0f, 0.5f, 1.0f}) {
    shape.EvalTangent(tangent, t);
    EXPECT_NEAR(tangent.Length(), 20.0f, 1e-3) << t;
  }
  // Two points are refused and the shape stays as it was.
  log.Clear();
  shape.DefineCatmullRom(Array(1), points, 2, 20.0f, 0.1f);
  EXPECT_TRUE(log.Contains("ERROR BasicShape::DefineCatmullRom, must have at least 3 waypoints"));
  EXPECT_EQ(shape.GetSegmentCount(), 2);
  EXPECT_EQ(shape.GetSegments(), arrays[0]);
}

TEST_F(BasicShapeTest, CountsAndTheLimitOfPoints) {
  DefineStraight({{0, 0, 0}, {5000, 0, 0}});
  EXPECT_NEAR(shape.GetLength(), 5000.0f, 0.05f);
  EXPECT_EQ(shape.CountSegments(1000), 5);
  EXPECT_EQ(shape.CountSegments(3000), 2);
  EXPECT_NEAR(shape.HalveToFit(700), 625.0f, 0.01f);
  float length = 10;
  EXPECT_EQ(shape.LimitPointCount(length, 1000), 500);
  EXPECT_EQ(length, 10.0f);
  EXPECT_FALSE(log.Contains("exeeded"));
  length = 1;
  EXPECT_EQ(shape.LimitPointCount(length, 1000), 999);
  EXPECT_NEAR(length, 5000.0f / 999.0f, 1e-4);
  EXPECT_TRUE(log.Contains("WARNING: Normalize Spline exeeded max points. Limiting to 1000"));
  // A length of nothing needs the most points there are.
  length = 0;
  EXPECT_EQ(shape.LimitPointCount(length, 1000), 999);
}

TEST_F(BasicShapeTest, SamplesStayInsideTheirRoomAndEndAtTheEnd) {
  DefineStraight({{0, 0, 0}, {100, 0, 0}});
  ZVec3 points[8];
  EXPECT_EQ(shape.SamplePoints(points, 8, 30, 0.01f), 5);
  for (int i = 0; i < 4; ++i) ExpectNear(points[i], {30.0f * float(i), 0, 0}, 0.05f);
  ExpectNear(points[4], {100, 0, 0});
  // Too little room: the end point still comes last.
  EXPECT_EQ(shape.SamplePoints(points, 3, 10, 0.01f), 3);
  ExpectNear(points[1], {10, 0, 0}, 0.05f);
  ExpectNear(points[2], {100, 0, 0});
}

TEST_F(BasicShapeTest, NormalizingGivesSegmentsOfEqualLengthToTheEnd) {
  DefineStraight({{0, 0, 0}, {25, 0, 0}, {25, 0, 100}});
  EXPECT_FALSE(shape.IsUniform());
  float length = shape.HalveToFit(shape.GetShortestSegment() * 0.5f);
  EXPECT_NEAR(length, 7.8125f, 1e-4);
  int count = shape.LimitPointCount(length, 1000);
  EXPECT_EQ(count, 16);
  ZVec3 points[1000];
  ZSplineSegment* fresh = Array(count);
  EXPECT_EQ(shape.Normalize(points, 1000, fresh, length, count, 0.01f), 17);
  EXPECT_TRUE(log.Contains("Avg: 62.50, fNewSegLen : 8, lNewNrSegments: 16")) << log.text();
  EXPECT_EQ(shape.GetSegments(), fresh);
  EXPECT_EQ(shape.GetSegmentCount(), 16);
  ZVec3 end;
  shape.EvalPoint(end, 1.0f);
  ExpectNear(end, {25, 0, 100}, 0.05f);
  EXPECT_TRUE(shape.IsUniform());
}

}  // namespace
