#include "engine/zstdlib/extpolymath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/zstdlib/mathexpect.h"

namespace {

const ZVec3 X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1}, Origin = {0, 0, 0};

// A cube of half size 1 turned 45 degrees about x and then 45 degrees about y: one of its edges
// faces an edge of the axis-aligned cube across the diagonal (1, 1, 0).
ZMat3 TiltedCube() {
  ZMat3 m, turn;
  Mat3FromAxisAngle(m, X, MathPi / 4);
  Mat3FromAxisAngle(turn, Y, MathPi / 4);
  Mat3Multiply(m, turn);
  return m;
}

std::vector<ZVec3> Circle(int n, float radius) {
  std::vector<ZVec3> verts;
  for (int i = 0; i < n; ++i) {
    float a = MathTwoPi * float(i) / float(n);
    verts.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  return verts;
}

}  // namespace

TEST(ExtPolyMath, PlanesAndLines) {
  // The plane y = 2 facing up.
  const ZVec3 q = {5, 2, -3};
  EXPECT_EQ(PlaneDistance(q, Y, ZVec3{0, 7, 0}), 5.0f);
  EXPECT_EQ(PointPlaneDistance(ZVec3{0, -1, 0}, Y, q), -3.0f);
  ZVec3 p = {1, 6, 1};
  EXPECT_EQ(ProjectPointToPlane(p, Y, q), 4.0f);
  EXPECT_EQ(p, (ZVec3{1, 2, 1}));

  ZVec3 out = {7, 7, 7};
  EXPECT_TRUE(LinePlaneHit(out, ZVec3{1, 10, 1}, ZVec3{0, 2, 0}, q, Y));
  EXPECT_EQ(out, (ZVec3{1, 2, 1}));
  EXPECT_EQ(LinePlaneIntersect(out, q, Y, ZVec3{1, 10, 1}, ZVec3{0, -2, 0}), 4.0f);
  EXPECT_EQ(out, (ZVec3{1, 2, 1}));

  // Parallel lines.
  out = {7, 7, 7};
  EXPECT_FALSE(LinePlaneHit(out, ZVec3{0, 5, 0}, X, q, Y));
  EXPECT_EQ(out, (ZVec3{7, 7, 7}));
  EXPECT_EQ(LinePlaneIntersect(out, q, Y, ZVec3{0, 5, 0}, X), 1e38f);
  EXPECT_EQ(out, (ZVec3{1e38f, 1e38f, 1e38f}));
  EXPECT_EQ(RayPlaneHit(Y, q, ZVec3{0, 5, 0}, X, out, true), 0.0f);

  EXPECT_EQ(PointLineDistance(ZVec3{3, 4, 9}, Z, ZVec3{0, 0, 2}), 5.0f);
}

TEST(ExtPolyMath, RayPlaneHitSidesAndLimits) {
  struct Case {
    ZVec3 origin, dir;
    bool twoSided;
    float t;
  } cases[] = {
      {{0, 5, 0}, {0, -1, 0}, false, 3},         // facing the front
      {{0, -5, 0}, {0, 1, 0}, false, 0},         // from behind, one-sided
      {{0, -5, 0}, {0, 1, 0}, true, 7},          // from behind, two-sided
      {{0, 5, 0}, {0, 1, 0}, true, 0},           // pointing away
      {{0, 2.00005f, 0}, {0, -1, 0}, false, 0},  // closer than 0.0001
  };
  const ZVec3 q = {0, 2, 0};
  for (const Case& c : cases) {
    ZVec3 out = {9, 9, 9};
    float t = RayPlaneHit(Y, q, c.origin, c.dir, out, c.twoSided);
    EXPECT_FLOAT_EQ(t, c.t) << c.origin.y << " " << c.dir.y << " " << c.twoSided;
    if (c.t > 0) {
      EXPECT_TRUE(VecNear(out, ZVec3{0, 2, 0}));
    }
  }

  ZRayHitRecord record = {{0, 0, 0}, 10.0f};
  EXPECT_EQ(RayPlaneHitRecord(record, Y, q, ZVec3{1, 5, 1}, ZVec3{0, -1, 0}), 1.0f);
  EXPECT_EQ(record.t, 3.0f);
  EXPECT_EQ(record.point, (ZVec3{1, 2, 1}));
  // Farther than the stored hit, or from behind: no change.
  EXPECT_EQ(RayPlaneHitRecord(record, Y, q, ZVec3{1, 9, 1}, ZVec3{0, -1, 0}), 0.0f);
  EXPECT_EQ(RayPlaneHitRecord(record, Y, q, ZVec3{1, -9, 1}, ZVec3{0, 1, 0}), 0.0f);
  EXPECT_EQ(record.t, 3.0f);
}

TEST(ExtPolyMath, PlanePlaneLine) {
  ZVec3 dir, point = {9, 9, 9};
  // x = 1 and y = 2 meet in a line along z through (1, 2, z).
  ASSERT_TRUE(PlanePlaneLine(dir, point, ZVec3{1, 0, 0}, X, ZVec3{0, 2, 0}, Y));
  EXPECT_TRUE(VecNear(ZVec3{std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)}, Z));
  EXPECT_NEAR(point.x, 1.0f, 1e-6f);
  EXPECT_NEAR(point.y, 2.0f, 1e-6f);

  ZVec3 dir2, point2;
  ASSERT_TRUE(PlanePlaneLineFromEquations(dir2, point2, ZPlane{X, -1}, ZPlane{Y, -2}));
  EXPECT_TRUE(VecNear(dir2, dir));
  EXPECT_TRUE(VecNear(point2, point));

  EXPECT_FALSE(PlanePlaneLine(dir, point, Origin, Y, ZVec3{0, 3, 0}, Y));
}

TEST(ExtPolyMath, SegmentSegmentDistance) {
  struct Case {
    ZVec3 a0, a1, b0, b1;
    float expected;
  } cases[] = {
      {{-1, 0, 0}, {1, 0, 0}, {0, -1, 2}, {0, 1, 2}, 2},  // crossing at a distance
      {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0},  // intersecting
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 2},   // clamped at a's end
      {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}, {6, 3, 0}, 3},    // parallel, overlapping
      {{0, 0, 0}, {1, 0, 0}, {4, 4, 0}, {6, 4, 0}, 5},    // parallel, apart
      {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}, 5},    // two points
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SegmentSegmentDistance(c.a0, c.a1, c.b0, c.b1), c.expected, 1e-5f) << c.expected;
}

TEST(ExtPolyMath, TriangleNormalsAndArea) {
  ZVec3 n;
  TriangleNormal(n, Origin, ZVec3{2, 0, 0}, ZVec3{0, 2, 0});
  EXPECT_EQ(n, Z);
  TriangleNormal(n, Origin, ZVec3{1, 1, 1}, ZVec3{2, 2, 2});
  EXPECT_EQ(n, Z);
  ZVec3 quad[2];
  QuadNormals(quad, Origin, ZVec3{0, 0, 1}, ZVec3{1, 0, 1}, ZVec3{1, 0, 0});
  EXPECT_EQ(quad[0], Y);
  EXPECT_EQ(quad[1], Y);

  const ZVec3 square[] = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
  EXPECT_FLOAT_EQ(PolygonArea(square, 4), 4.0f);
  EXPECT_FLOAT_EQ(PolygonArea(square, 3), 2.0f);
}

TEST(ExtPolyMath, PointInTriangleOnEachProjection) {
  // The same triangle shape lying in each coordinate plane.
  struct Case {
    ZVec3 tri[3], normal, inside, outside;
  } cases[] = {
      {{{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}, {0, 0, 1}, {1, 1, 1}, {3, 3, 1}},
      {{{0, 1, 0}, {0, 1, 4}, {4, 1, 0}}, {0, 1, 0}, {1, 1, 1}, {-1, 1, 1}},
      {{{1, 0, 0}, {1, 4, 0}, {1, 0, 4}}, {1, 0, 0}, {1, 1, 1}, {1, 1, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(PointInTriangle(c.tri, c.normal, c.inside));
    EXPECT_FALSE(PointInTriangle(c.tri, c.normal, c.outside));
    // Corners and edges count as inside; either winding works.
    EXPECT_TRUE(PointInTriangle(c.tri, c.normal, c.tri[1]));
    ZVec3 reversed[3] = {c.tri[2], c.tri[1], c.tri[0]};
    EXPECT_TRUE(PointInTriangle(reversed, c.normal, c.inside));
    EXPECT_FALSE(PointInTriangle(reversed, c.normal, c.outside));
  }
}

TEST(ExtPolyMath, RayTriangleIntersectWindingAndEdges) {
  // Normal (b - a) x (c - a) = +z.
  const ZVec3 a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0};
  const ZVec3 origin = {0.5f, 0.5f, -3}, up = {0, 0, 1};
  float t = 0;
  EXPECT_TRUE(RayTriangleIntersect(origin, up, a, b, c, t, false));
  EXPECT_FLOAT_EQ(t, 3.0f);
  EXPECT_FALSE(RayTriangleIntersect(origin, up, a, c, b, t, false));
  EXPECT_TRUE(RayTriangleIntersect(origin, up, a, c, b, t, true));
  EXPECT_FLOAT_EQ(t, 3.0f);

  // Along the whole line: the triangle behind the origin gives a negative t.
  EXPECT_TRUE(RayTriangleIntersect(ZVec3{0.5f, 0.5f, 2}, up, a, b, c, t, false));
  EXPECT_FLOAT_EQ(t, -2.0f);
  // Exactly on an edge, and just outside the tolerance.
  EXPECT_TRUE(RayTriangleIntersect(ZVec3{1, 0, -1}, up, a, b, c, t, false));
  EXPECT_FALSE(RayTriangleIntersect(ZVec3{1, -0.01f, -1}, up, a, b, c, t, false));
  // Parallel to the plane.
  EXPECT_FALSE(RayTriangleIntersect(origin, X, a, b, c, t, true));
}

TEST(ExtPolyMath, RayTriangleNearEdge) {
  ZVertexRecord v0 = {{9, 9, 9}, {0, 0, 0}}, v1 = {{9, 9, 9}, {100, 0, 0}}, v2 = {{9, 9, 9}, {0, 100, 0}};
  ZVec3 hit = {7, 7, 7};
  // The normal faces +z: a one-sided ray must come from above.
  EXPECT_TRUE(RayTriangleNearEdge(hit, ZVec3{10, 5, 10}, ZVec3{0, 0, -1}, v0, v1, v2, false));
  EXPECT_TRUE(VecNear(hit, ZVec3{10, 5, 0}));
  EXPECT_FALSE(RayTriangleNearEdge(hit, ZVec3{25, 25, 10}, ZVec3{0, 0, -1}, v0, v1, v2, false));
  EXPECT_FALSE(RayTriangleNearEdge(hit, ZVec3{10, 5, -10}, ZVec3{0, 0, 1}, v0, v1, v2, false));
  EXPECT_TRUE(RayTriangleNearEdge(hit, ZVec3{10, 5, -10}, ZVec3{0, 0, 1}, v0, v1, v2, true));
  EXPECT_FALSE(RayTriangleNearEdge(hit, ZVec3{200, 5, 10}, ZVec3{0, 0, -1}, v0, v1, v2, false));
}

TEST(ExtPolyMath, PointTriangleDistSq) {
  const ZVec3 a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
  struct Case {
    ZVec3 p;
    float expected;
  } cases[] = {
      {{1, 1, 3}, 9},     // above the face
      {{2, -3, 0}, 9},    // beside edge a-b
      {{-3, -4, 0}, 25},  // beyond corner a
      {{6, 0, 2}, 8},     // beyond corner b, raised
  };
  for (const Case& k : cases) EXPECT_NEAR(PointTriangleDistSq(k.p, Z, a, b, c), k.expected, 1e-4f);
}

TEST(ExtPolyMath, ClipPolygonByPlane) {
  const ZVec3 square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  ZVec3 out[8];
  ASSERT_EQ(ClipPolygonByPlane(out, ZVec3{-1, 0, 0}, X, square, 4), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], square[i]);
  EXPECT_EQ(ClipPolygonByPlane(out, ZVec3{3, 0, 0}, X, square, 4), 0);
  EXPECT_EQ(ClipPolygonByPlane(out, ZVec3{3, 0, 0}, X, square, 0), 0);

  // Keep x >= 0.5: the corners behind are replaced by the two crossings.
  ASSERT_EQ(ClipPolygonByPlane(out, ZVec3{0.5f, 0, 0}, X, square, 4), 4);
  EXPECT_EQ(out[0], (ZVec3{0.5f, 0, 0}));
  EXPECT_EQ(out[1], (ZVec3{2, 0, 0}));
  EXPECT_EQ(out[3], (ZVec3{0.5f, 2, 0}));
  EXPECT_FLOAT_EQ(PolygonArea(out, 4), 3.0f);
  // A corner cut adds a vertex.
  EXPECT_EQ(ClipPolygonByPlane(out, ZVec3{0, 1.5f, 0}, ZVec3{1, 1, 0}, square, 4), 5);
}

TEST(ExtPolyMath, ClipPolygonByEdges) {
  const ZVec3 Up = {0, 0, 1};
  // A square cut by the outline of a smaller one; both wind clockwise as seen along dir (+z).
  const ZVec3 square[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  const ZVec3 window[] = {{1, 1, 9}, {3, 1, 9}, {3, 3, 9}, {1, 3, 9}};
  ZVec3 out[16];
  int n = ClipPolygonByEdges(out, window, 4, square, 4, Up);
  ASSERT_EQ(n, 4);
  EXPECT_FLOAT_EQ(PolygonArea(out, n), 4.0f);
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i].z, 0.0f);

  const ZVec3 far[] = {{10, 10, 0}, {12, 10, 0}, {12, 12, 0}};
  EXPECT_EQ(ClipPolygonByEdges(out, window, 4, far, 3, Up), 0);
  EXPECT_EQ(ClipPolygonByEdges(out, window, 0, square, 4, Up), 0);
  EXPECT_EQ(ClipPolygonByEdges(out, window, 4, square, 0, Up), 0);

  // Polygons with more vertices than the clipper keeps on the stack.
  std::vector<ZVec3> circle = Circle(100, 10), big(110);
  const ZVec3 triangle[] = {{-20, -5, 0}, {20, -5, 0}, {0, 20, 0}};
  n = ClipPolygonByEdges(big.data(), triangle, 3, circle.data(), 100, Up);
  EXPECT_GT(n, 50);
  EXPECT_LE(n, 103);
  for (int i = 0; i < n; ++i) EXPECT_GE(big[i].y, -5.0001f);
}

TEST(ExtPolyMath, ClipWithAttributesInterpolates) {
  const ZClipVertex square[] = {{{0, 0, 0}, 0}, {{2, 0, 0}, 2}, {{2, 2, 0}, 4}, {{0, 2, 0}, 2}};
  const ZVec2 attrs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ZClipVertex out[8];
  ZVec2 outAttr[8];
  ASSERT_EQ(ClipPolygonByPlaneWithAttributes(out, outAttr, ZVec3{1, 0, 0}, X, square, attrs, 4), 4);
  EXPECT_EQ(out[0].pos, (ZVec3{1, 0, 0}));
  EXPECT_EQ(out[0].value, 1.0f);
  EXPECT_EQ(outAttr[0], (ZVec2{0.5f, 0}));
  EXPECT_EQ(out[3].value, 3.0f);
  EXPECT_EQ(outAttr[3], (ZVec2{0.5f, 1}));

  const ZVec3 window[] = {{0.5f, -1, 0}, {1.5f, -1, 0}, {1.5f, 3, 0}, {0.5f, 3, 0}}, Up = {0, 0, 1};
  int n = ClipPolygonByEdgesWithAttributes(out, outAttr, window, 4, square, attrs, 4, Up);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    // value = x + y and the attributes are (x, y) / 2 on this square.
    EXPECT_NEAR(out[i].value, out[i].pos.x + out[i].pos.y, 1e-6f);
    EXPECT_NEAR(outAttr[i].x, out[i].pos.x / 2, 1e-6f);
    EXPECT_NEAR(outAttr[i].y, out[i].pos.y / 2, 1e-6f);
  }
}

TEST(ExtPolyMath, ClipPointersUsesTheFreeVertices) {
  ZVec3 verts[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  ZVec3* in[] = {&verts[0], &verts[1], &verts[2], &verts[3]};
  ZVec3 spare[4];
  ZVec3* next = spare;
  ZVec3* out[8];
  // Keep x <= 1 (n . p + w >= 0 with n = -x, w = 1).
  ASSERT_EQ(ClipPolygonPointersByPlane(out, in, 4, next, ZPlane{{-1, 0, 0}, 1}), 4);
  EXPECT_EQ(next, spare + 2);
  EXPECT_EQ(out[0], &verts[0]);
  EXPECT_EQ(out[1], &spare[0]);
  EXPECT_EQ(spare[0], (ZVec3{1, 0, 0}));
  EXPECT_EQ(out[2], &spare[1]);
  EXPECT_EQ(spare[1], (ZVec3{1, 2, 0}));
  EXPECT_EQ(out[3], &verts[3]);
}

TEST(ExtPolyMath, BoxBoxOverlapAtAndPastTouching) {
  const ZMat3 I = Identity3();
  const ZVec3 unit = {1, 1, 1};
  struct Case {
    ZMat3 axesB;
    ZVec3 centreB, halfB;
    bool overlap;
  } cases[] = {
      {I, {0, 0, 0}, unit, true},
      {I, {2.0f, 0, 0}, unit, true},  // touching
      {I, {2.001f, 0, 0}, unit, false},
      {I, {0, 0, -2.001f}, unit, false},
      {I, {1.5f, 1.5f, 1.5f}, unit, true},
      {I, {0, 0, 0}, {0.1f, 0.1f, 0.1f}, true},  // contained
      // Only the axis across the two facing edges separates these.
      {TiltedCube(), {1.95f, 1.95f, 0}, unit, true},
      {TiltedCube(), {2.1f, 2.1f, 0}, unit, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxBoxOverlap(I, Origin, unit, c.axesB, c.centreB, c.halfB), c.overlap)
        << c.centreB.x << " " << c.centreB.y << " " << c.centreB.z;
    EXPECT_EQ(BoxBoxOverlap(c.axesB, c.centreB, c.halfB, I, Origin, unit), c.overlap);
  }
  // A rotated box: its reach along x is sqrt 2.
  ZMat3 turned;
  Mat3FromAxisAngle(turned, Y, MathPi / 4);
  EXPECT_TRUE(BoxBoxOverlap(I, Origin, unit, turned, ZVec3{2.4f, 0, 0}, unit));
  EXPECT_FALSE(BoxBoxOverlap(I, Origin, unit, turned, ZVec3{2.43f, 0, 0}, unit));
  // Half sizes follow the x, y and z axes.
  EXPECT_TRUE(BoxBoxOverlap(I, Origin, ZVec3{5, 1, 1}, I, ZVec3{5.5f, 0, 0}, unit));
  EXPECT_FALSE(BoxBoxOverlap(I, Origin, ZVec3{1, 5, 1}, I, ZVec3{5.5f, 0, 0}, unit));
}

TEST(ExtPolyMath, BoxCornersAndFacePlanes) {
  const ZVec3 halfAxes[3] = {{0, 0, 3}, {0, 2, 0}, {1, 0, 0}};  // z, y, x
  ZVec3 corners[8];
  BoxCorners(corners, halfAxes, ZVec3{10, 20, 30});
  const ZVec3 expected[8] = {{11, 22, 33}, {11, 22, 27}, {11, 18, 27}, {11, 18, 33},
                             {9, 22, 33},  {9, 22, 27},  {9, 18, 27},  {9, 18, 33}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << i;

  ZVec3 faces[6], points[6];
  BoxFaceVectors(faces, halfAxes);
  EXPECT_EQ(faces[0], halfAxes[0]);
  EXPECT_EQ(faces[5], (ZVec3{-1, 0, 0}));
  OffsetSixPoints(points, faces, ZVec3{10, 20, 30});
  EXPECT_EQ(points[4], (ZVec3{10, 18, 30}));

  const ZVec3 planePoint[] = {{0, 0, 0}}, planeNormal[] = {{0, 1, 0}};
  const ZVec3 above[] = {{0, 1, 0}, {5, 0, 0}}, across[] = {{0, 1, 0}, {0, -1, 0}};
  EXPECT_FALSE(NoPlaneSeparates(planePoint, planeNormal, 1, above, 2));
  EXPECT_TRUE(NoPlaneSeparates(planePoint, planeNormal, 1, across, 2));

  EXPECT_FALSE(BoxOutsidePlanes(planePoint, planeNormal, 1, ZVec3{0, 1, 0}, Identity3(), ZVec3{1, 1, 1}));
  EXPECT_TRUE(BoxOutsidePlanes(planePoint, planeNormal, 1, ZVec3{0, 0.5f, 0}, Identity3(), ZVec3{1, 1, 1}));
}

TEST(ExtPolyMath, BoxBoxFaceOverlapIsConservative) {
  const ZMat3 I = Identity3();
  const ZVec3 unit = {1, 1, 1};
  EXPECT_TRUE(BoxBoxFaceOverlap(I, Origin, unit, I, ZVec3{1.5f, 0, 0}, unit));
  EXPECT_FALSE(BoxBoxFaceOverlap(I, Origin, unit, I, ZVec3{2.5f, 0, 0}, unit));
  EXPECT_FALSE(BoxBoxFaceOverlap(I, Origin, unit, I, ZVec3{0, -2.5f, 0}, unit));
  // Separated only across the edges: the face test cannot tell.
  EXPECT_TRUE(BoxBoxFaceOverlap(I, Origin, unit, TiltedCube(), ZVec3{2.1f, 2.1f, 0}, unit));
}

TEST(ExtPolyMath, RayBoxIntersect) {
  struct Case {
    ZVec3 o, d;
    bool hit;
    float t;  // -9 when tOut must stay untouched
  } cases[] = {
      {{0, 0, 0}, {5, 0, 0}, true, 0},          // from inside
      {{-3, 0, 0}, {4, 0, 0}, true, 0.5f},      // enters through the x face
      {{-3, 0.5f, -3}, {4, 0, 4}, true, 0.5f},  // diagonal, tie between x and z
      {{-3, 0, 0}, {1, 0, 0}, false, 2},        // stops short: t stored
      {{-3, 5, 0}, {4, 0, 0}, false, -9},       // passes beside
      {{3, 0, 0}, {4, 0, 0}, false, -9},        // pointing away: the entry lies behind
      {{0, 3, 0}, {0, 0, 4}, false, -9},        // no motion toward the box
  };
  for (const Case& c : cases) {
    float t = -9;
    bool hit = RayBoxIntersect(-1, -1, -1, 1, 1, 1, c.o.x, c.o.y, c.o.z, c.d.x, c.d.y, c.d.z, t);
    EXPECT_EQ(hit, c.hit) << c.o.x << " " << c.o.y << " " << c.o.z;
    if (c.t != -9) {
      EXPECT_FLOAT_EQ(t, c.t);
    }
  }
}

TEST(ExtPolyMath, PointBoxDistance) {
  const ZVec3 half = {1, 2, 3};
  struct Case {
    ZVec3 p;
    float expected;
  } cases[] = {
      {{4, 0, 0}, 3},   // outside in x only: the excess
      {{-4, 6, 0}, 5},  // outside in x and y
      {{2, 3, 4}, std::sqrt(3.0f)},
      {{0.5f, 1.5f, 0}, -0.5f},  // inside: the depth along y
      {{0, 0, 2.9f}, -2},
      {{1, 0.5f, 0}, 0},  // on a face: touching, not the depth along y
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PointBoxDistance(c.p, half), c.expected);
}

TEST(ExtPolyMath, ScaledIntervalOverlap) {
  const ZVec3 centre = {10, 0, 0}, half = {2, 2, 2};
  EXPECT_TRUE(ScaledIntervalOverlap(ZVec3{8, -2, -2}, ZVec3{12, 2, 2}, centre, half));
  EXPECT_FALSE(ScaledIntervalOverlap(ZVec3{10, 0, 0}, ZVec3{10, 0, 0}, centre, half));
  EXPECT_FALSE(ScaledIntervalOverlap(ZVec3{8, 4, 0}, ZVec3{12, 6, 0}, centre, half));
}

TEST(ExtPolyMath, SegmentAndUnitSphere) {
  struct Case {
    ZVec3 a, b;
    bool overlap;
    float closest;
  } cases[] = {
      {{0.5f, 0, 0}, {5, 0, 0}, true, 2},  // starts inside, heads away
      {{-2, 0.5f, 0}, {2, 0.5f, 0}, true, 0.5f}, {{-2, 1.5f, 0}, {2, 1.5f, 0}, false, 2},
      {{2, 0, 0}, {3, 0, 0}, false, 2},    // heads away from outside
      {{2, 0, 0}, {0.5f, 0, 0}, true, 2},  // ends inside before the nearest point of its line
      {{2, 0.5f, 0}, {1.5f, 0.5f, 0}, false, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentUnitSphereOverlap(c.a, c.b), c.overlap) << c.a.x << " " << c.b.x;
    ZVec3 out = {9, 9, 9};
    float d = SegmentUnitSphereClosest(out, c.a, c.b);
    EXPECT_FLOAT_EQ(d, c.closest);
    if (d < 2) {
      EXPECT_FLOAT_EQ(out.Length(), d);
    } else {
      EXPECT_EQ(out, (ZVec3{9, 9, 9}));
    }
  }
}

TEST(ExtPolyMath, TriangleEllipsoidOverlap) {
  // An ellipsoid of radii (2, 1, 1) around (10, 0, 0): axes scaled by the inverse radii.
  ZMat3 axes = Identity3();
  Mat3ScaleAxes(axes, ZVec3{0.5f, 1, 1});
  const ZVec3 centre = {10, 0, 0};
  struct Case {
    ZVec3 p0, p1, p2;
    bool overlap;
  } cases[] = {
      {{11.5f, 0, 0}, {15, 5, 0}, {15, -5, 5}, true},  // a corner inside (within the long radius)
      {{11.5f, 1.5f, 0}, {15, 5, 0}, {15, -5, 5}, false},
      {{10, -5, 0.5f}, {10, 5, 0.5f}, {20, 0, 5}, true},     // an edge through it
      {{0, -5, 0.5f}, {20, -5, 0.5f}, {10, 5, 0.5f}, true},  // the face through it
      {{0, -5, 1.5f}, {20, -5, 1.5f}, {10, 5, 1.5f}, false},
      {{10, 0, 0}, {10.001f, 0, 0}, {10, 0.001f, 0}, false},  // a sliver, though inside
  };
  for (const Case& c : cases)
    EXPECT_EQ(TriangleEllipsoidOverlap(centre, axes, c.p0, c.p1, c.p2), c.overlap)
        << c.p0.x << " " << c.p0.y << " " << c.p0.z;
}

TEST(ExtPolyMath, TriangleEllipsoidContactFeatures) {
  const ZMat3 axes = Identity3();
  struct Case {
    ZVec3 p0, p1, p2;
    int code;
    ZVec3 contact;
  } cases[] = {
      {{-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}, ContactFace, {0, 0, 0.5f}},
      {{0.5f, 0, 0.5f}, {5, 0, 0.5f}, {5, 5, 0.5f}, ContactVertex0, {0.5f, 0, 0.5f}},
      {{5, 0, 0.5f}, {5, 5, 0.5f}, {0.5f, 0, 0.5f}, ContactVertex2, {0.5f, 0, 0.5f}},
      {{-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, {0, 5, 0.5f}, ContactEdge01, {0, 0.5f, 0.5f}},
      {{0, 5, 0.5f}, {-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, ContactEdge12, {0, 0.5f, 0.5f}},
      {{5, 5, 0.5f}, {6, 5, 0.5f}, {5, 6, 0.5f}, ContactNone, {0, 0, 0}},
      {{-5, -5, 3}, {5, -5, 3}, {0, 5, 3}, ContactNone, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ZVec3 contact = {9, 9, 9}, normal = {9, 9, 9};
    int code = TriangleEllipsoidContact(contact, normal, Origin, axes, c.p0, c.p1, c.p2);
    EXPECT_EQ(code, c.code) << c.p0.x << " " << c.p0.y;
    if (code == ContactNone) continue;
    EXPECT_TRUE(VecNear(contact, c.contact));
    ZVec3 n = Vec3Cross(c.p1 - c.p0, c.p2 - c.p1);
    EXPECT_TRUE(VecNear(normal, ZVec3{n.x, n.y, n.z}, 1e-3f));
  }

  // The normal is carried into the scaled frame.
  ZMat3 scaled = Identity3();
  Mat3ScaleAxes(scaled, ZVec3{1, 1, 0.5f});
  ZVec3 contact, normal;
  ASSERT_EQ(TriangleEllipsoidContact(contact, normal, Origin, scaled, ZVec3{-5, -5, 1}, ZVec3{5, -5, 1},
                                     ZVec3{0, 5, 1}),
            ContactFace);
  EXPECT_TRUE(VecNear(contact, ZVec3{0, 0, 0.5f}));
  EXPECT_TRUE(VecNear(normal, ZVec3{0, 0, 50}));
}

TEST(ExtPolyMath, ClampDirectionToCone) {
  const float xLimit = 70 * MathDegToRad, yNeg = 60 * MathDegToRad, yPos = 40 * MathDegToRad;
  float ratio = -1;
  ZVec3 dir = {0, 0, 1};
  EXPECT_FALSE(ClampDirectionToCone(dir, xLimit, yNeg, xLimit, yPos, &ratio));
  EXPECT_EQ(ratio, 0.0f);
  EXPECT_EQ(dir, Z);

  struct Case {
    float yaw, pitch;  // of the input direction, degrees; pitch up is +y
    bool clamped;
    float expectedAngle, expectedRatio;  // angle from +z afterwards, degrees
  } cases[] = {
      {35, 0, false, 35, 0.5f},        {-80, 0, true, 70, 1},
      {0, 30, false, 30, 0.75f},       {0, 50, true, 40, 1},  // straight up: the upward limit applies
      {0, -50, false, 50, 50.0f / 60}, {0, -170, true, 60, 1},
  };
  for (const Case& c : cases) {
    float yaw = c.yaw * MathDegToRad, pitch = c.pitch * MathDegToRad;
    ZVec3 d = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    d.Scale(3);
    ratio = -1;
    EXPECT_EQ(ClampDirectionToCone(d, xLimit, yNeg, xLimit, yPos, &ratio), c.clamped)
        << c.yaw << " " << c.pitch;
    EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(SafeAcos(d.z) / MathDegToRad, c.expectedAngle, 1e-3f) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(ratio, c.expectedRatio, 1e-4f);
  }
  dir = {1, 0, -1};
  EXPECT_TRUE(ClampDirectionToCone(dir, xLimit, yNeg, xLimit, yPos, nullptr));
  EXPECT_GT(dir.x, 0.0f);
}
