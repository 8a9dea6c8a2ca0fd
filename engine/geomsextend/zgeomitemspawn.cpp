/*
 * Keeps one item lying ready at a placeholder and replaces it after it has been taken. OnStart
 * checks and hides the placeholder, Spawn makes the item, and OnMessage hands a removal notice to
 * Taken, which starts the frame count that leads back to Spawn. The methods meet in m_spawned: a
 * live reference there stops Spawn, and zero means that nothing lies ready. Objects are held as
 * references and tested again after calls that may delete them.
 */
#include "engine/geomsextend/zgeomitemspawn.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

// EVENT_FRAME is left out of the mask: Taken asks for frames through UpdateTimer, and Spawn
// switches them off again.
ZROUT_CLASSINFO(ZGEOM_ItemSpawn, "ItemSpawn", "ZGEOM", 0, EVENT_START | EVENT_MESSAGE | EVENT_KEEPDATA);

ZGEOM_ItemSpawn::ZGEOM_ItemSpawn()
    : m_msgRemove(EngineMessageId("MSG_REMOVEITEMFROMINVENTORY")),
      m_msgForceSpawn(EngineMessageId("Msg_ForceSpawn")) {}

void ZGEOM_ItemSpawn::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ReadFields(reader);
}

// Reads in stored order, so the three calls can't be swapped. LoadState runs it a second time over
// the kept block.
void ZGEOM_ItemSpawn::ReadFields(DBREAD* reader) {
  m_spawnTime = float(reader->GetFloat());
  m_once = reader->GetBool();
  m_atStart = reader->GetBool();
}

ZItem* ZGEOM_ItemSpawn::Placeholder() const {
  auto* item = dynamic_cast<ZItem*>(GetAttachedGeom());
  return item && ZItem::TemplateOf(item->GetTemplateRef()) ? item : nullptr;
}

void ZGEOM_ItemSpawn::OnStart() {
  ZItem* placeholder = Placeholder();
  if (!placeholder) {
    ZGEOM* geom = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf("WARNING: ItemSpawn on %s needs an item with a template",
                                    geom ? geom->GetShownName() : "<NONAME>");
    MarkForRemoval();
    return;
  }
  placeholder->SetHidden(true);
  placeholder->EnablePickupAction(false);
  if (m_atStart) Spawn();
}

// Spawning -----------------------------------------------------------------------------------------

void ZGEOM_ItemSpawn::Spawn() {
  // A reference whose item has died doesn't block: it is cleared and a new item is made.
  if (m_spawned && ZGEOM::RefAlive(m_spawned)) return;
  m_spawned = 0;
  ZItem* placeholder = Placeholder();
  ZItemTemplate* itemTemplate = placeholder ? ZItem::TemplateOf(placeholder->GetTemplateRef()) : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!itemTemplate || !root) return;
  // Taken while the pointer is still good, since making or attaching the item may delete the
  // placeholder.
  const u32 placeholderRef = ZGEOM::RefOf(placeholder);
  ZItem* item = itemTemplate->CreateItem(root, ZItemTemplate::ItemTag);
  if (!item || !ZGEOM::RefAlive(placeholderRef)) return;
  Equip(item, placeholder);
  const u32 itemRef = ZGEOM::RefOf(item);
  m_spawned = itemRef;
  item->AttachToOwner(placeholderRef, nullptr, true);
  if (!ZGEOM::RefAlive(itemRef) || !ZGEOM::RefAlive(placeholderRef)) return;
  item->EnablePickupAction(true);
  ZMat3 mat;
  ZVec3 pos;
  placeholder->GetWorldMatPos(&mat, &pos);
  item->SetRootTM(mat, pos);
  ClearTimerFlags(EVENT_FRAME, false);
  if (GameData && !GameData->droppedItems.Contains(item)) GameData->AddDroppedItem(item);
}

void ZGEOM_ItemSpawn::Equip(ZItem* item, ZItem* placeholder) {
  // Other kinds of item are left as CreateItem made them; ammunition gets 0 when the placeholder
  // is not ammunition itself.
  if (auto* weapon = item->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(item) : nullptr) {
    weapon->SetAmmoLeft(weapon->GetMagazineSize());
  } else if (auto* ammo = item->IsKindOf(ZItemAmmo::TypeId) ? dynamic_cast<ZItemAmmo*>(item) : nullptr) {
    auto* model = dynamic_cast<ZItemAmmo*>(placeholder);
    ammo->SetCount(model ? model->GetCount() : 0);
  }
}

void ZGEOM_ItemSpawn::Taken() {
  const u32 taken = m_spawned;
  m_spawned = 0;
  // m_once is tested here alone, so it stops the timed respawn but not Msg_ForceSpawn.
  if (m_once) return;
  auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(taken));
  if (GameData && item) GameData->droppedItems.Remove(item);
  UpdateTimer(EVENT_FRAME);
}

int ZGEOM_ItemSpawn::OnMessage(u16 message, uword data) {
  // Only the taking of the item that lies ready counts: other notices leave the count alone.
  if (message == m_msgRemove && m_spawned && u32(data) == m_spawned) {
    // The test for a nonzero m_spawned keeps a notice with data 0 from matching when nothing lies
    // ready.
    Taken();
  } else if (message == m_msgForceSpawn) {
    Spawn();
  }
  return 0;
}

void ZGEOM_ItemSpawn::OnFrameUpdate() {
  // With a spawn time of 2 seconds and frames of 0.5, the fourth frame brings the count to 2.0 and
  // spawns.
  m_elapsed += SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  if (m_elapsed < m_spawnTime) return;
  Spawn();
  // Cleared even if Spawn made nothing, so a failed try is repeated after another full spawn time.
  m_elapsed = 0.0f;
}

// Saved games --------------------------------------------------------------------------------------

bool ZGEOM_ItemSpawn::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_spawned)->Write(m_elapsed);
  return true;
}

bool ZGEOM_ItemSpawn::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Same order as the writes in SaveState.
  reader->Read(&m_spawned);
  reader->Read(&m_elapsed);
  u32 size = 0;
  if (u8* section = GetDataBlock(&size)) {
    DBREAD kept(section, section + size);
    ReadFields(&kept);
  }
  return true;
}
