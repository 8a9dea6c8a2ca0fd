#include "engine/dynamics/bodycontact.h"

#include <algorithm>
#include <cmath>

#include "engine/dynamics/bodysound.h"
#include "engine/dynamics/vecutil.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcollisioncache.h"

namespace {

constexpr float DegenerateLength = 1e-6f;
constexpr float SolveSkip = 1e-6f;
constexpr float ParallelPlane = 1e-4f;
constexpr float SoundContactSpeed = 1.0f;
constexpr float SoundSpeed = 5.0f;
// A closing speed of 14 plays at full volume.
constexpr float SpeedToVolume = 0.071428575f;
constexpr float ResolveSkip = 0.001f;
constexpr float FastSlide = 1.0f;
constexpr float PushedKeepSpeedSq = 90.0f;
constexpr float PushedKeep = 0.5f;

ZVec3 Column(const ZMat3& m, int c) { return {m.r[0][c], m.r[1][c], m.r[2][c]}; }

// Whether the barycentric coordinates lie inside the triangle, its first edge's far corner and the
// third edge left out.
bool InsideTriangle(float u, float v) { return u >= 0.0f && u < 1.0f && v >= 0.0f && u + v < 1.0f; }

// A contact from the offset between the axis and the obstacle: its length must not exceed the
// radius; a length too small for a direction gives a random one.
bool ContactFromOffset(ZVec3 offset, float radius, float* distance, ZVec3* normal) {
  float lengthSq = offset.LengthSq();
  if (lengthSq > radius * radius) return false;
  *distance = std::sqrt(lengthSq);
  if (*distance < DegenerateLength)
    RandomUnitDirection(normal);
  else
    *normal = offset * (1.0f / *distance);
  return true;
}

// The parameter of the point's projection on the segment; false when it falls outside and clamping
// is not asked for.
bool ProjectOnSegment(const ZVec3& point, const ZVec3& start, const ZVec3& end, bool clamp, float* t,
                      ZVec3* closest) {
  ZVec3 along = end - start;
  float lengthSq = along.LengthSq();
  float at = lengthSq > 0.0f ? Vec3Dot(point - start, along) / lengthSq : 0.0f;
  if (at < 0.0f || at > 1.0f) {
    if (!clamp) return false;
    at = std::clamp(at, 0.0f, 1.0f);
  }
  *t = at;
  *closest = start + along * at;
  return true;
}

// Clips the axis interval [t0, t1] to the side of a plane where the signed distance is at most 0,
// given the distances of the two ends. An axis nearly parallel to the plane is decided by the sign
// of its first end's distance. False when nothing remains.
bool ClipToPlane(float d0, float d1, float* t0, float* t1) {
  if (std::fabs(d1 - d0) < ParallelPlane) return d0 <= 0.0f;
  float t = d0 / (d0 - d1);
  if (d1 > d0)
    *t1 = std::min(*t1, t);
  else
    *t0 = std::max(*t0, t);
  return *t0 <= *t1;
}

struct Capsule {
  const ZVec3& first;
  const ZVec3& second;
  float radius;
};

// Whether any of the axis lies within the prism over the triangle that the face plane and the three
// side planes, each moved out by the radius, bound.
bool AxisMeetsPrism(const Capsule& capsule, const ZCachedTriangle& tri) {
  float t0 = 0.0f, t1 = 1.0f;
  auto clip = [&](const ZVec3& point, const ZVec3& normal) {
    return ClipToPlane(Vec3Dot(capsule.first - point, normal) - capsule.radius,
                       Vec3Dot(capsule.second - point, normal) - capsule.radius, &t0, &t1);
  };
  return clip(tri.a, tri.normal) && clip(tri.a, tri.sideNormals[0]) && clip(tri.b, tri.sideNormals[1]) &&
         clip(tri.c, tri.sideNormals[2]);
}

// The axis passing through the triangle: the contact sits at the second end, which goes back behind
// the first end's side of the face.
bool CrossingContact(const Capsule& capsule, const ZCachedTriangle& tri, BodyContact* contact) {
  ZVec3 axis = capsule.second - capsule.first;
  ZVec3 area = Vec3Cross(tri.b - tri.a, tri.c - tri.a);
  float determinant = Vec3Dot(axis, area);
  if (std::fabs(determinant) < SolveSkip) return false;
  float s = Vec3Dot(tri.a - capsule.first, area) / determinant;
  if (s < 0.0f || s > 1.0f) return false;
  ZVec3 q = capsule.first + axis * s - tri.a;
  if (!InsideTriangle(Vec3Dot(q, Column(tri.inverseEdges, 0)), Vec3Dot(q, Column(tri.inverseEdges, 1))))
    return false;
  ZVec3 normal = Vec3Dot(capsule.first - tri.a, tri.normal) > 0.0f ? -tri.normal : tri.normal;
  *contact = {normal, 1.0f, capsule.radius + Vec3Dot(capsule.second - tri.a, normal)};
  return true;
}

// An end within the radius over the face; the nearer end wins, the second on a tie.
bool EndContact(const Capsule& capsule, const ZCachedTriangle& tri, BodyContact* contact) {
  float nearest = capsule.radius;
  bool found = false;
  const ZVec3* ends[2] = {&capsule.first, &capsule.second};
  for (int end = 0; end < 2; ++end) {
    ZVec3 q = *ends[end] - tri.a;
    if (!InsideTriangle(Vec3Dot(q, Column(tri.inverseEdges, 0)), Vec3Dot(q, Column(tri.inverseEdges, 1))))
      continue;
    float d = Vec3Dot(q, tri.normal);
    if (std::fabs(d) > nearest) continue;
    nearest = std::fabs(d);
    *contact = {d > 0.0f ? -tri.normal : tri.normal, float(end), capsule.radius - nearest};
    found = true;
  }
  return found;
}

bool EdgeContact(const Capsule& capsule, const ZCachedTriangle& tri, BodyContact* contact) {
  const ZVec3* corners[3] = {&tri.a, &tri.b, &tri.c};
  bool found = false;
  for (int i = 0; i < 3; ++i) {
    float s, t, distance;
    ZVec3 normal;
    if (!SegmentSegmentContact(*corners[i], *corners[(i + 1) % 3], capsule.first, capsule.second, &s, &t,
                               capsule.radius, &distance, &normal))
      continue;
    *contact = {normal, t, capsule.radius - distance};
    found = true;
  }
  return found;
}

bool CornerContact(const Capsule& capsule, const ZCachedTriangle& tri, BodyContact* contact) {
  const ZVec3* corners[3] = {&tri.a, &tri.b, &tri.c};
  bool found = false;
  for (const ZVec3* corner : corners) {
    float t, distance;
    ZVec3 normal;
    if (!PointSegmentContact(*corner, capsule.first, capsule.second, &t, capsule.radius, &distance, &normal))
      continue;
    *contact = {normal, t, capsule.radius - distance};
    found = true;
  }
  return found;
}

// The closing speed of a hard contact as a volume, shown as debug text, played unless muted.
void ContactSound(const ZVec3& point, float closing, bool muted, u32 owner) {
  if (closing <= SoundSpeed) return;
  float volume = std::min(closing * SpeedToVolume, 1.0f);
  if (SysInterface) SysInterface->DebugText(60, 60, "Volume: %f", volume);
  if (!muted) PlayBodySound(point, false, volume, owner, false);
}

}  // namespace

bool RayTriangleHit(ZVec3* hit, const ZVec3& origin, const ZVec3& direction, const ZVec3& corner0,
                    const ZMat3& barycentric, float* fraction, bool twoSided) {
  ZVec3 point;
  float t;
  if (!RayCachedTriangleHit(&point, &t, origin, direction, corner0, barycentric, twoSided)) return false;
  if (t <= 0.0f || t >= 1.0f) return false;
  *hit = point;
  *fraction = t;
  return true;
}

bool CapsuleTriangleContact(const ZVec3& first, const ZVec3& second, float radius, BodyContact* contact,
                            const ZCachedTriangle& triangle) {
  float d0 = Vec3Dot(first - triangle.a, triangle.normal);
  float d1 = Vec3Dot(second - triangle.a, triangle.normal);
  if ((d0 > radius && d1 > radius) || (d0 < 0.0f && d1 < 0.0f)) return false;
  Capsule capsule = {first, second, radius};
  if (!AxisMeetsPrism(capsule, triangle)) return false;
  return CrossingContact(capsule, triangle, contact) || EndContact(capsule, triangle, contact) ||
         EdgeContact(capsule, triangle, contact) || CornerContact(capsule, triangle, contact);
}

bool SegmentSegmentContact(const ZVec3& edgeStart, const ZVec3& edgeEnd, const ZVec3& axisStart,
                           const ZVec3& axisEnd, float* s, float* t, float radius, float* distance,
                           ZVec3* normal) {
  ZVec3 d1 = edgeEnd - edgeStart, d2 = axisEnd - axisStart, w = edgeStart - axisStart;
  float a = Vec3Dot(d1, d1), b = Vec3Dot(d1, d2), e = Vec3Dot(d2, d2);
  float c = Vec3Dot(d1, w), f = Vec3Dot(d2, w);
  float denominator = a * e - b * b;
  if (std::fabs(denominator) < SolveSkip || a < SolveSkip) return false;
  *s = (b * f - c * e) / denominator;
  if (*s < 0.0f || *s > 1.0f) return false;
  *t = (a * f - b * c) / denominator;
  if (*t < 0.0f || *t > 1.0f) {
    *t = *t < 0.0f ? 0.0f : 1.0f;
    return SegmentInteriorContact(*t == 0.0f ? axisStart : axisEnd, edgeStart, edgeEnd, s, radius, distance,
                                  normal);
  }
  return ContactFromOffset((edgeStart + d1 * *s) - (axisStart + d2 * *t), radius, distance, normal);
}

bool PointSegmentContact(const ZVec3& point, const ZVec3& start, const ZVec3& end, float* t, float radius,
                         float* distance, ZVec3* normal) {
  ZVec3 closest;
  ProjectOnSegment(point, start, end, true, t, &closest);
  return ContactFromOffset(point - closest, radius, distance, normal);
}

bool SegmentInteriorContact(const ZVec3& point, const ZVec3& start, const ZVec3& end, float* t, float radius,
                            float* distance, ZVec3* normal) {
  ZVec3 closest;
  if (!ProjectOnSegment(point, start, end, false, t, &closest)) return false;
  return ContactFromOffset(closest - point, radius, distance, normal);
}

bool PushPointOutOfTriangle(ZVec3& point, ZVec3& velocity, const ZCachedTriangle& triangle, float depth) {
  ZVec3 q = point - triangle.a;
  float height = Vec3Dot(q, triangle.normal);
  if (height >= 0.0f || height < -depth) return false;
  if (!InsideTriangle(Vec3Dot(q, Column(triangle.inverseEdges, 0)),
                      Vec3Dot(q, Column(triangle.inverseEdges, 1))))
    return false;
  point -= triangle.normal * height;
  float into = Vec3Dot(velocity, triangle.normal);
  if (into < 0.0f) velocity -= triangle.normal * into;
  if (velocity.LengthSq() >= PushedKeepSpeedSq)
    velocity *= PushedKeep;
  else
    velocity = {0.0f, 0.0f, 0.0f};
  return true;
}

void ResolveEdgeContact(ZVec3& x1, ZVec3& x2, float w1, float w2, ZVec3& vel1, ZVec3& vel2,
                        const BodyContact& contact, bool muted, u32 owner) {
  float s = 1.0f - contact.t, t = contact.t;
  float denominator = s * s * w1 + t * t * w2;
  if (std::fabs(denominator) < ResolveSkip) return;
  ZVec3 n = contact.normal;
  // The edge leaves the obstacle.
  x1 -= n * (s * w1 * contact.depth / denominator);
  x2 -= n * (t * w2 * contact.depth / denominator);

  ZVec3 contactVelocity = vel1 * s + vel2 * t;
  n.NormalizeUnlessZero();
  float closing = Vec3Dot(contactVelocity, n);
  if (closing <= 0.0f) return;
  if (closing > SoundContactSpeed) ContactSound(x1 * s + x2 * t, closing, muted, owner);
  vel1 -= n * (s * w1 * closing / denominator);
  vel2 -= n * (t * w2 * closing / denominator);

  // A fast slide loses twice the removed normal speed, a slow one stops.
  ZVec3 slide = contactVelocity - n * closing;
  float slideSpeed = slide.Length();
  if (slideSpeed == 0.0f) return;
  float friction = slideSpeed > FastSlide && slideSpeed > 2.0f * closing ? 2.0f * closing : slideSpeed;
  ZVec3 along = slide * (1.0f / slideSpeed);
  vel1 -= along * (s * friction / denominator);
  vel2 -= along * (t * friction / denominator);
}
