// The tracked vehicle: a vehicle whose hull turns on the spot toward the way it is about to drive
// before its path starts, rides on a tank undercarriage, and carries a turret with a cannon and a
// machine gun. Hull heading, turret direction and cannon elevation each turn at a bounded rate.
// Scripts set the targets and the fire flags; the tank aims, checks the ranges and works its two
// weapon items, tells the player's ground object how it moved, and plays engine, turret and track
// sounds.
//
// Turn states: a drive request sets "turning before driving" (1 forward, 3 backward) and leaves the
// path where it is; the movement step starts the path (2 or 4) once the hull points within one
// degree along (or against) the path toward the destination. TurnTo turns the hull on the spot and
// reports the end with MsgTankDoneTurning, repeated every frame the tank stands after it until the
// next drive request (scripts may wait on it).
//
// The turret, the weapons, the targets and the player ground are GeomRefs resolved at each use.
// Without a turret the fatal-error hook is called; should it return, the tank runs without turret
// and weapons. Main thread only.
//
// The class, its start, the drive requests and the movement: ztank.cpp. Turret, weapons and sounds:
// ztankturret.cpp. The save record: ztanksave.cpp.
#pragma once

#include "engine/shared/moveutils/cpulltoangleaccel.h"
#include "engine/shared/vehicles/cundercarriagetank.h"
#include "engine/shared/vehicles/zvehicle.h"

class ZItem;

class ZTank : public ZVehicle {
 public:
  static constexpr u32 TypeId = 0x100BC1;
  static constexpr float DefaultSuspension = 80.0f;
  static constexpr float MachineGunRangeSquared = 1440000.0f;  // 1200 units
  static constexpr float CannonMinRangeSquared = 810000.0f;    // 900 units
  static constexpr float MinElevation = -0.12217305f;          // -7 degrees
  static constexpr float MaxElevation = 1.4835299f;            // 85 degrees
  static constexpr float ElevationRate = 0.05235988f;          // 3 degrees a second
  static constexpr float AlignedAngle = 0.017453292f;          // 1 degree
  static constexpr float ReversedAngle = 3.1241395f;           // 179 degrees
  static constexpr float TurnOnSpotMaxSpeed = 50.0f;
  static constexpr float TurretHomeSpeed = 150.0f;
  static constexpr float TurretSoundDelay = 0.2f;
  // The turret's turn: its acceleration (radians a second squared, 40 degrees) and its least and
  // greatest speed (radians a second).
  static constexpr float TurretTurnAcceleration = 0.6981317f;
  static constexpr float TurretTurnMinSpeed = 0.05235988f;
  static constexpr float TurretTurnMaxSpeed = 12.566371f;
  static constexpr s32 CannonWeaponType = 11;
  static constexpr u32 MachineGunTag = 0x5447756E;
  static constexpr u32 CannonTag = 0x5443616E;

  enum TurnState : s32 {
    TURN_IDLE = 0,
    TURN_BEFORE_FORWARD = 1,
    DRIVING_FORWARD = 2,
    TURN_BEFORE_BACKWARD = 3,
    DRIVING_BACKWARD = 4
  };

  ZTank(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZTank() override;

  // Overrides -------------------------------------------------------------------------------------
  // ZVehicle's record, then the tank's (ztanksave.cpp).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // ZVehicle's preparation, then the turret and the weapon positions.
  void PreInit() override;
  // ZVehicle's start, then the forwarder of the turret, the weapons, the undercarriage and the
  // placement on the path.
  void PostInit() override;
  // After ZVehicle's: machine-gun template and cannon template.
  void ReadProperties(DBLK* block) override;
  void OnEnterCamera() override;
  // The base's sounds, then the three turret cues.
  void InitSounds() override;
  void SetKeepUpdating(bool on) override;
  void UndercarriageHit(float strength, const ZVec3& point) override;
  // ZVehicle's, then the turret turning and rolling sounds fade out.
  void StopSounds() override;
  // ZVehicle's step, the movement, then turret, machine gun, cannon and sounds.
  void UpdateVehicle() override;
  // Turn on the spot first; the path starts once the hull points along it.
  void DriveForwardTo(float param, bool brake) override;
  void DriveBackwardTo(float param, bool brake) override;

  // Tank operations -------------------------------------------------------------------------------
  virtual void UpdateMovement();
  virtual void UpdateHullTurn();
  // TurnTo toward the geom's origin; nothing for a reference to nothing.
  virtual void TurnToGeom(u32 ref);
  // Turns the hull on the spot toward the direction; ignored above path speed 50.
  virtual void TurnTo(const ZVec3& direction);
  virtual void SetCannonTarget(u32 ref, bool aims);
  virtual void SetCannonFire(bool fire) { m_cannonFire = fire ? 1 : 0; }
  virtual void UpdateElevationTarget();
  // The target when usable, else 0 (and no target).
  virtual u32 SetMachineGunTarget(u32 ref);
  // Whether the machine-gun target is usable; without one the flag is cleared.
  virtual bool SetMachineGunFire(bool fire);
  // Sound ids of the sound set's "*Start*", "*Stop*" and "*Speed*"; 0 without a sound module.
  virtual u32 PlayStartSound();
  virtual u32 PlayStopSound();
  virtual u32 PlaySpeedSound();

  // Puts the tank on its path facing forward or backward.
  void PlaceOnSpline(bool forward);
  // Drives forward or backward to the parameter, whichever way the hull faces the destination.
  void DriveTo(float destination, bool brake);

  // Accessors -------------------------------------------------------------------------------------
  const ZVec3& GetHullHeading() const { return m_hullHeading; }
  const ZVec3& GetHullTarget() const { return m_hullTarget; }
  s32 GetTurnState() const { return m_turnState; }
  float GetDrivingSign() const { return m_drivingSign; }
  float GetDestination() const { return m_destination; }
  CUnderCarriageTank& GetUndercarriage() { return m_undercarriage; }
  ZGEOM* GetTurret() { return GeomOf(m_turret); }
  ZItem* GetMachineGun();
  ZItem* GetCannon();
  const ZVec3& GetCannonPos() const { return m_cannonPos; }
  const ZVec3& GetMachineGunPos() const { return m_machineGunPos; }
  const ZVec3& GetAimPoint() const { return m_aimPoint; }
  bool HadCannonTarget() const { return m_hadCannonTarget != 0; }
  bool IsCannonKind() const { return m_cannonKind != 0; }
  u32 GetCannonTarget() const { return m_cannonTarget; }
  bool GetCannonAims() const { return m_cannonAims != 0; }
  u32 GetMachineGunTarget() const { return m_machineGunTarget; }
  const ZVec3& GetTurretDirection() const { return m_turretDirection; }
  const ZVec3& GetTurretTarget() const { return m_turretTarget; }
  float GetElevation() const { return m_elevation; }
  float GetElevationTarget() const { return m_elevationTarget; }
  u32 GetTurretTurningSound() const { return m_turretTurningSound; }
  u32 GetRollingLoop() const { return m_tankRollingSound; }
  float GetTurretStartTime() const { return m_turretStartTime; }
  float GetTurretStopTime() const { return m_turretStopTime; }
  const CPullToAngleAccel& GetHullTurn() const { return m_hullTurn; }
  // The fire decisions of the last frame (in range and asked to).
  bool MachineGunFiredLastFrame() const { return m_machineGunFiring; }
  bool CannonFiredLastFrame() const { return m_cannonFiring; }

 private:
  // Preparation.
  void FindTurret();
  ZVec3 PositionBox(const char* name, const char* warning);
  void AttachTurretForwarder(ZGEOM* turret);
  void CreateWeapons(ZGEOM* turret);
  // The movement.
  void StartDriving(bool forward);
  void SetHullTurnParams(float acc, float minSpeed, float maxSpeed);
  void CheckTurnBeforeDriving();
  void SendMoveModify(const ZMat3& oldMat, const ZVec3& oldPos, const ZMat3& newMat, const ZVec3& newPos);
  void UpdateKeptStill();
  ZVec3 TangentToward(float param);
  // The turret, the weapons and the sounds (ztankturret.cpp).
  void UpdateTurret();
  void UpdateTurretSounds(bool done);
  void UpdateMachineGun();
  void UpdateCannon();
  void UpdateTankSounds();
  void UpdateRolling();
  void UpdateSpeedUp();
  void FadeOutTankLoops();
  u32 PlayNamed(const char* entryName);

  ZVec3 m_hullHeading = {0.0f, 0.0f, 1.0f};
  ZVec3 m_hullTarget = {0.0f, 0.0f, 1.0f};
  float m_drivingSign = 0.0f;
  s32 m_turnState = TURN_IDLE;
  float m_destination = 0.0f;
  u8 m_brakeAtDestination = 1;
  CUnderCarriageTank m_undercarriage;
  float m_suspension = DefaultSuspension;
  u32 m_turret = 0;
  u32 m_machineGunTemplate = 0;
  u32 m_cannonTemplate = 0;
  u32 m_machineGun = 0;
  u32 m_cannon = 0;
  ZVec3 m_cannonPos{};
  ZVec3 m_machineGunPos{};
  ZVec3 m_aimPoint{};
  u8 m_cannonAims = 0;
  u8 m_cannonKind = 0;
  u8 m_hadCannonTarget = 0;
  u32 m_machineGunTarget = 0;
  u32 m_cannonTarget = 0;
  u32 m_machineGunFire = 0;
  float m_machineGunRangeSquared = MachineGunRangeSquared;
  float m_cannonMinRangeSquared = CannonMinRangeSquared;
  u32 m_cannonFire = 0;
  ZVec3 m_turretDirection = {0.0f, 0.0f, 1.0f};
  ZVec3 m_turretTarget = {0.0f, 0.0f, 1.0f};
  CPullToAngleAccel m_turretTurn;
  float m_elevation = 0.0f;
  float m_elevationTarget = 0.0f;
  CPullToAngleAccel m_hullTurn;
  u32 m_reserved = 0;
  u32 m_tankRollingSound = 0;
  u32 m_turretStartCue = 0;
  u32 m_turretStopCue = 0;
  u32 m_turretTurningCue = 0;
  u32 m_turretTurningSound = 0;
  float m_turretStopTime = 0.0f;
  float m_turretStartTime = 0.0f;
  u8 m_speedUpArmed = 1;
  bool m_machineGunFiring = false;
  bool m_cannonFiring = false;
  u16 m_msgDoneTurning = 0;
  u16 m_msgMoveModify = 0;
};
