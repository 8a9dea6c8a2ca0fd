/*
 * Builds the chain a shot needs, from the projectile "Round" through an ammunition template and a
 * gun template to a weapon with its trigger held. Each link stores a reference to the one before,
 * so they are made in that order. Frames then moves the clock and updates the weapons, and
 * Launches reads the result from the ammunition pool. The members ammo and slide are shared:
 * MakeGun uses the ammo set at that moment and overwrites slide.
 */
#include "tests/eventsbase/weapontest.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblk.h"
#include "tests/geomsbase/primtestsupport.h"

u32 Ops(std::initializer_list<ZItemTemplateWeapon::Operation> ops) {
  u32 bits = 0;
  // The mode's number is its bit position: modes 0 and 2 together give 1 + 4 = 5.
  for (ZItemTemplateWeapon::Operation op : ops) bits |= 1u << op;
  return bits;
}

void WriteRefs(DBLKWriter& w, std::initializer_list<u32> refs) {
  std::vector<u8> bytes;
  // Four bytes for a reference, lowest first. An empty list gives an entry without bytes, which
  // MakeGun uses.
  for (u32 ref : refs)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

void WriteTemplateSections(DBLKWriter& w, ZItemHands hands) {
  w.WriteGroup();
  w.WriteLong(hands);
  w.WriteLong(0);
  for (int i = 0; i < 3; ++i) w.WriteGeomRef(0);
  w.WriteGroup();
}

WeaponTest::WeaponTest() {
  // These settings are static and outlast a test, so they are reset before the first shot.
  ZItemWeapon::SetFireBlocked(false);
  ZItemWeapon::ResetFrameShots();
  round = static_cast<ShotTarget*>(Add("Round", "ShotTarget", room));
  MakeProjectile(round, {});
  round->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  // Round must exist by now, because MakeAmmo writes its reference into the template.
  ammo = MakeAmmo("Ammo9mm", 10);
}

WeaponTest::~WeaponTest() { ZItemWeapon::SetFireBlocked(false); }

ZItemTemplateAmmo* WeaponTest::MakeAmmo(const char* name, s32 perMagazine, ZGEOM* parent, s32 type) {
  auto* made = static_cast<ZItemTemplateAmmo*>(Add(name, "ZItemTemplateAmmo", parent ? parent : room));
  made->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  Properties block;
  WriteTemplateSections(block);
  block.WriteLong(perMagazine);
  block.WriteFloat(40.0f);  // near damage
  block.WriteFloat(10.0f);  // far damage
  block.WriteLong(type);
  block.WriteGeomRef(Ref(round));
  block.WriteGeomRef(0);
  block.WriteLong(1);
  block.WriteGroup();
  DBLK data = block.Read();
  made->ReadProperties(&data);
  // Initialise follows the properties because they name the round whose copies fill the pool.
  made->Initialise();
  return made;
}

ZItemTemplateWeapon* WeaponTest::MakeGun(const char* name, const Gun& gun, ZGEOM* parent) {
  auto* made = static_cast<ZItemTemplateWeapon*>(Add(name, "ZItemTemplateWeapon", parent ? parent : room));
  made->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  slide = static_cast<ShotTarget*>(Add("Slide", "ShotTarget", made));
  Properties block;
  WriteTemplateSections(block, gun.hands);
  block.WriteLong(s32(gun.operations));
  block.WriteLong(gun.type);
  // To test other ammunition, replace ammo before calling this.
  WriteRefs(block, {Ref(ammo)});
  block.WriteLong(gun.shotsPerMagazine);
  for (float value : {600.0f, gun.precision, gun.nearRange, gun.farRange, 1.0f, 1.0f, gun.shotsPerMinute})
    block.WriteFloat(value);
  block.WriteBool(true);  // can fire projectiles
  block.WriteBool(true);  // can hold magazines
  block.WriteBool(false);
  WriteRefs(block, {});
  block.WriteGeomRef(0);
  block.WriteSndRef(0);
  block.WriteLong(0);
  block.WriteLong(10);
  block.WriteGroup();
  DBLK data = block.Read();
  made->ReadProperties(&data);
  made->Initialise();
  return made;
}

ZItemWeapon* WeaponTest::MakeWeapon(ZItemTemplateWeapon* gun, s32 rounds, s32 mode) {
  auto* weapon = static_cast<ZItemWeapon*>(gun->CreateItem(nullptr, ZItemTemplate::ItemTag));
  if (!weapon) return nullptr;
  weapon->SetAmmoLeft(rounds);
  weapon->SetFireMode(mode);
  weapon->SetTriggerHeld(true);
  return weapon;
}

void WeaponTest::Frames(int count, s32 ticks, std::initializer_list<ZItemWeapon*> weapons) {
  for (int i = 0; i < count; ++i) {
    // The clock moves once per pass, so the weapons of one pass share the same time.
    Frame(ticks);
    for (ZItemWeapon* weapon : weapons) weapon->FrameUpdate();
  }
}

int WeaponTest::Launches() {
  int count = 0;
  for (int place = 0; place < ZItemTemplateAmmo::PoolSize; ++place)
    if (auto* copy = dynamic_cast<ShotTarget*>(GeomOf(ammo->GetPoolRef(place))))
      count += copy->Count("Activate");
  return count;
}
