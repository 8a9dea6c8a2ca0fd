// The weapon template: one kind of gun (or knife, grenade, bottle). It holds what every weapon of
// the kind shares: the fire modes it supports, the rate of fire, the muzzle velocity, the spread and
// the ranges, the ammunition templates it takes, the parts and flash effects copied into each
// weapon, and the position boxes (muzzle exit, cartridge eject, muzzle flash, muzzle smoke) the
// shots start from. Distances are kept in engine units (the data gives metres).
//
// A ShotsPerMinute of 0 or less describes no rate of fire: such a template is reported when read
// and its weapons do not fire.
#pragma once

#include "engine/geomsextend/zitemtemplate.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

class ZItemTemplateAmmo;

class ZItemTemplateWeapon : public ZItemTemplate {
 public:
  static constexpr u32 TypeId = 0x1007D4;
  // Fire modes; the operations bit set holds bit n for mode n.
  enum Operation : s32 { Manual = 0, Semiauto = 1, Fullauto = 2, Fullauto3 = 3 };
  enum WeaponType : s32 {
    Pistol,
    Revolver,
    SubMachineGun,
    MachineGun,
    Rifle,
    PumpGun,
    ShotGun,
    RocketLauncher,
    Knife,
    Piano,
    Other,
    Grenade,
    Molotov,
  };

  ZItemTemplateWeapon(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  // The template's record, then the scope matrix, position and floats and the four position boxes.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the template's section, one section in the editor's order, then the recoil angle when the
  // data has it; metres become engine units and shots per minute seconds per shot.
  void ReadProperties(DBLK* block) override;
  // The group part and, from a weapon template, the gun's values; the position boxes are cleared.
  void CopyFrom(ZGEOM* other) override;
  // Finds the four position boxes. A weapon template may be active.
  void PreInit() override;
  // Weapons are always made in the scene's root group.
  ZItem* CreateItem(ZGROUP* parent, u32 tag) override;
  const char* GetItemClassName() override { return "ZItemWeapon"; }

  // Deletes the geom when given.
  virtual void DeleteItem(ZGEOM* geom);
  // (precision - 1) limited to 0..10, x 0.1.
  virtual float GetInaccuracy();
  virtual bool CanHoldMagazines() { return m_canHoldMagazines; }
  virtual bool CanFireProjectiles() { return m_canFireProjectiles; }
  virtual bool HasScope() { return m_scope; }
  virtual s32 GetType() { return m_type; }
  virtual u32 GetOperations() { return m_operations; }
  virtual float GetSecondsPerShot() { return m_secondsPerShot; }
  virtual s32 GetPitchChange() { return m_pitchChange; }
  // The ammunition template at the index; null when there is none.
  virtual ZItemTemplateAmmo* GetAmmoTemplate(int index);
  virtual float GetMuzzleVelocity() { return m_muzzleVelocity; }
  virtual float GetNearRange() { return m_nearRange; }
  virtual float GetFarRange() { return m_farRange; }
  virtual float GetPrecision() { return m_precision; }
  // How far a shot kicks the player's view while aiming precisely, in degrees: the entry after the
  // instances (float), 0 without it.
  virtual float GetRecoilAngle() { return m_recoilAngle; }
  void SetRecoilAngle(float degrees) { m_recoilAngle = degrees; }
  virtual s32 GetShotsPerMagazine() { return m_shotsPerMagazine; }
  // The next supported mode after the given one in the cycle Manual, Semiauto, Fullauto3, Fullauto;
  // the mode itself without any ("ERROR: No weapon operations defined for %s").
  virtual s32 NextOperation(s32 mode);
  // Damage and impact of the weapon's active ammunition at the distance (engine units); the damage
  // is scaled by the weapon's shot-value factor.
  virtual float GetDamage(ZGEOM* weapon, float distance);
  virtual float GetImpact(ZGEOM* weapon, float distance);
  virtual REFTAB* GetWeaponParts() { return &m_weaponParts; }
  // The children "MuzzleFire", "Smoke" and "Omni01" of the weapon flash group; null (with a
  // warning) when missing.
  virtual ZGEOM* GetMuzzleFire() { return FlashChild("MuzzleFire"); }
  virtual ZGEOM* GetSmoke() { return FlashChild("Smoke"); }
  virtual ZGEOM* GetLight() { return FlashChild("Omni01"); }
  virtual ZGEOM* GetSmokeAgain() { return FlashChild("Smoke"); }
  virtual u32 GetSoundSet() { return m_soundSet; }

  // Whether the rate of fire was usable (ShotsPerMinute above 0).
  bool HasRateOfFire() const { return m_secondsPerShot > 0.0f; }
  ZGEOM* GetMuzzleExitBox();
  ZGEOM* GetCartridgeEjectBox();
  ZGEOM* GetMuzzleFlashBox();
  ZGEOM* GetMuzzleSmokeBox();
  REFTAB* GetAmmoTemplates() { return &m_ammoTemplates; }
  void SetOperations(u32 operations) { m_operations = operations; }
  void SetType(s32 type) { m_type = type; }
  void SetSecondsPerShot(float seconds) { m_secondsPerShot = seconds; }
  void SetPrecision(float degrees) { m_precision = degrees; }
  void SetRanges(float nearRange, float farRange) { m_nearRange = nearRange, m_farRange = farRange; }
  void SetDamage(float multiplier, float impact) { m_damageMul = multiplier, m_impact = impact; }
  void SetCanFireProjectiles(bool on) { m_canFireProjectiles = on; }

 private:
  ZGEOM* FlashChild(const char* name);
  // The fraction of the way from the near to the far range; 0 at or before near, above 1 beyond far.
  float RangeShare(float distance) const;
  static u32 BoxRef(ZGEOM* box);

  u16 m_scopeMessages[4] = {};
  [[maybe_unused]] s32 m_scopeValues[3] = {};
  u32 m_operations = 0;
  s32 m_type = Pistol;
  REFTAB m_ammoTemplates{8, 0};
  s32 m_shotsPerMagazine = 0;
  float m_muzzleVelocity = 60000.0f;
  float m_precision = 0.0f;
  float m_nearRange = 5000.0f;
  float m_farRange = 100000.0f;
  float m_damageMul = 1.0f;
  float m_impact = 1.0f;
  float m_secondsPerShot = 0.5f;
  bool m_canFireProjectiles = true;
  bool m_canHoldMagazines = true;
  bool m_scope = false;
  REFTAB m_weaponParts{8, 0};
  u32 m_weaponFlash = 0;
  u32 m_soundSet = 0;
  s32 m_pitchChange = 0;
  float m_recoilAngle = 0.0f;
  s32 m_instances = 10;
  ZMat3 m_scopeMatrix;
  ZVec3 m_scopePosition{};
  float m_scopeFloats[2] = {};
  // The position boxes, as GeomRefs (0: none; the muzzle exit falls back on the template).
  u32 m_muzzleExit = 0;
  u32 m_cartridgeEject = 0;
  u32 m_muzzleFlash = 0;
  u32 m_muzzleSmoke = 0;
};
