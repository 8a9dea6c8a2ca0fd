/*
 * Reads the values of one kind of ammunition and keeps a fixed pool of projectile copies for
 * firing. PostInit fills the pool from the projectile named in the properties, and NextProjectile
 * then hands out the places in turn. The cursor and the pool's GeomRefs go into saved games, while
 * the ammunition values come from the properties.
 */
#include "engine/geomsextend/zitemtemplateammo.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZItemTemplateAmmo, "ZItemTemplate", ZItemTemplateAmmo::TypeId, 0);

bool ZItemTemplateAmmo::Save(ZSaveGame* writer) {
  if (!ZItemTemplate::Save(writer)) return false;
  writer->Write(m_next);
  // The places are written without a count, so changing PoolSize changes the length of the saved
  // record.
  for (u32 ref : m_pool) writer->Write(ref);
  return true;
}

bool ZItemTemplateAmmo::Load(ZLoadGame* reader) {
  if (!ZItemTemplate::Load(reader)) return false;
  reader->Read(&m_next);
  for (u32& ref : m_pool) reader->Read(&ref);
  // A damaged cursor starts the round again rather than reading past the pool.
  if (m_next < 0 || m_next >= PoolSize) m_next = 0;
  return true;
}

void ZItemTemplateAmmo::ReadProperties(DBLK* block) {
  ZItemTemplate::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&m_perMagazine, 1);
  block->GetFloats(&m_nearDamage, 1);
  block->GetFloats(&m_farDamage, 1);
  block->GetInts(&m_type, 1);
  block->GetInts(&value, 1);
  m_projectile = u32(value);
  block->GetInts(&value, 1);
  m_cartridge = u32(value);
  // The entry's type tells whether the count is present; reading it unchecked would take whatever
  // follows in older data.
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&m_perShot, 1);
  } else {
    m_perShot = 1;
    SysCom->SetSource(ZSRC)->Printf("ZItemTemplateAmmo parameter block has changed. Please resave");
  }
  block->NextGroup();
}

void ZItemTemplateAmmo::CopyFrom(ZGEOM* other) {
  // The template's own fields stay: only the group part and the ammunition's values are taken.
  ZGROUP::CopyFrom(other);
  // Asks for exactly this type, not a derived one, which also makes the static cast below valid.
  // The pool and cursor are not copied.
  if (!other || other->GetTypeId() != TypeId) return;
  auto* source = static_cast<ZItemTemplateAmmo*>(other);
  m_perMagazine = source->m_perMagazine;
  m_nearDamage = source->m_nearDamage;
  m_farDamage = source->m_farDamage;
  m_type = source->m_type;
  m_projectile = source->m_projectile;
  m_cartridge = source->m_cartridge;
  m_perShot = source->m_perShot;
}

void ZItemTemplateAmmo::PostInit() {
  // Initialising the base or a copy may delete this template, so its reference is kept in a local
  // and checked before members are touched again.
  const u32 self = RefOf(this);
  ZItemTemplate::PostInit();
  if (!RefAlive(self)) return;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  for (u32& place : m_pool) {
    // Resolved anew for each place, since initialising a copy could remove the original. Stopping
    // early leaves the remaining places unchanged.
    ZGEOM* projectile = GeomOf(m_projectile);
    if (!projectile || !root) break;
    ZGEOM* copy = projectile->DuplicateAndInit(root, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    if (!RefAlive(self)) return;
    place = RefOf(copy);
  }
  m_next = 0;
}

ZGEOM* ZItemTemplateAmmo::NextProjectile() {
  u32 ref = m_pool[m_next];
  // Moves on even when the place is empty, so a lost projectile costs one turn and does not block
  // the pool. From place 9 the cursor goes to (9 + 1) % 10 = 0.
  m_next = (m_next + 1) % PoolSize;
  ZGEOM* projectile = GeomOf(ref);
  if (projectile && projectile->GetNode()->Has(ZBaseGeom::Inactive)) projectile->Activate();
  return projectile;
}
