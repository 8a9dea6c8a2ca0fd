// The moving half of the rigid body: one step per frame of an awake body, the two contact passes
// around the constraint passes, the contact response and the impact sounds.
//
// Two collision back-ends share the response rules. The default one gathers the strips inside the
// body's box into one buffer for the step and casts one-sided rays against them in box space; the
// collision-cache back-end (message "OldCode") keeps a cache of triangles around the body across
// steps and tests segments against each one with its own one-sided test, skipping the triangles of
// the body's own geom.
#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/dynamics/bodycontact.h"
#include "engine/dynamics/bodysound.h"
#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcollisioncache.h"

namespace {

constexpr s32 FirstParticle = 1;
constexpr float EnergyDecay = 0.925f;
// The rest threshold grows by this factor per 0.05 s of frame time.
constexpr double ThresholdGrowth = 1.002;
constexpr double ThresholdGrowthPerSecond = 20.0;
constexpr float BoxMargin = 10.0f;
constexpr float EmptyBox = 1e10f;
constexpr float OutOfWorld = -10000.0f;
constexpr float EnergyScale = 50.0f;
constexpr u32 StripSelector = 32;
constexpr float CacheMargin = 10.0f;
// A centroid hit this far beyond either end of its segment (as a fraction of it) still counts.
constexpr float CentreTolerance = 0.01f;
constexpr float SliverLength = 0.99999f;
// Velocity fields slower than this along the surface stop; faster ones keep this share.
constexpr float StopSpeedSq = 9.0f;
constexpr float KeptSpeed = 0.9f;
constexpr float StandOff = 1.0f;
// A vertex keeps this share of its slide along the plane it went through.
constexpr float KeptSlide = 0.1f;
// Impact sound pitch: (random - 0.5) x 150 steps of 1/1200 octave.
constexpr float PitchCentre = 0.5f;
constexpr float PitchSpread = 150.0f;

// The step's gathered strips; the step runs on the main thread only.
alignas(16) u8 g_stripBuffer[CRigidBody::StripBufferBytes];

ZVec3 Mean(const ZVec3 v[4]) { return (v[0] + v[1] + v[2] + v[3]) * 0.25f; }

bool IsFinite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Calls the step with every cached triangle whose owner is not the geom, with the owner's node.
template <typename Step>
void ForEachForeignTriangle(ZCollisionCache* cache, ZGEOM* own, Step step) {
  REFTAB* table = cache ? cache->GetTable() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!table || !database) return;
  REFTABITER it;
  table->StartLoop(&it);
  for (uword* record = table->GetNextRecord(&it); record; record = table->GetNextRecord(&it)) {
    u32 ref = ZCollisionCache::GeomRefOf(record);
    if (own && database->GeomFromRef(ref) == own) continue;
    step(ZCollisionCache::TriangleOf(record), database->NodeFromRef(ref));
  }
}

}  // namespace

// The frame -------------------------------------------------------------------------------------------

void CRigidBody::OnFrameUpdate() {
  if (!m_active || m_vertexCount <= 0) return;
  float dt = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  float energy = dt > 0.0f ? Step(std::min(dt, MaxStep)) : 0.0f;
  m_motionEnergy = m_motionEnergy * EnergyDecay + energy;
  if (!m_active || m_motionEnergy < m_restThreshold) Sleep();
  // The longer a body moves, the easier it comes to rest.
  m_restThreshold *= float(std::pow(ThresholdGrowth, ThresholdGrowthPerSecond * double(dt)));
}

float CRigidBody::Step(float dt) {
  if (!m_active) return 0.0f;
  // A countdown at or below 0 does not limit the steps.
  if (m_stepCountdown > 0 && --m_stepCountdown == 0) {
    m_active = false;
    return 0.0f;
  }
  ZGEOM* owner = GetAttachedGeom();
  owner->GetWorldMatPos(&m_bodyMatrix, &m_bodyPosition);
  m_system.Integrate(dt);
  // Nothing that is not finite goes on to the scene's collision queries.
  if (!KeepFinite()) return 0.0f;
  Corners corners;
  ReadCorners(&corners);
  ZVec3 centre, half;
  StepBox(corners, &centre, &half);
  ZCollisionBox* box = PrepareCollision(centre, half);
  Simulate(box, true);
  SettleContacts(box);
  Simulate(box, false);
  if (box) GetRendererCollisionObject()->EndGather();
  if (!KeepFinite()) return 0.0f;
  ComputeTransform();
  owner->SetRootTM(m_bodyMatrix, m_bodyPosition);
  if (corners.p[0].y < OutOfWorld) return 0.0f;
  return (Mean(corners.p) - Mean(corners.q)).LengthSq() / (EnergyScale * dt * dt);
}

void CRigidBody::ReadCorners(Corners* corners) const {
  for (s32 i = 0; i < 4; ++i) {
    float mass;
    m_system.GetParticleStateEx(FirstParticle + i, &corners->p[i], &corners->v[i], &mass, &corners->q[i]);
  }
}

void CRigidBody::WriteCorners(const Corners& corners) {
  for (s32 i = 0; i < 4; ++i) {
    ConstrainedParticle& particle = m_system.GetParticles()[FirstParticle + i];
    particle.position = corners.p[i];
    particle.velocity = corners.v[i];
  }
}

void CRigidBody::StepBox(const Corners& corners, ZVec3* centre, ZVec3* halfSize) const {
  ZVec3 minimum = {EmptyBox, EmptyBox, EmptyBox};
  ZVec3 maximum = {-EmptyBox, -EmptyBox, -EmptyBox};
  for (s32 v = 0; v < m_vertexCount; ++v) {
    ZVec3 current = {0.0f, 0.0f, 0.0f}, previous = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 4; ++i) {
      current += corners.p[i] * m_weights[v].w[i];
      previous += corners.q[i] * m_weights[v].w[i];
    }
    for (const ZVec3* p : {&current, &previous}) {
      Vec3Min(minimum, *p);
      Vec3Max(maximum, *p);
    }
  }
  *centre = (minimum + maximum) * 0.5f;
  *halfSize = (maximum - minimum) * 0.5f + ZVec3{BoxMargin, BoxMargin, BoxMargin};
}

ZCollisionBox* CRigidBody::PrepareCollision(const ZVec3& centre, const ZVec3& halfSize) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (m_oldCode) {
    bool created = !m_collisionCache;
    if (created) {
      m_collisionCache =
          new ZCollisionCache(reinterpret_cast<uword>(collision), CacheMargin, StripSelector, 0);
      m_collisionCache->SetAddDynamicQuads(true);
    }
    m_collisionCache->Update(centre, m_bodyMatrix, halfSize, created);
    return nullptr;
  }
  if (!collision || collision->IsGathering()) return nullptr;
  ZCollisionBox* box = collision->BeginGather(g_stripBuffer, s32(sizeof g_stripBuffer));
  box->SetBox(m_bodyMatrix, centre, halfSize);
  box->GatherStrips(StripSelector);
  return box;
}

// A step whose particles left the finite numbers puts the body back where its geom stands, at rest;
// the frame then puts it to sleep.
bool CRigidBody::KeepFinite() {
  for (s32 i = 0; i < 4; ++i) {
    ZVec3 p;
    m_system.GetPosition(FirstParticle + i, &p);
    if (IsFinite(p) && IsFinite(m_system.GetParticles()[FirstParticle + i].previousPosition)) continue;
    m_worldCentroid = GetAttachedGeom()->LocalToWorldPoint(m_localCentroid);
    InitParticles();
    m_active = false;
    return false;
  }
  return true;
}

// One pass ------------------------------------------------------------------------------------------------

void CRigidBody::Simulate(ZCollisionBox* box, bool firstPass) {
  Corners corners;
  ReadCorners(&corners);
  ZVec3 centre = Mean(corners.p);
  Contact contact;
  ZVec3 resolved, normal;
  ZBaseGeom* node = nullptr;
  if (CentreSweep(box, Mean(corners.q), centre, corners.v, &resolved, &normal, &node)) {
    for (ZVec3& p : corners.p) p += resolved - centre;
    WriteCorners(corners);
    contact = {true, resolved, normal, node};
    centre = resolved;
  }
  if (!firstPass) return;
  VertexRays(box, centre, &contact);
  if (contact.seen) OnImpact(contact.point, contact.normal, contact.node);
}

// A vertex outside the small tetrahedron has weights of both signs: its correction pushes some
// corners up and others down, so most of it deforms the tetrahedron instead of moving it. One
// distance pass takes only part of that back, and the next step's integration carries the rest on:
// a fast impact flattens the body or turns it inside out, and a resting body sinks until the
// leftover deformation holds it. Alternating the vertex corrections with the distance pass until no
// vertex meets a surface keeps the body rigid and on the surface.
void CRigidBody::SettleContacts(ZCollisionBox* box) {
  m_system.SatisfyDistanceConstraints();
  for (int round = 1; round < ContactRounds; ++round) {
    Corners corners;
    ReadCorners(&corners);
    Contact contact;
    VertexRays(box, Mean(corners.p), &contact);
    if (!contact.seen) return;
    m_system.SatisfyDistanceConstraints();
  }
}

bool CRigidBody::CentreSweep(ZCollisionBox* box, const ZVec3& from, const ZVec3& to, ZVec3 velocity[4],
                             ZVec3* centre, ZVec3* normal, ZBaseGeom** node) {
  if (m_oldCode) return CentreSweepCache(from, to, velocity, centre, normal, node);
  return box && CentreSweepBox(box, from, to, velocity, centre, normal, node);
}

// The cast only reports fractions within its segment: it is made longer by the tolerance at both
// ends and its fraction taken back onto the centroid's segment.
bool CRigidBody::CentreSweepBox(ZCollisionBox* box, const ZVec3& from, const ZVec3& to, ZVec3 velocity[4],
                                ZVec3* centre, ZVec3* normal, ZBaseGeom** node) {
  ZVec3 d = to - from;
  ZVec3 start = box->WorldToLocalPoint(from - d * CentreTolerance);
  ZVec3 end = box->WorldToLocalPoint(to + d * CentreTolerance);
  ZCollisionBoxHit hit;
  if (!box->RayCastLocal(&hit, start, end - start, false)) return false;
  float f = hit.t * (1.0f + 2.0f * CentreTolerance) - CentreTolerance;
  if (f < -CentreTolerance || f > 1.0f + CentreTolerance) return false;
  *normal = box->LocalToWorldVector(HitNormal(hit.a, hit.b, hit.c));
  *centre = ResolveCentreContact(from + d * f, *normal, velocity);
  *node = hit.node;
  return true;
}

bool CRigidBody::CentreSweepCache(const ZVec3& from, const ZVec3& to, ZVec3 velocity[4], ZVec3* centre,
                                  ZVec3* normal, ZBaseGeom** node) {
  bool any = false;
  ZVec3 c = to;
  ForEachForeignTriangle(m_collisionCache, GetAttachedGeom(),
                         [&](const ZCachedTriangle& triangle, ZBaseGeom* hitNode) {
                           ZVec3 hit;
                           float fraction;
                           if (!SegmentHitsTriangle(from, c - from, triangle, &hit, &fraction)) return;
                           c = ResolveCentreContact(hit, triangle.normal, velocity);
                           *normal = triangle.normal;
                           *node = hitNode;
                           any = true;
                         });
  *centre = c;
  return any;
}

void CRigidBody::VertexRays(ZCollisionBox* box, const ZVec3& centre, Contact* contact) {
  for (s32 v = 0; v < m_vertexCount; ++v) {
    ZVec3 normal;
    ZBaseGeom* node = nullptr;
    bool hit = m_oldCode ? VertexRayCache(centre, v, &normal, &node)
                         : box && VertexRayBox(box, centre, v, &normal, &node);
    if (!hit) continue;
    contact->node = node;
    if (contact->seen) continue;
    contact->seen = true;
    contact->point = centre;
    contact->normal = normal;
  }
}

bool CRigidBody::VertexRayBox(ZCollisionBox* box, const ZVec3& centre, s32 vertex, ZVec3* normal,
                              ZBaseGeom** node) {
  ZVec3 start = box->WorldToLocalPoint(centre);
  ZVec3 end = box->WorldToLocalPoint(VertexPosition(vertex));
  ZCollisionBoxHit hit;
  if (!box->RayCastLocal(&hit, start, end - start, false) || hit.t < 0.0f || hit.t > 1.0f) return false;
  *normal = box->LocalToWorldVector(HitNormal(hit.a, hit.b, hit.c));
  *node = hit.node;
  CorrectVertex(vertex, box->LocalToWorldPoint(hit.a), *normal);
  return true;
}

bool CRigidBody::VertexRayCache(const ZVec3& centre, s32 vertex, ZVec3* normal, ZBaseGeom** node) {
  bool any = false;
  ForEachForeignTriangle(
      m_collisionCache, GetAttachedGeom(), [&](const ZCachedTriangle& triangle, ZBaseGeom* hitNode) {
        ZVec3 hit;
        float fraction;
        if (!SegmentHitsTriangle(centre, VertexPosition(vertex) - centre, triangle, &hit, &fraction)) return;
        CorrectVertex(vertex, triangle.a, triangle.normal);
        *normal = triangle.normal;
        *node = hitNode;
        any = true;
      });
  return any;
}

ZVec3 CRigidBody::PreviousVertexPosition(s32 vertex) const {
  ZVec3 sum = {0.0f, 0.0f, 0.0f};
  for (s32 i = 0; i < 4; ++i)
    sum += m_system.GetParticles()[FirstParticle + i].previousPosition * m_weights[vertex].w[i];
  return sum;
}

void CRigidBody::CorrectVertex(s32 vertex, const ZVec3& planePoint, const ZVec3& normal) {
  ZVec3 current = VertexPosition(vertex);
  ZVec3 target = VertexContactTarget(current, PreviousVertexPosition(vertex), planePoint, normal);
  ApplyVertexCorrection(current, target, m_weights[vertex].w, m_weights[vertex].s);
}

// Contact operations ---------------------------------------------------------------------------------

ZVec3 CRigidBody::HitNormal(const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  ZVec3 n = Vec3Cross(c - a, b - a);
  if (n.IsZero() || n.Length() < SliverLength) return {0.0f, 1.0f, 0.0f};
  return n.Normalize();
}

ZVec3 CRigidBody::ResolveCentreContact(const ZVec3& hit, const ZVec3& normal, ZVec3 velocity[4]) {
  if (Vec3Dot(normal, Mean(velocity)) < 0.0f) {
    for (s32 i = 0; i < 4; ++i) {
      ZVec3& v = velocity[i];
      v -= normal * Vec3Dot(v, normal);
      if (v.LengthSq() < StopSpeedSq)
        v = {0.0f, 0.0f, 0.0f};
      else
        v *= KeptSpeed;
    }
  }
  return hit + normal * StandOff;
}

void CRigidBody::ApplyVertexCorrection(const ZVec3& x, const ZVec3& target, const float w[4], float s) {
  ZVec3 delta = target - x;
  for (s32 i = 0; i < 4; ++i) m_system.GetParticles()[FirstParticle + i].position += delta * (w[i] / s);
}

bool CRigidBody::SegmentHitsTriangle(const ZVec3& start, const ZVec3& direction,
                                     const ZCachedTriangle& triangle, ZVec3* hit, float* fraction) {
  return RayTriangleHit(hit, start, direction, triangle.a, triangle.inverseEdges, fraction, false);
}

ZVec3 CRigidBody::VertexContactTarget(const ZVec3& current, const ZVec3& previous, const ZVec3& planePoint,
                                      const ZVec3& normal) {
  ZVec3 onPlaneNow = current + normal * Vec3Dot(planePoint - current, normal);
  ZVec3 onPlaneBefore = previous + normal * Vec3Dot(planePoint - previous, normal);
  return onPlaneBefore + (onPlaneNow - onPlaneBefore) * KeptSlide;
}

// Impact sounds ----------------------------------------------------------------------------------------

void CRigidBody::OnImpact(const ZVec3& point, const ZVec3& normal, ZBaseGeom* node) {
  if (!EngineSoundModule() || !SysInterface) return;
  ZTime now = SysInterface->GetEngineTime();
  if (m_soundBudget > 0 && ZTimeSub(now, m_lastContactTime) > SoundGapTicks) {
    if (node) PlayImpactSound(point, normal, node);
    --m_soundBudget;
  }
  m_lastContactTime = now;
}

void CRigidBody::PlayImpactSound(const ZVec3& point, const ZVec3& normal, ZBaseGeom* node) {
  ZSoundDllBase* module = EngineSoundModule();
  u32 material = u32(m_soundMaterial);
  u32 sound = module->GetMaterialMapping(material, SurfaceSoundMaterial(module, node));
  if (!sound) sound = module->GetMaterialMapping(material, module->FindMaterial("default"));
  if (!sound) return;
  ZMat3 orientation;
  Mat3FromDirection(orientation, &normal, nullptr);
  ZSoundObject* record = EngineDataBase()->GetSoundObject(StartSoundInRoom(node, point, orientation, sound));
  if (record) DrawSoundPitch(record, PitchCentre, PitchSpread);
}
