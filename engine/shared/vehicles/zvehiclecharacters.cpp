// The vehicle and the characters in its way: the boxes ahead of it, the warnings and the hit.
//
// A character is judged by where it is heading (its move target), not where it stands: one that is
// about to step into the road is warned in time. The side points it hears are the two places beside
// the box's frame, twice the near half-width out, at the character's own height and distance along.
#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/vehiclemessages.h"
#include "engine/shared/vehicles/zvehicle.h"

namespace {

// Close to one over the square root of two, so a push with this much sideways and this much along
// has a length of about 1 (1.004).
constexpr float PushComponent = 0.71f;

// A point lying exactly on a face counts as inside, and a coordinate that is not a number fails
// its comparison and counts as outside.
bool InsideInclusive(const ZVec3& local, const ZVec3& half) {
  return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
}

}  // namespace

// The boxes and the front point are placed once and then serve each character looked at in this
// frame. The characters take turns: m_characterIndex carries over to the next frame, so a long
// list is covered over several frames.
void ZVehicle::CheckCharacters() {
  if (!m_nearCheck || !GameData || GameData->actorRecords.Size() == 0) return;
  PlaceFrontBox();
  PlaceLastBox();
  UpdateFrontPoint();
  u32 self = RefOf(this);
  for (int i = 0; i < CharactersPerFrame && RefAlive(self); ++i) {
    // The list may have shrunk since the last frame.
    int count = GameData ? GameData->actorRecords.Size() : 0;
    if (count == 0) return;
    // Wraps at the end of the list and also catches an index left too high by a shorter list: with
    // 5 records, index 5 becomes 0.
    if (m_characterIndex < 0 || m_characterIndex >= count) m_characterIndex = 0;
    ZActorRecord* record = GameData->actorRecords.entries[m_characterIndex];
    ZActor* actor = record ? record->owner : nullptr;
    m_character = RefOf(actor);
    if (actor) actor->GetMoveTarget(&m_characterTarget);
    CheckCharacter();
    ++m_characterIndex;
  }
}

// The path position is a fraction of the path's length, so the distance is divided by the length
// first: 500 ahead on a path of 2000 adds 0.25 when the direction is 1. A path no longer than
// ArrivalDistance is not divided by, and the box then stays at the current position. The box turns
// with the path at that point, not with the vehicle.
void ZVehicle::PlaceBoxAhead(float distance, ZMat3* mat, ZVec3* pos) {
  float length = m_path->GetLength();
  float param = m_path->GetSplinePos();
  if (length > ArrivalDistance) param += distance / length * m_path->GetDirection();
  ZVec3 tangent{};
  m_path->GetPointTangent(pos, &tangent, MoveClampParam(param));
  Mat3FromDirection(*mat, &tangent, nullptr);
}

// A slow vehicle has the box on itself. Otherwise the box lies as far ahead as the vehicle drives
// in m_frontBoxTime, so speed 400 and time 1.5 give 600 before the limits. The upper limit is
// applied last and wins over the lower one.
void ZVehicle::PlaceFrontBox() {
  float speed = m_path->GetSpeed();
  if (speed < FrontBoxMinSpeed) {
    GetWorldMatPos(&m_frontBoxMat, &m_frontBoxPos);
    return;
  }
  float distance = std::min(std::max(speed * m_frontBoxTime, m_nearHalf.z), MaxFrontBoxDistance);
  PlaceBoxAhead(distance, &m_frontBoxMat, &m_frontBoxPos);
}

void ZVehicle::PlaceLastBox() { PlaceBoxAhead(LastBoxDistance, &m_lastBoxMat, &m_lastBoxPos); }

// Half the body's length from the vehicle's position along the path. Character distances are
// measured from here, and the hit message carries the point.
void ZVehicle::UpdateFrontPoint() {
  ZMat3 mat;
  ZVec3 pos{}, tangent{};
  GetWorldMatPos(&mat, &pos);
  m_path->GetTangent(&tangent);
  m_frontPoint = pos + tangent * m_bodyHalf.z;
}

void ZVehicle::CheckCharacter() {
  auto* actor = dynamic_cast<ZActor*>(GeomOf(m_character));
  if (!actor || actor->IsDead() || actor->GetNode()->Has(ZBaseGeom::Inactive)) return;
  m_characterDistance = (m_characterTarget - m_frontPoint).Length();
  // Written as a negated comparison so that a distance that is not a number is turned away too.
  if (!(m_characterDistance <= MaxWarnDistance)) return;
  // The messages sent below may lead to the character's removal, so its reference is kept here and
  // resolved again before each further step.
  u32 character = m_character;
  WarnInFrontBox();
  if (!GeomOf(character)) return;
  // The last box is tried only when the bumper test fails, so one check sends at most one last
  // call. A hit is considered only after one of the two has succeeded; the front box alone never
  // leads to it.
  if (WarnAtBumper() || WarnInLastBox()) {
    if (GeomOf(character)) HitCharacter();
  }
}

// The position is taken off before the rotation is undone, the reverse of the order in SendNear,
// which rotates and then adds it.
ZVec3 ZVehicle::InFrame(const ZMat3& mat, const ZVec3& pos, const ZVec3& world) const {
  return mat.ParentToLocal(world - pos);
}

void ZVehicle::SendToCharacter(u16 message, uword data) {
  if (ZGEOM* character = GeomOf(m_character)) SendMessage(character, message, data);
}

// With a near half-width of 150 the points lie at 300 and -300 across the box. The character's own
// sideways offset is not used; its height and distance along are kept.
void ZVehicle::SendNear(const ZMat3& mat, const ZVec3& pos, const ZVec3& local) {
  float side = 2.0f * m_nearHalf.x;
  VehicleNearRecord near;
  near.right = mat.LocalToParent({side, local.y, local.z}) + pos;
  near.left = mat.LocalToParent({-side, local.y, local.z}) + pos;
  near.vehicle = RefOf(this);
  ZMsgRecord<VehicleNearRecord> record(&near);
  SendToCharacter(m_msgNear, record.Data());
}

void ZVehicle::SendLastCall(float value) {
  VehicleLastCallRecord call;
  call.value = value;
  call.vehicle = RefOf(this);
  ZMsgRecord<VehicleLastCallRecord> record(&call);
  SendToCharacter(m_msgLastCall, record.Data());
}

void ZVehicle::WarnInFrontBox() {
  ZVec3 local = InFrame(m_frontBoxMat, m_frontBoxPos, m_characterTarget);
  if (InsideInclusive(local, m_nearHalf)) SendNear(m_frontBoxMat, m_frontBoxPos, local);
}

bool ZVehicle::WarnAtBumper() {
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  ZVec3 local = InFrame(mat, pos, m_characterTarget);
  // Strict comparisons: unlike in the other boxes, a target exactly on a face is outside. The box
  // is as wide and high as the near box but only as long as the body.
  if (!(std::fabs(local.x) < m_nearHalf.x && std::fabs(local.y) < m_nearHalf.y &&
        std::fabs(local.z) < m_bodyHalf.z))
    return false;
  SendLastCall(BumperLastCall);
  SendNear(mat, pos, local);
  return true;
}

bool ZVehicle::WarnInLastBox() {
  ZVec3 local = InFrame(m_lastBoxMat, m_lastBoxPos, m_characterTarget);
  if (!InsideInclusive(local, m_nearHalf)) return false;
  // Sends the distance CheckCharacter has just measured from the front point, where the bumper
  // case sends a fixed value.
  SendLastCall(m_characterDistance);
  SendNear(m_lastBoxMat, m_lastBoxPos, local);
  return true;
}

void ZVehicle::HitCharacter() {
  ZGEOM* character = GeomOf(m_character);
  if (!character) return;
  ZMat3 mat, characterMat;
  ZVec3 pos{}, characterPos{};
  GetWorldMatPos(&mat, &pos);
  character->GetWorldMatPos(&characterMat, &characterPos);
  // The warnings go by the move target, but the hit goes by where the character really is. It must
  // be within the body's width and length; the height limit is that of the near box.
  ZVec3 local = InFrame(mat, pos, characterPos);
  if (!(std::fabs(local.x) <= m_bodyHalf.x && std::fabs(local.y) <= m_nearHalf.y &&
        std::fabs(local.z) <= m_bodyHalf.z))
    return;
  VehicleHitRecord hit;
  hit.frontPoint = m_frontPoint;
  // Pushes to the side the character is already on and along the frame's z axis: at local x 20 the
  // push is (0.71, 0, 0.71), at -20 or exactly 0 it is (-0.71, 0, 0.71).
  ZVec3 push = {local.x > 0.0f ? PushComponent : -PushComponent, 0.0f, PushComponent};
  hit.pushDirection = mat.LocalToParent(push);
  hit.speed = m_path->GetSpeed();
  hit.vehicle = RefOf(this);
  ZMsgRecord<VehicleHitRecord> record(&hit);
  SendToCharacter(m_msgHit, record.Data());
}
