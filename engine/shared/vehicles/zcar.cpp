// The car's class, its start, placing it on its path, driving forward and backward, its messages
// and its record.
#include "engine/shared/vehicles/zcar.h"

#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCar, "ZVehicle", ZCar::TypeId, 0);

namespace {

constexpr u32 WrongWayColour = 0xFF0000;
// One more second of settling when the camera finds a car that something else moves.
constexpr ZTime EnterCameraSettleTicks = 1024;

ZVec3 Flat(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

// A zero vector comes back as zero instead of being divided by its length.
ZVec3 NormalisedOrZero(const ZVec3& v) { return v.IsZero() ? v : v * (1.0f / v.Length()); }

}  // namespace

ZCar::ZCar(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZVehicle(info, name, node), m_msgSoundStopped(EngineMessageId("MSG_SOUNDNOTIFYSTOPPED")) {}

ZCar::~ZCar() {
  ZEngineDataBase* database = EngineDataBase();
  if (ZROOM* root = database ? database->GetRootGroup() : nullptr) root->RemoveDebugLine(m_wrongWayLine);
}

void ZCar::ReadProperties(DBLK* block) {
  ZVehicle::ReadProperties(block);
  // Each value is read only if the block's current entry has the fitting type; otherwise the
  // member keeps its value. The order, type before suspension, is the order in the block.
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_undercarriageType, 1);
  if (block->GetType() == DBLK_FLOAT || block->GetType() == DBLK_DOUBLE) block->GetFloats(&m_suspension, 1);
  block->NextGroup();
}

// The start ---------------------------------------------------------------------------------------

void ZCar::PostInit() {
  // The reference is taken before the vehicle's start and tested after it, so that no member is
  // touched if the car did not outlive that call.
  u32 self = RefOf(this);
  ZVehicle::PostInit();
  if (!RefAlive(self)) return;
  ClassInit();
  StartWithScript();
}

void ZCar::ClassInit() {
  ZSoundDllBase* sound = EngineSoundModule();
  if (sound && GetSoundSet()) m_runningCue = sound->FindInSoundSet(GetSoundSet(), "*Running*");
  RefreshCache();
}

void ZCar::StartWithScript() {
  m_undercarriageReady =
      m_undercarriage.Setup(this, m_undercarriageType, m_suspension, 0, GetKeepUpdating()) ? 1 : 0;
  // PlaceOnSpline reads the cached matrix and position when something else moves the car, so the
  // cache is brought up to date first.
  RefreshCache();
  PlaceOnSpline(true);
}

void ZCar::SetKeepUpdating(bool on) {
  ZVehicle::SetKeepUpdating(on);
  // The undercarriage holds its own copy of the flag, which has to follow the vehicle's.
  m_undercarriage.keepUpdating = on ? 1 : 0;
}

void ZCar::OnEnterCamera() {
  if (GetKeepUpdating()) {
    ZTime now = EngineNow();
    // A settling period still running is left alone; only one that has ended is started again.
    if (ZTimeSub(now, m_undercarriage.settleUntil) >= 0)
      m_undercarriage.settleUntil = ZTimeAdd(now, EnterCameraSettleTicks);
    return;
  }
  RefreshCache();
  // The driving direction survives the new placement, so a reversing car is put back on its path
  // in reverse.
  PlaceOnSpline(m_drivingDirection != DriveBackward);
  RefreshCache();
}

// Placement ----------------------------------------------------------------------------------------

ZVec3 ZCar::NodePosition() {
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  return pos;
}

ZVec3 ZCar::FlatTangent() {
  ZVec3 tangent{};
  m_path->GetTangent(&tangent);
  // Flattened before it is normalised, so the result has length 1 on the ground plane, or is zero
  // where the path runs straight up or down.
  return NormalisedOrZero(Flat(tangent));
}

void ZCar::PlaceOnSpline(bool forward) {
  // A car moved by something else is settled where it stands: the path is not consulted, and the
  // driving direction stays as it is. The cache supplies the place and then takes the settled
  // body's transform.
  if (GetKeepUpdating()) {
    RefreshCache();
    m_heading = NormalisedOrZero(Flat(m_homeMat.r[0]));
    m_undercarriage.Place(m_homePos, m_heading);
    m_undercarriage.GetBodyTransform(&m_homeMat, &m_homePos);
    return;
  }
  const float front = m_undercarriage.frontAxle, back = m_undercarriage.backAxle;
  // The leading axle is put on the path point and the origin follows from it. With the point at z
  // 1000, the path running toward +z and axles 150 ahead and 130 behind, driving forward puts the
  // origin at 850. In reverse the heading turns to -z and the origin goes to 870, which leaves the
  // back axle at 1000.
  ZVec3 q = m_path->GetWorldPos() + ZVec3{0.0f, PlaceHeight, 0.0f};
  ZVec3 t = FlatTangent();
  ZVec3 origin = q - t * front;
  m_drivingDirection = DriveForward;
  if (!forward) {
    t = -t;
    origin = q + t * back;
    m_drivingDirection = DriveBackward;
  }
  m_heading = t;
  // Without wheels the body follows the path without suspension, facing the way it drives.
  if (!m_undercarriageReady) return;
  m_undercarriage.Place(origin, t);
  m_pathPoint = q;
  m_undercarriage.GetBodyTransform(&m_homeMat, &m_homePos);
}

// Driving --------------------------------------------------------------------------------------------

void ZCar::DriveTo(float param, bool brake) {
  // The tangent is turned so that it points toward the target. From position 10 to parameter 4, s
  // is -1; with a path direction of 1 the product is negative and the tangent flips. A target
  // ahead of the heading is then driven to forward, one behind or exactly abeam backward.
  float s = param - m_path->GetSplinePos() > 0.0f ? 1.0f : -1.0f;
  ZVec3 t{};
  m_path->GetTangent(&t);
  if (!(m_path->GetDirection() * s > 0.0f)) t = -t;
  if (Vec3Dot(t, m_heading) > 0.0f)
    DriveForwardTo(param, brake);
  else
    DriveBackwardTo(param, brake);
}

void ZCar::DriveForwardTo(float param, bool brake) {
  ZVehicle::DriveForwardTo(param, brake);
  ZVec3 t{};
  m_path->GetTangent(&t);
  // A negative product means the path runs against the heading. This only warns and draws the
  // line; the drive goes on.
  if (Vec3Dot(t, m_heading) < 0.0f) {
    SysCom->SetSource(ZSRC)->Printf("WARNING (%s): Trying to drive forward to point behind car",
                                    GetShownName());
    ShowWrongWay();
  }
  // A car already driving forward has its path point at the front axle, so there is nothing to
  // hand over.
  if (m_drivingDirection != DriveBackward) return;
  // The front axle's place is worked out from the geom's present position, before the path
  // position moves.
  HandOver(NodePosition() + m_heading * m_undercarriage.frontAxle);
  m_jumpSteerAngle = 0.0f;
  m_drivingDirection = DriveForward;
  WarnFarHandover();
}

void ZCar::DriveBackwardTo(float param, bool brake) {
  ZVehicle::DriveBackwardTo(param, brake);
  ZVec3 t{};
  m_path->GetTangent(&t);
  if (Vec3Dot(t, m_heading) > 0.0f)
    SysCom->SetSource(ZSRC)->Printf("WARNING (%s): Trying to drive backward to a point in front of the car",
                                    GetShownName());
  if (m_drivingDirection != DriveForward) return;
  HandOver(NodePosition() - m_heading * m_undercarriage.backAxle);
  // Read after the hand-over, so it is the tangent at the new path position. Its reverse is the
  // way the car would face if it were lined up for backing along the path.
  ZVec3 u = -FlatTangent();
  m_jumpSteerAngle = MoveAngleBetween(u, m_heading);
  // Gives the angle its side: with u along +z, a heading 30 degrees toward +x keeps +30 degrees
  // and one toward -x becomes -30.
  if (u.z * m_heading.x - u.x * m_heading.z < 0.0f) m_jumpSteerAngle = -m_jumpSteerAngle;
  m_drivingDirection = DriveBackward;
  WarnFarHandover();
}

// The path position moves by the wheelbase the way the path now runs; the jump offset keeps the car
// where the axle stood.
void ZCar::HandOver(const ZVec3& axle) {
  const float wheelbase = m_undercarriage.frontAxle + m_undercarriage.backAxle;
  // The distance carries the sign of the path's direction: axles at 150 and 130 move the position
  // by 280, or by -280 on a path run backward.
  m_path->SetSplinePos(m_path->ParamAtDistance(wheelbase * m_path->GetDirection()));
  // Must be measured after the move, as it is the gap between the axle and the new path position.
  // Height is left out. The blend of 1 applies the whole gap at first.
  m_jumpOffset = Flat(axle - m_path->GetWorldPos());
  m_jumpBlend = 1.0f;
}

void ZCar::WarnFarHandover() {
  // On a path that fits the car the new position lies close to the axle, so a long offset points
  // to splines that do not line up. The hand-over stands either way.
  float length = m_jumpOffset.Length();
  if (length > FarHandover)
    SysCom->SetSource(ZSRC)->Printf("Warning (%s): SplinePos moved far away (%.3f). Mis-aligned splines?",
                                    GetShownName(), double(length));
}

// One line a car: a new warning moves it.
void ZCar::ShowWrongWay() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  // The old line is removed first, so repeated warnings do not pile up lines in the root group.
  root->RemoveDebugLine(m_wrongWayLine);
  m_wrongWayLine = root->AddDebugLine(m_path->GetWorldPos(), NodePosition(), WrongWayColour);
}

void ZCar::SetScrambleSound(float decibels, float distance, u32 maximum) {
  // Decibels become a linear factor: -20 gives 0.1 and 20 gives 10.
  if (decibels != 0.0f) m_scrambleVolume = std::pow(10.0f, decibels * 0.05f);
  m_scrambleDistance = distance;
  m_scrambleMax = maximum;
}

// Messages -------------------------------------------------------------------------------------------

void* ZCar::OnMessage(u32 message, uword data) {
  // The count is unsigned, so it is lowered only above zero; otherwise it would wrap to a huge
  // number.
  if (message == m_msgSoundStopped && m_scrambleCount > 0) --m_scrambleCount;
  return ZVehicle::OnMessage(message, data);
}

// The record -----------------------------------------------------------------------------------------

bool ZCar::Save(ZSaveGame* writer) {
  // The vehicle's and undercarriage's records come first, and a failure in either ends the save
  // before any of the car's own fields. Load has to keep the same order, field for field.
  if (!ZVehicle::Save(writer) || !m_undercarriage.Save(writer)) return false;
  writer->Write(m_pathPoint)->Write(m_heading)->Write(m_jumpOffset);
  writer->Write(m_jumpSteerAngle)->Write(m_jumpBlend)->Write(m_steerAngle);
  writer->Write(m_skidState)->Write(m_turnIntensity)->Write(m_bottomedOut);
  writer->Write(m_undercarriageType)->Write(m_suspension)->Write(m_undercarriageReady);
  // The sound words are listed in the same order in Load; swapping two here would silently
  // exchange their ids.
  for (u32 word : {m_reservedSounds[0], m_reservedSounds[1], m_runningCue, m_turnSound, m_spinningSound,
                   m_skidSound, m_brakeSound, m_scrambleCue})
    writer->Write(word);
  writer->Write(m_skidPitch)->Write(m_scrambleCount);
  writer->Write(m_scrambleVolume)->Write(m_scrambleDistance);
  writer->Write(m_scrambleMax)->Write(m_speedUpArmed);
  return true;
}

bool ZCar::Load(ZLoadGame* reader) {
  if (!ZVehicle::Load(reader) || !m_undercarriage.Load(reader)) return false;
  for (ZVec3* field : {&m_pathPoint, &m_heading, &m_jumpOffset}) reader->Read(field);
  for (float* field : {&m_jumpSteerAngle, &m_jumpBlend, &m_steerAngle}) reader->Read(field);
  reader->Read(&m_skidState);
  reader->Read(&m_turnIntensity);
  reader->Read(&m_bottomedOut);
  reader->Read(&m_undercarriageType);
  reader->Read(&m_suspension);
  reader->Read(&m_undercarriageReady);
  for (u32* word : {&m_reservedSounds[0], &m_reservedSounds[1], &m_runningCue, &m_turnSound, &m_spinningSound,
                    &m_skidSound, &m_brakeSound, &m_scrambleCue})
    reader->Read(word);
  reader->Read(&m_skidPitch);
  reader->Read(&m_scrambleCount);
  reader->Read(&m_scrambleVolume);
  reader->Read(&m_scrambleDistance);
  reader->Read(&m_scrambleMax);
  reader->Read(&m_speedUpArmed);
  // Read failures are asked for once at the end, so on false the fields may already be partly
  // overwritten.
  return !reader->HasFailed();
}
