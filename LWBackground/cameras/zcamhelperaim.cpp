// The aiming helper's aim side: the aim ray and crosshair each frame, the auto-aim search, the
// weapon's target point, the squad order's ground point and the display's target query. Every
// query goes through the helper's one line record, preset before each use.
#include <algorithm>
#include <cmath>

#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zquerybitsout.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float AimReach = 10000.0f;
constexpr float PrecisionReach = 20000.0f;
constexpr float TraceReach = 25000.0f;
// The cones are compared with Vec3Angle against the aim direction, so each is a half-angle: 24
// degrees here spans 48 degrees from side to side.
constexpr float TargetQueryCone = 0.41887903f;     // 24 degrees
constexpr float PrecisionQueryCone = 0.03490658f;  // 2 degrees
constexpr float CrossHairLagBand = 0.017453292f;   // 1 degree
constexpr float CrossHairMaxX = 0.44f, CrossHairMaxY = 0.46f;
// Both limits are squares because PickWaypoint compares them with LengthSq; a new distance must be
// squared before it goes in here.
constexpr float WaypointNearSq = 640000.0f;   // 800 units
constexpr float WaypointFarSq = 12250000.0f;  // 3500 units
constexpr float WaypointCone = 0.2617994f;    // 15 degrees
constexpr float GroundReach = 6400.0f;
constexpr float GroundTilt = 0.05f;
constexpr float TiltedReach = 6000.0f;
constexpr u32 ViewMask = 16, GroundMask = 2;
constexpr u32 AnyType = 0xFFFFFFFFu, VisibilityType = 0x200000;
constexpr u32 RegistryNodeFlag = 0x1000;

// A point of a character's own frame in world space.
ZVec3 CharacterToWorld(ZGEOM* character, const ZVec3& local) {
  ZMat3 mat;
  ZVec3 position{};
  character->GetWorldMatPos(&mat, &position);
  return position + mat.LocalToParent(local);
}

// The world position of a bone number; false for a missing bone (-1).
bool BoneToWorld(ZCTRLIKLNKOBJ* character, int bone, const ZVec3& raise, ZVec3* out) {
  if (bone < 0) return false;
  ZVec3 local{};
  // The raise is added in the character's own frame before the rotation, so it follows the
  // character when it leans.
  character->GetBonePosition(bone, &local);
  *out = CharacterToWorld(character, local + raise);
  return true;
}

// A zero vector stays zero whatever the length, so a query built from it has no reach.
ZVec3 Scaled(const ZVec3& v, float length) {
  ZVec3 unit = v;
  unit.NormalizeUnlessZero();
  return unit * length;
}

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

}  // namespace

// ---- Query primitives --------------------------------------------------------------------------

bool ZCamHelper::LineQuery(u32 mask, u32 typeMask, u32 flagA, u32 flagB) {
  // Without a database or root group the query counts as a miss, and the two hit members are still
  // rewritten so that no older hit survives.
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  bool hit = false;
  if (root) {
    ZQueryBitsOut scope({Hero()}, mask);
    hit = root->CollideQueryWithRenderer(&m_line, 0, mask, typeMask, flagA, flagB);
  }
  // The record's object pointer is only good now: later readers go through the reference.
  m_hitRef = hit ? ZGEOM::RefOf(m_line.hitObject) : 0;
  // Kept apart from m_hitRef because the struck object may vanish later, while GetHitSurfaceNormal
  // still has the triangle to work from.
  m_lastHit = hit ? 1 : 0;
  return hit;
}

u32 ZCamHelper::TraceRay(ZVec3* end, const ZVec3& start, const ZVec3& vector, u32 mask, u32 flagA,
                         u32 flagB) {
  // The whole record is reset so that nothing of the previous query carries over. The delta is a
  // vector from the start, and its length is the reach.
  m_line = ZColiLine();
  m_line.start = start;
  m_line.delta = vector;
  *end = start + vector;
  if (!LineQuery(mask, AnyType, flagA, flagB)) return 0;
  *end = m_line.hitPoint;
  return m_hitRef;
}

// When nothing lies within 5000 units below, the point stays where the forward move left it. This
// query also replaces the last hit, so a later GetHitSurfaceNormal describes the ground and not
// the surface the aim ray met.
void ZCamHelper::DropToGround(ZVec3* point, const ZVec3& direction, float distance, u32 mask) {
  *point += Scaled(direction, distance);
  m_line = ZColiLine();
  m_line.start = *point;
  m_line.delta = {0.0f, -5000.0f, 0.0f};
  if (LineQuery(mask, AnyType, 1, 0)) *point = m_line.hitPoint;
}

bool ZCamHelper::GetHitSurfaceNormal(ZVec3* out) {
  if (!m_lastHit) return false;
  // The cross product of two triangle edges gives the normal in the object's frame; the object's
  // matrix then turns it into the world. The order of the corners decides which side it points to.
  const ZVec3* t = m_line.hitTriangle;
  ZVec3 normal = Vec3Cross(t[1] - t[0], t[2] - t[0]);
  normal.NormalizeUnlessZero();
  if (ZGEOM* object = ZGEOM::GeomOf(m_hitRef)) {
    ZMat3 mat;
    ZVec3 position{};
    object->GetWorldMatPos(&mat, &position);
    normal = mat.LocalToParent(normal);
  }
  *out = normal;
  return true;
}

// This follows the view angles, which may trail the target angles that AimAlongView uses.
ZVec3 ZCamHelper::TraceAimFromMainCamera(float length) {
  ZVec3 end{};
  TraceRay(&end, m_mainCameraPos, AnglesToDirection(m_viewYaw, m_viewPitch) * length, ViewMask, 1, 0);
  return end;
}

ZPathfinder3* ZCamHelper::HeroPathfinder() {
  return dynamic_cast<ZPathfinder3*>(ZLWGameData::FindNamed(ZPathfinder3::SceneValueName));
}

// ---- Aim ray and crosshair ---------------------------------------------------------------------

void ZCamHelper::AimAlongView() {
  // The direction has unit length here, but later steps store it back scaled to their own reach.
  // Code that reads m_aimDir elsewhere must rely on its direction alone and rescale it first.
  m_aimDir = AnglesToDirection(m_targetYaw, m_targetPitch);
  m_autoAimPoint = m_pivot + m_aimDir * m_autoAimRange;
  m_kept.aimEnd = m_pivot + m_aimDir * AimReach;
}

void ZCamHelper::UpdateAimRay() {
  AimAlongView();
  m_found = m_secondFound = 0;
  // The ray starts at the main camera, so the camera distance is added to the range: with 500 and
  // 3000 it is 3500 units long.
  m_aimDir = Scaled(m_aimDir, CameraDistance() + m_autoAimRange);
  TraceRay(&m_kept.aimEnd, m_mainCameraPos, m_aimDir, ViewMask, 1, 0);
  // The ground point starts as a copy because it is pushed 50 units on and dropped, while aimEnd
  // must stay on the surface for the crosshair.
  m_kept.aimHit = m_kept.aimEnd;
  DropToGround(&m_kept.aimHit, m_aimDir, 50.0f, GroundMask);
  SetCrossHairAt(m_kept.aimEnd);
}

void ZCamHelper::UpdateAimRayMouse() {
  // The view takes the target angles at once, before the matrix is built from them, so no lag is
  // left and the crosshair can sit in the centre.
  m_viewYaw = m_targetYaw, m_viewPitch = m_targetPitch;
  UpdateViewMatrixMouse();
  AimAlongView();
  if (m_found) {
    m_kept.aimEnd = m_autoAimPoint;
    SetAimTargetFrom(m_foundTarget);
  }
  m_autoAimPoint = m_kept.aimEnd;
  SetCrossHairOffset(0.0f, 0.0f);
}

bool ZCamHelper::ProjectToCrossHair(ZVec3* offset, const ZVec3& point) {
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_mainCamera));
  if (!camera) return false;
  ZMat3 mat;
  ZVec3 position{};
  camera->GetWorldMatPos(&mat, &position);
  ZVec3 screen{};
  camera->ProjectToScreen(&screen, mat.ParentToLocal(point - position));
  // A point in the camera's plane projects to no number: the crosshair stays centred on that axis.
  offset->x = std::isnan(screen.x) ? 0.0f : std::clamp(screen.x, -CrossHairMaxX, CrossHairMaxX);
  // The NaN test has to come before the clamp, since std::clamp hands a NaN back unchanged. An
  // ordinary 0.7 becomes 0.46.
  offset->y = std::isnan(screen.y) ? 0.0f : std::clamp(screen.y, -CrossHairMaxY, CrossHairMaxY);
  offset->z = screen.z;
  return true;
}

void ZCamHelper::SetCrossHairAt(const ZVec3& point) {
  ZVec3 offset{};
  if (!ProjectToCrossHair(&offset, point)) return;
  if (m_yawLag <= CrossHairLagBand) offset.x = 0.0f;
  if (m_pitchLag <= CrossHairLagBand) offset.y = 0.0f;
  SetCrossHairOffset(offset.x, offset.y);
}

// ---- Auto aim ----------------------------------------------------------------------------------

u32 ZCamHelper::HeroHostileMask() {
  ZLWHERO* hero = Hero();
  TeamMember* team = hero ? hero->GetTeam() : nullptr;
  return team ? team->GetHostileMask() : 0;
}

ZVec3 ZCamHelper::TargetOrigin() {
  ZVec3 origin = CameraPosition();
  // In this mode the search starts 150 units beyond the camera distance, 650 units ahead of the
  // camera at a distance of 500.
  if (m_pointerMode == 5) origin += Scaled(m_aimDir, CameraDistance() + 150.0f);
  return origin;
}

void ZCamHelper::SetAimTargetFrom(u32 found) {
  // Cleared first, so a reference that is gone, is no character or has no pelvis bone leaves no
  // aim target and the auto-aim point untouched.
  m_aimTarget = 0;
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(found));
  if (!character) return;
  ZVec3 pelvis{};
  if (!BoneToWorld(character, character->GetPelvisBone(), {}, &pelvis)) return;
  m_autoAimPoint = pelvis;
  m_aimTarget = found;
}

bool ZCamHelper::IsTargetCandidate(ZCTRLIKLNKOBJ* character) {
  if (character->IsDead()) return false;
  if (character->GetNode() && (character->GetNode()->GetFlags() & ZBaseGeom::Inactive)) return false;
  if (character == Hero()) return false;
  // A zero team mask turns down every character that has a team record; one without a record skips
  // this test.
  if (TeamMember* team = character->GetTeamMember()) {
    if (!(TeamMember::TeamBit(team->GetTeamId() & 31) & m_teamMask)) return false;
  }
  ZVec3 test{};
  if (!BoneToWorld(character, character->GetHeadBone(), {0.0f, 10.0f, 0.0f}, &test)) return false;
  const ZVec3 origin = TargetOrigin();
  const ZVec3 toTarget = test - origin;
  // The squared range is a separate member from m_autoAimRange, so whoever changes one must change
  // the other, as FindAimTarget does.
  if (toTarget.LengthSq() > m_kept.autoAimRangeSq) return false;
  if (Vec3Angle(toTarget, m_aimDir) > m_autoAimCone) return false;
  // Precision aim skips the line of sight test, so cover does not rule a candidate out. Otherwise
  // the line from the origin to just above the head must hit nothing.
  if (m_precision) return true;
  m_line = ZColiLine();
  m_line.start = origin;
  m_line.delta = toTarget;
  return !LineQuery(ViewMask, VisibilityType, 1, 0);
}

bool ZCamHelper::ConsiderCandidate(ZCTRLIKLNKOBJ* character, float* best) {
  if (!character || !IsTargetCandidate(character)) return false;
  // Candidates are ranked by their angle from the aim direction, seen from the main camera to a
  // point 150 units up the body. Distance plays no part: one 2 degrees off beats a closer one 5
  // degrees off.
  const ZVec3 chest = CharacterToWorld(character, {0.0f, 150.0f, 0.0f}) - m_mainCameraPos;
  const float angle = Vec3Angle(chest, m_aimDir);
  // Written as a negated less-than so that an equal angle keeps the earlier candidate and a NaN is
  // turned down.
  if (!(angle < *best)) return false;
  *best = angle;
  return true;
}

bool ZCamHelper::FindTarget() {
  m_aimTarget = m_foundTarget = 0;
  m_found = 0;
  // Larger than any angle, so the first candidate that passes is taken.
  float best = 1e38f;
  ZCTRLIKLNKOBJ* chosen = nullptr;
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return false;
  for (int i = 0; i < data->actorRecords.count; i++) {
    ZActorRecord* record = data->actorRecords.entries[i];
    ZActor* actor = record ? record->owner : nullptr;
    if (!actor || !actor->GetNode() || !(actor->GetNode()->GetFlags() & RegistryNodeFlag)) continue;
    if (ConsiderCandidate(actor, &best)) chosen = actor;
  }
  // Players compete against the same best angle as the actors, so on a tie the actor stays chosen.
  for (ZPlayer* hero : data->heroes)
    if (ConsiderCandidate(hero, &best)) chosen = hero;
  if (!chosen) return false;
  m_foundTarget = ZGEOM::RefOf(chosen);
  m_found = 1;
  return true;
}

bool ZCamHelper::GetAimTargetPos(ZVec3* out) {
  // FindTarget resets m_found itself. With auto aim off, the result of the last search still
  // decides below.
  if (m_autoAim) {
    m_teamMask = HeroHostileMask();
    if (FindTarget()) SetAimTargetFrom(m_foundTarget);
  }
  if (m_found) {
    *out = m_autoAimPoint;
    return true;
  }
  const float reach = m_precision && m_pointerMode == 4 ? PrecisionReach : AimReach;
  m_aimDir = Scaled(m_aimDir, CameraDistance() + reach);
  TraceRay(&m_kept.aimEnd, TargetOrigin(), m_aimDir, GroundMask, 1, 1);
  *out = m_kept.aimEnd;
  return true;
}

bool ZCamHelper::CheckPointerTarget() {
  const u32 hostile = HeroHostileMask();
  if (m_autoAim) m_teamMask = hostile;
  m_found = 0;
  if (FindTarget()) {
    SetAimTargetFrom(m_foundTarget);
    return true;
  }
  m_line = ZColiLine();
  m_line.start = m_mainCameraPos;
  m_line.delta = Scaled(m_aimDir, CameraDistance() + m_autoAimRange);
  if (!LineQuery(ViewMask, AnyType, 0, 1)) return false;
  auto* actor = dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(m_hitRef));
  // A hostile actor that the search has just turned down must not come back in through the plain
  // ray.
  if (!actor || (TeamMember::TeamBit(actor->GetTeamId()) & hostile)) return false;
  // m_found stays 0 here, so GetAimTargetPos does not take this actor's pelvis as the weapon's
  // point.
  SetAimTargetFrom(m_hitRef);
  return true;
}

u32 ZCamHelper::FindAimTarget() {
  m_teamMask = HeroHostileMask();
  m_autoAimRange = TraceReach;
  m_kept.autoAimRangeSq = TraceReach * TraceReach;
  m_autoAimCone = m_precision ? PrecisionQueryCone : TargetQueryCone;
  // FindTarget also clears m_aimTarget, and nothing here sets it again.
  m_displayTarget = FindTarget() ? m_foundTarget : 0;
  return m_displayTarget;
}

// ---- Squad-order points ------------------------------------------------------------------------

bool ZCamHelper::TraceAimRay(ZVec3* out) {
  const float length = CameraDistance() + TraceReach;
  m_aimDir = Scaled(m_aimDir, length);
  TraceRay(&m_kept.aimEnd, m_mainCameraPos, m_aimDir, ViewMask, 1, 0);
  // A miss is recognised by length: at a camera distance of 500 the ray is 25500 long, and an end
  // beyond 25400 counts as nothing met. aimEnd has changed by then, aimHit has not.
  if ((m_kept.aimEnd - m_mainCameraPos).Length() > length - 100.0f) return false;
  m_kept.aimHit = m_kept.aimEnd;
  DropToGround(&m_kept.aimHit, m_aimDir, 50.0f, GroundMask);
  *out = m_kept.aimHit;
  return true;
}

bool ZCamHelper::GetAimPoint(ZVec3* out) {
  if (!PickWaypoint(out)) PickGroundPoint(out);
  return true;
}

bool ZCamHelper::PickWaypoint(ZVec3* out) {
  const ZVec3 ahead = Horizontal(m_aimDir);
  float best = WaypointFarSq;
  bool found = false;
  for (const ZCamWaypoint& waypoint : m_waypoints) {
    if (!ZGEOM::GeomOf(waypoint.geom)) continue;
    // Range is measured from the pivot in three dimensions, but the cone is tested on the
    // horizontal direction from the aim origin, so height does not affect the angle.
    const float distanceSq = (waypoint.position - m_pivot).LengthSq();
    if (distanceSq < WaypointNearSq || distanceSq > WaypointFarSq) continue;
    if (Vec3Angle(Horizontal(waypoint.position - m_aimOrigin), ahead) > WaypointCone) continue;
    if (!(distanceSq < best)) continue;
    best = distanceSq;
    *out = waypoint.position;
    found = true;
  }
  return found;
}

ZVec3 ZCamHelper::GroundTrace(const ZVec3& start, const ZVec3& vector, float drop) {
  ZVec3 end{};
  TraceRay(&end, start, vector, ViewMask, 1, 0);
  DropToGround(&end, vector, drop, GroundMask);
  return end;
}

void ZCamHelper::PickGroundPoint(ZVec3* out) {
  // Two forward traces are tried, one from 200 units above the pivot to pass over low obstacles
  // and one from 30 below it. Each goes 250 units past its end before dropping, and the farther
  // walkable result wins.
  const ZVec3 ahead = Scaled(Horizontal(m_aimDir), GroundReach);
  const ZVec3 lowStart = m_pivot - ZVec3{0.0f, 30.0f, 0.0f};
  const ZVec3 high = GroundTrace(m_pivot + ZVec3{0.0f, 200.0f, 0.0f}, ahead, 250.0f);
  const ZVec3 low = GroundTrace(lowStart, ahead, 250.0f);
  ZPathfinder3* pathfinder = HeroPathfinder();
  if (!pathfinder) {
    *out = low;
    return;
  }
  const bool highFirst = (high - m_pivot).LengthSq() > (low - m_pivot).LengthSq();
  const ZVec3& first = highFirst ? high : low;
  const ZVec3& second = highFirst ? low : high;
  if (pathfinder->IsWalkable(first)) {
    *out = first;
  } else if (pathfinder->IsWalkable(second)) {
    *out = second;
  } else {
    // The direction is cut back to unit length before tilting, as 0.05 would hardly count against
    // 6400. The ray then sinks about 300 units over its 6000, and its result is used without a
    // walkable test.
    const ZVec3 tilted = Scaled(Scaled(ahead, 1.0f) - ZVec3{0.0f, GroundTilt, 0.0f}, TiltedReach);
    *out = GroundTrace(lowStart, tilted, 50.0f);
  }
}
