// The armoured car: a car that carries a cannon. The cannon is a weapon item mounted at the
// "*Cannon_PosBox*" child, turned toward its target with limited angular acceleration and speed, and
// aimed at the point the aimer walks onto the target. It fires while a script keeps the fire flag
// set and the target stays within reach: at most 500 above or below, 150 to 10,000 away
// horizontally.
//
// Target and weapon are GeomRefs resolved at use: a target that goes is no target, and fire stops
// with it; a weapon that goes is left alone. Directions and the cannon's pivot are kept in the
// vehicle's frame. Main thread only.
#pragma once

#include "engine/shared/moveutils/caimattarget.h"
#include "engine/shared/moveutils/cpulltoangleaccel.h"
#include "engine/shared/vehicles/zcar.h"

class ZItem;

class ZPmv : public ZCar {
 public:
  static constexpr u32 TypeId = 0x100BC0;
  static constexpr u32 CannonTag = 0x506D7647;
  // The cannon turn: 60 degrees a second squared, 50 to 360 degrees a second.
  static constexpr float CannonAcceleration = 1.0471976f;
  static constexpr float CannonMinSpeed = 0.8726646f;
  static constexpr float CannonMaxSpeed = 6.2831855f;
  // Reach: the target's point this far above its origin is measured.
  static constexpr float TargetPointHeight = 150.0f;
  static constexpr float MaxTargetHeight = 500.0f;
  static constexpr float MinTargetDistance = 150.0f;
  static constexpr float MaxTargetDistance = 10000.0f;

  ZPmv(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  // Overrides -------------------------------------------------------------------------------------
  // The car's record, then target, weapon, template, cannon pivot and directions, the cannon turn,
  // fire flag, aim point and the aimer.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the car's: the weapon template (a zero one is warned about).
  void ReadProperties(DBLK* block) override;
  // The car's, then the cannon's pivot and direction.
  void ClassInit() override;
  // The car's, then the weapon is made.
  void StartWithScript() override;
  // The base test and the reach.
  bool IsGeomUsable(u32 ref) override;
  // The car's step, then aiming, turning and the weapon.
  void UpdateVehicle() override;

  // Armoured-car operations -----------------------------------------------------------------------
  // The target when usable, else none; the aimer follows.
  virtual void SetTarget(u32 ref);
  // Answers whether the target is usable; fire only with a usable one.
  virtual bool SetFiring(bool fire);

  // Accessors -------------------------------------------------------------------------------------
  u32 GetTarget() const { return m_target; }
  ZItem* GetWeapon();
  u32 GetWeaponTemplate() const { return m_weaponTemplate; }
  const ZVec3& GetCannonPosition() const { return m_cannonPos; }
  const ZVec3& GetCannonDirection() const { return m_cannonDir; }
  const ZVec3& GetTargetDirection() const { return m_targetDir; }
  bool IsFireActive() const { return m_fireActive != 0; }
  const ZVec3& GetAimPoint() const { return m_aimPoint; }
  CAimAtTarget& GetAimer() { return m_aimer; }
  CPullToAngleAccel& GetCannonTurn() { return m_cannonTurn; }

 private:
  void SetUpCannon();
  void UpdateTargetDirection(ZGEOM* target);

  u32 m_target = 0;
  u32 m_weapon = 0;
  u32 m_weaponTemplate = 0;
  ZVec3 m_cannonPos{};
  ZVec3 m_cannonDir = {0.0f, 0.0f, 1.0f};
  ZVec3 m_targetDir = {0.0f, 0.0f, 1.0f};
  CPullToAngleAccel m_cannonTurn;
  u32 m_fireActive = 0;
  ZVec3 m_aimPoint{};
  CAimAtTarget m_aimer;
};
