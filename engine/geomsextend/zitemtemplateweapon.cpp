/*
 * Holds the firing values of one kind of gun and answers the questions its weapons ask.
 * ReadProperties converts the data to engine units and seconds, and PreInit finds the position
 * boxes among the children. Damage and impact both fall off through RangeShare, with damage taking
 * its end values from the ammunition of the weapon that fires. NextOperation steps through the
 * permitted firing modes, and CreateItem puts new weapons into the scene's root group.
 */
#include "engine/geomsextend/zitemtemplateweapon.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZItemTemplateWeapon, "ZItemTemplate", ZItemTemplateWeapon::TypeId, 0);

namespace {

// Metres in the data, engine units in the engine.
constexpr float UnitsPerMetre = 100.0f;

}  // namespace

ZItemTemplateWeapon::ZItemTemplateWeapon(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZItemTemplate(info, name, node) {
  const char* names[] = {"SniperMainCamera_SetQuality", "SniperMainCamera_SetOrgMatrix",
                         "SniperMainCamera_SetOrgPosition", "SniperMainCamera_SetOverlay"};
  // Each id is stored at its name's position, so reordering the names changes what every index of
  // m_scopeMessages means.
  for (int i = 0; i < 4; ++i) m_scopeMessages[i] = EngineMessageId(names[i]);
  m_scopeMatrix.SetIdentity();
}

// Saved state -------------------------------------------------------------------------------------------

u32 ZItemTemplateWeapon::BoxRef(ZGEOM* box) { return box ? RefOf(box) : 0; }

bool ZItemTemplateWeapon::Save(ZSaveGame* writer) {
  if (!ZItemTemplate::Save(writer)) return false;
  // Load reads these fields back in exactly this order; a change here needs the same change there.
  writer->Write(m_scopeMatrix)->Write(m_scopePosition)->Write(m_scopeFloats[0])->Write(m_scopeFloats[1]);
  writer->Write(m_muzzleExit)->Write(m_cartridgeEject)->Write(m_muzzleFlash)->Write(m_muzzleSmoke);
  return true;
}

bool ZItemTemplateWeapon::Load(ZLoadGame* reader) {
  if (!ZItemTemplate::Load(reader)) return false;
  reader->Read(&m_scopeMatrix);
  reader->Read(&m_scopePosition);
  reader->Read(&m_scopeFloats[0]);
  reader->Read(&m_scopeFloats[1]);
  for (u32* box : {&m_muzzleExit, &m_cartridgeEject, &m_muzzleFlash, &m_muzzleSmoke}) reader->Read(box);
  return true;
}

// Properties ----------------------------------------------------------------------------------------

void ZItemTemplateWeapon::ReadProperties(DBLK* block) {
  ZItemTemplate::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_operations = u32(value);
  block->GetInts(&m_type, 1);
  // Cleared before the type check, so a block without a table leaves no templates from an earlier
  // read.
  m_ammoTemplates.Clear();
  if (block->GetType() == DBLK_GEOMREFTAB) block->GetRefTab(&m_ammoTemplates);
  // Older data has no magazine size: the ammunition's is taken.
  m_shotsPerMagazine = 0;
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_shotsPerMagazine, 1);
  float shotsPerMinute = 600.0f;
  // The order of this list is the order of the entries in the data. The firing rate goes to a
  // local because only the interval derived from it is kept.
  for (float* field :
       {&m_muzzleVelocity, &m_precision, &m_nearRange, &m_farRange, &m_damageMul, &m_impact, &shotsPerMinute})
    block->GetFloats(field, 1);
  block->GetBools(&m_canFireProjectiles, 1);
  block->GetBools(&m_canHoldMagazines, 1);
  block->GetBools(&m_scope, 1);
  m_weaponParts.Clear();
  if (block->GetType() == DBLK_GEOMREFTAB) block->GetRefTab(&m_weaponParts);
  block->GetInts(&value, 1);
  m_weaponFlash = u32(value);
  block->GetInts(&value, 1);
  m_soundSet = u32(value);
  block->GetInts(&m_pitchChange, 1);
  block->GetInts(&m_instances, 1);
  // The view kick is a later entry: data without it kicks nothing.
  m_recoilAngle = 0.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_recoilAngle, 1);
  block->NextGroup();
  if (shotsPerMinute > 0.0f) {
    // 600 shots a minute give 60 / 600 = 0.1 seconds between shots.
    m_secondsPerShot = 60.0f / shotsPerMinute;
  } else {
    // 60 / 0 would be an endless interval: no shot would ever be due.
    m_secondsPerShot = 0.0f;
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s has ShotsPerMinute %g: its weapons do not fire",
                                    GetShownName(), double(shotsPerMinute));
  }
  // Converted once, straight after reading: a far range of 50 metres becomes 5000 units.
  // RangeShare therefore expects its distance in engine units.
  m_muzzleVelocity *= UnitsPerMetre;
  m_nearRange *= UnitsPerMetre;
  m_farRange *= UnitsPerMetre;
}

void ZItemTemplateWeapon::CopyFrom(ZGEOM* other) {
  // The template's own fields stay: only the group part and the gun's values are taken.
  ZGROUP::CopyFrom(other);
  // Cleared even when the source is no weapon template; PreInit looks the boxes up among this
  // template's own children.
  m_muzzleExit = m_cartridgeEject = 0;
  // The cast yields null for a null source as well as for another type, so one test covers both.
  auto* source = dynamic_cast<ZItemTemplateWeapon*>(other);
  if (!source) return;
  m_scope = source->m_scope;
  m_shotsPerMagazine = source->m_shotsPerMagazine;
  m_secondsPerShot = source->m_secondsPerShot;
  m_operations = source->m_operations;
  m_type = source->m_type;
  m_muzzleVelocity = source->m_muzzleVelocity;
  m_precision = source->m_precision;
  m_nearRange = source->m_nearRange;
  m_farRange = source->m_farRange;
  m_damageMul = source->m_damageMul;
  m_impact = source->m_impact;
  m_canHoldMagazines = source->m_canHoldMagazines;
  m_canFireProjectiles = source->m_canFireProjectiles;
  m_pitchChange = source->m_pitchChange;
  m_recoilAngle = source->m_recoilAngle;
  m_ammoTemplates.Clear();
  for (int i = 0; i < source->m_ammoTemplates.GetCount(); ++i)
    m_ammoTemplates.Add(source->m_ammoTemplates.GetAt(i));
}

void ZItemTemplateWeapon::PreInit() {
  // Not the template's check for being inactive: weapon templates may stand in the scene.
  ZGROUP::PreInit();
  // A missing box is stored as 0. The references are looked up once here, and the getters resolve
  // them at each call.
  m_muzzleExit = BoxRef(FindChild("PosBox_MuzzleExit"));
  m_cartridgeEject = BoxRef(FindChild("PosBox_CartridgeEject"));
  m_muzzleFlash = BoxRef(FindChild("PosBox_MuzzleFlash"));
  m_muzzleSmoke = BoxRef(FindChild("PosBox_MuzzleSmoke"));
}

ZItem* ZItemTemplateWeapon::CreateItem(ZGROUP* parent, u32 tag) {
  (void)parent;
  // The given parent is ignored: weapons go below the root group, and without a database or root
  // group none is made.
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root ? ZItemTemplate::CreateItem(root, tag) : nullptr;
}

// Queries -----------------------------------------------------------------------------------------------

ZGEOM* ZItemTemplateWeapon::GetMuzzleExitBox() {
  // Falls back to the template, so a muzzle position is there even without a box; the other three
  // getters have no such fallback.
  ZGEOM* box = GeomOf(m_muzzleExit);
  return box ? box : this;
}
ZGEOM* ZItemTemplateWeapon::GetCartridgeEjectBox() { return GeomOf(m_cartridgeEject); }
ZGEOM* ZItemTemplateWeapon::GetMuzzleFlashBox() { return GeomOf(m_muzzleFlash); }
ZGEOM* ZItemTemplateWeapon::GetMuzzleSmokeBox() { return GeomOf(m_muzzleSmoke); }

void ZItemTemplateWeapon::DeleteItem(ZGEOM* geom) { delete geom; }

// Maps precision to a share from 0 to 1: a precision of 1 or less gives 0, 6 gives (6 - 1) * 0.1 =
// 0.5, and 11 or more gives 1.
float ZItemTemplateWeapon::GetInaccuracy() { return std::clamp(m_precision - 1.0f, 0.0f, 10.0f) * 0.1f; }

ZItemTemplateAmmo* ZItemTemplateWeapon::GetAmmoTemplate(int index) {
  if (index < 0 || index >= m_ammoTemplates.GetCount()) return nullptr;
  // Null also when the entry names a geom that is no ammunition template, so a valid index does
  // not guarantee a result.
  return dynamic_cast<ZItemTemplateAmmo*>(GeomOf(u32(m_ammoTemplates.GetAt(index))));
}

// Finds the next mode whose bit is set in m_operations. With only Manual and Fullauto permitted, a
// call with Manual skips Semiauto and Fullauto3 and returns Fullauto.
s32 ZItemTemplateWeapon::NextOperation(s32 mode) {
  if (!m_operations) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No weapon operations defined for %s", GetShownName());
    return mode;
  }
  // The cycle Manual, Semiauto, Fullauto3, Fullauto and round again.
  static constexpr s32 Next[4] = {Semiauto, Fullauto3, Manual, Fullauto};
  // The mode indexes Next, so a value outside the table starts from Manual instead.
  s32 next = mode >= Manual && mode <= Fullauto3 ? mode : Manual;
  // Four steps go once round the cycle and end at the starting mode, so a gun with a single mode
  // gets that mode again. The return after the loop is reached when only bits outside the four
  // modes are set.
  for (int i = 0; i < 4; ++i) {
    next = Next[next];
    if (m_operations & (1u << next)) return next;
  }
  return mode;
}

// Gives the position between the near and far range: with ranges of 1000 and 5000, a distance of
// 3000 gives 2000 / 4000 = 0.5. The 2 beyond the far range is only a marker above 1 that callers
// test for. When both ranges are equal, one of the two early returns applies, so the division by
// zero is never reached.
float ZItemTemplateWeapon::RangeShare(float distance) const {
  if (distance <= m_nearRange) return 0.0f;
  if (distance > m_farRange) return 2.0f;
  return (distance - m_nearRange) / (m_farRange - m_nearRange);
}

float ZItemTemplateWeapon::GetDamage(ZGEOM* weapon, float distance) {
  auto* item = dynamic_cast<ZItemWeapon*>(weapon);
  // The ammunition comes from the weapon itself, not from this template's list; a geom that is no
  // weapon item ends in the same harmless result as one without ammunition.
  ZItemTemplateAmmo* ammo = item ? item->GetAmmoTemplate() : nullptr;
  if (!ammo) {
    SysCom->SetSource(ZSRC)->Printf("Fired harmless ammo ??");
    return 0.0f;
  }
  float nearDamage = ammo->GetNearDamage(), farDamage = ammo->GetFarDamage();
  float share = RangeShare(distance);
  // With damages of 40 near and 20 far, a share of 0.5 gives 40 - 20 * 0.5 = 30, before the two
  // factors below. At a share of exactly 1 the formula already gives the far damage, so there is
  // no jump at the far range.
  float damage = share <= 0.0f  ? nearDamage
                 : share > 1.0f ? farDamage
                                : nearDamage - (nearDamage - farDamage) * share;
  return damage * m_damageMul * item->GetShotValueFactor();
}

float ZItemTemplateWeapon::GetImpact(ZGEOM* weapon, float distance) {
  (void)weapon;
  float share = RangeShare(distance);
  // Falls in a straight line from the full impact to 0 at the far range: an impact of 8 at a share
  // of 0.25 leaves 6. Unlike damage it does not depend on the ammunition.
  return share <= 0.0f ? m_impact : share > 1.0f ? 0.0f : m_impact * (1.0f - share);
}

// Looks up a named part of the flash group at each call. A flash reference that does not resolve
// gives null without a message, while a flash that is no group or lacks the child also logs a
// warning. Callers must handle null.
ZGEOM* ZItemTemplateWeapon::FlashChild(const char* name) {
  ZGEOM* flash = GeomOf(m_weaponFlash);
  if (!flash) return nullptr;
  auto* group = dynamic_cast<ZGROUP*>(flash);
  if (!group) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: WeaponFlash %s is not a group", flash->GetShownName());
    return nullptr;
  }
  ZGEOM* child = group->FindChild(name);
  if (!child) SysCom->SetSource(ZSRC)->Printf("WARNING: %s/%s not found!", GetShownName(), name);
  return child;
}
