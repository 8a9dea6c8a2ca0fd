// The item spawner on a placeholder pistol: the weapon it puts ready has a full magazine.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zgeomitemspawn.h"
#include "engine/zstdlib/dbread.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

TEST_F(WeaponTest, ASpawnedWeaponHasAFullMagazine) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {});
  // The placeholder holds a single round, so the 10 rounds expected below cannot have been copied
  // from it.
  ZItemWeapon* placeholder = MakeWeapon(gun, 1, ZItemTemplateWeapon::Manual);
  ASSERT_NE(placeholder, nullptr);
  auto* spawner = static_cast<ZGEOM_ItemSpawn*>(placeholder->CreateEvent("ItemSpawn", 0));
  Properties block;
  // The values are read by position, so their order and types must match what the spawner's
  // ReadProperties takes.
  block.WriteFloat(5.0f);
  block.WriteBool(false);
  block.WriteBool(true);
  block.WriteGroup();
  DBLK data = block.Read();
  DBREAD reader(data);
  spawner->ReadProperties(&reader);
  // The start event is what makes the spawner create its weapon, so the properties have to be read
  // before it.
  placeholder->CallEvent(EVENT_START, 0, 0, nullptr);
  auto* weapon = dynamic_cast<ZItemWeapon*>(GeomOf(spawner->GetSpawnedItem()));
  ASSERT_NE(weapon, nullptr);
  EXPECT_NE(weapon, placeholder);
  EXPECT_EQ(weapon->GetAmmoLeft(), 10);
  // The new weapon is a separate geom, but the placeholder owns it.
  EXPECT_EQ(weapon->GetOwner(), placeholder);
}

}  // namespace
