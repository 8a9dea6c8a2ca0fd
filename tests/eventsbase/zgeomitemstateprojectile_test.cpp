// The projectile and cartridge variants of the item-state routine on a state geom "Shot" of the
// pistol: the weapon's active ammunition names the geom to copy; without one, or for an item that is
// no weapon, they warn and copy their own geom.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zgeomitemstate.h"
#include "tests/eventsbase/weapontest.h"

namespace {

class ItemStateProjectileTest : public WeaponTest {
 protected:
  ItemStateProjectileTest() { gun = MakeGun("Pistol", {}); }

  // The variant's routine on a new inactive state geom of the template.
  ZGEOM_ItemState* Variant(ZItemTemplate* itemTemplate, const char* routine) {
    ZGEOM* shot = Add("Shot", "ZSTDOBJ", itemTemplate);
    shot->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    auto* made = static_cast<ZGEOM_ItemState*>(shot->CreateEvent(routine, 0));
    made->SetUpWithoutProperties();
    return made;
  }

  ZItemTemplateWeapon* gun;
};

TEST_F(ItemStateProjectileTest, CopiesTheProjectileOfTheActiveAmmunition) {
  ZGEOM_ItemState* routine = Variant(gun, "ItemStateProjectile");
  ZItemWeapon* weapon = MakeWeapon(gun, 10, ZItemTemplateWeapon::Manual);
  ASSERT_NE(weapon, nullptr);
  routine->CreateStateGeom(gun, weapon);
  ZGEOM* copy = weapon->FindChild("Round");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(weapon->FindChild("Shot"), nullptr);
  EXPECT_EQ(copy->FindEvent("ItemState*"), nullptr);
}

TEST_F(ItemStateProjectileTest, AWeaponWithoutAmmunitionWarnsAndCopiesTheRoutinesOwnGeom) {
  ZGEOM_ItemState* routine = Variant(gun, "ItemStateCartridge");
  ZItemWeapon* weapon = MakeWeapon(gun, 10, ZItemTemplateWeapon::Manual);
  ASSERT_NE(weapon, nullptr);
  weapon->SetAmmoTemplate(nullptr);
  routine->CreateStateGeom(gun, weapon);
  EXPECT_TRUE(log.Contains("WARNING: Weapon has no ammo Pistol(Pistol)"));
  EXPECT_NE(weapon->FindChild("Shot"), nullptr);
}

TEST_F(ItemStateProjectileTest, AnItemThatIsNoWeaponWarns) {
  auto* key = static_cast<ZItemTemplate*>(Add("Key", "ZItemTemplate", room));
  key->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  ZGEOM_ItemState* routine = Variant(key, "ItemStateProjectile");
  ZItem* item = key->CreateItem(room, ZItemTemplate::ItemTag);
  ASSERT_NE(item, nullptr);
  routine->CreateStateGeom(key, item);
  EXPECT_TRUE(log.Contains("WARNING: Item is not a weapon Key(Key)"));
  EXPECT_NE(item->FindChild("Shot"), nullptr);
}

TEST_F(ItemStateProjectileTest, AmmunitionWithoutACartridgeSaysSo) {
  ZGEOM_ItemState* routine = Variant(gun, "ItemStateCartridge");
  ZItemWeapon* weapon = MakeWeapon(gun, 10, ZItemTemplateWeapon::Manual);
  ASSERT_NE(weapon, nullptr);
  routine->CreateStateGeom(gun, weapon);
  EXPECT_TRUE(log.Contains("WARNING: No cartridge defined in ammo group Ammo9mm"));
  EXPECT_NE(weapon->FindChild("Shot"), nullptr);
}

}  // namespace
