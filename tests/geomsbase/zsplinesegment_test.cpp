/*
 * Checks a cubic curve segment against results worked out by other means: its end points and
 * tangents, the Bernstein form, a straight line of known length and a quarter circle of radius
 * 100. Both Init calls turn their input into coefficients and measure the length with the step
 * given last. Distance lookups take a fraction of the whole length, not an absolute distance, and
 * come from numerical walks, so their tolerances are wider than those of plain evaluation. Flatten
 * is static and works from the four control points alone.
 */
#include "engine/geomsbase/zsplinesegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Compares by the distance between the points, so the tolerance covers all three axes together,
// and prints both points on failure.
testing::AssertionResult Near(const ZVec3& a, const ZVec3& b, float tol = 1e-4f) {
  if (Vec3Distance(a, b) <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                     << b.y << ", " << b.z << ")";
}

// The textbook weights, written without the segment's coefficients so that the comparison is
// independent.
ZVec3 Bernstein(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3, float t) {
  float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

ZVec3 Derivative(const ZSplineSegment& s, float t) {
  // The raw derivative through the tangent, away from cusps.
  ZVec3 d;
  s.EvaluateTangent(d, t);
  return d;
}

// A quarter circle of radius 100 in the x-z plane as a Bezier.
constexpr float Kappa = 0.5522847f;
// The inner points lie at 0.5523 of the radius along the end tangents, which keeps the curve
// within about 0.03 of the true circle. That is close enough for the radius checks below.
const ZVec3 Q0{100, 0, 0}, Q1{100, 0, 100 * Kappa}, Q2{100 * Kappa, 0, 100}, Q3{0, 0, 100};

TEST(ZSplineSegment, IsPlainDataOfFourteenWordsWithLengthUnset) {
  static_assert(offsetof(ZSplineSegment, word) == 0);
  static_assert(offsetof(ZSplineSegment, coef) == 4);
  // The leading word takes 4 bytes and the 3 x 4 coefficients 48, which puts the length at 52 and
  // the total at 56 bytes, fourteen words.
  static_assert(offsetof(ZSplineSegment, length) == 52);
  std::vector<ZSplineSegment> array(3);
  for (const ZSplineSegment& s : array) {
    EXPECT_EQ(s.word, 0u);
    EXPECT_EQ(s.length, -1.0f);
  }
}

TEST(ZSplineSegment, HermiteAndCatmullRomSegmentsMeetTheirEndsAndTangents) {
  struct Case {
    ZVec3 p0, p1, t0, t1;
  };
  // The last is a Catmull-Rom piece from Q1 to Q2, with tangents from the neighbouring points.
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}},
      {{1, 2, 3}, {-4, 5, 6}, {0, 30, 0}, {7, -8, 9}},
      {Q1, Q2, Q2 - Q0, Q3 - Q1},
  };
  for (const Case& c : cases) {
    ZSplineSegment s;
    // A marker value: initialising must leave this word alone.
    s.word = 0xDEADBEEF;
    s.InitHermite(c.p0, c.p1, c.t0, c.t1, 0.1f);
    EXPECT_EQ(s.word, 0xDEADBEEFu);
    ZVec3 at;
    s.Evaluate(at, 0.0f);
    EXPECT_TRUE(Near(at, c.p0));
    s.Evaluate(at, 1.0f);
    EXPECT_TRUE(Near(at, c.p1));
    EXPECT_TRUE(Near(Derivative(s, 0.0f), c.t0));
    EXPECT_TRUE(Near(Derivative(s, 1.0f), c.t1));
    EXPECT_GT(s.length, 0.0f);
  }
  ZSplineSegment s;
  s.InitHermite({1, 2, 3}, {-4, 5, 6}, {0, 30, 0}, {7, -8, 9}, 0.1f);
  // y: a = 2*2 - 2*5 + 30 - 8, b = 3*5 - 3*2 - 60 + 8, c = 30, d = 2.
  EXPECT_EQ(s.coef[1][0], 16.0f);
  // Row 1 holds y, with the highest power first: 15 - 6 - 60 + 8 = -43.
  EXPECT_EQ(s.coef[1][1], -43.0f);
  EXPECT_EQ(s.coef[1][2], 30.0f);
  EXPECT_EQ(s.coef[1][3], 2.0f);
}

TEST(ZSplineSegment, BezierMatchesTheBernsteinForm) {
  const ZVec3 p0{0, 0, 0}, p1{10, 20, 0}, p2{30, -5, 7}, p3{40, 0, 1};
  ZSplineSegment s;
  s.InitBezier(p0, p1, p2, p3, 0.1f);
  for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
    ZVec3 at;
    s.Evaluate(at, t);
    EXPECT_TRUE(Near(at, Bernstein(p0, p1, p2, p3, t))) << t;
  }
  // A Bezier leaves its first point at three times the step to the second, and reaches its last
  // the same way.
  EXPECT_TRUE(Near(Derivative(s, 0.0f), (p1 - p0) * 3.0f));
  EXPECT_TRUE(Near(Derivative(s, 1.0f), (p3 - p2) * 3.0f));
  // The second derivative against a difference of tangents.
  ZVec3 second;
  s.EvaluateSecondDerivative(second, 0.3f);
  ZVec3 difference = (Derivative(s, 0.301f) - Derivative(s, 0.299f)) * (1.0f / 0.002f);
  EXPECT_TRUE(Near(second, difference, 0.05f));
}

TEST(ZSplineSegment, TangentOfAStandstillPointsAlongZ) {
  ZSplineSegment s;
  // The first two control points coincide, so the derivative at 0 is zero and has no direction;
  // the fixed z axis is returned in its place.
  s.InitBezier({5, 5, 5}, {5, 5, 5}, {9, 5, 5}, {10, 5, 5}, 0.1f);
  ZVec3 tangent;
  s.EvaluateTangent(tangent, 0.0f);
  EXPECT_TRUE(tangent == (ZVec3{0, 0, 1}));
  s.EvaluateTangent(tangent, 0.5f);
  EXPECT_GT(tangent.x, 0.0f);
}

TEST(ZSplineSegment, LengthByTheTrapezoidRuleAtAnyStep) {
  ZSplineSegment line;
  const ZVec3 d{3, 4, 12};  // length 13, constant speed
  // At constant speed the trapezoid sum is exact for any step, so 13 must come out throughout. The
  // values 0, -1 and NAN also check that the loop ends at all.
  for (float step : {0.1f, 0.3f, 1.0f, 2.0f, 0.0f, -1.0f, NAN}) {
    line.InitHermite({1, 1, 1}, ZVec3{1, 1, 1} + d, d, d, step);
    EXPECT_NEAR(line.length, 13.0f, 1e-3f) << step;
  }
  ZSplineSegment arc;
  EXPECT_NEAR(arc.ComputeLength(2.0f), 0.0f, 1e-6f);  // no coefficients yet: a point
  arc.InitBezier(Q0, Q1, Q2, Q3, 0.01f);
  EXPECT_NEAR(arc.length, 100.0f * MathHalfPi, 0.05f);
  // One trapezoid: the two end speeds.
  EXPECT_NEAR(arc.ComputeLength(5.0f), 3.0f * 100.0f * Kappa, 1e-3f);
}

TEST(ZSplineSegment, ParamAtDistanceWalksTheArcLength) {
  ZSplineSegment line;
  line.InitHermite({0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, 0.1f);
  EXPECT_NEAR(line.ParamAtDistance(0.0f, 0.01f), 0.0f, 1e-6f);
  EXPECT_NEAR(line.ParamAtDistance(0.5f, 0.01f), 0.5f, 1e-3f);
  EXPECT_NEAR(line.ParamAtDistance(1.0f, 0.01f), 1.0f, 1e-3f);

  // x = 10 t^3: a fraction f of the length lies at t = f^(1/3).
  ZSplineSegment slow;
  // With three points at the origin only the cubic term is left, so the parameter and the distance
  // differ widely: half the length lies at t = 0.794.
  slow.InitBezier({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 0}, 0.001f);
  EXPECT_NEAR(slow.ParamAtDistance(0.5f, 0.001f), std::cbrt(0.5f), 0.01f);
  ZVec3 at;
  slow.EvaluateAtDistance(at, 0.25f, 0.001f);
  EXPECT_NEAR(at.x, 2.5f, 0.1f);

  // Along the quarter circle: the point a third of the way round.
  ZSplineSegment arc;
  arc.InitBezier(Q0, Q1, Q2, Q3, 0.01f);
  arc.EvaluateAtDistance(at, 1.0f / 3.0f, 0.001f);
  // A third of the quarter is 30 degrees, so the point is about {86.6, 0, 50}.
  EXPECT_TRUE(Near(at, {100 * std::cos(MathPi / 6), 0, 100 * std::sin(MathPi / 6)}, 0.5f));

  // A segment without length, or a step of 0, still ends the walk.
  ZSplineSegment point;
  point.InitHermite({1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0.1f);
  EXPECT_EQ(point.ParamAtDistance(0.5f, 0.01f), 0.0f);
  EXPECT_NEAR(line.ParamAtDistance(0.5f, 0.0f), 0.5f, 1e-3f);
}

TEST(ZSplineSegment, DistanceToPointHalvesTowardTheNearerEnd) {
  ZSplineSegment line;
  line.InitHermite({0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, 0.1f);
  ZVec3 nearest;
  EXPECT_NEAR(line.DistanceToPoint({4, 3, 0}, nearest, 20), 3.0f, 1e-3f);
  EXPECT_TRUE(Near(nearest, {4, 0, 0}, 1e-3f));
  // The last argument counts the halvings. With none, the answer is the middle, {5, 0, 0}, at
  // sqrt(1 + 9) from the point.
  EXPECT_NEAR(line.DistanceToPoint({4, 3, 0}, nearest, 0), std::sqrt(10.0f), 1e-5f);  // the middle
  EXPECT_TRUE(Near(nearest, {5, 0, 0}));

  ZSplineSegment arc;
  arc.InitBezier(Q0, Q1, Q2, Q3, 0.01f);
  float distance = arc.DistanceToPoint({200, 0, 20}, nearest, 16);
  EXPECT_NEAR(nearest.Length(), 100.0f, 0.1f);
  EXPECT_NEAR(distance, Vec3Distance(nearest, {200, 0, 20}), 1e-3f);
  EXPECT_GT(nearest.x, 95.0f);
}

TEST(ZSplineSegment, FlattenTurnsABezierIntoAPolyline) {
  ZVec3 points[64];
  // Straight: the two ends.
  EXPECT_EQ(ZSplineSegment::Flatten(points, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {9, 9, 9}, 0.01f, 64), 2);
  // The two inner points lie on one line from the start, so no subdivision is needed and just the
  // ends are written.
  EXPECT_TRUE(points[0] == (ZVec3{0, 0, 0}));
  EXPECT_TRUE(points[1] == (ZVec3{9, 9, 9}));
  // Room for one point: only the end.
  EXPECT_EQ(ZSplineSegment::Flatten(points, Q0, Q1, Q2, Q3, 0.001f, 1), 1);
  EXPECT_TRUE(points[0] == Q3);
  // No room: nothing written.
  points[0] = {7, 7, 7};
  EXPECT_EQ(ZSplineSegment::Flatten(points, Q0, Q1, Q2, Q3, 0.001f, 0), 0);
  EXPECT_TRUE(points[0] == (ZVec3{7, 7, 7}));

  int count = ZSplineSegment::Flatten(points, Q0, Q1, Q2, Q3, 0.001f, 64);
  EXPECT_GT(count, 4);
  EXPECT_LT(count, 64);
  // Without an output array the points are only counted, which lets a caller size the buffer
  // first. The count is still limited by the capacity.
  EXPECT_EQ(ZSplineSegment::Flatten(nullptr, Q0, Q1, Q2, Q3, 0.001f, 64), count);
  EXPECT_TRUE(points[0] == Q0);
  EXPECT_TRUE(points[count - 1] == Q3);
  for (int i = 0; i < count; ++i) EXPECT_NEAR(points[i].Length(), 100.0f, 0.05f) << i;
  // A finer tolerance needs more points; the capacity limits them.
  EXPECT_LT(ZSplineSegment::Flatten(nullptr, Q0, Q1, Q2, Q3, 0.01f, 64), count);
  // The result is the number written, never more than the capacity, even though the curve asks for
  // more points at this tolerance.
  EXPECT_EQ(ZSplineSegment::Flatten(points, Q0, Q1, Q2, Q3, 0.001f, 4), 4);
}

}  // namespace
