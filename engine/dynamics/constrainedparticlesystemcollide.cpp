// Collision of a constrained particle system with the scene. The collision cache keeps the
// triangles around the body's box, so the scene's collision data is asked again only when the body
// leaves the box the cache last gathered for. Against the cached triangles the left waist particle
// is swept from its last position, and a ragdoll body is kept out by sixteen capsules (the head,
// from the waist to half a waist-to-neck length beyond the neck, and fifteen limb segments) and its
// head particle, which hangs from the neck alone, is put back on any face it sank under.
#include "engine/drawing/zcollisionbase.h"
#include "engine/dynamics/bodycontact.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/dynamics/ragdollskeleton.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcollisioncache.h"

namespace {

constexpr float BoxMargin = 15.0f;
constexpr float EmptyBox = 1e7f;
// The collision cache's margin and strip query value.
constexpr float CacheMargin = 10.0f;
constexpr u32 CacheStripQuery = 32;
// The swept particle ends this far in front of the face it hit; a slower rebound stops.
constexpr s32 SweptParticle = RAGDOLL_LEFTWAIST;
constexpr float SweptStandOff = 15.0f;
constexpr float SweptKeepSpeedSq = 9.0f;
constexpr float SweptKeep = 0.9f;
constexpr float HeadRadius = 10.0f;
// How deep under a face the head particle may be found and still be put back on it.
constexpr float HeadDepth = 15.0f;

struct BodyCapsule {
  s32 first;
  s32 second;
  float radius;
};

// The limb segments by ragdoll particle numbers (ragdollskeleton.h), tested in this order.
constexpr BodyCapsule LimbCapsules[] = {
    {5, 6, 15.0f},   {5, 8, 15.0f},   {6, 9, 15.0f}, {8, 12, 10.0f}, {9, 13, 10.0f},
    {12, 14, 10.0f}, {13, 15, 10.0f}, {5, 2, 10.0f}, {6, 3, 10.0f},  {3, 1, 10.0f},
    {2, 1, 10.0f},   {2, 4, 7.0f},    {3, 7, 7.0f},  {4, 10, 6.0f},  {7, 11, 6.0f},
};

// Calls the step with every cached triangle and the GeomRef of its owner, in table order.
template <typename Step>
void ForEachCachedTriangle(ZCollisionCache* cache, Step step) {
  REFTAB* table = cache ? cache->GetTable() : nullptr;
  if (!table) return;
  REFTABITER it;
  table->StartLoop(&it);
  for (uword* record = table->GetNextRecord(&it); record; record = table->GetNextRecord(&it))
    step(ZCollisionCache::TriangleOf(record), ZCollisionCache::GeomRefOf(record));
}

// Whether two boxes given by their corners meet on all three axes (touching counts).
bool BoxesMeet(const ZVec3& minA, const ZVec3& maxA, const ZVec3& minB, const ZVec3& maxB) {
  for (int axis = 0; axis < 3; ++axis) {
    if (maxA[axis] < minB[axis] || maxB[axis] < minA[axis]) return false;
  }
  return true;
}

}  // namespace

void ConstrainedParticleSystem::UpdateBoundingBox() {
  ZVec3 minimum = {EmptyBox, EmptyBox, EmptyBox};
  ZVec3 maximum = {-EmptyBox, -EmptyBox, -EmptyBox};
  for (s32 i = 0; i < m_numParticles; ++i) {
    for (const ZVec3* p : {&m_particles[i].position, &m_particles[i].lastPosition}) {
      Vec3Min(minimum, *p);
      Vec3Max(maximum, *p);
    }
  }
  ZVec3 margin = {BoxMargin, BoxMargin, BoxMargin};
  minimum -= margin;
  maximum += margin;
  UpdateCollisionCache((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
  if (m_watchedGeoms) TestWatchedGeoms(minimum, maximum);
}

// The first update makes the cache over the scene's collision data, collecting the triangles of
// dynamic objects too and keeping every corner, and fills it.
void ConstrainedParticleSystem::UpdateCollisionCache(const ZVec3& centre, const ZVec3& halfSize) {
  ZMat3 identity;
  identity.SetIdentity();
  bool rebuild = !m_collisionCache;
  if (rebuild) {
    m_collisionCache = new ZCollisionCache(reinterpret_cast<uword>(GetRendererCollisionObject()), CacheMargin,
                                           CacheStripQuery, 0);
    m_collisionCache->SetKeepAllVertices(true);
    m_collisionCache->SetAddDynamicQuads(true);
  }
  m_collisionCache->Update(centre, identity, halfSize, rebuild);
}

// Watching geoms lifts the sound muting while it goes on; the overlap with any of them is noted.
void ConstrainedParticleSystem::TestWatchedGeoms(const ZVec3& minimum, const ZVec3& maximum) {
  m_soundsMutedBefore = m_soundsMuted;
  m_soundsMuted = false;
  m_overlapsWatchedGeom = false;
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  REFTABITER it;
  m_watchedGeoms->StartLoop(&it);
  for (uword* record = m_watchedGeoms->GetNextRecord(&it); record;
       record = m_watchedGeoms->GetNextRecord(&it)) {
    ZBaseGeom* node = database->NodeFromRef(u32(record[0]));
    if (!node) continue;
    ZVec3 centre = node->LocalToWorldPoint(node->GetBoundCenter());
    const ZVec3& half = node->GetBoundSize();
    if (BoxesMeet(minimum, maximum, centre - half, centre + half)) {
      m_overlapsWatchedGeom = true;
      return;
    }
  }
}

void ConstrainedParticleSystem::CollideWithCache() {
  if (!m_collisionCache || !m_collisionCache->GetTable()) return;
  SweptPass();
  if (m_skeletonLimits) CollideBodyCapsules();
  SweptPass();
}

// The waist particle's move from its last position against every triangle's front: a crossing puts
// it back in front of the face and takes the rebound out of its velocity.
void ConstrainedParticleSystem::SweptPass() {
  if (m_numParticles > SweptParticle) SweepParticle(m_particles[SweptParticle]);
}

void ConstrainedParticleSystem::SweepParticle(ConstrainedParticle& p) {
  ForEachCachedTriangle(m_collisionCache, [&p](const ZCachedTriangle& triangle, u32) {
    ZVec3 hit;
    float fraction;
    if (!RayTriangleHit(&hit, p.lastPosition, p.position - p.lastPosition, triangle.a, triangle.inverseEdges,
                        &fraction, false))
      return;
    p.position = hit;
    float into = Vec3Dot(p.velocity, triangle.normal);
    if (into < 0.0f) {
      p.velocity += triangle.normal * -into;
      if (p.velocity.LengthSq() >= SweptKeepSpeedSq)
        p.velocity *= SweptKeep;
      else
        p.velocity = {0.0f, 0.0f, 0.0f};
    }
    p.position = hit + triangle.normal * SweptStandOff;
  });
}

// The head particle hangs from the neck by one constraint and no capsule holds it: it is put back on
// any face it sank under.
void ConstrainedParticleSystem::CollideBodyCapsules() {
  if (!HasRagdollBody()) return;
  ConstrainedParticle& head = m_particles[RAGDOLL_HEAD];
  ForEachCachedTriangle(m_collisionCache, [this, &head](const ZCachedTriangle& triangle, u32 owner) {
    CollideHeadCapsule(triangle, owner);
    CollideLimbCapsules(triangle, owner);
    PushPointOutOfTriangle(head.position, head.velocity, triangle, HeadDepth);
  });
}

// The head reaches half a waist-to-neck length beyond the neck; what moves that far point moves the
// neck by two thirds of it.
void ConstrainedParticleSystem::CollideHeadCapsule(const ZCachedTriangle& triangle, u32 owner) {
  ConstrainedParticle& waist = m_particles[RAGDOLL_LEFTWAIST];
  ConstrainedParticle& neck = m_particles[RAGDOLL_NECK];
  ZVec3 top = neck.position + (neck.position - waist.position) * 0.5f;
  ZVec3 topVelocity = neck.velocity + (neck.velocity - waist.velocity) * 0.5f;
  BodyContact contact;
  if (!CapsuleTriangleContact(waist.position, top, HeadRadius, &contact, triangle)) return;
  ResolveEdgeContact(waist.position, top, 1.0f, 1.0f, waist.velocity, topVelocity, contact, m_soundsMuted,
                     owner);
  neck.position = (top * 2.0f + waist.position) * (1.0f / 3.0f);
  neck.velocity = (topVelocity * 2.0f + waist.velocity) * (1.0f / 3.0f);
}

void ConstrainedParticleSystem::CollideLimbCapsules(const ZCachedTriangle& triangle, u32 owner) {
  for (const BodyCapsule& capsule : LimbCapsules) {
    ConstrainedParticle& a = m_particles[capsule.first];
    ConstrainedParticle& b = m_particles[capsule.second];
    BodyContact contact;
    if (CapsuleTriangleContact(a.position, b.position, capsule.radius, &contact, triangle))
      ResolveEdgeContact(a.position, b.position, 1.0f, 1.0f, a.velocity, b.velocity, contact, m_soundsMuted,
                         owner);
  }
}
