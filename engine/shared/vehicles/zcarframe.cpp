// The car's frame: settling in place while something else moves it, following the path without
// its body while not drawn, and otherwise driving on its path with the leading axle on the path
// point; then the player ground hears how the car moved.
#include <algorithm>
#include <cmath>

#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/zcar.h"

namespace {

// The reach and the weight of the move the player ground is told of, and the head room added to
// the body's box.
constexpr float MoveReach = 100.0f;
constexpr float MoveWeight = 1.0f;
constexpr float BoxHeadRoom = 50.0f;
// Below half a fade step the jump offset counts as faded, so float steps end on the 100th frame.
constexpr float JumpFadeEnd = ZCar::JumpFadePerFrame * 0.5f;
constexpr float SteerTurnMinimum = 0.1f;

ZVec3 Flat(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

ZVec3 NormalisedOrZero(const ZVec3& v) { return v.IsZero() ? v : v * (1.0f / v.Length()); }

// The height component of a x b (y is up).
float CrossHeight(const ZVec3& a, const ZVec3& b) { return a.z * b.x - a.x * b.z; }

// The angle from a to b, negative when the turn is about +y.
float SignedAngle(const ZVec3& a, const ZVec3& b) {
  float angle = MoveAngleBetween(a, b);
  return CrossHeight(a, b) > 0.0f ? -angle : angle;
}

ZMat3 LevelFrame(const ZVec3& forward) {
  ZVec3 flat = Flat(forward);
  ZMat3 mat;
  Mat3FromDirection(mat, &flat, nullptr);
  return mat;
}

}  // namespace

void ZCar::UpdateVehicle() {
  ZVehicle::UpdateVehicle();
  if (GetKeepUpdating()) {
    if (IsBodyDrawn()) SettleInPlace();
    return;
  }
  if (!IsBodyDrawn()) {
    FollowPathUndrawn();
    return;
  }
  DriveOnPath();
}

bool ZCar::IsBodyDrawn() {
  ZGEOM* body = GetBody();
  ZBaseGeom* node = body ? body->GetNode() : nullptr;
  return node && node->Has(ZBaseGeom::HasDrawEntry);
}

// Something else moves the car: the undercarriage settles it where it stands.
void ZCar::SettleInPlace() {
  RefreshCache();
  if (m_undercarriageReady)
    m_undercarriage.Update(&m_homeMat, &m_homePos, m_homePos, m_homeMat.r[0], 0.0f, 0.0f, 0.0f, 0.0f);
  SetRootTM(m_homeMat, m_homePos);
}

// Unseen, the car keeps its heading and orientation and only follows the path; its tyres fall quiet.
void ZCar::FollowPathUndrawn() {
  m_skidState = 0;
  UpdateCarSounds();
  m_homePos = m_path->GetWorldPos();
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  SetRootTM(mat, m_homePos);
}

void ZCar::DriveOnPath() {
  UpdateCarSounds();
  UpdateTurnIntensity();
  ZVec3 p = m_path->GetWorldPos();
  // A path far above or below the car (a teleport, a new path) places the car again; this frame
  // goes on with the point it has.
  if (std::fabs(p.y - m_homePos.y) > ReplaceHeight) PlaceOnSpline(m_drivingDirection != DriveBackward);
  if (m_jumpBlend > 0.0f) p = p + m_jumpOffset * m_jumpBlend;
  ZVec3 origin = m_homePos;
  if (m_path->GetMovingState() != MOVE_IDLE) {
    ZVec3 heading = m_heading;
    if (m_drivingDirection == DriveBackward)
      PlaceBackward(p, &origin, &heading);
    else
      PlaceForward(p, &origin, &heading);
    m_steerAngle = std::clamp(m_steerAngle, -MaxSteerAngle, MaxSteerAngle);
    FadeJump();
    m_pathPoint = p;
    m_heading = heading;
  }
  float sign = m_drivingDirection == DriveBackward ? -1.0f : 1.0f;
  ZMat3 mat;
  ZVec3 pos = origin;
  if (m_undercarriageReady)
    m_undercarriage.Update(&mat, &pos, origin, m_heading, m_path->GetSpeed(), m_path->GetAcc(), m_steerAngle,
                           sign);
  else
    Mat3FromDirection(mat, &m_heading, nullptr);
  TellPlayerGround(m_homeMat, m_homePos, mat, pos);
  SetRootTM(mat, pos);
  m_homeMat = mat;
  m_homePos = pos;
}

// The front axle on the path point; the heading runs from the back axle to it.
void ZCar::PlaceForward(const ZVec3& p, ZVec3* origin, ZVec3* heading) {
  ZVec3 rear = NodePosition() - m_heading * m_undercarriage.backAxle;
  *heading = NormalisedOrZero(Flat(p - rear));
  *origin = p - *heading * m_undercarriage.frontAxle;
  ZVec3 t{};
  m_path->GetTangent(&t);
  m_steerAngle = SignedAngle(Flat(t), *heading);
}

// The back axle on the path point, the car facing against the path (turned by what is left of the
// handover's angle); the steering follows how the front axle moved.
void ZCar::PlaceBackward(const ZVec3& p, ZVec3* origin, ZVec3* heading) {
  const float wheelbase = m_undercarriage.frontAxle + m_undercarriage.backAxle;
  ZVec3 t = -FlatTangent();
  if (m_jumpBlend > 0.0f) Vec3RotateEuler(t, {0.0f, m_jumpBlend * m_jumpSteerAngle, 0.0f});
  *heading = t;
  *origin = p + t * m_undercarriage.backAxle;
  ZVec3 d = (m_heading - t) * wheelbase + m_pathPoint - p;
  if (d.Length() > SteerTurnMinimum) m_steerAngle = SignedAngle(t, d);
}

void ZCar::FadeJump() {
  if (!(m_jumpBlend > 0.0f)) return;
  m_jumpBlend -= JumpFadePerFrame;
  if (m_jumpBlend < JumpFadeEnd) m_jumpBlend = 0.0f;
}

void ZCar::UpdateTurnIntensity() {
  m_skidState = m_undercarriage.backWheels[0].skidState;
  float angle = std::fabs(m_path->TurnAngle(m_path->GetSplinePos(), TurnProbeDistance));
  m_turnIntensity = angle > TurnIntensityMinAngle ? m_path->GetSpeed() * 0.002f * angle * 57.295775f : 0.0f;
  m_bottomedOut = m_undercarriage.bottomedOut != 0.0f ? 1 : 0;
}

// A player within reach of the car hears how the car moved, to be carried along.
void ZCar::TellPlayerGround(const ZMat3& oldMat, const ZVec3& oldPos, const ZMat3& newMat,
                            const ZVec3& newPos) {
  ZGEOM* ground = VanguardGround();
  ZGEOM* body = GetBody();
  if (!ground || !body) return;
  ZVec3 local = WorldToLocalPoint(ground->LocalToWorldPoint({0.0f, 0.0f, 0.0f}));
  ZBaseGeom* node = GetNode();
  if (!((local - node->GetBoundCenter()).Length() < node->GetExtent() + PlayerReach)) return;
  ZMat3 bodyMat;
  ZVec3 bodyPos{};
  body->GetWorldMatPos(&bodyMat, &bodyPos);
  WorldToLocalMatPos(&bodyMat, &bodyPos);
  ZMoveModify move;
  move.handled = 0;
  move.mover = body;
  move.strength = MoveReach;
  move.radii = bodyMat.LocalToParent(body->GetNode()->GetBoundSize());
  move.radii.y += BoxHeadRoom;
  move.startMat = LevelFrame(oldMat.r[0]);
  move.startPos = oldPos;
  move.endMat = LevelFrame(newMat.r[0]);
  move.endPos = newPos;
  move.fraction = MoveWeight;
  ZMsgRecord<ZMoveModify> record(&move);
  SendMessage(ground, GetMoveModifyMessage(), record.Data());
}
