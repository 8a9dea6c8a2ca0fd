// The hero's inventory in a scene of weapons: a hero (a player character with the engine's
// inventory routine), weapon templates of the fixture's ammunition, plain item templates, and the
// level's inventory bindings as geoms of the group "ZListInventoryBinding" carrying the binding
// routine with its properties.
#pragma once

#include <vector>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsextend/zplayer.h"
#include "tests/eventsbase/weapontest.h"

class InventoryFixture : public WeaponTest {
 protected:
  // Kinds bound by Bind below.
  static constexpr s32 RifleKind = 6;
  static constexpr s32 SmgKind = 5;
  static constexpr s32 PistolKind = 3;
  static constexpr s32 GrenadeKind = 12;
  static constexpr s32 MedkitKind = 16;

  InventoryFixture();
  ~InventoryFixture() override;

  // A new hero of the player class (a ZPlayer) with the engine's inventory routine takes the place
  // of hero and inventory.
  void MakeHero(const char* className);

  // A weapon template of the clip size with an ammunition template of its own ("<name>Ammo").
  ZItemTemplateWeapon* MakeArmed(const char* name, s32 clip);
  // A plain item template (inactive).
  ZItemTemplate* MakeItemTemplate(const char* name);
  // A binding geom in the binding group (or the group given) for the template with its routine's
  // properties.
  ZGEOM_InventoryBinding* Bind(ZGEOM* itemTemplate, s32 kind, s32 amount, s32 maximum, s32 groupValue = 0,
                               ZGROUP* group = nullptr);
  // The standard bindings: rifle (kind 6, clip 30, pickup 20, maximum 100), SMG (kind 5, clip 30),
  // pistol (kind 3, clip 10), grenade (kind 12, clip 1) and medkit (kind 16, pickup 1).
  void BindStandardKinds();
  // The list built from the binding group.
  void BuildList() {
    list.Clear();
    list.Build(Ref(bindings));
  }
  // The carried items, in inventory order.
  std::vector<ZItem*> Carried();
  // The carried items' templates' names, in order.
  std::vector<std::string> CarriedNames();
  // The hero's ammunition item for the gun (the rifle when null); null when none.
  ZItemAmmo* CarriedAmmo(ZItemTemplateWeapon* gun = nullptr);
  // Sets a scene value (they outlive the scene: cleared at the end).
  void SetSceneValue(const char* name, ZGEOM* geom);

  ZPlayer* hero = nullptr;
  ZGEOM_Inventory* inventory = nullptr;
  ZGROUP* bindings = nullptr;
  ZItemTemplateWeapon* rifle = nullptr;
  ZItemTemplateWeapon* smg = nullptr;
  ZItemTemplateWeapon* pistol = nullptr;
  ZItemTemplateWeapon* grenade = nullptr;
  ZItemTemplate* medkit = nullptr;
  CInventoryInfoList list;

 private:
  std::vector<std::string> m_sceneValues;
};
