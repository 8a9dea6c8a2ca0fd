// The helicopter: a spline mover that flies along its path. Its position follows the path point
// exactly; the attitude makes it look flown: the thrust that would pull the craft from where its
// velocity carries it to the path point, plus the thrust that holds it up, gives a tilt direction
// the up axis eases toward, the nose eases toward the direction of travel (or a look-at target) and
// a small wandering offset makes it hover. In attack mode it pitches forward by its height above the
// ground and fires its nose cannon, two five-barrel wing-gun clusters and up to four rockets. A
// vertical probe under the craft gives the height above the ground and places dust beneath it.
//
// Target, look-at target, pilot box, wing guns and every weapon are GeomRefs resolved at use: a
// geom that goes is none, and a target that goes is no target for the weapons and the aimer. The
// pitch, roll and height pulls and the script values are written by scripts and saved, but take no
// part in the flight. Main thread only.
//
// The class, its start, messages and record: zheli.cpp. Flight, facing, hover and ground:
// zheliflight.cpp. Weapons and sounds: zheliweapons.cpp.
#pragma once

#include "engine/shared/moveutils/caimattarget.h"
#include "engine/shared/moveutils/cpulltoangleaccel.h"
#include "engine/shared/moveutils/cpulltovalueaccel.h"
#include "engine/shared/vehicles/zmoveonspline.h"
#include "engine/shared/zemitterbinding.h"
#include "engine/zstdlib/zcoliline.h"

struct ZProjectileHitRecord;

class ZHeli : public ZMoveOnSpline {
 public:
  static constexpr u32 TypeId = 0x100BC2;
  static constexpr u32 CannonTag = 0x484C5745;
  static constexpr u32 WingGunTag = 0x484C5731;
  static constexpr u32 RocketTag = 0x484C5732;
  static constexpr int BarrelsPerGun = 5;
  static constexpr int MaxRockets = 4;
  static constexpr s32 SniperWeaponKind = 4;
  static constexpr s32 RocketWeaponKind = 7;
  // Frames shorter than this leave the flight as it is.
  static constexpr float MinFlightStep = 1.0f / 8192.0f;
  // The thrust that holds the craft up, and how far the tilt direction may lean (its height).
  static constexpr float LiftThrust = 50000.0f;
  static constexpr float MinThrustHeight = 0.7f;
  // In attack mode the craft pitches forward by atan(height above ground / this).
  static constexpr float AttackPitchHeight = 3500.0f;
  // The probe reaches this far down; nothing within it reads as this height.
  static constexpr float ProbeLength = 1500.0f;
  static constexpr float GunIntervalSeconds = 184.0f / 1024.0f;
  static constexpr float MaxRocketIntervalSeconds = 2.0f;
  static constexpr u32 DebugLineColour = 0xFF0000;

  ZHeli(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZHeli() override = default;

  // Overrides -------------------------------------------------------------------------------------
  // The spline mover's record, then the craft's.
  bool Save(ZSaveGame* writer) override;
  // False when the record runs short. The wing guns are found again among the children.
  bool Load(ZLoadGame* reader) override;
  // The start sequence does not run again after a load.
  void PostLoad() override;
  // The mover's start, then ClassInit, AttachScript and the placement on the path.
  void PostInit() override;
  // ProjectileHit is answered here alone; HitObject notes the hit point and goes on.
  void* OnMessage(u32 message, uword data) override;
  // After the mover's: the weapon template, then (when a geom reference follows) the rocket template.
  void ReadProperties(DBLK* block) override;
  void OnEnterCamera() override { PlaceOnSpline(); }
  // The visibility point lies 500 below the craft's origin.
  float GetVisHeight() override { return -500.0f; }
  void UpdateVehicle() override;

  // Helicopter operations ---------------------------------------------------------------------------
  // Sound cues, the cached transform and the facing.
  virtual void ClassInit();
  // Weapons at the cannon box and wing-gun and rocket children, the pilot box, the dust emitter.
  virtual void AttachScript();
  // On the path point, level, facing along the path (or the look-at target), at rest.
  virtual void PlaceOnSpline();
  virtual void UpdateFlight();
  // Advances the height pull and restarts it when done; the flight does not call it.
  virtual void UpdateHeightPull();
  virtual void UpdateHover();
  // Probes the ground now: the height above the hit, ProbeLength when nothing is within reach.
  virtual float GetHeightAboveGround();
  virtual void UpdateFacing();
  virtual void UpdateTargetFacing();
  // Fire: mode 3, topped up, chambered, triggered and aimed at the point; else released.
  virtual void FireBarrel(ZItem* weapon, bool fire, const ZVec3& aimPoint);
  // Five barrels in a ring of radius 20, 100 behind the gun child; their refs go to out.
  virtual void CreateGunCluster(u32 out[BarrelsPerGun], ZGEOM* gun);
  // A hidden rocket weapon 85 below the child; null without one.
  virtual ZItem* CreateRocket(ZGEOM* node);
  virtual void UpdateWeapons();
  // A sniper hit inside the pilot box sends SE_SniperHit, a rocket SE_RocketHit, to the craft.
  virtual void OnProjectileHit(const ZProjectileHitRecord& hit);
  // A usable target or none; the aimer follows.
  virtual void SetTarget(u32 ref);
  virtual void SetAttackMode(bool on) { m_attackMode = on ? 1 : 0; }
  virtual void SetRotorPitch(s32 base, float perSpeed) {
    m_rotorPitchBase = base;
    m_rotorPitchPerSpeed = perSpeed;
  }
  // Starts the rotor loop once and answers its sound id.
  u32 StartRotor();
  // Fades the rotor loop out and forgets it.
  void StopRotor();

  // Accessors, and the fields scripts write -----------------------------------------------------------
  const ZVec3& GetFacing() const { return m_facing; }
  const ZVec3& GetTargetFacing() const { return m_targetFacing; }
  const ZVec3& GetVelocity() const { return m_velocity; }
  const ZVec3& GetUp() const { return m_up; }
  const ZVec3& GetSmoothedThrust() const { return m_smoothedThrust; }
  // The tilt direction of the last flight step, before smoothing (not saved).
  const ZVec3& GetThrustDirection() const { return m_thrustDir; }
  const ZVec3& GetPathTarget() const { return m_pathTarget; }
  const ZVec3& GetCachedPos() const { return m_homePos; }
  const ZVec3& GetHoverOffset() const { return m_hoverOffset; }
  ZVec3& HoverRange() { return m_hoverRange; }
  u32& LookAtTarget() { return m_lookAt; }
  void SetHeightTarget(float height) { m_heightTarget = height; }
  float GetHeightTarget() const { return m_heightTarget; }
  void SetRollPitchTargets(float roll, float pitch) {
    m_rollTarget = roll;
    m_pitchTarget = pitch;
  }
  float GetRollTarget() const { return m_rollTarget; }
  float GetPitchTarget() const { return m_pitchTarget; }
  CPullToValueAccel& HeightPull() { return m_heightPull; }
  CPullToValueAccel& HoverPull(int axis) { return m_hoverPulls[axis]; }
  CPullToValueAccel& RollPull() { return m_rollPull; }
  CPullToValueAccel& PitchPull() { return m_pitchPull; }
  CPullToAngleAccel& FacingTurn() { return m_facingTurn; }
  // The three values scripts set beside the facing, roll and pitch pulls.
  float& ScriptValue(int i) { return m_scriptValues[i]; }
  float GetHeight() const { return m_heightAboveGround; }
  u32 GetTarget() const { return m_target; }
  bool IsAttackMode() const { return m_attackMode != 0; }
  ZItem* GetCannon();
  ZItem* GetRightBarrel(int i);
  ZItem* GetLeftBarrel(int i);
  ZItem* GetRocket(int i);
  s32 GetRocketCount() const { return m_rocketCount; }
  u32 GetPilotBox() const { return m_pilotBox; }
  u32 GetWeaponTemplate() const { return m_weaponTemplate; }
  u32 GetRocketTemplate() const { return m_rocketTemplate; }
  const ZVec3& GetCannonPosition() const { return m_cannonPos; }
  const ZVec3& GetLastHitPoint() const { return m_lastHitPoint; }
  ZEmitterBinding& GetDust() { return m_dust; }
  const ZColiLine& GetProbe() const { return m_probe; }
  u32 GetRotorSound() const { return m_rotorSound; }
  u32 GetGunSound(bool left) const { return left ? m_leftGunSound : m_rightGunSound; }
  CAimAtTarget& GetAimer() { return m_aimer; }

 protected:
  // The game time in seconds at which each weapon fires next.
  float m_leftGunTime = 0.0f;
  float m_rightGunTime = 0.0f;
  float m_rocketTime = 0.0f;
  float m_heightAboveGround = 1e38f;

 private:
  void RefreshCache();
  void FindWingGuns();
  // The step after every flight step and placement: hover, then the node.
  void ApplyTransform();
  void UpdateGroundDust();
  void DrawOffPathLine();
  void UpdateRotorPitch();
  void UpdateGunSounds();
  void StartGunSound(u32 gun, u32* sound, s32 pitch, float delay);
  void FireCluster(const u32 barrels[BarrelsPerGun], s32* index, ZGEOM* target);
  void FireRocket(ZGEOM* target);
  // The target when it still resolves; a target that went is dropped, for the aimer too.
  ZGEOM* LiveTarget();
  // The world point in the craft's frame with its x replaced, back in the world.
  ZVec3 AimAcross(const ZVec3& world, float x);

  ZVec3 m_facing = {0.0f, 0.0f, 1.0f};
  ZVec3 m_targetFacing = {0.0f, 0.0f, 1.0f};
  float m_pitchValue = 0.0f, m_pitchTarget = 0.0f, m_rollValue = 0.0f, m_rollTarget = 0.0f;
  ZVec3 m_velocity{};
  ZVec3 m_pathTarget{};
  ZVec3 m_pathDir{};
  ZVec3 m_up = {0.0f, 1.0f, 0.0f};
  float m_heightValue = 0.0f, m_heightTarget = 0.0f;
  ZVec3 m_hoverOffset{};
  ZVec3 m_hoverTarget{};
  ZVec3 m_hoverRange{};
  CPullToValueAccel m_heightPull;
  CPullToValueAccel m_hoverPulls[3];
  float m_scriptValues[3] = {};
  u32 m_lookAt = 0;
  CPullToAngleAccel m_facingTurn;
  CPullToValueAccel m_rollPull;
  CPullToValueAccel m_pitchPull;
  ZVec3 m_smoothedThrust = {0.0f, 1.0f, 0.0f};
  ZVec3 m_thrustDir = {0.0f, 1.0f, 0.0f};
  u32 m_target = 0;
  u32 m_cannon = 0;
  u32 m_leftGun = 0;
  u32 m_rightGun = 0;
  u32 m_rightBarrels[BarrelsPerGun] = {};
  u32 m_leftBarrels[BarrelsPerGun] = {};
  u32 m_rockets[MaxRockets] = {};
  s32 m_rocketCount = 0;
  u32 m_weaponTemplate = 0;
  u32 m_rocketTemplate = 0;
  s32 m_rightBarrelIndex = 0;
  s32 m_leftBarrelIndex = 0;
  ZVec3 m_cannonPos{};
  u8 m_attackMode = 0;
  u32 m_pilotBox = 0;
  ZVec3 m_lastHitPoint = {1e38f, 1e38f, 1e38f};
  u32 m_rotorCue = 0;
  u32 m_gunCue = 0;
  u32 m_rotorSound = 0;
  u32 m_rightGunSound = 0;
  u32 m_leftGunSound = 0;
  s32 m_rotorPitchBase = 0;
  float m_rotorPitchPerSpeed = 0.0f;
  ZEmitterBinding m_dust;
  ZColiLine m_probe;
  float m_probeValue = -1e38f;
  CAimAtTarget m_aimer;

  u16 m_msgRocketHit = 0;
  u16 m_msgSniperHit = 0;
  u16 m_msgHitObject = 0;
};
