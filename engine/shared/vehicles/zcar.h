// The car: a vehicle that rides on its wheels through the car undercarriage and steers like a real
// car. The spline point it follows (the path point) is held by its leading axle, the front one when
// driving forward and the back one in reverse; the heading is the line from the trailing axle to that
// point. A change of driving direction hands the path point to the other axle and keeps the car
// where it is: the path's position jumps by the wheelbase, and the jump offset, faded out over 100
// moving frames, covers the difference. The car plays its engine, tyre, horn and suspension sounds
// from its sound set and tells the player's ground object each frame how it moved, so a player
// standing on it is carried along.
//
// Driving direction is never saved: every placement sets it. Sound ids are looked up at every use;
// an id whose sound ended is forgotten. The player ground is found through the scene's
// "VanguardGround" value at every use. Main thread only.
//
// The class, its start, placement and driving: zcar.cpp. The frame: zcarframe.cpp. The sounds:
// zcarsounds.cpp.
#pragma once

#include "engine/shared/vehicles/cundercarriagecar.h"
#include "engine/shared/vehicles/zvehicle.h"

class ZCar : public ZVehicle {
 public:
  static constexpr u32 TypeId = 0x100BBF;
  enum : s32 { DriveForward = 0, DriveBackward = 1 };
  static constexpr float MaxSteerAngle = 0.7853982f;  // 45 degrees
  static constexpr float JumpFadePerFrame = 0.01f;
  // A path point this far above or below the car places the car on the path again.
  static constexpr float ReplaceHeight = 300.0f;
  // The path point of a placement stands this far above the path.
  static constexpr float PlaceHeight = 100.0f;
  static constexpr float FarHandover = 100.0f;
  // The turn cue starts above 10 degrees of turn over the next 50 units.
  static constexpr float TurnCueAngle = 0.17453293f;
  static constexpr float TurnProbeDistance = 50.0f;
  static constexpr float TurnIntensityMinAngle = 0.034906585f;  // 2 degrees
  static constexpr float HornDistance = 900.0f;
  // Beyond the car node's extent by this much, the player is not told how the car moved.
  static constexpr float PlayerReach = 200.0f;
  static constexpr float DefaultSuspension = 120.0f;
  static constexpr u32 DefaultScrambleMax = 3;

  ZCar(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZCar() override;

  // Overrides -------------------------------------------------------------------------------------
  // The vehicle's record, the undercarriage's, then the car's (zcarframe.cpp).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The vehicle's, then the car's start: ClassInit, then StartWithScript.
  void PostInit() override;
  // A stopped sound lowers the scramble count; every message then goes to the vehicle.
  void* OnMessage(u32 message, uword data) override;
  // After the vehicle's: undercarriage type, suspension parameter.
  void ReadProperties(DBLK* block) override;
  void OnEnterCamera() override;
  void SetKeepUpdating(bool on) override;
  void UndercarriageHit(float strength, const ZVec3& point) override {
    m_undercarriage.Impact(strength, point);
  }
  // The per-frame movement step (zcarframe.cpp).
  void UpdateVehicle() override;
  // Both hand the path point to the other axle when the driving direction changes.
  void DriveForwardTo(float param, bool brake) override;
  void DriveBackwardTo(float param, bool brake) override;

  // Car operations --------------------------------------------------------------------------------
  // The sound entries and the cached placement; the armoured car adds its cannon.
  virtual void ClassInit();
  // The undercarriage is set up and the car placed forward on its path; the armoured car adds its
  // weapon.
  virtual void StartWithScript();
  // Puts the car onto its path facing forward or backward (only with a ready undercarriage, unless
  // something else moves it).
  virtual void PlaceOnSpline(bool forward);
  // Each plays its sound-set entry and answers the sound id; 0 without a sound module or entry.
  virtual u32 PlayStartSound() { return PlayCue("*Start*"); }
  virtual u32 PlayStopSound() { return PlayCue("*Stop*"); }
  virtual u32 PlaySpeedSound() { return PlayCue("*Speed*"); }
  virtual u32 PlayAirSound() { return PlayCue("*Air*"); }
  virtual u32 PlayGearSound() { return PlayCue("*Gear*"); }
  virtual void EmptyHook() {}
  virtual void SetSkidPitch(s32 pitch) { m_skidPitch = u32(pitch); }
  // Volume in decibels (exactly 0 keeps the volume), distance factor, the most scramble sounds.
  virtual void SetScrambleSound(float decibels, float distance, u32 maximum);
  // Forward or backward to the parameter, whichever way the car faces it.
  virtual void DriveTo(float param, bool brake);

  // Accessors -------------------------------------------------------------------------------------
  CUnderCarriageCar& GetUndercarriage() { return m_undercarriage; }
  bool IsUndercarriageReady() const { return m_undercarriageReady != 0; }
  s32 GetDrivingDirection() const { return m_drivingDirection; }
  const ZVec3& GetPathPoint() const { return m_pathPoint; }
  const ZVec3& GetHeading() const { return m_heading; }
  const ZVec3& GetJumpOffset() const { return m_jumpOffset; }
  float GetJumpBlend() const { return m_jumpBlend; }
  float GetJumpSteerAngle() const { return m_jumpSteerAngle; }
  float GetSteerAngle() const { return m_steerAngle; }
  s32 GetSkidState() const { return m_skidState; }
  float GetTurnIntensity() const { return m_turnIntensity; }
  bool IsBottomedOut() const { return m_bottomedOut != 0; }
  s32 GetUndercarriageType() const { return m_undercarriageType; }
  float GetSuspensionParameter() const { return m_suspension; }
  u32 GetScrambleCount() const { return m_scrambleCount; }
  u32 GetSkidPitch() const { return m_skidPitch; }
  float GetScrambleVolume() const { return m_scrambleVolume; }
  float GetScrambleDistance() const { return m_scrambleDistance; }
  u32 GetScrambleMax() const { return m_scrambleMax; }
  bool IsSpeedUpArmed() const { return m_speedUpArmed != 0; }
  u32 GetTurnSound() const { return m_turnSound; }
  u32 GetSpinningSound() const { return m_spinningSound; }
  u32 GetSkidSound() const { return m_skidSound; }
  u32 GetBrakeSound() const { return m_brakeSound; }
  const ZMat3& GetCachedMat() const { return m_homeMat; }
  const ZVec3& GetCachedPos() const { return m_homePos; }

 protected:
  // The cached world matrix and position from the geom.
  void RefreshCache() { GetWorldMatPos(&m_homeMat, &m_homePos); }
  // The sound-set entry played on the car; 0 without a sound module or entry.
  u32 PlayCue(const char* pattern);

 private:
  // The frame's steps (zcarframe.cpp).
  void SettleInPlace();
  void FollowPathUndrawn();
  void DriveOnPath();
  bool IsBodyDrawn();
  void PlaceForward(const ZVec3& p, ZVec3* origin, ZVec3* heading);
  void PlaceBackward(const ZVec3& p, ZVec3* origin, ZVec3* heading);
  void FadeJump();
  void UpdateTurnIntensity();
  void TellPlayerGround(const ZMat3& oldMat, const ZVec3& oldPos, const ZMat3& newMat, const ZVec3& newPos);
  // Driving (zcar.cpp): the path point moves to the other axle at the axle's place.
  void HandOver(const ZVec3& axle);
  void WarnFarHandover();
  void ShowWrongWay();
  ZVec3 NodePosition();
  ZVec3 FlatTangent();
  // The sounds (zcarsounds.cpp).
  void UpdateCarSounds();
  void UpdateTurnCue();
  void UpdateSpeedUpCue();
  void UpdateHorn();
  void UpdateScramble();
  void UpdateTyres();
  void StartSkid(float volume);
  // The id while its sound lives; 0 (and the id forgotten) once it ended.
  u32 Live(u32* soundId);
  void FadeOut(u32* soundId);

  CUnderCarriageCar m_undercarriage;
  ZVec3 m_pathPoint{};
  ZVec3 m_heading{};
  ZVec3 m_jumpOffset{};
  float m_jumpSteerAngle = 0.0f;
  float m_jumpBlend = 0.0f;
  float m_steerAngle = 0.0f;
  s32 m_skidState = 0;
  float m_turnIntensity = 0.0f;
  u8 m_bottomedOut = 0;
  s32 m_undercarriageType = 0;
  float m_suspension = DefaultSuspension;
  u8 m_undercarriageReady = 0;
  u32 m_reservedSounds[2] = {};
  u32 m_runningCue = 0;
  u32 m_turnSound = 0;
  u32 m_spinningSound = 0;
  u32 m_skidSound = 0;
  u32 m_brakeSound = 0;
  u32 m_scrambleCue = 0;
  u32 m_skidPitch = 0;
  u32 m_scrambleCount = 0;
  float m_scrambleVolume = 0.0f;
  float m_scrambleDistance = 1.0f;
  u32 m_scrambleMax = DefaultScrambleMax;
  u8 m_speedUpArmed = 1;
  u16 m_msgSoundStopped = 0;
  s32 m_drivingDirection = DriveForward;
  // The warning line of a drive toward the wrong side; one a car.
  int m_wrongWayLine = 0;
};
