// The inventory info list.
#include "LWBackground/cinventoryinfolist.h"

#include "LWBackground/zgeom_inventorybinding.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

CInventoryBinding* CInventoryInfoList::GetAt(s32 index) const {
  return index >= 0 && index < m_count ? m_records[index] : nullptr;
}

s32 CInventoryInfoList::IndexOf(const CInventoryBinding* record) const {
  for (s32 i = 0; i < m_count; ++i) {
    if (m_records[i] == record) return i;
  }
  return -1;
}

s32 CInventoryInfoList::Add(CInventoryBinding* record) {
  // Refusing null here is what lets the searches below dereference each listed record unchecked.
  // The 0 returned is also the first record's index, so it does not by itself show a refusal.
  if (!record) return 0;
  s32 index = IndexOf(record);
  if (index >= 0) return index;
  if (m_count >= Capacity) return 0;
  m_records[m_count] = record;
  return m_count++;
}

void CInventoryInfoList::Remove(CInventoryBinding* record) {
  s32 index = IndexOf(record);
  if (index < 0) return;
  // Order is not kept: removing index 1 of 4 puts record 3 there and clears slot 3. Removing the
  // last record just clears its slot.
  m_records[index] = m_records[--m_count];
  m_records[m_count] = nullptr;
}

CInventoryBinding* CInventoryInfoList::FindByKind(s32 kind) const {
  for (s32 i = 0; i < m_count; ++i) {
    if (m_records[i]->kind == kind) return m_records[i];
  }
  return nullptr;
}

CInventoryBinding* CInventoryInfoList::FindByTemplate(const ZItemTemplate* itemTemplate) const {
  // Without this check a null template would match a record that has no template itself.
  if (!itemTemplate) return nullptr;
  for (s32 i = 0; i < m_count; ++i) {
    if (m_records[i]->GetTemplate() == itemTemplate) return m_records[i];
  }
  return nullptr;
}

s32 CInventoryInfoList::GetCountByKind(s32 kind) const {
  CInventoryBinding* record = FindByKind(kind);
  return record ? record->amount : 0;
}

s32 CInventoryInfoList::KindOfItem(ZItem* item) const {
  if (!item) return 0;
  CInventoryBinding* record = FindByTemplate(ZItem::TemplateOf(item->GetTemplateRef()));
  return record ? record->kind : 0;
}

CInventoryBinding* CInventoryInfoList::NextAfter(const CInventoryBinding* record) const {
  if (m_count == 0) return nullptr;
  s32 index = record ? IndexOf(record) : -1;
  // Null and unlisted records both give -1 and start at the first. After the last of 3 records,
  // GetAt(3) is null, so a walk begun with null also ends with null.
  return index < 0 ? m_records[0] : GetAt(index + 1);
}

void CInventoryInfoList::AddBindingOf(u32 geomRef) {
  ZGEOM* geom = ZGEOM::GeomOf(geomRef);
  auto* routine = geom ? dynamic_cast<ZGEOM_InventoryBinding*>(geom->FindEvent("InventoryBinding")) : nullptr;
  // A geom that does not resolve or lacks the routine is skipped and takes up no place.
  if (routine) Add(routine->GetBinding());
}

void CInventoryInfoList::Build(u32 listGeomRef) {
  ZGEOM* listGeom = ZGEOM::GeomOf(listGeomRef);
  if (!listGeom) return;
  if (auto* list = dynamic_cast<ZLIST*>(listGeom)) {
    // The loop counts held records, not members visited, so members without a binding do not use
    // up the capacity. Records already in the list are kept and count towards it.
    for (int i = 0; i < list->GetMemberCount() && m_count < Capacity; ++i) AddBindingOf(list->GetMember(i));
    return;
  }
  for (ZBaseGeom* child = listGeom->GetNode()->GetFirstChild(); child && m_count < Capacity;
       child = child->GetNextSibling()) {
    AddBindingOf(ZGEOM::RefOf(child->GetOwner()));
  }
}

void CInventoryInfoList::BuildFromScene(const char* valueName) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue(valueName, &ref);
  Build(u32(ref));
}

void CInventoryInfoList::AddKindFromTemplate(CInventoryInfoList* target, s32 groupValue) const {
  for (s32 i = 0; i < m_count; ++i) {
    // The target gets the same record pointers, not copies, so a changed amount shows in both
    // lists. Add drops repeats and refuses records once the target is full.
    if (m_records[i]->groupValue == groupValue) target->Add(m_records[i]);
  }
}
