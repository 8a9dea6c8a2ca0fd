// The geometric tests and the contact response with which a ragdoll body keeps out of the scene's
// collision triangles (as a collision cache holds them): a swept ray for one particle, and capsules
// (a segment between two particles with a radius) for the limbs. A contact's normal points from the
// capsule's axis toward the obstacle; degenerate geometry gives no contact, and a normal of zero
// length is replaced by a random direction of the replayable system generator.
#pragma once

#include "engine/zstdlib/zmat3.h"

struct ZCachedTriangle;

// One contact of a capsule: the unit normal toward the obstacle, the fraction t along the axis from
// its first end (0) to its second (1), and how far the capsule reaches into the obstacle.
struct BodyContact {
  ZVec3 normal;
  float t;
  float depth;
};

// The segment origin + fraction x direction, fraction strictly between 0 and 1, against a triangle
// given by its first corner and barycentric matrix (columns 0 and 1 give u and v of a point relative
// to the corner, column 2 the face normal). One-sided tests take only hits on the front. Writes the
// hit point and fraction on a hit.
bool RayTriangleHit(ZVec3* hit, const ZVec3& origin, const ZVec3& direction, const ZVec3& corner0,
                    const ZMat3& barycentric, float* fraction, bool twoSided);
// The capsule from first to second with the radius against a triangle that keeps all its corners
// and side normals: true with the contact written when they touch (the axis crossing the face, an
// end over the face, an edge, a corner, in that order of preference).
bool CapsuleTriangleContact(const ZVec3& first, const ZVec3& second, float radius, BodyContact* contact,
                            const ZCachedTriangle& triangle);
// An edge against a capsule axis: true when their closest points, the one on the edge within it,
// lie within the radius (an axis point beyond an end is handed to SegmentInteriorContact for that
// end). Writes the parameters on the edge (s) and on the axis (t), the distance and the normal.
bool SegmentSegmentContact(const ZVec3& edgeStart, const ZVec3& edgeEnd, const ZVec3& axisStart,
                           const ZVec3& axisEnd, float* s, float* t, float radius, float* distance,
                           ZVec3* normal);
// A point (a triangle corner) against a segment (a capsule axis), the projection clamped to the
// segment: the normal points from the segment toward the point.
bool PointSegmentContact(const ZVec3& point, const ZVec3& start, const ZVec3& end, float* t, float radius,
                         float* distance, ZVec3* normal);
// A point (a capsule's end) against a segment (a triangle edge) whose projection must fall within
// it: the normal points from the point toward the segment.
bool SegmentInteriorContact(const ZVec3& point, const ZVec3& start, const ZVec3& end, float* t, float radius,
                            float* distance, ZVec3* normal);
// A point lying under the triangle's face, at most depth deep and within the triangle, goes out to
// the face; its velocity loses the part into the face and is then halved, or stopped when slower than
// sqrt(90). False, with nothing changed, for any other point.
bool PushPointOutOfTriangle(ZVec3& point, ZVec3& velocity, const ZCachedTriangle& triangle, float depth);
// Moves the capsule's two ends out of the obstacle by the contact, each by its weight and its share
// of the contact point, and takes the closing speed and the friction of the contact out of their
// velocities. A contact closing faster than 5 units per step plays a body impact sound on the owner
// (the GeomRef of the struck object) unless muted.
void ResolveEdgeContact(ZVec3& x1, ZVec3& x2, float w1, float w2, ZVec3& vel1, ZVec3& vel2,
                        const BodyContact& contact, bool muted, u32 owner);
