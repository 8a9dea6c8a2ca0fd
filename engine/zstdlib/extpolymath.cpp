/*
 * Geometry tests and constructions on lines, planes, triangles, polygons, boxes, ellipsoids and
 * direction cones. The polygon clippers share one edge-walking template and differ in what they
 * emit per vertex; clipping by a whole polygon repeats the plane clip for each of its edges. The
 * face-based box tests turn a box into face planes and corners and look for a plane with no corner
 * behind it. The ellipsoid tests first map the triangle into a space where the ellipsoid is the
 * unit sphere. Results go to output parameters, which several functions leave untouched on a miss.
 */
#include "engine/zstdlib/extpolymath.h"

#include <algorithm>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Axes of a box scaled by its half sizes, in ZMat3 order (z, y, x).
void ScaledAxes(ZVec3 out[3], const ZMat3& axes, const ZVec3& half) {
  out[0] = axes.ZAxis() * half.z;
  out[1] = axes.YAxis() * half.y;
  out[2] = axes.XAxis() * half.x;
}

// Unit direction and length of b - a; a zero segment has a zero direction.
float SegmentDirection(ZVec3& unit, const ZVec3& a, const ZVec3& b) {
  unit = b - a;
  return unit.NormalizeUnlessZero();
}

// Scratch copy of a polygon between clip steps: on the stack for ordinary polygons.
template <typename T>
class ClipScratch {
 public:
  // Up to 64 elements use the inline array, more go to the engine heap. No constructor runs on the
  // heap block, so the callers fill it with memcpy before reading it.
  explicit ClipScratch(int count) : m_data(m_inline) {
    if (count > InlineCount) m_data = static_cast<T*>(EngineAlloc(sizeof(T) * size_t(count)));
  }
  ~ClipScratch() {
    if (m_data != m_inline) EngineFree(m_data);
  }
  // A member-wise copy would point into the other object's inline array, or free the same heap
  // block twice.
  ClipScratch(const ClipScratch&) = delete;
  ClipScratch& operator=(const ClipScratch&) = delete;
  T* data() { return m_data; }

 private:
  static constexpr int InlineCount = 64;
  T m_inline[InlineCount];
  T* m_data;
};

// One Sutherland-Hodgman step. dist(i) is the signed distance of vertex i (kept when >= 0), keep(i)
// emits vertex i, cut(i, j, f) emits the point vj + (vi - vj) * f where the edge crosses the plane.
template <typename Dist, typename Keep, typename Cut>
void ClipSteps(int n, Dist dist, Keep keep, Cut cut) {
  if (n <= 0) return;
  // The first distance is kept for the closing edge, so dist runs once per vertex and both edges
  // that meet at a vertex see the same sign.
  float dFirst = dist(0);
  float di = dFirst;
  for (int i = 0; i < n; ++i) {
    int j = i + 1 == n ? 0 : i + 1;
    float dj = j == 0 ? dFirst : dist(j);
    if (di >= 0.0f) keep(i);
    // The signs differ here, so dj - di is never 0. With di = 3 and dj = -1, f = -1 / -4 = 0.25, a
    // quarter of the way from vj back to vi, where the distance is -1 + 4 * 0.25 = 0. A vertex
    // exactly on the plane counts as kept; if its neighbour is behind, the cut lands on it too and
    // it is emitted twice.
    if ((di >= 0.0f && dj < 0.0f) || (di < 0.0f && dj >= 0.0f)) cut(i, j, dj / (dj - di));
    di = dj;
  }
}

// The side plane of the clip polygon's edge i as seen along dir.
void EdgePlane(ZVec3& point, ZVec3& normal, const ZVec3* clipVerts, int clipCount, int i, const ZVec3& dir) {
  const ZVec3& a = clipVerts[i];
  const ZVec3& b = clipVerts[i + 1 == clipCount ? 0 : i + 1];
  point = a;
  // The winding of the clip polygon and the sign of dir together choose the kept side. For dir (0,
  // 0, 1) and an edge from (0, 0, 0) to (1, 0, 0) the normal is (0, 1, 0), so y >= 0 is kept;
  // reversing either one keeps the other half. The normal is not unit length, which is enough
  // because clipping uses only signs and ratios of distances.
  normal = Vec3Cross(a - b, dir);
}

// Runs clipStep(out, in, count, planePoint, planeNormal) for every edge plane. The first step reads
// the input, each later one a copy of the previous result; every result lands at the start of out.
template <typename Step>
int ClipByEdgePlanes(const ZVec3* clipVerts, int clipCount, int n, const ZVec3& dir, Step clipStep) {
  if (clipCount <= 0 || n <= 0) return 0;
  ZVec3 point, normal;
  EdgePlane(point, normal, clipVerts, clipCount, 0, dir);
  int count = clipStep(true, n, point, normal);
  // An empty result ends the loop early, as no later plane can bring vertices back.
  for (int i = 1; i < clipCount && count > 0; ++i) {
    EdgePlane(point, normal, clipVerts, clipCount, i, dir);
    count = clipStep(false, count, point, normal);
  }
  return count;
}

}  // namespace

// Returns true when the matrix fails the check, not when it passes. Each axis must have length 1
// within 0.0001, and the triple products must be near +1, which also rejects a mirrored set of
// axes, whose product is -1.
bool Mat3CheckOrthonormal(const ZMat3& m) {
  static const char* const Names[3] = {"XA", "YA", "ZA"};
  const ZVec3* axes[3] = {&m.XAxis(), &m.YAxis(), &m.ZAxis()};
  bool failed = false;
  for (int i = 0; i < 3; ++i) {
    float len = axes[i]->Length();
    if (std::fabs(len - 1.0f) > 0.0001f) {
      failed = true;
      if (SysCom) SysCom->SetSource(ZSRC)->Printf("Mat Len %f %s Sucks\n", double(len), Names[i]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    // (y x z) . x, (z x x) . y, (x x y) . z
    float dot = Vec3TripleProduct(*axes[i], *axes[(i + 1) % 3], *axes[(i + 2) % 3]);
    // The negated range makes NaN fail here; the length test above lets NaN through, because its
    // comparison is then false.
    if (!(dot >= 0.999f && dot <= 1.001f)) {
      failed = true;
      if (SysCom) SysCom->SetSource(ZSRC)->Printf("Mat Dot %f %s Sucks\n", double(dot), Names[i]);
    }
  }
  return failed;
}

bool LinePlaneHit(ZVec3& out, const ZVec3& linePoint, const ZVec3& lineDir, const ZVec3& planePoint,
                  const ZVec3& planeNormal) {
  float e = Vec3Dot(lineDir, planeNormal);
  // A line almost parallel to the plane is refused and out stays unchanged. Otherwise lineDir may
  // have any length, since t is measured in multiples of it, and t may be negative.
  if (std::fabs(e) < 1e-10f) return false;
  float t = (Vec3Dot(planeNormal, planePoint) - Vec3Dot(planeNormal, linePoint)) / e;
  out = linePoint + lineDir * t;
  return true;
}

float LinePlaneIntersect(ZVec3& out, const ZVec3& planePoint, const ZVec3& planeNormal,
                         const ZVec3& linePoint, const ZVec3& lineDir) {
  float e = Vec3Dot(lineDir, planeNormal);
  // Only an exact 0 counts as parallel here, and it is reported by MathHuge both as the parameter
  // and in each coordinate of out.
  if (e == 0.0f) {
    out.Set(MathHuge, MathHuge, MathHuge);
    return MathHuge;
  }
  float t = -Vec3Dot(linePoint - planePoint, planeNormal) / e;
  out = linePoint + lineDir * t;
  return t;
}

float RayPlaneHit(const ZVec3& normal, const ZVec3& planePoint, const ZVec3& origin, const ZVec3& dir,
                  ZVec3& out, bool twoSided) {
  float e = Vec3Dot(normal, dir);
  bool facing = twoSided ? (e >= 0.00001f || e <= -0.00001f) : e <= 0.00001f;
  // A return of 0 means no hit, which is why hits with t below 0.0001 are dropped as well: an
  // accepted t cannot be mistaken for a miss. out is written only on a hit.
  if (!facing || e == 0.0f) return 0.0f;
  float t = Vec3Dot(normal, planePoint - origin) / e;
  if (t < 0.0001f) return 0.0f;
  out = origin + dir * t;
  return t;
}

float RayPlaneHitRecord(ZRayHitRecord& record, const ZVec3& normal, const ZVec3& planePoint,
                        const ZVec3& origin, const ZVec3& dir) {
  float e = Vec3Dot(dir, normal);
  if (!(e < 0.0f)) return 0.0f;
  float t = Vec3Dot(normal, planePoint - origin) / e;
  // The record keeps the nearest hit over repeated calls, so its t must hold the farthest accepted
  // distance before the first one. The return value is a 1 or 0 flag, not the distance.
  if (!(t >= 0.0f && t < record.t)) return 0.0f;
  record.point = origin + dir * t;
  record.t = t;
  return 1.0f;
}

bool PlanePlaneLine(ZVec3& dirOut, ZVec3& pointOut, const ZVec3& point1, const ZVec3& normal1,
                    const ZVec3& point2, const ZVec3& normal2) {
  // For unit normals the squared length of the cross product is the squared sine of the angle
  // between the planes, so planes within about 0.001 radians of parallel are refused.
  ZVec3 dir = Vec3Cross(normal2, normal1);
  if (dir.LengthSq() < 1e-6f) return false;
  // p runs within plane 1 toward plane 2.
  ZVec3 p = Vec3Cross(dir, normal1);
  // Sliding point1 along p stays in plane 1 until it meets plane 2. For the planes z = 0 and x = 3
  // with normals (0, 0, 1) and (1, 0, 0), dir is (0, -1, 0), p is (-1, 0, 0) and e is -1; from the
  // origin the step is 3 / -1 = -3, giving (3, 0, 0).
  float e = Vec3Dot(p, normal2);
  if (std::fabs(e) >= 1e-10f)
    pointOut = point1 + p * ((Vec3Dot(normal2, point2) - Vec3Dot(normal2, point1)) / e);
  dir.NormalizeUnlessZero();
  dirOut = dir;
  return true;
}

bool PlanePlaneLineFromEquations(ZVec3& dirOut, ZVec3& pointOut, const ZPlane& plane1, const ZPlane& plane2) {
  // Points of a plane satisfy n . x + w = 0, so n * -w lies on it as long as n is unit length: n =
  // (0, 0, 1) with w = -5 gives (0, 0, 5).
  return PlanePlaneLine(dirOut, pointOut, plane1.n * -plane1.w, plane1.n, plane2.n * -plane2.w, plane2.n);
}

namespace {

float PointSegmentDistance(const ZVec3& p, const ZVec3& a, const ZVec3& b) {
  ZVec3 d = b - a;
  float lenSq = d.LengthSq();
  // A segment of zero length has no direction to project on, so t stays 0 and the distance is
  // taken to a.
  float t = lenSq > 0.0f ? Vec3Dot(p - a, d) / lenSq : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return Vec3Distance(p, a + d * t);
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

}  // namespace

float SegmentSegmentDistance(const ZVec3& a0, const ZVec3& a1, const ZVec3& b0, const ZVec3& b1) {
  ZVec3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  float D = Vec3Dot(d1, d2), E = Vec3Dot(d1, r), c = Vec3Dot(d2, r);
  float v = Vec3Dot(d1, d1), u = Vec3Dot(d2, d2);
  float denom = v * u - D * D;
  // denom is v * u times the squared sine of the angle, so comparing it with v * u makes the limit
  // independent of segment length. The test needs <= rather than <: a zero-length segment makes
  // both sides 0 and must take this branch to avoid dividing by 0 below.
  if (denom <= 1e-6f * v * u) {
    // Parallel (or degenerate) segments: the nearest pair of points includes an end point.
    float best = PointSegmentDistance(a0, b0, b1);
    float other[3] = {PointSegmentDistance(a1, b0, b1), PointSegmentDistance(b0, a0, a1),
                      PointSegmentDistance(b1, a0, a1)};
    for (float d : other)
      if (d < best) best = d;
    return best;
  }
  float s = Clamp01((D * c - u * E) / denom);
  float t = Clamp01((v * c - D * E) / denom);
  return Vec3Distance(a0 + d1 * s, b0 + d2 * t);
}

void TriangleNormal(ZVec3& out, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  ZVec3 n = Vec3Cross(b - a, c - a);
  if (n.IsZero())
    out.Set(0.0f, 0.0f, 1.0f);
  else
    out = n.Normalize();
}

void QuadNormals(ZVec3 out[2], const ZVec3& a, const ZVec3& b, const ZVec3& c, const ZVec3& d) {
  // The quad is split along the diagonal a-c, and both halves keep the winding a, b, c, d, so a
  // flat convex quad gets two equal normals.
  TriangleNormal(out[0], a, b, c);
  TriangleNormal(out[1], c, d, a);
}

bool PointInTriangle(const ZVec3 tri[3], const ZVec3& normal, const ZVec3& p) {
  // Project onto the plane of the two axes other than the normal's dominant one.
  float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  int u = 1, v = 2;
  if (az > ax && az > ay) {
    u = 0;
    v = 1;
  } else if (ay > ax) {
    u = 2;
    v = 0;
  }
  auto cross = [u, v](const ZVec3& a, const ZVec3& b) { return a[u] * b[v] - a[v] * b[u]; };
  ZVec3 e01 = tri[1] - tri[0], e12 = tri[2] - tri[1], e20 = tri[0] - tri[2];
  // g is the signed, doubled area of the projected triangle. Multiplying each edge test by it
  // makes the result independent of winding, and the small negative limit lets points on an edge
  // count as inside. The triangle needs some area, because g = 0 passes every point; p is assumed
  // to lie in the triangle's plane, as its offset along the dropped axis is ignored.
  float g = cross(e01, e12);
  return !(g * cross(e01, p - tri[1]) < -MathTooSmall || g * cross(e12, p - tri[1]) < -MathTooSmall ||
           g * cross(e20, p - tri[0]) < -MathTooSmall);
}

bool RayTriangleIntersect(const ZVec3& origin, const ZVec3& dir, const ZVec3& a, const ZVec3& b,
                          const ZVec3& c, float& tOut, bool twoSided) {
  ZVec3 e1 = b - a, e2 = c - a;
  ZVec3 p = Vec3Cross(dir, e2);
  float det = Vec3Dot(e1, p);
  if (det > -1e-6f && det < 1e-6f) return false;
  // det equals -dir . (e1 x e2), so the one-sided test accepts rays that run along the normal (b -
  // a) x (c - a) and rejects those that run against it. RayPlaneHit uses the opposite sense.
  if (!twoSided && det > 0.0f) return false;
  // u and v are still multiplied by det, so the tolerance is scaled by it too. When det is
  // negative eps is negative as well, and the comparisons below are mirrored to match.
  float eps = 0.0001f * det;
  ZVec3 s = origin - a;
  float u = Vec3Dot(s, p);
  ZVec3 q = Vec3Cross(s, e1);
  float v = Vec3Dot(dir, q);
  bool inside = det >= 0.0f ? (u >= -eps && u <= det + eps && v >= -eps && u + v <= det + eps)
                            : (u <= -eps && u >= det + eps && v <= -eps && u + v >= det + eps);
  if (!inside) return false;
  // The sign of t is not checked: a triangle behind the origin is reported with a negative t.
  // PointTriangleDistSq relies on this to reach the triangle from either side.
  tOut = Vec3Dot(e2, q) / det;
  return true;
}

bool RayTriangleNearEdge(ZVec3& hitOut, const ZVec3& origin, const ZVec3& dir, const ZVertexRecord& vtx0,
                         const ZVertexRecord& vtx1, const ZVertexRecord& vtx2, bool twoSided) {
  const ZVec3 tri[3] = {vtx0.pos, vtx1.pos, vtx2.pos};
  ZVec3 normal;
  TriangleNormal(normal, tri[0], tri[1], tri[2]);
  ZVec3 hit;
  if (RayPlaneHit(normal, tri[0], origin, dir, hit, twoSided) == 0.0f) return false;
  if (!PointInTriangle(tri, normal, hit)) return false;
  for (int i = 0; i < 3; ++i) {
    ZVec3 edge;
    SegmentDirection(edge, tri[i], tri[(i + 1) % 3]);
    // The distance is to the infinite line through the edge, which serves here because the hit is
    // already known to lie in the triangle. hitOut is written only when some edge is within 20
    // units.
    if (PointLineDistance(hit, edge, tri[i]) <= 20.0f) {
      hitOut = hit;
      return true;
    }
  }
  return false;
}

float PointTriangleDistSq(const ZVec3& p, const ZVec3& dir, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  float t;
  // t * t is a squared distance only if dir has unit length, and the shortest one only if dir is
  // also perpendicular to the triangle.
  if (RayTriangleIntersect(p, dir, a, b, c, t, true)) return t * t;
  const ZVec3* corners[3] = {&a, &b, &c};
  float best = MathHuge;
  for (int i = 0; i < 3; ++i) {
    const ZVec3& start = *corners[i];
    const ZVec3& end = *corners[(i + 1) % 3];
    ZVec3 e = end - start;
    // The edge counts only if p projects strictly between its ends; otherwise a corner is nearer.
    // A zero-length edge gives 0 for both products and is passed over, so it is never normalised.
    if (Vec3Dot(p - start, e) > 0.0f && Vec3Dot(p - end, e) < 0.0f) {
      e.Normalize();
      float d = Vec3Cross(p - start, e).LengthSq();
      if (d < best) best = d;
    }
    float d = Vec3DistanceSq(p, start);
    if (d < best) best = d;
  }
  return best;
}

float PolygonArea(const ZVec3* verts, int n) {
  ZVec3 sum = {0.0f, 0.0f, 0.0f};
  // The cross products are taken from the origin, but its position cancels out around a closed
  // loop. The corners (0,0), (2,0), (2,3), (0,3) give 0 + 6 + 6 + 0 = 12, hence an area of 6.
  for (int i = 0; i < n; ++i) sum += Vec3Cross(verts[i], verts[i + 1 == n ? 0 : i + 1]);
  return 0.5f * sum.Length();
}

// out must not overlap in, because a step can emit two vertices and overtake the input still to be
// read. Each run of dropped vertices is replaced by two cut points, so a convex polygon grows by
// at most one vertex per plane; out needs room for that.
int ClipPolygonByPlane(ZVec3* out, const ZVec3& planePoint, const ZVec3& planeNormal, const ZVec3* in,
                       int n) {
  int count = 0;
  ClipSteps(
      n, [&](int i) { return Vec3Dot(in[i] - planePoint, planeNormal); },
      [&](int i) { out[count++] = in[i]; },
      [&](int i, int j, float f) { out[count++] = Vec3Lerp(in[j], in[i], f); });
  return count;
}

int ClipPolygonByEdges(ZVec3* out, const ZVec3* clipVerts, int clipCount, const ZVec3* verts, int n,
                       const ZVec3& dir) {
  return ClipByEdgePlanes(clipVerts, clipCount, n, dir,
                          [&](bool first, int count, const ZVec3& point, const ZVec3& normal) {
                            if (first) return ClipPolygonByPlane(out, point, normal, verts, count);
                            ClipScratch<ZVec3> copy(count);
                            memcpy(copy.data(), out, sizeof(ZVec3) * size_t(count));
                            return ClipPolygonByPlane(out, point, normal, copy.data(), count);
                          });
}

int ClipPolygonByPlaneWithAttributes(ZClipVertex* out, ZVec2* outAttr, const ZVec3& planePoint,
                                     const ZVec3& planeNormal, const ZClipVertex* in, const ZVec2* inAttr,
                                     int n) {
  int count = 0;
  ClipSteps(
      n, [&](int i) { return Vec3Dot(in[i].pos - planePoint, planeNormal); },
      [&](int i) {
        // Both output arrays share one index, so count may rise only with the second write. The
        // cut below uses the same f for position, value and attribute to keep them matched.
        out[count] = in[i];
        outAttr[count++] = inAttr[i];
      },
      [&](int i, int j, float f) {
        out[count].pos = Vec3Lerp(in[j].pos, in[i].pos, f);
        out[count].value = in[j].value + (in[i].value - in[j].value) * f;
        outAttr[count++] = {inAttr[j].x + (inAttr[i].x - inAttr[j].x) * f,
                            inAttr[j].y + (inAttr[i].y - inAttr[j].y) * f};
      });
  return count;
}

int ClipPolygonByEdgesWithAttributes(ZClipVertex* out, ZVec2* outAttr, const ZVec3* clipVerts, int clipCount,
                                     const ZClipVertex* verts, const ZVec2* attrs, int n, const ZVec3& dir) {
  return ClipByEdgePlanes(
      clipVerts, clipCount, n, dir, [&](bool first, int count, const ZVec3& point, const ZVec3& normal) {
        if (first) return ClipPolygonByPlaneWithAttributes(out, outAttr, point, normal, verts, attrs, count);
        ClipScratch<ZClipVertex> copy(count);
        ClipScratch<ZVec2> copyAttr(count);
        memcpy(copy.data(), out, sizeof(ZClipVertex) * size_t(count));
        memcpy(copyAttr.data(), outAttr, sizeof(ZVec2) * size_t(count));
        return ClipPolygonByPlaneWithAttributes(out, outAttr, point, normal, copy.data(), copyAttr.data(),
                                                count);
      });
}

int ClipPolygonPointersByPlane(ZVec3** outPtrs, ZVec3* const* inPtrs, int n, ZVec3*& nextFree,
                               const ZPlane& plane) {
  // Kept vertices are passed on by pointer and only cut points take new storage, one vertex from
  // nextFree each. nextFree is left past the last one used, so the caller can go on to the next
  // plane; that storage must outlive the pointers in outPtrs.
  int count = 0;
  ClipSteps(
      n, [&](int i) { return Vec3Dot(plane.n, *inPtrs[i]) + plane.w; },
      [&](int i) { outPtrs[count++] = inPtrs[i]; },
      [&](int i, int j, float f) {
        *nextFree = Vec3Lerp(*inPtrs[j], *inPtrs[i], f);
        outPtrs[count++] = nextFree++;
      });
  return count;
}

// In the cube's own coordinates the box is [-1, 1] on each axis: its three face normals, the
// triangle's normal and the nine edge cross products are the candidate separating axes.
bool TriangleBoxOverlap(const ZVec3& centre, const ZMat3& unitAxes, const ZVec3& p0, const ZVec3& p1,
                        const ZVec3& p2) {
  const ZVec3 v[3] = {unitAxes.ParentToLocal(p0 - centre), unitAxes.ParentToLocal(p1 - centre),
                      unitAxes.ParentToLocal(p2 - centre)};
  auto separates = [&](const ZVec3& axis) {
    // This is the reach of the cube along the axis. On (1, 0, 0) it is 1, so vertices at x = 1.5,
    // 2 and 3 are separated, while a smallest x of exactly 1 still counts as touching. The axis
    // need not be unit length, and a zero axis from parallel edges never separates because 0 > 0
    // is false.
    float radius = std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z);
    float a = Vec3Dot(v[0], axis), b = Vec3Dot(v[1], axis), c = Vec3Dot(v[2], axis);
    return std::min({a, b, c}) > radius || std::max({a, b, c}) < -radius;
  };
  const ZVec3 faces[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  for (const ZVec3& face : faces)
    if (separates(face)) return false;
  const ZVec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  if (separates(Vec3Cross(edges[0], edges[1]))) return false;
  for (const ZVec3& edge : edges)
    for (const ZVec3& face : faces)
      if (separates(Vec3Cross(edge, face))) return false;
  return true;
}

bool BoxBoxOverlap(const ZMat3& axesA, const ZVec3& centreA, const ZVec3& halfA, const ZMat3& axesB,
                   const ZVec3& centreB, const ZVec3& halfB) {
  // Axes by number: 0 x, 1 y, 2 z.
  const ZVec3* A[3] = {&axesA.XAxis(), &axesA.YAxis(), &axesA.ZAxis()};
  const ZVec3* B[3] = {&axesB.XAxis(), &axesB.YAxis(), &axesB.ZAxis()};
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // R holds B's axes in A's coordinates, which lets the later tests work from R and T alone.
      // The axes must be unit length, as the half sizes are applied separately.
      R[i][j] = Vec3Dot(*A[i], *B[j]);
      // The margin keeps nearly parallel edge pairs from producing false separations.
      AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
  ZVec3 d = centreB - centreA;
  float T[3] = {Vec3Dot(d, *A[0]), Vec3Dot(d, *A[1]), Vec3Dot(d, *A[2])};

  auto separatedOnA = [&](int i) {
    float rb = halfB.x * AbsR[i][0] + halfB.y * AbsR[i][1] + halfB.z * AbsR[i][2];
    return std::fabs(T[i]) > halfA[i] + rb;
  };
  auto separatedOnB = [&](int j) {
    float ra = halfA.x * AbsR[0][j] + halfA.y * AbsR[1][j] + halfA.z * AbsR[2][j];
    float t = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
    return std::fabs(t) > ra + halfB[j];
  };
  if (separatedOnA(0) || separatedOnB(0) || separatedOnA(1) || separatedOnA(2) || separatedOnB(1) ||
      separatedOnB(2))
    return false;

  // The cross product A_i x B_j has no component along A_i, so only the other two axes of each box
  // add to the radii. For i = 0 it is (0, -R[2][j], R[1][j]) in A's coordinates, which gives the
  // two terms of t.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Axis A_i x B_j.
      float t = T[i2] * R[i1][j] - T[i1] * R[i2][j];
      float ra = halfA[i1] * AbsR[i2][j] + halfA[i2] * AbsR[i1][j];
      float rb = halfB[j1] * AbsR[i][j2] + halfB[j2] * AbsR[i][j1];
      if (std::fabs(t) > ra + rb) return false;
    }
  }
  return true;
}

void BoxCorners(ZVec3 out[8], const ZVec3 halfAxes[3], const ZVec3& centre) {
  const ZVec3& r0 = halfAxes[0];
  const ZVec3& r1 = halfAxes[1];
  const ZVec3& r2 = halfAxes[2];
  // Corners 0-3 go round the face on the +r2 side, and 4-7 repeat the same order on the -r2 side,
  // so corner k + 4 lies straight across from corner k.
  for (int side = 0; side < 2; ++side) {
    ZVec3 c = side == 0 ? centre + r2 : centre - r2;
    out[side * 4 + 0] = c + r1 + r0;
    out[side * 4 + 1] = c + r1 - r0;
    out[side * 4 + 2] = c - r1 - r0;
    out[side * 4 + 3] = c - r1 + r0;
  }
}

// True when every plane has at least one point strictly behind it. Points on a plane count as in
// front, so touching is treated as separated. Without planes the result is true; with planes but
// no points it is false.
bool NoPlaneSeparates(const ZVec3* planePoints, const ZVec3* planeNormals, int planeCount,
                      const ZVec3* points, int pointCount) {
  for (int p = 0; p < planeCount; ++p) {
    bool anyBehind = false;
    for (int i = 0; i < pointCount && !anyBehind; ++i)
      anyBehind = Vec3Dot(points[i] - planePoints[p], planeNormals[p]) < 0.0f;
    if (!anyBehind) return false;
  }
  return true;
}

namespace {

// False when a face plane of the first box has every corner of the second on or in front of it.
bool FacesOfFirstLeaveSecond(const ZMat3& axesA, const ZVec3& centreA, const ZVec3& halfA, const ZMat3& axesB,
                             const ZVec3& centreB, const ZVec3& halfB) {
  ZVec3 scaledA[3], scaledB[3], faceVectors[6], facePoints[6], corners[8];
  ScaledAxes(scaledA, axesA, halfA);
  // Each face vector serves twice: added to the centre it gives a point on the face, and as it
  // stands it is the outward normal. The half sizes must therefore be non-zero, since a zero
  // normal has no corner behind it.
  BoxFaceVectors(faceVectors, scaledA);
  OffsetSixPoints(facePoints, faceVectors, centreA);
  ScaledAxes(scaledB, axesB, halfB);
  BoxCorners(corners, scaledB, centreB);
  return NoPlaneSeparates(facePoints, faceVectors, 6, corners, 8);
}

}  // namespace

bool BoxBoxFaceOverlap(const ZMat3& axesA, const ZVec3& centreA, const ZVec3& halfA, const ZMat3& axesB,
                       const ZVec3& centreB, const ZVec3& halfB) {
  // Only the face directions of both boxes are tried. Boxes kept apart solely by a pair of
  // crossing edges still count as overlapping here, whereas BoxBoxOverlap tests those axes too.
  return FacesOfFirstLeaveSecond(axesA, centreA, halfA, axesB, centreB, halfB) &&
         FacesOfFirstLeaveSecond(axesB, centreB, halfB, axesA, centreA, halfA);
}

bool BoxOutsidePlanes(const ZVec3* planePoints, const ZVec3* planeNormals, int planeCount,
                      const ZVec3& centre, const ZMat3& axes, const ZVec3& half) {
  ZVec3 scaled[3], corners[8];
  ScaledAxes(scaled, axes, half);
  BoxCorners(corners, scaled, centre);
  // The result is true when each plane has some corner of the box strictly behind it, and false as
  // soon as one plane has the whole box on or in front of it.
  return NoPlaneSeparates(planePoints, planeNormals, planeCount, corners, 8);
}

void BoxFaceVectors(ZVec3 out[6], const ZVec3 scaledAxes[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = scaledAxes[i];
    out[i + 3] = -scaledAxes[i];
  }
}

void OffsetSixPoints(ZVec3 dst[6], const ZVec3 src[6], const ZVec3& offset) {
  for (int i = 0; i < 6; ++i) dst[i] = src[i] + offset;
}

bool RayBoxIntersect(float minX, float minY, float minZ, float maxX, float maxY, float maxZ, float ox,
                     float oy, float oz, float dx, float dy, float dz, float& tOut) {
  const float lo[3] = {minX, minY, minZ}, hi[3] = {maxX, maxY, maxZ};
  const float o[3] = {ox, oy, oz}, d[3] = {dx, dy, dz};
  bool inside = true;
  for (int a = 0; a < 3; ++a) inside = inside && lo[a] <= o[a] && o[a] <= hi[a];
  if (inside) {
    tOut = 0.0f;
    return true;
  }
  // The entry into the box is the latest of the three slab entries.
  int axis = 0;
  float t = -1.0f;
  for (int a = 0; a < 3; ++a) {
    // The face met first depends on the direction's sign. From 0 with d = 10 and a slab of 4 to 6,
    // the entry is (4 - 0) / 10 = 0.4. An axis without movement gets -1, so it cannot supply a
    // valid entry; the range check below still tests its position.
    float ta = d[a] == 0.0f ? -1.0f : ((d[a] < 0.0f ? hi[a] : lo[a]) - o[a]) / d[a];
    if (a == 0 || ta > t) {
      t = ta;
      axis = a;
    }
  }
  for (int a = 0; a < 3; ++a) {
    // The entry axis is skipped because its coordinate lies on the face by construction, and
    // rounding could put it just outside.
    if (a == axis) continue;
    float p = o[a] + t * d[a];
    if (p < lo[a] || p > hi[a]) return false;
  }
  tOut = t;
  // The ray is limited to the stretch from the origin to origin + d. tOut is already written when
  // t falls outside 0 to 1, so it is meaningful only if the result is true.
  return t >= 0.0f && t <= 1.0f;
}

// Without a branch on which side of each face the point lies: callers test points all around a box,
// where such branches are often mispredicted. Outside along one axis only, the root of the square is
// that axis's excess itself.
float PointBoxDistance(const ZVec3& p, const ZVec3& half) {
  const float ex = std::fabs(p.x) - half.x, ey = std::fabs(p.y) - half.y, ez = std::fabs(p.z) - half.z;
  const float ox = ex > 0.0f ? ex : 0.0f, oy = ey > 0.0f ? ey : 0.0f, oz = ez > 0.0f ? ez : 0.0f;
  const float outside = std::sqrt(ox * ox + oy * oy + oz * oz);
  // For p = (4, 0, 5) and half sizes of 1 the excesses are 3, -1 and 4, and the distance is the
  // root of 9 + 0 + 16, which is 5. With all three excesses negative the result is the y excess, a
  // negative number.
  return ((ex >= 0.0f) | (ey >= 0.0f) | (ez >= 0.0f)) ? outside : ey;
}

bool ScaledIntervalOverlap(const ZVec3& p0, const ZVec3& p1, const ZVec3& centre, const ZVec3& half) {
  float largestLo = -MathHuge, smallestHi = MathHuge;
  for (int a = 0; a < 3; ++a) {
    float s0 = (p0[a] - centre[a]) / half[a];
    float s1 = (p1[a] - centre[a]) / half[a];
    float lo = s0 < s1 ? s0 : s1;
    float hi = s0 < s1 ? s1 : s0;
    if (lo > largestLo) largestLo = lo;
    if (hi < smallestHi) smallestHi = hi;
  }
  // The three scaled intervals are compared with one another. Intervals of 0 to 2, 1 to 3 and -1
  // to 1.5 have the largest start 1 and the smallest end 1.5, so they share a stretch; merely
  // touching does not count.
  return largestLo < smallestHi;
}

bool SegmentUnitSphereOverlap(const ZVec3& a, const ZVec3& b) {
  if (a.LengthSq() < 1.0f) return true;
  ZVec3 dir;
  float len = SegmentDirection(dir, a, b);
  float t = -Vec3Dot(a, dir);
  // A negative t means the segment leads away from the centre, so a is its nearest point, and a
  // was already found not to be inside.
  if (t < 0.0f) return false;
  // The line passes nearest the centre beyond b: then b is the segment's nearest point.
  if (len < t) return b.LengthSq() < 1.0f;
  return (a + dir * t).Length() <= 1.0f;
}

float SegmentUnitSphereClosest(ZVec3& out, const ZVec3& a, const ZVec3& b) {
  ZVec3 dir;
  float len = SegmentDirection(dir, a, b);
  float t = -Vec3Dot(a, dir);
  // 2 marks a miss and exceeds any distance a hit can return. End points are not tried as nearest
  // points, so TriangleEllipsoidContact checks the vertices itself.
  if (t < 0.0f || t > len) return 2.0f;
  ZVec3 p = a + dir * t;
  float dist = p.Length();
  if (dist > 1.0f) return 2.0f;
  out = p;
  return dist;
}

namespace {

// The triangle in the ellipsoid's scaled local coordinates, where the ellipsoid is the unit sphere,
// with its normal (P1 - P0) x (P2 - P1). False for a degenerate (sliver) triangle.
bool LocalTriangle(ZVec3 P[3], ZVec3& n, const ZVec3& centre, const ZMat3& scaledAxes, const ZVec3& p0,
                   const ZVec3& p1, const ZVec3& p2) {
  P[0] = scaledAxes.ParentToLocal(p0 - centre);
  P[1] = scaledAxes.ParentToLocal(p1 - centre);
  P[2] = scaledAxes.ParentToLocal(p2 - centre);
  n = Vec3Cross(P[1] - P[0], P[2] - P[1]);
  return !(n.LengthSq() < MathTooSmall);
}

}  // namespace

bool TriangleEllipsoidOverlap(const ZVec3& centre, const ZMat3& scaledAxes, const ZVec3& p0, const ZVec3& p1,
                              const ZVec3& p2) {
  ZVec3 P[3], n;
  if (!LocalTriangle(P, n, centre, scaledAxes, p0, p1, p2)) return false;
  for (int i = 0; i < 3; ++i)
    if (SegmentUnitSphereOverlap(P[i], P[(i + 1) % 3])) return true;
  n.Normalize();
  float d = Vec3Dot(P[0], n);
  if (std::fabs(d) > 1.0f) return false;
  // With no edge touching the sphere, contact is possible only through the triangle's interior. n
  // * d is the point of its plane nearest the centre, so testing that one point is enough.
  return PointInTriangle(P, n, n * d);
}

int TriangleEllipsoidContact(ZVec3& contactOut, ZVec3& normalOut, const ZVec3& centre,
                             const ZMat3& scaledAxes, const ZVec3& p0, const ZVec3& p1, const ZVec3& p2) {
  ZVec3 P[3], n;
  if (!LocalTriangle(P, n, centre, scaledAxes, p0, p1, p2)) return ContactNone;
  n.Normalize();
  float d = Vec3Dot(P[0], n);
  if (std::fabs(d) > 1.0f) return ContactNone;
  contactOut = n * d;
  int code = ContactNone;
  if (PointInTriangle(P, n, contactOut)) {
    code = ContactFace;
  } else {
    // best starts at the sphere's radius and only shrinks. Vertices go first; an edge point
    // replaces one only if it is strictly nearer, so on a tie the vertex code stays.
    float best = 1.0f;
    int nearest = -1;
    float nearestSq = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float lenSq = P[i].LengthSq();
      if (lenSq <= 1.0f && (nearest < 0 || lenSq < nearestSq)) {
        nearest = i;
        nearestSq = lenSq;
      }
    }
    if (nearest >= 0) {
      contactOut = P[nearest];
      best = std::sqrt(nearestSq);
      code = ContactVertex0 << nearest;
    }
    for (int i = 0; i < 3; ++i) {
      ZVec3 point;
      float dist = SegmentUnitSphereClosest(point, P[i], P[(i + 1) % 3]);
      if (dist < best) {
        contactOut = point;
        best = dist;
        code = ContactEdge01 << i;
      }
    }
    // Nothing came strictly inside the sphere, which includes a vertex at a distance of exactly 1.
    // contactOut has been written by now, so callers must go by the returned code.
    if (best == 1.0f) return ContactNone;
  }
  // Unlike n, this cross product is taken before the transform, and it is not normalised.
  // contactOut stays in the ellipsoid's scaled local coordinates.
  normalOut = scaledAxes.ParentToLocal(Vec3Cross(p1 - p0, p2 - p1));
  return code;
}

bool ClampDirectionToCone(ZVec3& dir, float xNeg, float yNeg, float xPos, float yPos, float* ratioOut) {
  dir.NormalizeUnlessZero();
  float a = dir.x <= 0.0f ? xNeg : xPos;
  float b = dir.y <= 0.0f ? yNeg : yPos;
  // Where the direction points around the cone's axis; straight up or down when x is 0.
  float phi = 0.0f;
  if (dir.x != 0.0f)
    phi = std::atan(std::fabs(dir.y / b) / std::fabs(dir.x / a));
  else if (dir.y != 0.0f)
    phi = MathHalfPi;
  float ca = a * std::cos(phi), sb = b * std::sin(phi);
  float r = std::sqrt(ca * ca + sb * sb);
  float theta = SafeAcos(dir.z);
  if (theta <= r) {
    // An angle of 0.25 against a limit of 0.5 gives a ratio of 0.5; the test on r avoids 0 / 0
    // when the cone has no opening. dir has been normalised even though false is returned.
    if (ratioOut) *ratioOut = r > 0.0f ? theta / r : 0.0f;
    return false;
  }
  // The heading around the axis is kept and only the angle from it is reduced to r. Along x with r
  // = 0.5, dir becomes about (0.479, 0, 0.878). A direction straight down -z has no heading, so
  // side stays zero and the last normalisation restores unit length.
  ZVec3 side = {dir.x, dir.y, 0.0f};
  side.NormalizeUnlessZero();
  float s, c;
  SinCos(s, c, r);
  dir = side * s;
  dir.z = c;
  dir.NormalizeUnlessZero();
  if (ratioOut) *ratioOut = 1.0f;
  return true;
}
