/*
 * Moves a geom as a rigid body by carrying it on four particles joined into a tetrahedron by six
 * constraints. Build gathers the geom's vertices, finds their centre, places the particles around
 * it and stores each vertex as four weights over them, so vertices and body matrix can be read
 * back from the particle positions alone. Messages push, place or wake the body through m_system;
 * waking turns the frame event on, and sleeping turns it off and drops the collision cache.
 * Build's steps depend on one another's results and must keep their order. Saving covers the
 * particles and the running state, while template and weights are derived again after loading.
 */
#include "engine/dynamics/crigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zcollisioncache.h"

// The class record keeps the routine's scene name, which is not the class's own.
extern "C" ZROUTCLASSINFO ZGEOM_QRigidBody_ClassInfo;
ZROUTCLASSINFO ZGEOM_QRigidBody_ClassInfo("ZGEOM_QRigidBody", sizeof(CRigidBody), "QRigidBody", "ZGEOM", 0,
                                          EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME |
                                              EVENT_MESSAGE,
                                          &RoutineFactory<CRigidBody>);

namespace {

// The regular tetrahedron of edge 100 around the origin, particles 1 to 4.
constexpr ZVec3 Template[4] = {
    {50.0f, -20.412415f, -28.867514f},
    {-50.0f, -20.412415f, -28.867514f},
    {0.0f, -20.412415f, 57.735027f},
    {0.0f, 61.237247f, 0.0f},
};
// The six edges by particle numbers: the apex to each base corner, then the base.
constexpr s32 Edges[6][2] = {{4, 1}, {4, 2}, {4, 3}, {1, 2}, {1, 3}, {2, 3}};
constexpr s32 EdgeCount = 6;
// Template index i is particle FirstParticle + i, so the apex, particle 4 in Edges, is
// Template[3].
constexpr s32 FirstParticle = 1;

// Vertices closer than this (squared distance) count once.
constexpr float SameVertexSq = 0.001f;
// The template follows the geom's half size at this scale, within these limits.
constexpr float TemplateScale = 0.01f;
// The lower limit keeps a flat or empty geom from collapsing the tetrahedron, which would leave
// Solve3x3 without a solution.
constexpr float MinTemplateScale = 0.25f;
constexpr float MaxTemplateScale = 2.0f;
// ApplyExplosion multiplies this by 500, so a particle 50 units away gets a push of 2500 / 50 =
// 50.
constexpr float ExplosionStrength = 5.0f;
constexpr float ProjectilePush = 50.0f;
// Compared with a determinant that is six times the tetrahedron's volume. The full template gives
// about 707107 and the smallest allowed one, a quarter on each axis, still about 11049, so only a
// collapsed tetrahedron falls below this.
constexpr float SolveLimit = 1e-6f;

// Tree bits of a resting scene object that a moving body must not carry.
constexpr u32 NodeRestingBit = 0x1;
constexpr u32 NodeBuiltBit = 0x20;

// One NaN in a particle would spread through the constraints to the other three, so vectors that
// arrive by message pass this test before they touch the particles.
bool IsFinite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const ZMat3& m) { return IsFinite(m.r[0]) && IsFinite(m.r[1]) && IsFinite(m.r[2]); }

}  // namespace

// Construction ---------------------------------------------------------------------------------------

CRigidBody::CRigidBody() {
  // The names are turned into ids once here; OnMessage then compares numbers only.
  m_msgRigidBodyEnable = EngineMessageId("RigidBodyEnable");
  m_msgProjectileHit = EngineMessageId("ProjectileHit");
  m_msgExplodeBomb = EngineMessageId("ExplodeBomb");
  m_msgIKBombExplode = EngineMessageId("IKBomb_Explode");
  m_msgActivate = EngineMessageId("Activate");
  m_msgSetPosition = EngineMessageId("SetPosition");
  m_msgSetVelocity = EngineMessageId("SetVelocity");
  m_msgSetSndInfo = EngineMessageId("SetSndInfo");
  m_msgFastCollide = EngineMessageId("FastCollide");
  m_msgOldCode = EngineMessageId("OldCode");
  m_msgSetMaterial = EngineMessageId("SetMaterial");
}

// Sleep and OnDeinit null these pointers after freeing them, so deleting them here again does no
// harm.
CRigidBody::~CRigidBody() {
  delete m_collisionCache;
  delete[] m_weights;
}

// The entries are optional but their order is fixed: remove flag, sound material, sound budget. A
// missing one leaves its field as it was. The flag and the budget are both longs, so a lone long
// is taken as the flag.
void CRigidBody::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  int first = reader->PeekType();
  if (first != DBLK_END && first != DBLK_NONE) {
    if (NextEntryIs(reader, DBLK_LONG)) m_removeAtRest = reader->GetInt() != 0;
    if (NextEntryIs(reader, DBLK_SNDREF)) m_soundMaterial = reader->GetInt();
    if (NextEntryIs(reader, DBLK_LONG)) m_soundBudgetBase = reader->GetInt();
    if (EngineSoundModule() && m_soundMaterial == 0)
      SysCom->SetSource(ZSRC)->Printf("WARNING: RigidBody %s contains no material.", owner->GetShownName());
  }
  // Runs without any entries too, so the running budget starts from the base in either case.
  m_soundBudget = m_soundBudgetBase;
}

// The body starts asleep: the frame event stays off until Wake asks for it.
void CRigidBody::OnInit() {
  m_fastCollide = false;
  ZGEOM* owner = GetAttachedGeom();
  if (owner->GetNode()) owner->GetNode()->ModifyFlags(0, NodeRestingBit);
  owner->GetExtraData();
  ClearTimerFlags(EVENT_FRAME, false);
}

// Only the settings are copied. Particles, weights and the running budget stay the body's own;
// Build and Wake set them. If the other object is of another class, just the base part is taken.
void CRigidBody::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* body = dynamic_cast<CRigidBody*>(other);
  if (!body) return;
  m_removeAtRest = body->m_removeAtRest;
  m_soundMaterial = body->m_soundMaterial;
  m_soundBudgetBase = body->m_soundBudgetBase;
}

void CRigidBody::OnDeinit() {
  delete[] m_weights;
  m_weights = nullptr;
}

// Building ----------------------------------------------------------------------------------------------

void CRigidBody::Build() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->GetNode()) return;
  std::vector<ZVec3> vertices(MaxVertices);
  s32 count = 0;
  BuildFromStrips(vertices.data(), &count);
  // Points into the local vector and is valid only during this call, for ComputeWeights; it is
  // cleared below before the vector goes away.
  m_buildVertices = vertices.data();
  m_buildCount = count;
  ComputeCentre(vertices.data(), count);
  m_centroidOffset = m_worldCentroid - owner->GetNode()->GetPos();
  // Needs m_worldCentroid from ComputeCentre, and fills the m_template that ComputeWeights solves
  // against.
  InitParticles();
  ComputeWeights();
  m_buildVertices = nullptr;
  m_buildCount = 0;
  owner->GetNode()->ModifyFlags(0, NodeBuiltBit);
}

void CRigidBody::BuildFromStrips(ZVec3* vertices, s32* count) {
  ZGEOM* owner = GetAttachedGeom();
  if (owner->IsKindOf(GEOMTYPE_ZSTDOBJ)) {
    ZCollisionBase* collision = GetRendererCollisionObject();
    // The sets form a list linked through previous. The caller has to hand it back with
    // FreeStripRefSets once the positions are copied.
    ZStripRefSet* sets =
        collision ? collision->GetPrimitiveStrips(owner->GetNode()->GetPrimitive()) : nullptr;
    if (sets) {
      bool warned = false;
      for (ZStripRefSet* set = sets; set; set = set->previous) {
        for (u32 i = 0; i < set->indexCount; ++i)
          AddUniqueVertex(vertices, count, set->positions[i], &warned);
      }
      ZStripColiTreeCompiled::FreeStripRefSets(sets);
      return;
    }
    // Only a standard object without strips gets this warning; other kinds of geom use their box
    // as a matter of course.
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: CRigidBody '%s' is not working properly - using bounding box. Strip/primitive handling "
        "code "
        "didn't work.",
        owner->GetShownName());
  }
  AddBoundingBoxCorners(vertices, count);
}

// Gives eight corners for a full box. A box flat on one axis has its corners coincide in pairs and
// gives four, and a point gives one, because AddUniqueVertex drops the repeats.
void CRigidBody::AddBoundingBoxCorners(ZVec3* vertices, s32* count) {
  ZVec3 c, h;
  GeomBounds(&c, &h);
  bool warned = false;
  for (float sx : {1.0f, -1.0f}) {
    for (float sy : {1.0f, -1.0f}) {
      for (float sz : {1.0f, -1.0f})
        AddUniqueVertex(vertices, count, {c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z}, &warned);
    }
  }
}

// The repeat test comes before the capacity test, so a full list still accepts a known vertex
// silently. Vertices less than about 0.032 units apart count as one, and the first one found is
// kept.
void CRigidBody::AddUniqueVertex(ZVec3* vertices, s32* count, const ZVec3& v, bool* warned) {
  for (s32 i = 0; i < *count; ++i) {
    if (Vec3DistanceSq(vertices[i], v) < SameVertexSq) return;
  }
  if (*count < MaxVertices) {
    vertices[(*count)++] = v;
    return;
  }
  // The flag belongs to the caller, so one gathering pass warns once however many vertices are
  // left out.
  if (!*warned) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: CRigidBody '%s' has more than %d vertices; the rest are left out.",
        GetAttachedGeom()->GetShownName(), int(MaxVertices));
  }
  *warned = true;
}

void CRigidBody::GeomBounds(ZVec3* centre, ZVec3* halfSize) const {
  ZGEOM* owner = GetAttachedGeom();
  if (auto* group = dynamic_cast<ZGROUP*>(owner)) {
    group->GetChildrenBox(centre, halfSize, false);
    // A group without children has no box: it counts as a point at its origin.
    if (halfSize->x < 0.0f) *centre = *halfSize = {0.0f, 0.0f, 0.0f};
    return;
  }
  *centre = owner->GetNode()->GetBoundCenter();
  *halfSize = owner->GetNode()->GetBoundSize();
}

// A standard object uses the mean of its vertices, other geoms the centre of their box. Vertices
// at x = 0, 0 and 30 give 10 where the box would give 15. As repeats were dropped earlier, a
// corner shared by several strips does not pull the mean towards itself.
void CRigidBody::ComputeCentre(const ZVec3* vertices, s32 count) {
  ZGEOM* owner = GetAttachedGeom();
  ZVec3 centre, half;
  GeomBounds(&centre, &half);
  if (owner->IsKindOf(GEOMTYPE_ZSTDOBJ) && count > 0) {
    centre = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < count; ++i) centre += vertices[i];
    centre *= 1.0f / float(count);
  }
  // The local centre is the origin for the weights and the body transform, the world one the point
  // the particles are placed around.
  m_localCentroid = centre;
  m_worldCentroid = owner->LocalToWorldPoint(centre);
}

// Places the particles at rest around m_worldCentroid with the owner's present orientation, all of
// mass 1. It reads the centroid rather than the node's position, which lets OnSetPosition move the
// body by changing that field first.
void CRigidBody::InitParticles() {
  ZGEOM* owner = GetAttachedGeom();
  ZVec3 centre, half;
  GeomBounds(&centre, &half);
  ZVec3 scale = half * TemplateScale;
  // Each axis is limited on its own: half sizes of 10, 100 and 300 give 0.1, 1 and 3, which become
  // 0.25, 1 and 2.
  for (int axis = 0; axis < 3; ++axis)
    scale[axis] = std::clamp(scale[axis], MinTemplateScale, MaxTemplateScale);
  ZMat3 orientation;
  orientation.SetIdentity();
  owner->LocalToWorldMat(&orientation);
  for (s32 i = 0; i < 4; ++i) {
    m_template[i] = {Template[i].x * scale.x, Template[i].y * scale.y, Template[i].z * scale.z};
    ZVec3 position = orientation.LocalToParent(m_template[i]) + m_worldCentroid;
    m_system.InitParticle(FirstParticle + i, position, {0.0f, 0.0f, 0.0f}, 1.0f);
  }
  for (s32 n = 0; n < EdgeCount; ++n) m_system.InitConstraint(n, Edges[n][0], Edges[n][1]);
  m_system.SetNumConstraints(EdgeCount);
}

// Stores each vertex as weights over the four template corners. They add up to 1, and a vertex
// outside the tetrahedron has negative ones. A vertex at the local centroid gets 0.25 four times
// and a square sum s of 0.25; one on the first corner gets 1, 0, 0, 0 and s = 1.
void CRigidBody::ComputeWeights() {
  delete[] m_weights;
  m_weights = nullptr;
  m_vertexCount = m_buildCount;
  if (m_vertexCount > 0) m_weights = new VertexWeights[size_t(m_vertexCount)];
  const ZVec3* t = m_template;
  for (s32 i = 0; i < m_vertexCount; ++i) {
    // Solve3x3 leaves b alone when it fails, so this zero would put the whole weight on the first
    // particle.
    ZVec3 b = {0.0f, 0.0f, 0.0f};
    Solve3x3(t[1] - t[0], t[2] - t[0], t[3] - t[0], m_buildVertices[i] - m_localCentroid - t[0], &b);
    VertexWeights& w = m_weights[i];
    w = {{1.0f - b.x - b.y - b.z, b.x, b.y, b.z}, 0.0f};
    for (float wi : w.w) w.s += wi * wi;
  }
  ComputeTransform();
}

// Cramer's rule for c0 * b.x + c1 * b.y + c2 * b.z = d. Columns (2,0,0), (0,4,0), (0,0,5) with d =
// (1,2,0) have determinant 40 and give b = (0.5, 0.5, 0). On failure *b is not written, so the
// caller must preset it or check the result.
bool CRigidBody::Solve3x3(const ZVec3& c0, const ZVec3& c1, const ZVec3& c2, const ZVec3& d, ZVec3* b) {
  float det = Vec3Dot(c0, Vec3Cross(c1, c2));
  if (std::fabs(det) < SolveLimit) return false;
  *b = {Vec3Dot(d, Vec3Cross(c1, c2)) / det, Vec3Dot(c0, Vec3Cross(d, c2)) / det,
        Vec3Dot(c0, Vec3Cross(c1, d)) / det};
  return true;
}

// Reads the body's axes off the particles: x runs from particle 2 to particle 1, y is the normal
// of the base triangle on the apex side, and z completes them. For the unturned template these are
// the plain unit axes. The matrix stores them in the order z, y, x.
void CRigidBody::ComputeTransform() {
  ZVec3 p[4];
  for (s32 i = 0; i < 4; ++i) m_system.GetPosition(FirstParticle + i, &p[i]);
  ZVec3 x = p[0] - p[1];
  x.NormalizeUnlessZero();
  ZVec3 y = Vec3Cross(x, (p[0] + p[1]) * 0.5f - p[2]);
  y.NormalizeUnlessZero();
  // x and y are unit vectors at right angles, so z needs no normalising.
  ZVec3 z = Vec3Cross(x, y);
  m_bodyMatrix = {{z, y, x}};
  const ZVec3& l = m_localCentroid;
  // The mean of the particles is where the local centroid lies now; taking the centroid's turned
  // offset away gives the geom's origin.
  m_bodyPosition = (p[0] + p[1] + p[2] + p[3]) * 0.25f - (x * l.x + y * l.y + z * l.z);
}

// Valid only after Build and for an index below m_vertexCount; the index is not checked.
ZVec3 CRigidBody::VertexPosition(s32 vertex) const {
  ZVec3 sum = {0.0f, 0.0f, 0.0f};
  for (s32 i = 0; i < 4; ++i) {
    ZVec3 p;
    m_system.GetPosition(FirstParticle + i, &p);
    sum += p * m_weights[vertex].w[i];
  }
  return sum;
}

// Waking, sleeping and impulses ------------------------------------------------------------------------

void CRigidBody::Wake() {
  // Waking a body that is already awake restarts its countdown, motion energy, rest threshold and
  // sound budget.
  m_active = true;
  m_stepCountdown = StepsPerWaking;
  m_motionEnergy = WakeEnergy;
  m_restThreshold = WakeRestThreshold;
  m_soundBudget = m_soundBudgetBase;
  UpdateTimer(EVENT_FRAME);
}

void CRigidBody::Sleep() {
  delete m_collisionCache;
  m_collisionCache = nullptr;
  m_active = false;
  ClearTimerFlags(EVENT_FRAME, false);
  // Comes last, after the body has given up its cache and its frame event.
  if (m_removeAtRest) MarkForRemoval();
}

// The motion is given through the old positions alone; the present ones stay. Two equal poses give
// back the present position, so they set the body at rest.
void CRigidBody::SetVelocity(const PosePair& pose) {
  for (s32 i = FirstParticle; i < FirstParticle + 4; ++i) {
    ZVec3 p;
    m_system.GetPosition(i, &p);
    ZVec3 turned = pose.second.LocalToParent(pose.first.ParentToLocal(p - m_worldCentroid));
    m_system.SetOldPosition(i, turned + m_worldCentroid + (pose.firstPos - pose.secondPos));
  }
  Wake();
}

// The point's weights are solved against the current particle positions, so it must be in world
// space. At the centroid each particle takes a quarter and the body only shifts; away from it the
// shares differ and the body also turns. A collapsed tetrahedron gets no impulse.
void CRigidBody::ApplyImpulseAtPoint(const ZVec3& point, const ZVec3& vector) {
  ZVec3 p[4];
  for (s32 i = 0; i < 4; ++i) m_system.GetPosition(FirstParticle + i, &p[i]);
  ZVec3 b;
  if (!Solve3x3(p[1] - p[0], p[2] - p[0], p[3] - p[0], point - p[0], &b)) return;
  const float w[4] = {1.0f - b.x - b.y - b.z, b.x, b.y, b.z};
  ApplyDisplacement(vector, w);
}

// Velocity and previous position change together, as in ApplyExplosion, because Update starts from
// the velocity and Integrate from the previous position.
void CRigidBody::ApplyDisplacement(const ZVec3& v, const float w[4]) {
  for (s32 i = 0; i < 4; ++i) {
    ZVec3 position, velocity, previous;
    float mass;
    m_system.GetParticleStateEx(FirstParticle + i, &position, &velocity, &mass, &previous);
    m_system.SetParticleStateEx(FirstParticle + i, position, velocity + v * w[i], mass, previous - v * w[i]);
  }
}

// Messages ------------------------------------------------------------------------------------------------

int CRigidBody::OnMessage(u16 message, uword data) {
  // These two switches only go on here; OnInit is what clears m_fastCollide.
  if (IsMessage(message, m_msgFastCollide)) m_fastCollide = true;
  if (IsMessage(message, m_msgOldCode)) m_oldCode = true;
  if (IsMessage(message, m_msgRigidBodyEnable)) Wake();
  if (IsMessage(message, m_msgProjectileHit)) OnProjectileHit(data);
  if (IsMessage(message, m_msgExplodeBomb)) OnExplosion(data, false);
  if (IsMessage(message, m_msgIKBombExplode)) OnExplosion(data, true);
  if (IsMessage(message, m_msgActivate)) Wake();
  if (IsMessage(message, m_msgSetPosition)) OnSetPosition(data);
  if (IsMessage(message, m_msgSetVelocity)) {
    const PosePair* pose = ZMsgRecord<PosePair>::From(data);
    // A pose with one bad number is dropped whole and does not wake the body.
    if (pose && IsFinite(pose->first) && IsFinite(pose->second) && IsFinite(pose->firstPos) &&
        IsFinite(pose->secondPos))
      SetVelocity(*pose);
  }
  if (IsMessage(message, m_msgSetSndInfo)) {
    if (const SoundInfo* info = ZMsgRecord<SoundInfo>::From(data)) {
      m_soundInfo = info->info;
      // Both budgets are set, so the new value counts at once and also survives the next Wake.
      m_soundBudgetBase = m_soundBudget = info->budget;
    }
  }
  if (IsMessage(message, m_msgSetMaterial)) {
    if (const s32* material = ZMsgRecord<s32>::From(data)) m_soundMaterial = *material;
  }
  return 0;
}

// A hit without its record only wakes the body.
void CRigidBody::OnProjectileHit(uword data) {
  const ZProjectileHitRecord* record = ZMsgRecord<ZProjectileHitRecord>::From(data);
  const ZColiLine* line = record ? record->query : nullptr;
  if (line && IsFinite(line->delta) && IsFinite(line->hitPoint)) {
    // Only the direction of the line counts: a delta of (0, 0, -400) gives a push of (0, 0, -50).
    // A zero delta stays zero and pushes nothing.
    ZVec3 push = line->delta;
    push.NormalizeUnlessZero();
    ApplyImpulseAtPoint(line->hitPoint, push * ProjectilePush);
  }
  Wake();
}

// The flag only chooses the point the range is measured to. An explosion out of range neither
// pushes nor wakes the body.
void CRigidBody::OnExplosion(uword data, bool fromNodePosition) {
  const ZVec3* point = ZMsgRecord<ZVec3>::From(data);
  ZGEOM* owner = GetAttachedGeom();
  if (!point || !IsFinite(*point) || !owner->GetNode()) return;
  ZVec3 origin = fromNodePosition ? owner->GetNode()->GetPos() : owner->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  if (Vec3Distance(*point, origin) > ExplosionRange) return;
  m_system.ApplyExplosion(*point, ExplosionStrength);
  Wake();
}

// The position is where the centroid goes, not the geom's origin. Placing the particles again also
// clears their velocities, and a sleeping body stays asleep.
void CRigidBody::OnSetPosition(uword data) {
  const ZVec3* position = ZMsgRecord<ZVec3>::From(data);
  if (!position || !IsFinite(*position)) return;
  m_worldCentroid = *position;
  InitParticles();
}

// Saving --------------------------------------------------------------------------------------------------

bool CRigidBody::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  ModifyFlags(0, ~u32(ROUTINE_SAVEMARK));
  // From here on the order must match LoadState value by value. No particle count is written, so
  // the loading system must already hold the same number.
  m_system.SaveParticles(writer);
  writer->Write(m_bodyMatrix)->Write(m_stepCountdown)->Write(m_restThreshold)->Write(m_bodyPosition);
  WriteFlag(writer, m_active);
  WriteFlag(writer, m_fastCollide);
  writer->Write(m_soundMaterial)->Write(m_soundInfo)->Write(m_soundBudget)->Write(m_soundBudgetBase);
  writer->Write(s32(m_lastContactTime));
  WriteFlag(writer, m_removeAtRest);
  return true;
}

// The fields after the particles are read into a staged copy and taken only when the save held them
// all.
bool CRigidBody::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ModifyFlags(0, ~u32(ROUTINE_SAVEMARK));
  struct Staged {
    ZMat3 matrix;
    s32 countdown = 0;
    float threshold = 0.0f;
    ZVec3 position;
    bool active = false, fastCollide = false, removeAtRest = false;
    s32 material = 0, info = 0, budget = 0, budgetBase = 0, lastContact = 0;
  } staged;
  // On failure LoadParticles changes no particle, and the fields behind them are not read.
  bool particles = m_system.LoadParticles(reader);
  if (particles) {
    reader->Read(&staged.matrix);
    reader->Read(&staged.countdown);
    reader->Read(&staged.threshold);
    reader->Read(&staged.position);
    ReadFlag(reader, &staged.active);
    ReadFlag(reader, &staged.fastCollide);
    reader->Read(&staged.material);
    reader->Read(&staged.info);
    reader->Read(&staged.budget);
    reader->Read(&staged.budgetBase);
    reader->Read(&staged.lastContact);
    ReadFlag(reader, &staged.removeAtRest);
  }
  // One test after all the reads is enough, since nothing staged has reached the body yet.
  if (!particles || reader->HasFailed()) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: CRigidBody::LoadState: damaged save of '%s'; the body stays asleep",
        GetAttachedGeom() ? GetAttachedGeom()->GetShownName() : "<NONAME>");
    m_active = false;
    ClearTimerFlags(EVENT_FRAME, false);
    return false;
  }
  m_bodyMatrix = staged.matrix;
  m_stepCountdown = staged.countdown;
  m_restThreshold = staged.threshold;
  m_bodyPosition = staged.position;
  m_active = staged.active;
  m_fastCollide = staged.fastCollide;
  m_soundMaterial = staged.material;
  m_soundInfo = staged.info;
  m_soundBudget = staged.budget;
  m_soundBudgetBase = staged.budgetBase;
  m_lastContactTime = staged.lastContact;
  m_removeAtRest = staged.removeAtRest;
  return true;
}

void CRigidBody::PostLoad(int pass) {
  // Weights and vertex count are not in the save, so Build derives them again from the owner's
  // geometry. It also sets up particles and constraints anew, so it runs on the first pass only.
  if (pass == 0) Build();
}
