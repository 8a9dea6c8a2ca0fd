// The tank's class, its start, the drive and turn requests, and the movement step.
#include "engine/shared/vehicles/ztank.h"

#include <cmath>

#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeommsgforward.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZTank, "ZVehicle", ZTank::TypeId, 0);

namespace {

constexpr float PlaceRaise = 100.0f;
// Outside a turn on the spot the path speed sets how the hull follows the travel: up to 10 only
// the requested turn counts, from there to 50 the travel becomes the turn's target, and above 50
// the heading takes it at once.
constexpr float HullFollowSpeed = 10.0f;
// A shorter step in one frame gives no usable direction and leaves the hull target as it was.
constexpr float HullFollowMinMove = 0.02f;
constexpr float MoveModifyReachMargin = 200.0f;
constexpr float MoveModifyReach = 100.0f;
constexpr float MoveModifyBoxRaise = 50.0f;
constexpr ZTime EnterCameraSettleTicks = 1024;

bool NameMatches(ZGEOM* geom, const char* pattern) {
  return geom->GetName() && WildcardCompare(geom->GetName(), pattern) == 0;
}

// The direction with height 0, of unit length unless it has none.
ZVec3 Flat(const ZVec3& v) {
  // For (3, 4, 4) the flat vector is (3, 0, 4) with length 5, and the result is (0.6, 0, 0.8). A
  // vertical or zero direction stays zero, so callers can get a vector without a direction.
  ZVec3 flat = {v.x, 0.0f, v.z};
  float length = flat.Length();
  return length > 0.0f ? flat * (1.0f / length) : flat;
}

// The first geom of the name below the group, depth first.
ZGEOM* FindBelow(ZGEOM* group, const char* name) {
  ZBaseGeom* node = group ? group->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    // A node without an owner is passed over together with everything below it.
    if (!geom) continue;
    if (NameMatches(geom, name)) return geom;
    if (ZGEOM* found = FindBelow(geom, name)) return found;
  }
  return nullptr;
}

}  // namespace

ZTank::ZTank(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZVehicle(info, name, node),
      m_msgDoneTurning(EngineMessageId("MsgTankDoneTurning")),
      m_msgMoveModify(EngineMessageId("MSG_MOVEMODIFY")) {
  m_turretTurn.SetParams(TurretTurnAcceleration, TurretTurnMinSpeed, TurretTurnMaxSpeed);
  // In radians: 60 degrees a second squared, 30 to 360 degrees a second. A drive or turn request
  // replaces these values.
  m_hullTurn.SetParams(1.0471976f, 0.5235988f, 6.2831855f);
  m_turretTurn.Start(m_turretDirection, m_turretTarget);
  m_hullTurn.Start(m_hullHeading, m_hullTarget);
}

ZTank::~ZTank() = default;

void ZTank::ReadProperties(DBLK* block) {
  ZVehicle::ReadProperties(block);
  // The entries are positional: a single value is the machine gun's, and a first entry of another
  // type leaves both templates as they were.
  for (u32* ref : {&m_machineGunTemplate, &m_cannonTemplate}) {
    if (block->GetType() != DBLK_LONG && block->GetType() != DBLK_GEOMREF) break;
    s32 value = 0;
    block->GetInts(&value, 1);
    *ref = u32(value);
  }
  block->NextGroup();
}

ZItem* ZTank::GetMachineGun() { return dynamic_cast<ZItem*>(GeomOf(m_machineGun)); }
ZItem* ZTank::GetCannon() { return dynamic_cast<ZItem*>(GeomOf(m_cannon)); }

// Preparation ----------------------------------------------------------------------------------------

void ZTank::PreInit() {
  // The reference outlives the object, so after the base call it tells whether the tank still
  // exists; no member may be touched when it does not.
  u32 self = RefOf(this);
  ZVehicle::PreInit();
  if (!RefAlive(self)) return;
  GetWorldMatPos(&m_homeMat, &m_homePos);
  // The turret has to be known before the two boxes, because their positions are converted into
  // its frame.
  FindTurret();
  m_cannonPos = PositionBox("Cannon_PosBox", "WARNING! %s HAS NO CannonPosBox... Using Turret center.");
  m_machineGunPos =
      PositionBox("MachineGun_PosBox", "WARNING! %s HAS NO MachineGunPosBox... Using Turret center.");
}

// The last direct child named like a turret is the turret.
void ZTank::FindTurret() {
  m_turret = 0;
  for (ZBaseGeom* node = GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (!child || !(NameMatches(child, "*Tower*") || NameMatches(child, "*Turret*"))) continue;
    m_turret = RefOf(child);
    // A turret that is not a group is still kept, but PostInit then makes no weapons for it.
    if (!child->IsKindOf(GEOMTYPE_ZGROUP))
      SysCom->SetSource(ZSRC)->Printf("ZTank::ClassInit -> [%s] is not a group!", child->GetShownName());
  }
}

// The box's origin in the turret's frame; the turret's centre without the box or the turret.
ZVec3 ZTank::PositionBox(const char* name, const char* warning) {
  // The whole tank is searched, not just the turret, and the names passed in hold no wildcard, so
  // they must match in full.
  ZGEOM* box = FindBelow(this, name);
  ZGEOM* turret = GetTurret();
  if (!box || !turret) {
    SysCom->SetSource(ZSRC)->Printf(warning, GetShownName());
    return {};
  }
  return turret->WorldToLocalPoint(box->LocalToWorldPoint({}));
}

void ZTank::PostInit() {
  u32 self = RefOf(this);
  ZVehicle::PostInit();
  if (!RefAlive(self)) return;
  if (ZGEOM* turret = GetTurret()) {
    AttachTurretForwarder(turret);
    if (turret->IsKindOf(GEOMTYPE_ZGROUP)) CreateWeapons(turret);
  } else {
    SysCom->SetSource(ZSRC)->Printf("ERROR! %s HAS NO Turret", GetShownName());
    // Should the hook return, the tank runs without turret and weapons.
    CallFatalErrorHook();
    if (!RefAlive(self)) return;
  }
  // Setup comes before the placing, which asks whether the undercarriage is ready.
  m_undercarriage.Setup(this, m_suspension, 0, m_keepUpdating != 0);
  PlaceOnSpline(true);
}

// Messages to the turret's mesh reach the tank.
void ZTank::AttachTurretForwarder(ZGEOM* turret) {
  auto* group = dynamic_cast<ZGROUP*>(turret);
  ZGEOM* mesh = group ? group->FindChild("Turret") : nullptr;
  ZEventBase* routine = mesh ? mesh->CreateEvent("ZGEOM_MsgForward", -1) : nullptr;
  auto* forwarder = dynamic_cast<ZGEOM_MsgForward*>(routine);
  if (!forwarder) return;
  if (!(forwarder->GetFlags() & ROUTINE_INITIALISED)) forwarder->CallTimed(EVENT_INIT, 0, 0);
  forwarder->SetTarget(RefOf(this));
}

void ZTank::CreateWeapons(ZGEOM* turret) {
  if (m_machineGunTemplate) m_machineGun = RefOf(CreateWeapon(m_machineGunTemplate, turret, MachineGunTag));
  if (!m_cannonTemplate) return;
  m_cannon = RefOf(CreateWeapon(m_cannonTemplate, turret, CannonTag));
  auto* weapon = dynamic_cast<ZItemTemplateWeapon*>(ZItem::TemplateOf(m_cannonTemplate));
  if (weapon && weapon->GetType() == CannonWeaponType) m_cannonKind = 1;
}

// Placing ------------------------------------------------------------------------------------------

void ZTank::PlaceOnSpline(bool forward) {
  // When something else moves the tank, its present transform counts; otherwise the path gives
  // position and heading. Backward, a tangent of (0, 0, 1) gives the heading (0, 0, -1), so the
  // rear points along the tangent.
  if (m_keepUpdating) {
    GetWorldMatPos(&m_homeMat, &m_homePos);
    m_hullHeading = Flat(m_homeMat.r[0]);
  } else {
    m_drivingSign = forward ? 1.0f : -1.0f;
    m_homePos = m_path->GetWorldPos();
    ZVec3 tangent{};
    m_path->GetTangent(&tangent);
    m_hullHeading = Flat(tangent * m_drivingSign);
    m_hullTarget = m_hullHeading;
    m_hullTurn.Start(m_hullHeading, m_hullTarget);
  }
  m_homePos.y += PlaceRaise;
  m_turretDirection = m_turretTarget = {0.0f, 0.0f, 1.0f};
  m_turretTurn.Start(m_turretDirection, m_turretTarget);
  if (m_undercarriage.ready) {
    m_undercarriage.Place(m_homePos, m_hullHeading);
    m_undercarriage.GetBodyTransform(&m_homeMat, &m_homePos);
  } else {
    Mat3FromDirection(m_homeMat, &m_hullHeading, nullptr);
    SetRootTM(m_homeMat, m_homePos);
  }
  // Previous and present position start equal, so the next hull turn sees no travel.
  m_workPos = m_homePos;
  m_workMat = m_homeMat;
}

void ZTank::OnEnterCamera() {
  if (m_keepUpdating) {
    if (ZTimeSub(EngineNow(), m_undercarriage.settleUntil) >= 0)
      m_undercarriage.settleUntil = ZTimeAdd(EngineNow(), EnterCameraSettleTicks);
    return;
  }
  if (!m_undercarriage.ready) return;
  ZVec3 place = m_path->GetWorldPos();
  place.y += PlaceRaise;
  m_undercarriage.Place(place, m_hullHeading);
  m_undercarriage.GetBodyTransform(&m_homeMat, &m_homePos);
  // The previous position jumps along, or UpdateHullTurn could take the jump for travel and turn
  // the hull after it.
  m_workPos = m_homePos;
}

void ZTank::SetKeepUpdating(bool on) {
  ZVehicle::SetKeepUpdating(on);
  m_undercarriage.keepUpdating = on ? 1 : 0;
}

void ZTank::UndercarriageHit(float strength, const ZVec3& point) { m_undercarriage.Impact(strength, point); }

// Drive and turn requests --------------------------------------------------------------------------

ZVec3 ZTank::TangentToward(float param) {
  ZVec3 tangent{};
  m_path->GetTangentToward(&tangent, param);
  return Flat(tangent);
}

void ZTank::SetHullTurnParams(float acc, float minSpeed, float maxSpeed) {
  m_hullTurn.SetParams(acc, minSpeed, maxSpeed);
}

// The path is left as it is: the movement step starts it once the hull points the way.
void ZTank::DriveForwardTo(float param, bool brake) {
  // Brake and destination are stored for StartDriving, which hands them to the base vehicle after
  // the turn.
  m_brakeAtDestination = brake ? 1 : 0;
  m_destination = param;
  m_turnState = TURN_BEFORE_FORWARD;
  SetHullTurnParams(0.5235988f, 0.17453292f, 3.1415927f);
  // The running turn is not restarted: UpdateHullTurn takes up the new target when that turn
  // reports done.
  m_hullTarget = TangentToward(param);
  // Ends a turn on the spot, and with it the repeated MsgTankDoneTurning.
  SetScriptValue(0);
}

void ZTank::DriveBackwardTo(float param, bool brake) {
  m_brakeAtDestination = brake ? 1 : 0;
  m_destination = param;
  m_turnState = TURN_BEFORE_BACKWARD;
  SetHullTurnParams(0.5235988f, 0.17453292f, 3.1415927f);
  // The hull's rear is turned toward the destination, so CheckTurnBeforeDriving waits for an angle
  // near 180 degrees.
  m_hullTarget = TangentToward(param) * -1.0f;
  SetScriptValue(0);
}

void ZTank::DriveTo(float destination, bool brake) {
  // From parameter 5 to 2, s is -1; with a path direction of +1 the product is negative, so the
  // tangent is reversed and points toward the destination.
  float s = destination - m_path->GetSplinePos() > 0.0f ? 1.0f : -1.0f;
  ZVec3 tangent{};
  m_path->GetTangent(&tangent);
  if (!(m_path->GetDirection() * s > 0.0f)) tangent = tangent * -1.0f;
  ZVec3 facing = {m_homeMat.r[0].x, 0.0f, m_homeMat.r[0].z};
  // A hull standing exactly across the path gives 0 and drives backward.
  if (Vec3Dot(Flat(tangent), facing) > 0.0f)
    DriveForwardTo(destination, brake);
  else
    DriveBackwardTo(destination, brake);
}

void ZTank::StartDriving(bool forward) {
  if (forward) {
    // The base is named explicitly: a virtual call would come back to the tank's own override and
    // set the turning state again.
    ZVehicle::DriveForwardTo(m_destination, m_brakeAtDestination != 0);
  } else {
    ZVehicle::DriveBackwardTo(m_destination, m_brakeAtDestination != 0);
  }
  m_drivingSign = forward ? 1.0f : -1.0f;
  m_turnState = forward ? DRIVING_FORWARD : DRIVING_BACKWARD;
  SetScriptValue(0);
}

// The vehicle's script value is the turn-on-the-spot flag. The turn starts at once: a turn that was
// still done from before would otherwise report the end of this one before it began.
void ZTank::TurnTo(const ZVec3& direction) {
  if (m_path->GetSpeed() > TurnOnSpotMaxSpeed) return;
  SetScriptValue(1);
  m_hullTarget = Flat(direction);
  // 30 degrees a second squared, up to 360 degrees a second, with a minimum speed of 0.
  SetHullTurnParams(0.5235988f, 0.0f, 6.2831855f);
  m_hullTurn.Start(m_hullHeading, m_hullTarget);
}

void ZTank::TurnToGeom(u32 ref) {
  ZGEOM* geom = GeomOf(ref);
  if (!geom) return;
  TurnTo(geom->LocalToWorldPoint({}) - m_homePos);
}

// The movement ---------------------------------------------------------------------------------------

void ZTank::UpdateHullTurn() {
  bool done = m_hullTurn.Update(&m_hullHeading);
  bool turningOnSpot = GetScriptValue() != 0;
  float speed = m_path->GetSpeed();
  if (!turningOnSpot && speed > HullFollowSpeed) {
    ZVec3 moved = {m_homePos.x - m_workPos.x, 0.0f, m_homePos.z - m_workPos.z};
    if (moved.Length() > HullFollowMinMove) {
      // When reversing, the hull faces against the travel: a move of (0, 0, -2) with sign -1 gives
      // the target (0, 0, 1).
      m_hullTarget = Flat(moved * m_drivingSign);
      if (speed > TurnOnSpotMaxSpeed) m_hullHeading = m_hullTarget;
    }
  }
  if (done) {
    m_hullTarget = Flat(m_hullTarget);
    m_hullTurn.Start(m_hullHeading, m_hullTarget);
    // Not cleared here: the message repeats while the tank stands, until a drive request.
    if (turningOnSpot) SendMessage(this, m_msgDoneTurning, 0);
  }
  m_hullHeading = Flat(m_hullHeading);
}

void ZTank::UpdateMovement() {
  u32 self = RefOf(this);
  UpdateHullTurn();
  // The message sent from the hull turn may have removed the tank, so no member is read before
  // this test.
  if (!RefAlive(self)) return;
  ZGEOM* body = GetBody();
  if (!body) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Tank has no BODY, Tank wil not move.");
  } else {
    ZVec3 origin = m_path->GetWorldPos();
    ZMat3 newMat;
    ZVec3 newPos{};
    // Without a drawn body or a ready undercarriage the hull sits on the path point itself, turned
    // to its heading.
    if (body->GetNode()->Has(ZBaseGeom::HasDrawEntry) && m_undercarriage.ready) {
      m_undercarriage.Update(&newMat, &newPos, origin, m_hullHeading, m_path->GetSpeed(), m_path->GetAcc(),
                             m_drivingSign);
    } else {
      Mat3FromDirection(newMat, &m_hullHeading, nullptr);
      newPos = origin;
    }
    // Sent before the new transform is set, since SendMoveModify measures the player in the tank's
    // present frame; the handler may remove the tank.
    SendMoveModify(m_homeMat, m_homePos, newMat, newPos);
    if (!RefAlive(self)) return;
    SetRootTM(newMat, newPos);
    // The old transform must be saved before it is overwritten: home minus work is the step that
    // the next hull turn reads as travel.
    m_workPos = m_homePos;
    m_workMat = m_homeMat;
    m_homeMat = newMat;
    m_homePos = newPos;
  }
  CheckTurnBeforeDriving();
}

void ZTank::CheckTurnBeforeDriving() {
  if (m_turnState != TURN_BEFORE_FORWARD && m_turnState != TURN_BEFORE_BACKWARD) return;
  bool forward = m_turnState == TURN_BEFORE_FORWARD;
  if (SysInterface)
    SysInterface->DebugText(10, 11, "%s m_vDir[NXT] : %.3f %.3f %.3f", forward ? "F" : "B", m_hullTarget.x,
                            m_hullTarget.y, m_hullTarget.z);
  // The angle is measured to the path's direction toward the destination. Going forward, 0.5
  // degrees starts the path and 2 degrees waits; going backward, 179.5 starts it and 178 waits.
  float angle = MoveAngleBetween(m_hullHeading, TangentToward(m_destination));
  if (forward ? angle < AlignedAngle : angle > ReversedAngle) StartDriving(forward);
}

// The player standing on or against the tank is told how it moved.
void ZTank::SendMoveModify(const ZMat3& oldMat, const ZVec3& oldPos, const ZMat3& newMat,
                           const ZVec3& newPos) {
  ZGEOM* player = VanguardGround();
  ZGEOM* body = GetBody();
  if (!player || !body) return;
  ZBaseGeom* node = GetNode();
  ZVec3 local = WorldToLocalPoint(player->LocalToWorldPoint({}));
  // A bound extent of 300 gives a reach of 500, measured from the bound's centre in the tank's
  // frame.
  if (!(Vec3Distance(local, node->GetBoundCenter()) < node->GetExtent() + MoveModifyReachMargin)) return;
  ZMat3 bodyMat;
  ZVec3 bodyPos{};
  body->GetWorldMatPos(&bodyMat, &bodyPos);
  WorldToLocalMatPos(&bodyMat, &bodyPos);
  ZMoveModify record;
  record.mover = body;
  record.strength = MoveModifyReach;
  record.radii = bodyMat.LocalToParent(body->GetNode()->GetBoundSize());
  record.radii.y += MoveModifyBoxRaise;
  // Only the flat heading goes into the two matrices, so the hull's pitch and roll are left out of
  // the record, while the positions keep their height.
  ZVec3 oldForward = Flat(oldMat.r[0]), newForward = Flat(newMat.r[0]);
  Mat3FromDirection(record.startMat, &oldForward, nullptr);
  record.startPos = oldPos;
  Mat3FromDirection(record.endMat, &newForward, nullptr);
  record.endPos = newPos;
  record.fraction = 1.0f;
  ZMsgRecord<ZMoveModify> scope(&record);
  SendMessage(player, m_msgMoveModify, scope.Data());
}

// Something else moves the tank: the hull settles around where the geom stands.
void ZTank::UpdateKeptStill() {
  if (!GetBody() || !m_undercarriage.ready) return;
  GetWorldMatPos(&m_homeMat, &m_homePos);
  // A copy, because m_homePos is also the output of the update.
  ZVec3 origin = m_homePos;
  m_undercarriage.Update(&m_homeMat, &m_homePos, origin, m_hullHeading, 0.0f, 0.0f, 0.0f);
}

// The frame -------------------------------------------------------------------------------------------

void ZTank::UpdateVehicle() {
  u32 self = RefOf(this);
  ZVehicle::UpdateVehicle();
  if (!RefAlive(self)) return;
  if (m_keepUpdating)
    UpdateKeptStill();
  else
    UpdateMovement();
  if (!RefAlive(self)) return;
  // A demolished tank still moves and settles, but its turret and weapons are no longer worked.
  if (m_demolished) {
    FadeOutTankLoops();
    return;
  }
  UpdateTurret();
  UpdateMachineGun();
  UpdateCannon();
  UpdateTankSounds();
}
