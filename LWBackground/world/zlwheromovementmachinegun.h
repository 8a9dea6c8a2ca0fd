// The hero manning a mounted machine gun (index 7). A gun of the level's "MachinegunList" that has
// no owner is offered as the context action "use machine gun" while the hero stands behind it
// (local z not above 0 in the gun's frame, whose +z points ahead) and within Reach of the point
// BehindGun behind it, horizontally. Chosen with use pressed: the hero owns the gun ("SetOwner"),
// stands SeatDistance behind its centre along its own levelled facing, hands the aiming helper's
// aim point to the gun ("AimWeaponAt") and fires its weapon item while the fire input is held.
// The hero leaves the gun when its action time is cleared or it dies: the gun goes idle and ownerless.
//
// The gun, its weapon item and its centre are kept as GeomRefs and resolved at each use; a gun that
// is gone ends the state as leaving it does.
#pragma once

#include "LWBackground/zlwheromovement.h"

class ZItemWeapon;

class ZLWHeroMovementMachinegun : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 7;
  static constexpr const char* ListName = "MachinegunList";
  static constexpr float Reach = 125.0f;
  static constexpr float BehindGun = 75.0f;
  static constexpr float SeatDistance = 57.9f;
  // The weapon's hide reason while at a gun.
  static constexpr u32 HideManning = 0x8;
  // The fire mode of a held trigger, and how often (ticks) the trigger is pulled again.
  static constexpr s32 FireMode = 3;
  static constexpr ZTime TriggerRenewal = 153;
  static constexpr u32 FlagMounted = ZControl::MountedGun;

  explicit ZLWHeroMovementMachinegun(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Unless busy: the gun idle and ownerless, the hero off it.
  bool Leave(bool cancel) override;
  // The seat behind the centre, the gun's aim and its trigger.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;

  ZGEOM* GetGun() const { return ZGEOM::GeomOf(m_gun); }
  u32 GetWeaponItem() const { return m_item; }
  u32 GetCentre() const { return m_centre; }
  bool IsFiring() const { return m_firing; }

 private:
  // The first ownerless gun the hero stands behind; its horizontal distance.
  ZGEOM* FindGun(const ZVec3& pos, float* distance);
  // The answer word of a question to the gun; 0 when it does not answer.
  u32 Ask(ZGEOM* gun, const char* question);
  ZItemWeapon* Weapon() const;
  void SetFiring(bool on);

  LevelListCell m_list;
  u32 m_gun = 0;
  u32 m_item = 0;
  u32 m_centre = 0;
  bool m_firing = false;
  ZTime m_trigger = 0;
};
