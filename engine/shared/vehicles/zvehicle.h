// The driven vehicle's base (car, armoured car, tank): a spline mover that slows for sharp curves,
// lets other objects stop it for a while, warns the characters in its way and hits the ones it
// reaches, and turns rocket hits into damage. The concrete vehicles place the body themselves.
//
// Characters are examined only while the body is drawn, twenty a frame round the game data's
// character list. Three boxes find them: the front box travels ahead of the vehicle by the distance
// of 3.5 s of travel, the last box 200 units ahead, and the bumper box is the vehicle's own frame.
// A stop that has held for more than 7 s gives way to the next stop request, after which stops are
// ignored for 2 s, so two vehicles that stop each other do not wait for ever.
//
// The class, stops and damage: zvehicle.cpp. The characters: zvehiclecharacters.cpp.
#pragma once

#include "engine/shared/vehicles/zmoveonspline.h"

struct ZProjectileHitRecord;

class ZVehicle : public ZMoveOnSpline {
 public:
  static constexpr u32 TypeId = 0x100BBE;
  static constexpr float LookAheadSeconds = 4.0f;
  static constexpr ZVec3 NearMargin = {100.0f, 70.0f, 200.0f};
  static constexpr float DefaultFrontBoxTime = 3.5f;
  static constexpr float MaxFrontBoxDistance = 5000.0f;
  static constexpr float LastBoxDistance = 200.0f;
  // Below this speed the front box stays on the vehicle.
  static constexpr float FrontBoxMinSpeed = 50.0f;
  static constexpr float MaxWarnDistance = 5000.0f;
  static constexpr int CharactersPerFrame = 20;
  static constexpr float BumperLastCall = 300.0f;
  static constexpr float StopUntilContinue = 1e38f;
  // A stop older than this gives way to the next request, and stops are ignored for the immunity.
  static constexpr float StopGivesWaySeconds = 7.0f;
  static constexpr ZTime StopImmunityTicks = 2048;
  static constexpr s32 RocketWeaponKind = 7;
  static constexpr float RocketDamage = 500.0f;
  static constexpr float AlignmentTolerance = 0.0017453294f;

  ZVehicle(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Leaves the game data's damageable objects.
  ~ZVehicle() override;

  // Overrides -------------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The start sequence does not run again after a load.
  void PostLoad() override;
  // The mover's, then the body's alignment check and the boxes' sizes.
  void PreInit() override;
  void* OnMessage(u32 message, uword data) override;
  // After the mover's: near check (optional).
  void ReadProperties(DBLK* block) override;
  // Curves and characters while the body is drawn; the stop timer.
  void UpdateVehicle() override;

  // Vehicle operations ----------------------------------------------------------------------------
  virtual void DriveForwardTo(float param, bool brake) { SetDestination(param, brake); }
  virtual void DriveBackwardTo(float param, bool brake) { SetDestination(param, brake); }
  // A rocket (weapon kind 7) sends the vehicle DamageInfo of 500 from the shooter.
  virtual void OnProjectileHit(const ZProjectileHitRecord& hit);

  void ReactToCurve();
  void CheckCharacters();
  void PlaceFrontBox();
  void PlaceLastBox();
  void UpdateFrontPoint();
  void CheckCharacter();
  void WarnInFrontBox();
  bool WarnAtBumper();
  bool WarnInLastBox();
  void HitCharacter();
  // Whether the world point lies in the body's box (the near box's height).
  bool InBodyBox(const ZVec3& world);

  // Accessors -------------------------------------------------------------------------------------
  s32 GetScriptValue() const { return m_scriptValue; }
  void SetScriptValue(s32 value) { m_scriptValue = value; }
  bool GetNearCheck() const { return m_nearCheck != 0; }
  void SetNearCheck(bool on) { m_nearCheck = on ? 1 : 0; }
  const ZVec3& GetBodyHalfSize() const { return m_bodyHalf; }
  const ZVec3& GetNearHalfSize() const { return m_nearHalf; }
  float GetStopTimer() const { return m_stopTimer; }
  const ZMat3& GetFrontBoxMat() const { return m_frontBoxMat; }
  const ZVec3& GetFrontBoxPos() const { return m_frontBoxPos; }
  const ZVec3& GetLastBoxPos() const { return m_lastBoxPos; }
  const ZVec3& GetFrontPoint() const { return m_frontPoint; }
  s32 GetCharacterIndex() const { return m_characterIndex; }
  void SetForwardStops(bool on) { m_forwardStops = on ? 1 : 0; }
  ZTime GetStopImmunity() const { return m_stopImmunity; }
  // The distance to the character measured last (0 before any).
  float GetCharacterDistance() const { return m_characterDistance; }
  u16 GetMoveModifyMessage() const { return m_msgMoveModify; }

 private:
  void OnTempStop(uword data);
  void PlaceBoxAhead(float distance, ZMat3* mat, ZVec3* pos);
  // The character target in the frame, and the side points of that frame in the world.
  ZVec3 InFrame(const ZMat3& mat, const ZVec3& pos, const ZVec3& world) const;
  void SendNear(const ZMat3& mat, const ZVec3& pos, const ZVec3& local);
  void SendLastCall(float value);
  void SendToCharacter(u16 message, uword data);
  void CheckBodyAlignment();

  s32 m_scriptValue = 0;
  u8 m_nearCheck = 1;
  ZVec3 m_bodyHalf{};
  ZVec3 m_nearHalf{};
  float m_stopTimer = 0.0f;
  ZMat3 m_frontBoxMat{};
  ZVec3 m_frontBoxPos{};
  float m_frontBoxTime = DefaultFrontBoxTime;
  ZMat3 m_lastBoxMat{};
  ZVec3 m_lastBoxPos{};
  ZVec3 m_frontPoint{};
  s32 m_characterIndex = 0;
  u32 m_spare = 0;
  u32 m_character = 0;
  ZVec3 m_characterTarget{};
  float m_characterDistance = 0.0f;
  u8 m_forwardStops = 0;
  ZTime m_stopImmunity = 0;

  u16 m_msgRocketHit = 0;
  u16 m_msgTempStop = 0;
  u16 m_msgContinue = 0;
  u16 m_msgMoveModify = 0;
  u16 m_msgDamageInfo = 0;
  u16 m_msgNear = 0;
  u16 m_msgLastCall = 0;
  u16 m_msgHit = 0;
};
