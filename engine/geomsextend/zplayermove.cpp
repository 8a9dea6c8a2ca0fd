// The moving half of the player: choosing the movement each frame and running it in sub-steps
// against the collision gathered around the player, riding moving ground, being placed on the
// ground, answering movers (MSG_MOVEMODIFY) and pushing the characters of the target list.
//
// The strip buffer of the move is a static buffer of this unit: the player moves on the main thread
// only, and the collision object's one box is opened and closed inside each operation here.
#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zpairmassprojection.h"

namespace {

constexpr float Tiny = 1.0f / 8192.0f;  // 2^-13
constexpr u32 MoveStripBytes = 65536;
alignas(16) u8 g_moveStrips[MoveStripBytes];
// A frame is cut into at most this many steps, however small the step length.
constexpr int MaxSteps = 256;
// The probe box reaches this far beyond the ellipsoid, and further sideways while a mover is pending.
const ZVec3 ProbeMargin = {ZPlayer::ProbeMarginXZ, ZPlayer::ProbeMarginY, ZPlayer::ProbeMarginXZ};
constexpr float MoverMargin = 50.0f;
// Placing on the ground sweeps from this far above the placement to this far below it.
constexpr float PlaceAbove = 50.0f;
constexpr float PlaceBelow = 10.0f;
// A mover that throws the player further than this carries it as its ground.
constexpr float CarryDistance = 50.0f;
// The thin slab ahead of a pushing mover.
constexpr float SlabRadius = 20.0f;
// Characters closer than their radius plus this are touched; they are pushed out to their radius plus
// the clearance.
constexpr float TouchReach = 40.0f;
constexpr float Clearance = 20.0f;
constexpr float NearestStart = 1.0e38f;

float FrameStep() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

// 2 / the frame-rate value; 0 (one step for the frame) for a value of 0 or below or not finite.
float StepLength() {
  const float rate = SysInterface ? SysInterface->GetFrameRateReference() : 0.0f;
  if (!(rate > 0.0f) || !std::isfinite(rate)) return 0.0f;
  const float step = 2.0f / rate;
  return std::isfinite(step) ? step : 0.0f;
}

// Opens the collision object's box with the buffer (none: a box of this call alone); closes it again
// on every way out.
class MoveBoxScope {
 public:
  MoveBoxScope(void* buffer, s32 size) : m_collision(GetRendererCollisionObject()) {
    m_box = m_collision && !m_collision->IsGathering() ? m_collision->BeginGather(buffer, size) : &m_own;
    if (m_box == &m_own) m_own.SetStripBuffer(buffer, size);
    m_box->SetGroundRef(0);
  }
  ~MoveBoxScope() {
    m_box->SetTimes(0.0f, 0.0f);
    if (m_box != &m_own) m_collision->EndGather();
  }
  MoveBoxScope(const MoveBoxScope&) = delete;
  MoveBoxScope& operator=(const MoveBoxScope&) = delete;
  ZCollisionBox* Box() const { return m_box; }

 private:
  ZCollisionBase* m_collision;
  ZCollisionBox m_own;
  ZCollisionBox* m_box;
};

// Hands the box to the movement for the scope; the movement's step is reset on every way out.
class MovementBoxScope {
 public:
  MovementBoxScope(ZMovement* movement, ZCollisionBox* box) : m_movement(movement) {
    movement->SetCollisionBox(box);
  }
  ~MovementBoxScope() {
    m_movement->SetStep(0.0f, 0.0f);
    m_movement->SetCollisionBox(nullptr);
  }
  MovementBoxScope(const MovementBoxScope&) = delete;
  MovementBoxScope& operator=(const MovementBoxScope&) = delete;

 private:
  ZMovement* m_movement;
};

ZVec3 Abs(const ZVec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A node that moves keeps room lists of its own (it is dynamic, or below a dynamic node).
bool IsMovingNode(const ZBaseGeom* node) {
  return node && node->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup);
}

// The axis of a matrix that local axis a (0 x, 1 y, 2 z) runs along.
const ZVec3& AxisOf(const ZMat3& mat, int a) { return mat.r[2 - a]; }

// Whether an ellipsoid (centre and half axes in the primitive's frame) meets a triangle of the
// primitive's collision strips.
bool EllipsoidHitsPrimitive(ZCollisionBase* collision, u32 primitive, const ZVec3& centre,
                            const ZVec3& radii) {
  ZStripRefSet* sets = collision ? collision->GetPrimitiveStrips(primitive) : nullptr;
  if (!sets || radii.x <= 0.0f || radii.y <= 0.0f || radii.z <= 0.0f) {
    ZStripColiTreeCompiled::FreeStripRefSets(sets);
    return false;
  }
  const ZVec3 scale = {1.0f / radii.x, 1.0f / radii.y, 1.0f / radii.z};
  auto unit = [&](const ZVec3& v) { return ZVec3{v.x * scale.x, v.y * scale.y, v.z * scale.z}; };
  const ZVec3 p = unit(centre);
  bool hit = false;
  for (const ZStripRefSet* set = sets; set && !hit; set = set->previous) {
    u32 first = 0;
    for (u32 s = 0; s < set->stripCount && !hit; first += set->lengths[s], s++) {
      const u32 length = set->lengths[s];
      if (first + length > set->indexCount) break;
      for (u32 i = 0; i + 2 < length && !hit; i++) {
        const ZVec3* v = set->positions + first + i;
        ZVec3 m;
        float depth = 0.0f;
        hit = ZCollisionBox::SphereTriangleContact(p, 1.0f, unit(v[0]), unit(v[1]), unit(v[2]), &m, &depth) &&
              depth > 0.0f;
      }
    }
  }
  ZStripColiTreeCompiled::FreeStripRefSets(sets);
  return hit;
}

// World-axis half axes measured along the matrix's own axes.
ZVec3 RadiiAlong(const ZMat3& mat, const ZVec3& radii) {
  ZVec3 out{};
  for (int a = 0; a < 3; a++) out[a] = Vec3Dot(Abs(AxisOf(mat, a)), radii);
  return out;
}

void MoverPlacementAt(const ZMoveModify& record, float f, ZMat3* mat, ZVec3* pos) {
  Mat3Interpolate(*mat, record.startMat, record.endMat, f);
  *pos = Vec3Lerp(record.startPos, record.endPos, f);
}

}  // namespace

// One frame ------------------------------------------------------------------------------------------

bool ZPlayer::RootIsFree() { return !IsBoneInUse(0) || (GetBoneJobFlags(0) & 0x20) != 0; }

ZMovement* ZPlayer::SelectMovement(const ZMat3& mat, const ZVec3& pos) {
  if (!RootIsFree()) return GetMovement(ZMovement::TypeRootMotion);
  for (s32 index = s32(m_movementCount); index >= 1; index--) {
    ZMovement* candidate = GetMovement(index);
    if (!candidate || !candidate->TryEnter(mat, pos, m_desiredVelocity)) continue;
    if (candidate != m_currentMovement && (!m_currentMovement || m_currentMovement->Leave(false))) {
      SetMovement(index);
      candidate->Enter();
    }
    break;
  }
  return m_currentMovement;
}

bool ZPlayer::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos) {
  *newMat = mat;
  *newPos = pos;
  ZMovement* movement = SelectMovement(mat, pos);
  if (!movement) return false;
  bool result = false;
  {
    MoveBoxScope boxScope(g_moveStrips, s32(sizeof g_moveStrips));
    MovementBoxScope movementScope(movement, boxScope.Box());
    ZMat3 m = mat;
    ZVec3 p = pos;
    RideGround(&m, &p);
    result = MoveThroughSteps(movement, boxScope.Box(), &m, &p, newMat, newPos);
    TakeGroundAfterMove(boxScope.Box());
  }
  // A mover's motion is used by the move after its push only: one long gone is no obstacle.
  m_moverPending = 0;
  movement->PostMove();
  return result;
}

void ZPlayer::RideGround(ZMat3* mat, ZVec3* pos) {
  ZGEOM* ground = GeomOf(GetGroundRef());
  if (!ground || !IsMovingNode(ground->GetNode())) return;
  // Into the ground's frame as it was recorded, then out of its frame as it stands now.
  const ZVec3 local = m_groundMat.ParentToLocal(*pos - m_groundPos);
  ZMat3 relative;
  Mat3MultiplyTransposedTo(relative, *mat, m_groundMat);
  ZMat3 groundMat;
  ZVec3 groundPos{};
  ground->GetWorldMatPos(&groundMat, &groundPos);
  *pos = groundMat.LocalToParent(local) + groundPos;
  Mat3MultiplyTo(*mat, relative, groundMat);
}

bool ZPlayer::MoveThroughSteps(ZMovement* movement, ZCollisionBox* box, ZMat3* mat, ZVec3* pos, ZMat3* newMat,
                               ZVec3* newPos) {
  const float total = FrameStep();
  const float step = StepLength();
  const float limit = total - 0.1f * step;
  float t = 0.0f, previous = 0.0f;
  bool result = false;
  for (int n = 1;; n++) {
    // The last step absorbs the remainder.
    const float next = t + step;
    const bool last = step <= 0.0f || !(next > t) || next > limit || n >= MaxSteps;
    t = last ? total : next;
    ProbeCollision(box, nullptr, *pos, nullptr, nullptr);
    if (m_moverPending) {
      const float u = total != 0.0f ? t / total : 1.0f;
      ZMat3 moverMat;
      Mat3Interpolate(moverMat, m_moverStartMat, m_moverEndMat, u);
      box->SetEllipsoid(moverMat, Vec3Lerp(m_moverStartPos, m_moverEndPos, u), m_moverRadii);
    }
    if (m_collisionEnabled) {
      ZProfileScope profile("GetStrips");
      box->GatherStrips(MovementClassMask);
    }
    movement->SetStep(t, t - previous);
    box->SetTimes(t, t - previous);
    {
      ZProfileScope profile("MovementMove");
      result = movement->Move(*mat, *pos, newMat, newPos, &m_desiredVelocity);
    }
    if (last) return result;
    *mat = *newMat;
    *pos = *newPos;
    previous = t;
  }
}

void ZPlayer::TakeGroundAfterMove(ZCollisionBox* box) {
  ZGEOM* current = GeomOf(GetGroundRef());
  ZBaseGeom* currentNode = current ? current->GetNode() : nullptr;
  ZBaseGeom* node = box->GetGroundNode(currentNode);
  ZGEOM* owner = node ? node->GetOwner() : nullptr;
  if (!owner) return;
  // The player does not step from one car onto another this way.
  if (IsMovingNode(node) && node != currentNode && owner->IsKindOf(CarTypeId)) return;
  SetGroundRef(RefOf(owner));
}

void ZPlayer::ProbeCollision(ZCollisionBox* box, ZBaseGeom* node, const ZVec3& start, const ZVec3* end,
                             const ZVec3* radii) {
  const ZVec3 half = end ? (*end - start) * 0.5f : ZVec3{};
  const ZVec3 centre = start + half;
  ZVec3 extents = Abs(half) + (radii ? *radii : m_radii) + ProbeMargin;
  if (m_moverPending) {
    extents.x += MoverMargin;
    extents.z += MoverMargin;
  }
  ZMat3 orientation;
  orientation.SetIdentity();
  if (node) {
    ZVec3 unused{};
    node->GetWorldMatPos(&orientation, &unused);
    extents = Abs(orientation.LocalToParent(extents));
  }
  box->SetBox(orientation, centre, extents);
}

// Placing and probing --------------------------------------------------------------------------------

void ZPlayer::PlaceOnGround(const ZMat3& mat, const ZVec3& pos) {
  ZVec3 placed = pos;
  ZMovement* stand = GetMovement(ZMovement::TypeStand);
  if (!IsInCutSequence() && stand) {
    MoveBoxScope boxScope(g_moveStrips, s32(sizeof g_moveStrips));
    MovementBoxScope movementScope(stand, boxScope.Box());
    const ZVec3 top = pos + ZVec3{0.0f, PlaceAbove, 0.0f};
    ZVec3 bottom = pos - ZVec3{0.0f, PlaceBelow, 0.0f};
    ProbeCollision(boxScope.Box(), nullptr, top, &bottom, nullptr);
    boxScope.Box()->GatherStrips(MovementClassMask);
    SetGroundRef(0);
    m_contact = {};
    ZVec3 velocity{};
    stand->SweepCollision(&m_contact, mat, top, mat, &bottom, &velocity);
    if (m_contact.hit) placed = bottom;
    SetOnGround(m_contact.hit != 0);
    m_desiredVelocity = {};
  }
  ApplyMovementAnim(mat, placed, mat, placed);
  SetPlacement(mat, placed);
  UpdateIK();
}

u32 ZPlayer::CollideWithGround(const ZVec3& offset, const ZVec3& halfExtents) {
  ZMat3 mat;
  ZVec3 reference{};
  GetUprightRootPlacement(&mat, &reference);
  const ZVec3 centre = reference + mat.LocalToParent(offset);
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return 0;
  ZGEOM* found[ZCollisionBase::DynamicListCapacity];
  const int count = collision->CollectGeomsInBox(found, found + ZCollisionBase::DynamicListCapacity, 3, mat,
                                                 centre, halfExtents, 2, false, true, true);
  u32 nearest = 0;
  float best = NearestStart;
  for (int i = 0; i < std::min(count, ZCollisionBase::DynamicListCapacity); i++) {
    auto* group = dynamic_cast<ZGROUP*>(found[i]);
    if (!group || !group->IsKindOf(GroupTypeId)) continue;
    auto* actor = dynamic_cast<ZActor*>(group->FindChild("ground"));
    if (!actor || !actor->IsKindOf(ActorTypeId) || !actor->IsAlive()) continue;
    ZMat3 actorMat;
    ZVec3 actorPos{};
    actor->GetWorldMatPos(&actorMat, &actorPos);
    // In the box's own axes, to compare with its half extents.
    const ZVec3 local = mat.ParentToLocal(actorPos - centre);
    if (std::fabs(local.x) > halfExtents.x || std::fabs(local.y) > halfExtents.y ||
        std::fabs(local.z) > halfExtents.z)
      continue;
    const float distance = Vec3Distance(actorPos, centre);
    if (distance < best) {
      best = distance;
      nearest = RefOf(actor);
    }
  }
  return nearest;
}

// Movers ---------------------------------------------------------------------------------------------

void ZPlayer::HandleMoveModify(uword data) {
  ZMoveModify* record = ZMsgRecord<ZMoveModify>::From(data);
  if (!record) return;
  if (record->strength > ZMoveModify::PushStrength) {
    if (!IsDead()) PushedByMover(record);
  } else {
    MoveModifyCarry(record);
  }
}

void ZPlayer::PushedByMover(ZMoveModify* record) {
  ZMat3 mat;
  ZVec3 point{}, radii{};
  GetCollisionPlacement(&mat, &point, &radii);
  if (record->mover && GeomOf(GetGroundRef()) == record->mover) return;
  MoveBoxScope boxScope(nullptr, 0);
  ZCollisionBox* box = boxScope.Box();
  ProbeCollision(box, nullptr, point, nullptr, nullptr);
  box->SetEllipsoid(record->endMat, record->endPos, record->radii);
  ZVec3 pushed = point;
  if (!box->CollidePoint(&pushed, radii)) return;
  const ZVec3 moved = record->endPos - record->startPos;
  if (m_collisionEnabled && moved.Length() > Tiny) {
    // The side of the mover that leads: a point already in the thin slab there is left alone.
    const ZVec3 local = record->startMat.ParentToLocal(moved);
    int axis = 0;
    for (int a = 1; a < 3; a++)
      if (local[a] > local[axis]) axis = a;
    ZMat3 moverMat = record->endMat;
    ZVec3 moverPos = record->endPos;
    if (record->mover) record->mover->GetWorldMatPos(&moverMat, &moverPos);
    const float sign = local[axis] < 0.0f ? -1.0f : 1.0f;
    ZVec3 slab = record->radii;
    slab[axis] = SlabRadius;
    box->SetEllipsoid(moverMat, moverPos + AxisOf(moverMat, axis) * (record->radii[axis] * sign), slab);
    ZVec3 unmoved = point;
    if (box->CollidePoint(&unmoved, radii)) return;
    OnPushedByMover(record);
  }
  if (Vec3Distance(pushed, point) > CarryDistance) {
    SetGroundRef(RefOf(record->mover));
    return;
  }
  const float now = EngineSeconds();
  if (now > m_moverUpdateTime)
    SysCom->SetSource(ZSRC)->Printf("ERROR: MoveModify must be updated before zplayer");
  StoreMoverMotion(*record);
}

void ZPlayer::StoreMoverMotion(const ZMoveModify& record) {
  m_moverStartMat = record.startMat;
  m_moverStartPos = record.startPos;
  m_moverEndMat = record.endMat;
  m_moverEndPos = record.endPos;
  m_moverRadii = record.radii;
  m_moverPending = 1;
}

void ZPlayer::MoveModifyCarry(ZMoveModify* record) {
  // The step the mover asks for; the answer starts as no step at all.
  const ZMoveModify asked = *record;
  record->endMat = record->startMat;
  record->endPos = record->startPos;
  record->fraction = 0.0f;
  record->handled = 1;
  ZGEOM* mover = record->mover;
  ZBaseGeom* node = mover ? mover->GetNode() : nullptr;
  const u32 type = mover ? mover->GetTypeId() : 0;
  // Groups cannot be tested against the player: refused like a mover without collision.
  if (!node || !(type & ZBaseGeom::TypeDrawable) || (type & GEOMTYPE_GROUP) ||
      !node->Has(MovementClassMask)) {
    SysCom->SetSource(ZSRC)->Printf(
        "MoveModify from an object which is not a STDOBJ or does not have bg COLI");
    return;
  }
  // The step's resolution: about 1 degree of turn or 0.5 units of travel.
  float c = 1.0f;
  for (int i = 0; i < 3; i++) c = std::min(c, Vec3Dot(asked.startMat.r[i], asked.endMat.r[i]));
  const float a = 1.0f - (c + 1.0f) * 0.5f;
  const float b = 1.0f - (std::cos(MathPi / 180.0f) + 1.0f) * 0.5f;
  const float d = Vec3Distance(asked.endPos, asked.startPos);
  const float f1 = a == 0.0f ? 1.0f : b / a;
  const float f2 = d == 0.0f ? 1.0f : 0.5f / d;
  const float resolution = std::clamp(std::min(f1, f2), 0.0001f, 0.5f);
  ZMat3 playerMat;
  ZVec3 playerPos{}, radii{};
  GetCollisionPlacement(&playerMat, &playerPos, &radii);
  ZCollisionBase* collision = GetRendererCollisionObject();
  float m = 1.0f, f = 0.0f;
  while (m > resolution) {
    f += m;
    ZMat3 atMat;
    ZVec3 atPos{};
    MoverPlacementAt(asked, f, &atMat, &atPos);
    // The player in the frame of the mover's primitive at that placement.
    const ZVec3 local = atMat.ParentToLocal(playerPos - atPos);
    if (EllipsoidHitsPrimitive(collision, node->GetPrimitive(), local, RadiiAlong(atMat, radii))) {
      f -= m;
    } else {
      record->endMat = atMat;
      record->endPos = atPos;
      record->fraction = f;
    }
    m *= 0.5f;
    if (f == 1.0f) break;
  }
}

// Pushing characters ---------------------------------------------------------------------------------

void ZPlayer::PushObjects() {
  m_heavyCount = 0;
  if (!GameData) return;
  ZMat3 mat;
  ZVec3 reference{};
  GetPlacement(&mat, &reference);
  const ZVec3 reach = reference + m_desiredVelocity * (FrameStep() * ZMovement::TicksPerSecond);
  const float halfHeight = GetNode() ? GetNode()->GetBoundSize().y : 0.0f;
  for (ZActorRecord* entry : GameData->actorRecords)
    if (entry) PushEntry(entry, reach, reach.y - halfHeight, reach.y + halfHeight);
}

void ZPlayer::PushEntry(ZActorRecord* entry, const ZVec3& reach, float low, float high) {
  ZActor* character = entry->owner;
  ZGEOM* geom = character ? character->PlacementCarrier() : nullptr;
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  if (!node) return;
  character->FollowCarrierUntilPlaced();
  const s32 clock = SysInterface ? SysInterface->GetClockTime() : 0;
  const ZLnkBoneSlot* root = entry->owner->GetBoneSlot(0);
  const bool blending = root && (root->flags & ZLnkBoneSlot::Blending);
  if (node->Has(ZBaseGeom::Hidden) || !entry->pushable || !m_collisionEnabled || blending) {
    character->PlaceCarrier(entry->mat, entry->position);
    return;
  }
  ZMat3 geomMat;
  ZVec3 geomPos{};
  geom->GetWorldMatPos(&geomMat, &geomPos);
  const float dx = entry->position.x - reach.x, dz = entry->position.z - reach.z;
  const float geomHalf = node->GetBoundSize().y;
  const bool touching = std::sqrt(dx * dx + dz * dz) < entry->pushRadius + TouchReach &&
                        low < geomPos.y + geomHalf && geomPos.y - geomHalf < high;
  if (!touching) {
    if (s32(u32(entry->placedTime) - u32(clock)) < 0) {
      entry->placedTime = clock;
      character->PlaceCarrier(entry->mat, entry->position);
    }
    return;
  }
  ZVec3 placed = entry->position;
  if (entry->pushMass < HeavyMass) {
    placed = PushedPosition(entry, geom);
  } else if (m_heavyCount < MaxHeavyContacts) {
    m_heavy[m_heavyCount++] = entry;
  } else {
    SysCom->SetSource(ZSRC)->Printf("Player: Special movepool full, increase size");
  }
  entry->placedTime = clock;
  character->PlaceCarrier(entry->mat, placed);
}

ZVec3 ZPlayer::PushedPosition(ZActorRecord* entry, ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 reference{};
  GetPlacement(&mat, &reference);
  ZMat3 geomMat;
  ZVec3 geomPos{};
  geom->GetWorldMatPos(&geomMat, &geomPos);
  ZVec3 n = entry->position - reference;
  n.y = 0.0f;
  ZVec3 own = entry->position - geomPos;
  ZVec3 velocity = m_desiredVelocity;
  // A perfectly inelastic contact along n: only the character's share is used.
  ZPairMassProjection pair;
  pair.SetMasses(m_mass, entry->pushMass);
  pair.Project(velocity, own, n);
  ZVec3 target = geomPos + own;
  ZVec3 away = target - reference;
  away.y = 0.0f;
  const float distance = away.Length();
  const float clear = entry->pushRadius + Clearance;
  if (distance < clear) {
    if (distance > 0.0f) {
      target = reference + away * (clear / distance);
      target.y = entry->position.y;
    } else {
      target = geomPos;
    }
  }
  ZROOM* root = EngineDataBase() ? EngineDataBase()->GetRootGroup() : nullptr;
  if (!root) return target;
  const ZVec3 lift = {0.0f, 1.0f, 0.0f};
  ZColiLine wall;
  wall.start = entry->position + lift;
  wall.delta = target - entry->position;
  const float length = wall.delta.Length();
  if (length > 0.0f) wall.delta = wall.delta * ((length + entry->pushRadius) / length);
  const ZVec3 floorAt = target;
  if (root->CollideQueryWithRenderer(&wall, 0, MovementClassMask, 0, 1, 1)) target = geomPos;
  // The character is never pushed off the floor.
  ZColiLine floor;
  floor.start = floorAt + lift;
  floor.delta = {0.0f, -2.0f, 0.0f};
  if (!root->CollideQueryWithRenderer(&floor, 0, MovementClassMask, 0, 1, 1)) target = geomPos;
  return target;
}

void ZPlayer::ClampToHeavyObjects(const ZVec3& pos, ZVec3* velocity, float timeStep) {
  // A step of no time has no end point to keep clear.
  if (timeStep == 0.0f) return;
  for (int i = 0; i < m_heavyCount; i++) {
    const ZActorRecord* heavy = m_heavy[i];
    if (Vec3Dot(heavy->position - pos, *velocity) < 0.0f) continue;
    const ZVec3 end = pos + *velocity * timeStep;
    ZVec3 offset = heavy->position - end;
    offset.y = 0.0f;
    const float distance = offset.Length();
    const float clear = heavy->pushRadius + Clearance;
    if (!(distance < clear)) continue;
    // Out from the character's centre through the end point (back along the move when they meet).
    ZVec3 out = distance > 0.0f ? offset * (-1.0f / distance) : ZVec3{-velocity->x, 0.0f, -velocity->z};
    if (out.NormalizeUnlessZero() == 0.0f) continue;
    const ZVec3 onCircle = heavy->position + out * clear;
    velocity->x = (onCircle.x - pos.x) / timeStep;
    velocity->z = (onCircle.z - pos.z) / timeStep;
  }
}
