/*
 * Builds a hero with an inventory, item templates and the bindings that tie templates to kinds,
 * for tests of the level's inventory code. The constructor makes the hero and an empty binding
 * group. Bind fills that group, and BuildList then reads it into the list, so bindings added later
 * need another BuildList. The Carried helpers turn the inventory's refs back into items. Scene
 * values set on the way are noted by name and zeroed in the destructor.
 */
#include "tests/lwbackground/inventorytestsupport.h"

#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "tests/geomsbase/primtestsupport.h"

InventoryFixture::InventoryFixture() : WeaponTest(1024, 1 << 20) {
  MakeHero("ZPlayerTest");
  bindings = AddGroup("ZListInventoryBinding", room);
}

// The inventory gets no property block, so it is set up without one and then sent its init and
// start events by hand, in that order. An earlier hero isn't deleted here; only the pointers move
// on.
void InventoryFixture::MakeHero(const char* className) {
  hero = static_cast<ZPlayer*>(Add("Hero", className, room));
  inventory = static_cast<ZGEOM_Inventory*>(hero->CreateEvent("ZGEOM_Inventory", -1));
  inventory->SetUpWithoutProperties();
  inventory->CallTimed(EVENT_INIT, 0, 0);
  inventory->CallTimed(EVENT_START, 0, 0);
}

InventoryFixture::~InventoryFixture() {
  for (const std::string& name : m_sceneValues)
    database->GetSceneCom()->SetLongTyped(name.c_str(), 0, COMTYPE_LONG);
}

void InventoryFixture::SetSceneValue(const char* name, ZGEOM* geom) {
  database->GetSceneCom()->SetLongTyped(name, s32(Ref(geom)), COMTYPE_LONG);
  m_sceneValues.push_back(name);
}

ZItemTemplate* InventoryFixture::MakeItemTemplate(const char* name) {
  auto* made = static_cast<ZItemTemplate*>(Add(name, "ZItemTemplate", room));
  made->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  Properties block;
  WriteTemplateSections(block, IH_ONEHANDED);
  DBLK data = block.Read();
  made->ReadProperties(&data);
  made->Initialise();
  return made;
}

// The block's order differs from the parameters': amount, template, kind, group value, maximum.
// Bind(medkit, 16, 1, 8) therefore writes 1, the medkit's ref, 16, 0, 8. A null template is
// written as ref 0.
ZGEOM_InventoryBinding* InventoryFixture::Bind(ZGEOM* itemTemplate, s32 kind, s32 amount, s32 maximum,
                                               s32 groupValue, ZGROUP* group) {
  ZGEOM* geom = Add("Binding", "ZSTDOBJ", group ? group : bindings);
  auto* binding = static_cast<ZGEOM_InventoryBinding*>(geom->CreateEvent("ZGEOM_InventoryBinding", -1));
  Properties block;
  block.WriteLong(amount);
  block.WriteGeomRef(itemTemplate ? Ref(itemTemplate) : 0);
  block.WriteLong(kind);
  block.WriteLong(groupValue);
  block.WriteLong(maximum);
  block.WriteGroup();
  DBLK data = block.Read();
  DBREAD reader(data);
  binding->ReadProperties(&reader);
  return binding;
}

void InventoryFixture::BindStandardKinds() {
  rifle = MakeArmed("Rifle", 30);
  smg = MakeArmed("Smg", 30);
  pistol = MakeArmed("Pistol", 10);
  grenade = MakeArmed("Grenade", 1);
  medkit = MakeItemTemplate("Medkit");
  Bind(rifle, RifleKind, 20, 100);
  Bind(smg, SmgKind, 20, 100);
  Bind(pistol, PistolKind, 10, 50);
  Bind(grenade, GrenadeKind, 1, 10);
  Bind(medkit, MedkitKind, 1, 8);
  BuildList();
}

// MakeGun isn't told which ammunition to use; it works with the fixture's ammo member. That member
// is swapped for the gun's own rounds and put back, so later guns aren't affected.
ZItemTemplateWeapon* InventoryFixture::MakeArmed(const char* name, s32 clip) {
  ZItemTemplateAmmo* rounds = ammo;
  ammo = MakeAmmo((std::string(name) + "Ammo").c_str(), clip);
  ZItemTemplateWeapon* made = MakeGun(name, {.shotsPerMagazine = clip});
  ammo = rounds;
  return made;
}

std::vector<ZItem*> InventoryFixture::Carried() {
  std::vector<ZItem*> items;
  SMALLREFTAB* table = inventory->GetItemTable();
  // An entry that isn't an item stays in the result as null, so positions still match the
  // inventory table.
  for (int i = 0; i < table->GetCount(); ++i)
    items.push_back(dynamic_cast<ZItem*>(GeomOf(u32(table->GetAt(i)))));
  return items;
}

std::vector<std::string> InventoryFixture::CarriedNames() {
  std::vector<std::string> names;
  for (ZItem* item : Carried()) {
    ZItemTemplate* itemTemplate = item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
    names.push_back(itemTemplate ? itemTemplate->GetShownName() : "?");
  }
  return names;
}

ZItemAmmo* InventoryFixture::CarriedAmmo(ZItemTemplateWeapon* gun) {
  // The rifle exists only after BindStandardKinds, so a call without a gun needs that first.
  if (!gun) gun = rifle;
  return dynamic_cast<ZItemAmmo*>(GeomOf(inventory->FindItemByTemplate(gun->GetAmmoTemplate(0), false)));
}
