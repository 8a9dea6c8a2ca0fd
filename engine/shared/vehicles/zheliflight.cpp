// The helicopter's frame: the path point, the flight (tilt toward the thrust that pulls the craft to
// the path point), the facing, the hover offset, the ground probe and its dust, and the transform.
#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zroom.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/vehicles/zheli.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// The path direction is the chord this far either side of the spline position.
constexpr float ChordDistance = 500.0f;
// The position pull: the correction d = (path point - coasting point) x DistanceScale is turned into
// the thrust d x ThrustGain / dt^2, which the position step turns back by PositionGain x dt^2.
constexpr float DistanceScale = 0.01f;
constexpr float ThrustGain = 5000.0f;
constexpr float PositionGain = 0.02f;
constexpr float ThrustEaseRate = 2.5f;
constexpr float UpEaseRate = 0.5f;
constexpr float FacingEaseRate = 2.0f;
constexpr float OffPathDistance = 1.0f;
// The probe: the scene root's line query, kind 0, movement-class nodes, front faces, static geoms.
constexpr uword ProbeKind = 0, ProbeClassMask = 32, ProbeSurface = 0x200000, ProbeStatic = 1, ProbeMoving = 0;
// Dust: how often the template and probability are looked at again, the height at which the dust
// starts to thin and how fast, and where around the hit point it rises.
constexpr float DustRefreshChance = 0.1f;
constexpr float DustFullHeight = 500.0f;
constexpr float DustThinning = 0.001f;
constexpr float DustLift = 40.0f;
constexpr float DustRadius = 200.0f;
constexpr float TwoPi = 6.2831855f;

const ZVec3 WorldUp = {0.0f, 1.0f, 0.0f};

ZVec3 NormalisedOrZero(const ZVec3& v) { return v.IsZero() ? v : v * (1.0f / v.Length()); }

// The direction leans at most until its height is MinThrustHeight. Raising the height alone and
// normalising again would let it lean further (down to a height of 0.57) the more it leaned before.
ZVec3 LimitTilt(const ZVec3& n) {
  if (n.y >= ZHeli::MinThrustHeight) return n;
  ZVec3 across = NormalisedOrZero({n.x, 0.0f, n.z});
  if (across.IsZero()) return {0.0f, 1.0f, 0.0f};
  float lean = std::sqrt(1.0f - ZHeli::MinThrustHeight * ZHeli::MinThrustHeight);
  return {across.x * lean, ZHeli::MinThrustHeight, across.z * lean};
}

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// One line from the craft to its path point shows where the flight left the path. It belongs to the
// running scene: a new root makes it again; its handle is never saved.
struct OffPathLine {
  u32 root = 0;
  int handle = 0;
};
OffPathLine s_offPathLine;

}  // namespace

void ZHeli::UpdateVehicle() {
  m_pathTarget = m_path->GetWorldPos();
  m_path->GetChord(&m_pathDir, m_path->GetSplinePos(), ChordDistance);
  UpdateRotorPitch();
  u32 self = RefOf(this);
  UpdateWeapons();
  if (!RefAlive(self)) return;
  UpdateFacing();
  UpdateFlight();
  UpdateGroundDust();
  ApplyTransform();
}

void ZHeli::UpdateRotorPitch() {
  ZSoundDllBase* sound = EngineSoundModule();
  ZSoundObject* record = sound && m_rotorSound ? sound->GetSoundObject(m_rotorSound) : nullptr;
  if (!record) return;
  float change = m_path->GetSpeed() * m_rotorPitchPerSpeed;
  // A speed far out of range keeps the pitch where it is rather than wrapping round.
  if (!(change > -1e9f && change < 1e9f)) return;
  s32 pitch = s32(change) + m_rotorPitchBase;
  record->pitchChange = pitch - record->pitch;
  record->pitch = pitch;
}

// Placement -----------------------------------------------------------------------------------------

void ZHeli::PlaceOnSpline() {
  m_homePos = m_path->GetWorldPos();
  ZVec3 facing{};
  m_path->GetTangent(&facing);
  if (ZGEOM* lookAt = GeomOf(m_lookAt)) facing = lookAt->LocalToWorldPoint({0.0f, 0.0f, 0.0f}) - m_homePos;
  facing.y = 0.0f;
  m_facing = NormalisedOrZero(facing);
  m_targetFacing = m_facing;
  m_workPos = m_homePos;
  m_velocity = {};
  m_up = WorldUp;
  m_pitchValue = m_pitchTarget = m_rollValue = m_rollTarget = 0.0f;
  m_smoothedThrust = WorldUp;
  m_facingTurn.Start(m_facing, m_targetFacing);
  ApplyTransform();
}

// Flight ----------------------------------------------------------------------------------------------

void ZHeli::UpdateFlight() {
  float dt = FrameSeconds();
  if (dt < MinFlightStep) return;
  // The thrust that takes the craft from where it coasts to the path point, and holds it up.
  ZVec3 d = (m_pathTarget - (m_homePos + m_velocity * dt)) * DistanceScale;
  float k = ThrustGain / (dt * dt);
  ZVec3 thrust = {d.x * k, d.y * k + LiftThrust, d.z * k};
  ZVec3 n = NormalisedOrZero(thrust);
  if (m_attackMode) {
    // Nose down: the higher the craft, the more, less the tilt it already has.
    ZVec3 axis = NormalisedOrZero(Vec3Cross(m_up, m_facing));
    float a = std::atan(m_heightAboveGround / AttackPitchHeight) - MoveAngleBetween(m_up, WorldUp);
    if (!axis.IsZero()) {
      ZMat3 turn;
      Mat3FromAxisAngle(turn, axis, a);
      n = turn.LocalToParent(n);
    }
  }
  n = LimitTilt(n);
  m_thrustDir = n;
  m_smoothedThrust += (n - m_smoothedThrust) * (dt * ThrustEaseRate);

  // The up axis eases toward the smoothed thrust in the craft's frame, across twice as fast while
  // it leans less than the thrust.
  ZVec3 up = m_homeMat.ParentToLocal(m_up);
  ZVec3 s = m_homeMat.ParentToLocal(m_smoothedThrust);
  float c = dt * UpEaseRate;
  up.x += (s.x - up.x) * (std::fabs(up.x) < std::fabs(s.x) ? c * 2.0f : c);
  up.y += (s.y - up.y) * c;
  up.z += (s.z - up.z) * c;
  ZVec3 upWorld = NormalisedOrZero(m_homeMat.LocalToParent(up));
  if (!upWorld.IsZero()) m_up = upWorld;

  ZVec3 side = NormalisedOrZero(Vec3Cross(m_up, m_facing));
  if (!side.IsZero()) {
    m_homeMat.r[0] = Vec3Cross(side, m_up);
    m_homeMat.r[1] = m_up;
    m_homeMat.r[2] = side;
  }

  // Thrust less weight over the step, then the coasting: together they land on the path point.
  m_homePos += (thrust + ZVec3{0.0f, -LiftThrust, 0.0f}) * (dt * dt * PositionGain);
  m_homePos += m_velocity * dt;
  if ((m_homePos - m_pathTarget).Length() > OffPathDistance) DrawOffPathLine();
  m_velocity = (m_homePos - m_workPos) * (1.0f / dt);
  m_workPos = m_homePos;
}

void ZHeli::DrawOffPathLine() {
  ZROOM* root = RootGroup();
  if (!root) return;
  u32 rootRef = RefOf(root);
  if (s_offPathLine.root == rootRef) root->RemoveDebugLine(s_offPathLine.handle);
  s_offPathLine.root = rootRef;
  s_offPathLine.handle = root->AddDebugLine(m_homePos, m_pathTarget, DebugLineColour);
}

void ZHeli::UpdateHeightPull() {
  if (m_heightPull.Update(&m_heightValue)) m_heightPull.Start(m_heightValue, m_heightTarget, 0.0f);
}

// Facing ----------------------------------------------------------------------------------------------

void ZHeli::UpdateTargetFacing() {
  float dt = FrameSeconds();
  ZVec3 d =
      m_velocity.LengthSq() > MinFlightStep ? NormalisedOrZero(m_velocity) : NormalisedOrZero(m_pathDir);
  if (ZGEOM* lookAt = GeomOf(m_lookAt))
    d = NormalisedOrZero(lookAt->LocalToWorldPoint({0.0f, 0.0f, 0.0f}) - m_homePos);
  d.y = 0.0f;
  m_targetFacing.x += (d.x - m_targetFacing.x) * FacingEaseRate * dt;
  m_targetFacing.y += -m_targetFacing.y * FacingEaseRate * dt;
  m_targetFacing.z += (d.z - m_targetFacing.z) * FacingEaseRate * dt;
}

// The nose turns fastest when it is 90 degrees off.
void ZHeli::UpdateFacing() {
  UpdateTargetFacing();
  float t = std::fabs(std::sin(MoveAngleBetween(m_targetFacing, m_facing))) * FrameSeconds();
  ZVec3 turned{};
  Vec3Slerp(turned, m_facing, m_targetFacing, t, t);
  if (!turned.IsZero()) m_facing = NormalisedOrZero(turned);
}

// Hover and transform -----------------------------------------------------------------------------------

void ZHeli::UpdateHover() {
  for (int i = 0; i < 3; ++i) {
    float value = m_hoverOffset[i];
    bool done = m_hoverPulls[i].Update(&value);
    m_hoverOffset[i] = value;
    if (!done) continue;
    m_hoverTarget[i] = EngineRandomSigned() * m_hoverRange[i];
    m_hoverPulls[i].Start(m_hoverOffset[i], m_hoverTarget[i], 0.0f);
  }
}

void ZHeli::ApplyTransform() {
  UpdateHover();
  ZVec3 o = LocalToWorldDir(m_hoverOffset);
  o.y = std::clamp(o.y, 0.0f, 1e38f);
  SetRootTM(m_homeMat, m_homePos + o);
}

// Ground ------------------------------------------------------------------------------------------------

float ZHeli::GetHeightAboveGround() {
  m_probe = ZColiLine();
  m_probe.start = m_homePos;
  m_probe.delta = {0.0f, -ProbeLength, 0.0f};
  ZROOM* root = RootGroup();
  bool hit = root && root->CollideQueryWithRenderer(&m_probe, ProbeKind, ProbeClassMask, ProbeSurface,
                                                    ProbeStatic, ProbeMoving);
  if (!hit) m_probe = ZColiLine();
  m_heightAboveGround = hit ? std::max(m_homePos.y - m_probe.hitPoint.y, 0.0f) : ProbeLength;
  return m_heightAboveGround;
}

void ZHeli::UpdateGroundDust() {
  GetHeightAboveGround();
  if (GameData && GameData->tyreDustOff) return;
  bool hit = m_probe.hitObject != nullptr;
  if (EngineRandomUnit() < DustRefreshChance && hit) {
    m_dust.emissionProbability =
        1.0f - std::clamp((m_heightAboveGround - DustFullHeight) * DustThinning, 0.0f, 1.0f);
    // The ground's material picks the dust, as under the wheels.
    if (const ZEffectTemplate* ground = CDamper::GroundMaterialOf(m_probe))
      m_dust.Rebind(0, ground->dustTemplate.c_str());
  }
  if (m_heightAboveGround >= ProbeLength) return;
  float w = EngineRandomUnit() * TwoPi;
  ZVec3 around = {std::cos(w), 0.0f, std::sin(w)};
  ZVec3 point = m_probe.hitPoint + ZVec3{0.0f, DustLift, 0.0f} + around * DustRadius;
  m_dust.positionOffset = WorldToLocalPoint(point);
  m_dust.SetDirection(WorldToLocalDir(around));
  m_dust.Update();
}
