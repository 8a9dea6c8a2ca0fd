/*
 * Equips a hero with an inventory routine and an inventory controller, and reads back what it
 * carries. The constructor binds the grenade kind before the list is built, then starts the
 * inventory, and only then joins hero, list and controller. The helpers give weapons through the
 * controller's bridge and count by walking the inventory's item table, whose entries are refs to
 * be resolved to geoms.
 */
#include "tests/lwbackground/heroitemtestsupport.h"

#include <algorithm>

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ItemHero, "ZLWHERO", ItemHero::TypeId, 0);

HeroItemsTest::HeroItemsTest() {
  BindStandardKinds();
  // The ammo member is swapped while the grenade is made, so that it gets ammunition of its own,
  // and put back afterwards.
  ZItemTemplateAmmo* rounds = ammo;
  ammo = MakeAmmo("NadeAmmo", 1);
  nade = MakeGun("Nade", {.type = ZItemTemplateWeapon::Grenade, .shotsPerMagazine = 1});
  ammo = rounds;
  Bind(nade, ThrowableKind, 1, 10);
  BuildList();
  lw = static_cast<ItemHero*>(Add("LwHero", "ItemHero", room));
  auto* own = static_cast<ZGEOM_Inventory*>(lw->CreateEvent("ZGEOM_Inventory", -1));
  // The routine is created by hand, so its set-up, init and start are also run by hand, in that
  // order.
  own->SetUpWithoutProperties();
  own->CallTimed(EVENT_INIT, 0, 0);
  own->CallTimed(EVENT_START, 0, 0);
  lwInventory = own;
  controller.SetData(lw, &list);
  lw->SetInventoryController(&controller);
}

ZItemWeapon* HeroItemsTest::CarryRifle(s32 clip, s32 reserve) {
  controller.GetBridge()->GiveWeapon(RifleKind, clip, false, false);
  auto* carried = dynamic_cast<ZItemWeapon*>(GeomOf(lwInventory->FindItemByTemplate(rifle, false)));
  // With a reserve of 0 no ammunition item is asked for here, which is not the same as an item
  // holding 0 rounds.
  ZItemAmmo* rounds = carried && reserve > 0 ? controller.GetBridge()->AmmoOrNew(carried) : nullptr;
  if (rounds) rounds->SetCount(reserve);
  return carried;
}

s32 HeroItemsTest::Reserve(ZItemTemplateWeapon* gun) {
  auto* item =
      dynamic_cast<ZItemAmmo*>(GeomOf(lwInventory->FindItemByTemplate(gun->GetAmmoTemplate(0), false)));
  // -1 keeps "no item" apart from an item with a count of 0.
  return item ? item->GetCount() : -1;
}

s32 HeroItemsTest::CountCarried(ZItemTemplate* itemTemplate) {
  s32 n = 0;
  SMALLREFTAB* table = lwInventory->GetItemTable();
  for (int i = 0; i < table->GetCount(); ++i) {
    auto* item = dynamic_cast<ZItem*>(GeomOf(u32(table->GetAt(i))));
    // Counts items, not rounds: one ammunition item of 30 adds 1.
    if (item && item->GetTemplateRef() == Ref(itemTemplate)) n++;
  }
  return n;
}

std::vector<std::string> HeroItemsTest::HeroCarriedNames() {
  std::vector<std::string> names;
  SMALLREFTAB* table = lwInventory->GetItemTable();
  for (int i = 0; i < table->GetCount(); ++i) {
    auto* item = dynamic_cast<ZItem*>(GeomOf(u32(table->GetAt(i))));
    ZItemTemplate* itemTemplate = item ? item->GetTemplate() : nullptr;
    if (itemTemplate) names.push_back(itemTemplate->GetName());
  }
  // Sorting frees tests from the table's order; two items of one template still give the name
  // twice.
  std::sort(names.begin(), names.end());
  return names;
}
