/*
 * Builds an armoury in two passes. Add first places the round, the ammunition and rifle templates,
 * the flash and the inventory binding in the scene and hands back their indexes; WriteProperties
 * then turns those indexes into GeomRefs and fills the property blocks that link them. The block
 * builders depend only on their arguments, so guns outside the armoury can use them with their own
 * Firing values. In each block the order of the writes is the format, and WriteGroup closes a
 * section.
 */
#include "tools/scenewriter/weaponwriter.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/weaponflashwriter.h"

// The first mark closes the group's empty section and the last one the item template's, so a
// caller goes straight on with the fields of its own kind and closes those itself.
void WeaponWriter::WriteTemplateSections(DBLKWriter& w, s32 hands) {
  w.WriteGroup();
  w.WriteLong(hands);
  w.WriteLong(ITEMSIZE_SMALL);
  for (int i = 0; i < 3; ++i) w.WriteGeomRef(0);
  w.WriteGroup();
}

void WeaponWriter::WriteRefTab(DBLKWriter& w, const std::vector<u32>& refs) {
  std::vector<u8> bytes;
  // Each reference goes out as four bytes, lowest first, whatever the host's byte order:
  // 0x00012345 becomes 45 23 01 00. An empty list still writes the table, with a length of 0.
  for (u32 ref : refs)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

void WeaponWriter::ReserveWielded(SceneWriter& scene) {
  scene.ReserveObjects(ZItemWeapon::TypeId, 1);
  scene.ReserveObjects(GEOMTYPE_ZOMNILIGHT, 1);
}

// The sound set stays 0 in the result; a caller who wants sound sets it before passing the armoury
// to WriteProperties.
WeaponWriter::Armoury WeaponWriter::Add(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  Armoury armoury;
  armoury.group = scene.Add(ArmouryName, GEOMTYPE_ZGROUP, parent);
  armoury.round = scene.Add(RoundName, GEOMTYPE_ZGROUP, armoury.group);
  scene[armoury.round].routines = {{"Projectile", 0.0f}};
  armoury.ammo = scene.Add(AmmoName, ZItemTemplateAmmo::TypeId, armoury.group);
  armoury.rifle = scene.Add(RifleName, ZItemTemplateWeapon::TypeId, armoury.group);
  // The flash group is not in this list because WeaponFlashWriter::Add marks it inactive itself.
  for (int index : {armoury.round, armoury.ammo, armoury.rifle}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  // The flash lights up where the shots leave: the template's own place, the hands.
  scene[scene.Add(LightBoxName, GEOMTYPE_ZGROUP, armoury.rifle)].opensLevel = false;
  WeaponFlashWriter::AddMuzzleBoxes(scene, armoury.rifle);
  armoury.flash = WeaponFlashWriter::Add(scene, prims, armoury.group);
  // The list publishes itself under its name; the bindings are plain groups in it.
  armoury.bindings = scene.Add(BindingsName, GEOMTYPE_ZGROUP, armoury.group);
  scene[armoury.bindings].routines = {{"RegisterSceneValName", 0.0f}};
  armoury.rifleBinding = scene.Add(RifleBindingName, GEOMTYPE_ZGROUP, armoury.bindings);
  scene[armoury.rifleBinding].routines = {{"InventoryBinding", 0.0f}};
  return armoury;
}

// The references form a chain: the binding names the rifle, the rifle its ammunition and flash,
// and the ammunition the round. The flash needs nothing here, as its blocks name no scene object
// and were filled when it was added.
void WeaponWriter::WriteProperties(SceneWriter& scene, const Armoury& armoury) {
  scene[armoury.round].properties = RoundBlock();
  scene[armoury.ammo].properties = AmmoBlock(scene.GeomRef(armoury.round));
  scene[armoury.rifle].properties =
      RifleBlock(scene.GeomRef(armoury.ammo), armoury.rifleSoundSet, scene.GeomRef(armoury.flash));
  scene[armoury.rifleBinding].properties =
      BindingBlock(scene.GeomRef(armoury.rifle), RifleKind, RiflePickup, RifleMost);
}

int WeaponWriter::AddMountedGun(SceneWriter& scene, int parent, const std::string& name,
                                const ZVec3& muzzle) {
  const int gun = scene.Add(name, ZItemTemplateWeapon::TypeId, parent);
  scene[gun].nodeFlags = ZBaseGeom::Inactive;
  scene[scene.Add(LightBoxName, GEOMTYPE_ZGROUP, gun)].opensLevel = false;
  const int exit = scene.Add("PosBox_MuzzleExit", GEOMTYPE_ZGROUP, gun);
  scene[exit].opensLevel = false;
  scene[exit].position = muzzle;
  scene[exit].matrix = ZMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  return gun;
}

// The pickup count comes before the template and the kind, unlike the order of the parameters. For
// the rifle the values run 30, its reference, 6, 0, 180.
std::vector<u8> WeaponWriter::BindingBlock(u32 templateRef, s32 kind, s32 pickup, s32 most) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();  // the group's own section is empty
    w.WriteLong(pickup);
    w.WriteGeomRef(templateRef);
    w.WriteLong(kind);
    w.WriteLong(0);  // no group value: the level has no weapon stock
    w.WriteLong(most);
    w.WriteGroup();
  });
}

std::vector<u8> WeaponWriter::RoundBlock() {
  return SceneWriter::Block([](DBLKWriter& w) { WriteRoundSections(w); });
}

void WeaponWriter::WriteRoundSections(DBLKWriter& w, bool putAway) {
  w.WriteGroup();
  w.WriteGeomRef(0);   // no material descriptions of its own
  // At the rifle's 700 m/s this allows a flight of 1400 m if the round keeps its speed.
  w.WriteFloat(2.0f);  // seconds in flight at most
  w.WriteBool(putAway);
  w.WriteSndRef(0);    // no explosion
  w.WriteBool(false);  // stops in what it hits
  w.WriteGroup();
}

// The damages stand here but the distances they apply to stand in the gun's block, and the
// magazine size is in both, so give this and RifleBlock the same Firing.
std::vector<u8> WeaponWriter::AmmoBlock(u32 roundRef, const Firing& firing) {
  return SceneWriter::Block([roundRef, firing](DBLKWriter& w) {
    WriteTemplateSections(w, IH_ONEHANDED);
    w.WriteLong(firing.magazine);
    w.WriteFloat(firing.nearDamage);
    w.WriteFloat(firing.farDamage);
    w.WriteLong(ZItemTemplateAmmo::AMMO_556);
    w.WriteGeomRef(roundRef);
    w.WriteGeomRef(0);  // no cartridge case
    w.WriteLong(1);     // rounds a shot takes
    w.WriteGroup();
  });
}

std::vector<u8> WeaponWriter::RifleBlock(u32 ammoRef, u32 soundSet, u32 flashRef, const Firing& firing) {
  return SceneWriter::Block([ammoRef, soundSet, flashRef, firing](DBLKWriter& w) {
    WriteTemplateSections(w, IH_TWOHANDED);
    // A bit mask with one bit for each fire mode offered; the shifts bind tighter than the bitwise
    // or.
    w.WriteLong(s32(1u << ZItemTemplateWeapon::Semiauto | 1u << ZItemTemplateWeapon::Fullauto));
    w.WriteLong(firing.kind);
    WriteRefTab(w, {ammoRef});
    w.WriteLong(firing.magazine);
    // Muzzle velocity (m/s), precision, near and far range (m), damage factor, impact, rate.
    for (float value : {700.0f, 0.0f, NearRange, FarRange, 1.0f, 1.0f, firing.shotsPerMinute})
      w.WriteFloat(value);
    w.WriteBool(true);   // fires projectiles
    w.WriteBool(true);   // takes magazines
    w.WriteBool(false);  // no scope
    WriteRefTab(w, {});  // no parts
    w.WriteGeomRef(flashRef);
    w.WriteSndRef(soundSet);
    w.WriteLong(0);   // no pitch change
    w.WriteLong(10);  // instances, as levels give it
    w.WriteFloat(RecoilAngle);
    w.WriteGroup();
  });
}

// Three sections: the group's empty one, the item's with the template it is made from, and the
// pickup's own with the round count.
std::vector<u8> WeaponWriter::AmmoPickupBlock(u32 ammoRef, s32 rounds) {
  return SceneWriter::Block([ammoRef, rounds](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(ammoRef);
    w.WriteGroup();
    w.WriteLong(rounds);
    w.WriteGroup();
  });
}
