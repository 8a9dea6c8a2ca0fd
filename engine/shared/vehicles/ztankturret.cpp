// The tank's turret, its two weapons and its sounds.
//
// The turret turns in the tank's frame toward the cannon's aim point, or back to the hull's forward
// direction before any cannon target was given and while the tank drives fast without one. Its
// sounds follow the turn with a little hysteresis: the start cue and the turning loop only after
// 0.2 s of turning, the stop cue only after 0.2 s of stillness, both in real time.
#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/ztank.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float HalfPi = 1.5707964f;
constexpr float TurningVolumeBase = 0.25f;
constexpr float TurningLoopDelayShare = 0.75000006f;
constexpr float SpeedUpAcceleration = 50.0f;
constexpr float SpeedUpLowAcceleration = 25.0f;

// Gives null for id 0, without a sound module, or when the module returns no object, so callers
// can test the result instead of the id.
ZSoundObject* SoundObjectOf(u32 soundId) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound && soundId ? sound->GetSoundObject(soundId) : nullptr;
}

// A pitch from a product that may lie far out of range keeps to the integers' ends.
s32 WholePitch(float value) {
  // Only NaN differs from itself. It has to go before the clamp, which would let it through to a
  // conversion with no defined result.
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2 to the power 31; the next one up no longer fits in
  // s32.
  return s32(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

// The turret ----------------------------------------------------------------------------------------

void ZTank::UpdateTurret() {
  ZGEOM* turret = GetTurret();
  if (!turret) return;
  bool hasTarget = GeomOf(m_cannonTarget) != nullptr;
  if (hasTarget) GetGeomCentreByRef(&m_aimPoint, m_cannonTarget);
  ZVec3 target = m_homeMat.r[0];
  // When the target is gone, a slow tank keeps the turret on the last aim point, while above
  // TurretHomeSpeed it turns back to the hull's forward axis.
  if (m_hadCannonTarget && (hasTarget || m_path->GetSpeed() <= TurretHomeSpeed)) {
    ZMat3 turretMat;
    ZVec3 turretPos{};
    turret->GetWorldMatPos(&turretMat, &turretPos);
    target = m_aimPoint - turretPos;
  }
  const ZVec3& up = m_homeMat.r[1];
  // Takes out the part along the tank's up axis, so the turret only turns sideways. With up (0, 1,
  // 0), a target of (3, 4, 0) has a dot product of 4 and becomes (3, 0, 0).
  target = target - up * Vec3Dot(target, up);
  m_turretTarget = WorldToLocalDir(target);
  bool done = m_turretTurn.Update(&m_turretDirection);
  if (ZSoundObject* turning = SoundObjectOf(m_turretTurningSound))
    turning->volumeFactor = std::min(1.0f, m_turretTurn.GetPull().GetSpeed() + TurningVolumeBase);
  UpdateTurretSounds(done);
  ZMat3 mat;
  Mat3FromDirection(mat, &m_turretDirection, nullptr);
  turret->SetMat(mat);
}

// Each of the two timers is cleared by the opposite state, so the delay must pass without a break.
// With frames of 0.08 s the turning time reads 0.08, 0.16 and 0.24, and the sounds start on the
// third frame.
void ZTank::UpdateTurretSounds(bool done) {
  float real = SysInterface ? SysInterface->GetRealFrameDuration() : 0.0f;
  bool playing = SoundObjectOf(m_turretTurningSound) != nullptr;
  if (!playing) m_turretTurningSound = 0;
  if (done) {
    m_turretStopTime += real;
    // A finished turn starts again from the present direction toward the newest target; this is
    // how the turret follows a target that moves on.
    m_turretTurn.Start(m_turretDirection, m_turretTarget);
    if (m_turretStopTime > TurretSoundDelay && playing) {
      FadeOutSound(m_turretTurningSound);
      PlaySound(m_turretStopCue);
      m_turretTurningSound = 0;
    }
    m_turretStartTime = 0.0f;
    return;
  }
  if (!playing) {
    m_turretStartTime += real;
    if (m_turretStartTime > TurretSoundDelay) {
      ZSoundObject* start = SoundObjectOf(PlaySound(m_turretStartCue));
      // The loop waits for three quarters of the start cue's remaining time, 1.5 for a cue with
      // 2.0 left, so it sets in before the cue has ended. Without a start cue it begins at once.
      float delay = start ? start->timeLeft * TurningLoopDelayShare : 0.0f;
      m_turretTurningSound = PlaySound(m_turretTurningCue);
      if (ZSoundObject* turning = SoundObjectOf(m_turretTurningSound)) turning->startDelay = delay;
    }
  }
  m_turretStopTime = 0.0f;
}

// The weapons ---------------------------------------------------------------------------------------

void ZTank::UpdateMachineGun() {
  ZGEOM* turret = GetTurret();
  m_machineGunFiring = false;
  if (!turret) return;
  ZVec3 aim{};
  ZVec3 direction = {0.0f, 0.0f, 1.0f};
  bool inRange = true;
  if (GeomOf(m_machineGunTarget)) {
    ZVec3 muzzle = turret->LocalToWorldPoint(m_machineGunPos);
    GetGeomCentreByRef(&aim, m_machineGunTarget);
    direction = aim - muzzle;
    // Compares squares, which saves the root, and does so before the direction is turned into the
    // turret's frame.
    inRange = Vec3Dot(direction, direction) < m_machineGunRangeSquared;
    direction = turret->WorldToLocalDir(direction);
  }
  // In the turret's frame y points up, so clearing it leaves the gun matrix with a sideways turn
  // only.
  direction.y = 0.0f;
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  m_machineGunFiring = m_machineGunFire && inRange;
  OperateWeapon(GetMachineGun(), aim, mat, m_machineGunPos, m_machineGunFiring, true);
}

void ZTank::UpdateElevationTarget() {
  ZGEOM* turret = GetTurret();
  if (!turret || !GeomOf(m_cannonTarget)) return;
  ZVec3 muzzle = turret->LocalToWorldPoint(m_cannonPos);
  // The angle to the up axis is taken from a quarter turn: a level aim gives 0, one 30 degrees
  // above it about 0.52 rad, and one below it a negative value. The clamp then keeps it within the
  // gun's limits.
  float angle = HalfPi - MoveAngleBetween(m_aimPoint - muzzle, m_homeMat.r[1]);
  m_elevationTarget = std::clamp(angle, MinElevation, MaxElevation);
}

void ZTank::UpdateCannon() {
  m_cannonFiring = false;
  if (!GetTurret()) return;
  UpdateElevationTarget();
  // The elevation moves toward its target by a step that grows with the frame time, so its speed
  // does not depend on the frame rate.
  m_elevation =
      CUnderCarriageTank::TurnToward(m_elevation, m_elevationTarget, MoveFrameSeconds() * ElevationRate);
  ZMat3 identity, mat;
  identity.SetIdentity();
  Mat3FromAxisAngle(mat, identity.r[2], -m_elevation);
  bool farEnough = true;
  if (GeomOf(m_cannonTarget)) {
    ZVec3 gap = m_aimPoint - m_homePos;
    // The distance runs from the tank's own position, not from the muzzle. A target closer than
    // the minimum range holds the fire, but the gun still follows it.
    farEnough = Vec3Dot(gap, gap) > m_cannonMinRangeSquared;
  }
  m_cannonFiring = m_cannonFire && farEnough;
  OperateWeapon(GetCannon(), m_aimPoint, mat, m_cannonPos, m_cannonFiring, m_cannonAims != 0);
}

void ZTank::SetCannonTarget(u32 ref, bool aims) {
  m_cannonTarget = ref;
  m_cannonAims = aims ? 1 : 0;
  // Clearing the target with 0 leaves this flag set, so the turret can stay on the last aim point
  // instead of going home at once.
  if (ref) m_hadCannonTarget = 1;
}

u32 ZTank::SetMachineGunTarget(u32 ref) {
  m_machineGunTarget = IsGeomUsable(ref) ? ref : 0;
  return m_machineGunTarget;
}

// Returns whether the target is usable, not whether the gun fires. Without a usable target the
// flag becomes 0 even when fire is true.
bool ZTank::SetMachineGunFire(bool fire) {
  bool usable = IsGeomUsable(m_machineGunTarget);
  m_machineGunFire = usable && fire ? 1 : 0;
  return usable;
}

// Sounds ----------------------------------------------------------------------------------------------

void ZTank::InitSounds() {
  ZVehicle::InitSounds();
  ZSoundDllBase* sound = EngineSoundModule();
  if (sound && m_soundSet) {
    m_turretStartCue = sound->FindInSoundSet(m_soundSet, "*Turret_Start*");
    m_turretStopCue = sound->FindInSoundSet(m_soundSet, "*Turret_Stop*");
    m_turretTurningCue = sound->FindInSoundSet(m_soundSet, "*Turret_Turning*");
  }
  m_turretTurningSound = 0;
  m_turretStopTime = 0.0f;
}

// Returns 0 without a sound module or a sound set; SoundObjectOf turns that into null, so callers
// need no check of their own.
u32 ZTank::PlayNamed(const char* entryName) {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound || !m_soundSet) return 0;
  return PlaySound(sound->FindInSoundSet(m_soundSet, entryName));
}

u32 ZTank::PlayStartSound() { return PlayNamed("*Start*"); }
u32 ZTank::PlayStopSound() { return PlayNamed("*Stop*"); }
u32 ZTank::PlaySpeedSound() { return PlayNamed("*Speed*"); }

// The ids are cleared along with the fade, so the updates treat both loops as not playing and may
// start new ones.
void ZTank::FadeOutTankLoops() {
  FadeOutSound(m_turretTurningSound);
  m_turretTurningSound = 0;
  FadeOutSound(m_tankRollingSound);
  m_tankRollingSound = 0;
}

void ZTank::StopSounds() {
  ZVehicle::StopSounds();
  FadeOutTankLoops();
}

void ZTank::UpdateTankSounds() {
  if (!EngineSoundModule()) return;
  UpdateRolling();
  UpdateSpeedUp();
}

void ZTank::UpdateRolling() {
  if (m_undercarriage.yawRate > 0.0f) {
    if (!SoundObjectOf(m_tankRollingSound)) m_tankRollingSound = PlaySound(m_rollingEntry);
  } else if (m_tankRollingSound) {
    FadeOutSound(m_tankRollingSound);
    m_tankRollingSound = 0;
  }
}

// One speed-up cue per acceleration phase: the acceleration must drop to 0 or below to arm the next.
void ZTank::UpdateSpeedUp() {
  float acceleration = m_path->GetAcc();
  if (acceleration <= 0.0f) m_speedUpArmed = 1;
  // An acceleration of 20 plays nothing and leaves the cue armed, 30 plays the low cue and 60 the
  // full one.
  if (!m_speedUpArmed || acceleration <= SpeedUpLowAcceleration) return;
  u32 cue = PlayNamed(acceleration > SpeedUpAcceleration ? "*Engine_SpeedUp*" : "*Engine_SpeedUp_Low*");
  if (ZSoundObject* record = SoundObjectOf(cue)) {
    s32 pitch = WholePitch(m_runningPitchFactor * 0.5f * m_path->GetSpeed());
    // The change must be worked out before the old pitch is overwritten: going from 100 to 140
    // stores 40.
    record->pitchChange = pitch - record->pitch;
    record->pitch = pitch;
  }
  if (EngineRandomUnit() > 0.5f) {
    u32 air = PlayNamed("*Air*");
    // A random value of 0.5 gives (500 + 500) * 0.001, a delay of 1 s.
    float delay = (EngineRandomUnit() * 1000.0f + 500.0f) * 0.001f;
    if (ZSoundObject* record = SoundObjectOf(air)) record->startDelay = delay;
  }
  m_speedUpArmed = 0;
}
