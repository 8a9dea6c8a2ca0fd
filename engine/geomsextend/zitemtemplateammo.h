// The ammunition template: one kind of ammunition (damage at near and far range, the geom that
// flies, the cartridge that is ejected) and a pool of ready copies of its projectile. Firing takes
// the pool's places in turn, so a shot reuses the projectile launched ten shots before and firing
// makes no geoms. Pool places are GeomRefs; one that no longer resolves launches nothing.
#pragma once

#include "engine/geomsextend/zitemtemplate.h"

class ZItemTemplateAmmo : public ZItemTemplate {
 public:
  static constexpr u32 TypeId = 0x1007D5;
  static constexpr int PoolSize = 10;
  // Ammunition types; a type above 4 is bigger than 5.56 mm.
  enum AmmoType : s32 {
    AMMO_NONE,
    AMMO_DART,
    AMMO_PISTOL,
    AMMO_SMG,
    AMMO_556,
    AMMO_762,
    AMMO_MG,
    AMMO_MAGNUM,
    AMMO_SNIPER,
    AMMO_SHOTGUN,
    AMMO_50,
    AMMO_22,
    AMMO_DOSAGE,
  };

  ZItemTemplateAmmo(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZItemTemplate(info, name, node) {}

  // The template's record, then the cursor and the ten pool places.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the template's section: ProjectilesPerMagazine, NearDamage, FarDamage, Type, Projectile,
  // Cartridge, ProjPerShot (1, with a request to resave, in data written before it existed).
  void ReadProperties(DBLK* block) override;
  // The group part, then the seven values when the source is exactly an ammunition template.
  void CopyFrom(ZGEOM* other) override;
  // Fills the pool with copies of the projectile in the scene's root group.
  void PostInit() override;
  const char* GetItemClassName() override { return "ZItemAmmo"; }

  virtual s32 GetProjectilesPerMagazine() { return m_perMagazine; }
  virtual s32 GetProjPerShot() { return m_perShot; }
  virtual float GetNearDamage() { return m_nearDamage; }
  virtual float GetFarDamage() { return m_farDamage; }
  virtual s32 GetType() { return m_type; }
  virtual bool IsTypeAbove556() { return m_type > AMMO_556; }
  virtual u32 GetProjectile() { return m_projectile; }
  virtual u32 GetCartridge() { return m_cartridge; }
  // The geom of the pool place at the cursor (activated when inactive); the cursor moves on, round
  // to the first place after the last. Null when the place names no geom.
  virtual ZGEOM* NextProjectile();

  u32 GetPoolRef(int place) const { return place >= 0 && place < PoolSize ? m_pool[place] : 0; }
  s32 GetNextIndex() const { return m_next; }

 private:
  s32 m_perMagazine = 10;
  s32 m_perShot = 1;
  float m_nearDamage = 0.0f;
  float m_farDamage = 0.0f;
  s32 m_type = AMMO_NONE;
  u32 m_projectile = 0;
  u32 m_cartridge = 0;
  u32 m_pool[PoolSize] = {};
  [[maybe_unused]] s32 m_poolSize = PoolSize;
  s32 m_next = 0;
};
