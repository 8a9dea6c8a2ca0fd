// Geometric queries on plain values: lines, rays and segments against planes, triangles, boxes and
// spheres; oriented-box and triangle-ellipsoid overlap; distances; convex-polygon clipping; cone
// limits of a direction. Nothing here allocates for ordinary polygons, logs or keeps state.
//
// Conventions: a ray or segment is an origin o and a direction d, the parameter t giving o + t * d
// (t in [0, 1] when d is the whole segment). A plane is a point and a normal (side test
// (p - q) . n, positive in front) or a ZPlane (n . p + w). An oriented box is a ZMat3 of unit axes, a
// centre and half sizes along its x, y and z axes. An ellipsoid is a centre and a ZMat3 whose axes
// are scaled by the inverse radii, so that it is the unit sphere in the scaled local coordinates.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec2.h"

struct ZPlane {
  ZVec3 n;
  float w;
};

// Nearest hit along a ray: t holds the limit on entry and only nearer hits replace it.
struct ZRayHitRecord {
  ZVec3 point;
  float t;
};

// A vertex record that begins with a vector the edge test does not use, followed by the position.
struct ZVertexRecord {
  ZVec3 lead;
  ZVec3 pos;
};

// A clip vertex with one scalar carried along (its attributes live in a separate ZVec2 array).
struct ZClipVertex {
  ZVec3 pos;
  float value;
};

// Diagnostic: logs every axis of m that is not of unit length or not at right angles to the others;
// returns true when any check failed. m is not changed.
bool Mat3CheckOrthonormal(const ZMat3& m);

// Planes and lines.
inline float PlaneDistance(const ZVec3& planePoint, const ZVec3& normal, const ZVec3& p) {
  return Vec3Dot(p - planePoint, normal);
}
inline float PointPlaneDistance(const ZVec3& p, const ZVec3& normal, const ZVec3& planePoint) {
  return PlaneDistance(planePoint, normal, p);
}
// Moves p onto the plane; returns its signed distance before the move.
inline float ProjectPointToPlane(ZVec3& p, const ZVec3& normal, const ZVec3& planePoint) {
  float d = PlaneDistance(planePoint, normal, p);
  p -= normal * d;
  return d;
}
// False when the line is parallel to the plane (|lineDir . planeNormal| < 1e-10).
bool LinePlaneHit(ZVec3& out, const ZVec3& linePoint, const ZVec3& lineDir, const ZVec3& planePoint,
                  const ZVec3& planeNormal);
// Returns t; a parallel line gives 1e38 with the point (1e38, 1e38, 1e38).
float LinePlaneIntersect(ZVec3& out, const ZVec3& planePoint, const ZVec3& planeNormal,
                         const ZVec3& linePoint, const ZVec3& lineDir);
// Returns t (at least 0.0001) and the hit point, or 0 for no hit. One-sided rays hit only planes that
// face them.
float RayPlaneHit(const ZVec3& normal, const ZVec3& planePoint, const ZVec3& origin, const ZVec3& dir,
                  ZVec3& out, bool twoSided);
// Front faces only; 1 when the hit is nearer than the record's t and was stored there, else 0.
float RayPlaneHitRecord(ZRayHitRecord& record, const ZVec3& normal, const ZVec3& planePoint,
                        const ZVec3& origin, const ZVec3& dir);
// The line where two planes meet; false when they are (nearly) parallel.
bool PlanePlaneLine(ZVec3& dirOut, ZVec3& pointOut, const ZVec3& point1, const ZVec3& normal1,
                    const ZVec3& point2, const ZVec3& normal2);
bool PlanePlaneLineFromEquations(ZVec3& dirOut, ZVec3& pointOut, const ZPlane& plane1, const ZPlane& plane2);
// The distance of p from the line when dir has unit length.
inline float PointLineDistance(const ZVec3& p, const ZVec3& dir, const ZVec3& linePoint) {
  return Vec3Cross(p - linePoint, dir).Length();
}
float SegmentSegmentDistance(const ZVec3& a0, const ZVec3& a1, const ZVec3& b0, const ZVec3& b1);

// Triangles and polygons.
void TriangleNormal(ZVec3& out, const ZVec3& a, const ZVec3& b, const ZVec3& c);
void QuadNormals(ZVec3 out[2], const ZVec3& a, const ZVec3& b, const ZVec3& c, const ZVec3& d);
// p is taken to lie in the triangle's plane.
bool PointInTriangle(const ZVec3 tri[3], const ZVec3& normal, const ZVec3& p);
// Along the whole line through origin: tOut may be negative. One-sided tests hit only triangles whose
// normal (b - a) x (c - a) points along dir.
bool RayTriangleIntersect(const ZVec3& origin, const ZVec3& dir, const ZVec3& a, const ZVec3& b,
                          const ZVec3& c, float& tOut, bool twoSided);
// True when the ray hits the triangle within 20 units of one of its edge lines.
bool RayTriangleNearEdge(ZVec3& hitOut, const ZVec3& origin, const ZVec3& dir, const ZVertexRecord& vtx0,
                         const ZVertexRecord& vtx1, const ZVertexRecord& vtx2, bool twoSided);
// Squared distance of p from the triangle: along dir when the line hits it (dir is the unit normal in
// practice), else to the nearest edge or corner.
float PointTriangleDistSq(const ZVec3& p, const ZVec3& dir, const ZVec3& a, const ZVec3& b, const ZVec3& c);
float PolygonArea(const ZVec3* verts, int n);

// Convex-polygon clipping; the side kept is in front of the plane. Output arrays must hold the input
// polygon plus one vertex per clipping plane. Each returns the number of vertices written.
int ClipPolygonByPlane(ZVec3* out, const ZVec3& planePoint, const ZVec3& planeNormal, const ZVec3* in, int n);
// Clips by the side planes of another polygon's edges seen along dir (cuts one face by the outline of
// another); 0 as soon as nothing is left.
int ClipPolygonByEdges(ZVec3* out, const ZVec3* clipVerts, int clipCount, const ZVec3* verts, int n,
                       const ZVec3& dir);
int ClipPolygonByPlaneWithAttributes(ZClipVertex* out, ZVec2* outAttr, const ZVec3& planePoint,
                                     const ZVec3& planeNormal, const ZClipVertex* in, const ZVec2* inAttr,
                                     int n);
int ClipPolygonByEdgesWithAttributes(ZClipVertex* out, ZVec2* outAttr, const ZVec3* clipVerts, int clipCount,
                                     const ZClipVertex* verts, const ZVec2* attrs, int n, const ZVec3& dir);
// Clips an array of vertex pointers; each new vertex is written to *nextFree, which then moves on.
int ClipPolygonPointersByPlane(ZVec3** outPtrs, ZVec3* const* inPtrs, int n, ZVec3*& nextFree,
                               const ZPlane& plane);

// Boxes, spheres and ellipsoids.
// Separating-axis test of two oriented boxes; touching boxes overlap.
bool BoxBoxOverlap(const ZMat3& axesA, const ZVec3& centreA, const ZVec3& halfA, const ZMat3& axesB,
                   const ZVec3& centreB, const ZVec3& halfB);
// Separating-axis test of a triangle against an oriented box whose axes are scaled so that the box
// is the unit cube: p is inside when |(p - centre) . axis| <= 1 on every axis. Touching counts.
bool TriangleBoxOverlap(const ZVec3& centre, const ZMat3& unitAxes, const ZVec3& p0, const ZVec3& p1,
                        const ZVec3& p2);
// halfAxes are the box's axes already scaled by its half sizes, in ZMat3 order (z, y, x).
void BoxCorners(ZVec3 out[8], const ZVec3 halfAxes[3], const ZVec3& centre);
// False as soon as one plane has every point on or in front of it.
bool NoPlaneSeparates(const ZVec3* planePoints, const ZVec3* planeNormals, int planeCount,
                      const ZVec3* points, int pointCount);
// Conservative overlap test with the face planes of both boxes only.
bool BoxBoxFaceOverlap(const ZMat3& axesA, const ZVec3& centreA, const ZVec3& halfA, const ZMat3& axesB,
                       const ZVec3& centreB, const ZVec3& halfB);
// False when some plane has all eight corners of the box on its front side, else true.
bool BoxOutsidePlanes(const ZVec3* planePoints, const ZVec3* planeNormals, int planeCount,
                      const ZVec3& centre, const ZMat3& axes, const ZVec3& half);
// The three scaled axes followed by their negations: the outward face offsets of a box.
void BoxFaceVectors(ZVec3 out[6], const ZVec3 scaledAxes[3]);
void OffsetSixPoints(ZVec3 dst[6], const ZVec3 src[6], const ZVec3& offset);
// Segment o + t * d (t in [0, 1]) against an axis-aligned box; tOut is the entry parameter, 0 from
// inside. A segment that stops short gives false with tOut stored.
bool RayBoxIntersect(float minX, float minY, float minZ, float maxX, float maxY, float maxZ, float ox,
                     float oy, float oz, float dx, float dy, float dz, float& tOut);
// Distance from p to the origin-centred box of the given half sizes; inside, the (negative) depth
// along y.
float PointBoxDistance(const ZVec3& p, const ZVec3& half);
bool ScaledIntervalOverlap(const ZVec3& p0, const ZVec3& p1, const ZVec3& centre, const ZVec3& half);
bool TriangleEllipsoidOverlap(const ZVec3& centre, const ZMat3& scaledAxes, const ZVec3& p0, const ZVec3& p1,
                              const ZVec3& p2);

// Feature codes of TriangleEllipsoidContact.
enum : int {
  ContactNone = 0,
  ContactEdge01 = 1,
  ContactEdge12 = 2,
  ContactEdge20 = 4,
  ContactVertex0 = 8,
  ContactVertex1 = 16,
  ContactVertex2 = 32,
  ContactFace = 0x40,
};
// Where the unit sphere of the ellipsoid's local space touches the triangle: contactOut in local
// coordinates, normalOut the triangle's (unnormalised) normal carried into the scaled frame.
int TriangleEllipsoidContact(ZVec3& contactOut, ZVec3& normalOut, const ZVec3& centre,
                             const ZMat3& scaledAxes, const ZVec3& p0, const ZVec3& p1, const ZVec3& p2);
bool SegmentUnitSphereOverlap(const ZVec3& a, const ZVec3& b);
// The point of segment a-b nearest the origin and its distance, when it lies within the segment and
// the unit sphere; otherwise 2.0 and out untouched.
float SegmentUnitSphereClosest(ZVec3& out, const ZVec3& a, const ZVec3& b);

// Pulls dir into the elliptical cone around +z given by its half-angles in radians. Returns true when
// dir was changed (beyond normalising); ratioOut (may be null) tells how far out dir was, 1 at the
// edge.
bool ClampDirectionToCone(ZVec3& dir, float xNeg, float yNeg, float xPos, float yPos, float* ratioOut);
