// The engine database's side of the scene's objects: the geom store and its references, run-time
// creation, the allocation lock and the recomputation of group and scene bounds.
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysmem.h"

namespace {

// Bottom-up: the children's boxes first, then the group's from them.
void RecalcTreeBounds(ZBaseGeom* node) {
  // Siblings are handled by the loop and only children by recursion, so stack use grows with the
  // depth of the tree, not with its width.
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    RecalcTreeBounds(child);
  node->CalcBounds(false);
}

}  // namespace

// Takes ownership of the store and deletes the previous one. The equality test keeps a repeated
// call from deleting the store that stays in use; null just drops the current one.
void ZEngineDataBase::SetGeomStore(GeomBuffer* store) {
  if (store == m_geomStore) return;
  delete m_geomStore;
  m_geomStore = store;
  ZBaseGeom::NoteRefEnd();
}

void ZEngineDataBase::DeleteListUser() {
  delete m_listUser;
  m_listUser = nullptr;
}

void ZEngineDataBase::BeginRuntimeCreation() {
  // Calls don't nest: a second begin does nothing, and a single end closes the state however many
  // begins came before.
  if (m_runtimeCreation) return;
  m_runtimeCreation = 1;
  if (m_geomStore) m_geomStore->EnableActiveRefs();
}

void ZEngineDataBase::EndRuntimeCreation() {
  m_runtimeCreation = 0;
  if (m_geomStore) m_geomStore->DisableActiveRefs();
}

void ZEngineDataBase::LockGeomAllocation() {
  if (m_geomStore) m_geomStore->LockCreation();
}

void ZEngineDataBase::UnlockGeomAllocation() {
  if (m_geomStore) m_geomStore->UnlockCreation();
}

// Without a store, this and the lookups below answer 0, null or false, so callers need not test
// for one.
u32 ZEngineDataBase::RefFromGeom(ZGEOM* geom) { return m_geomStore ? m_geomStore->RefFromGeom(geom) : 0; }

u32 ZEngineDataBase::RefFromNode(ZBaseGeom* node) { return m_geomStore ? m_geomStore->RefFromNode(node) : 0; }

ZBaseGeom* ZEngineDataBase::NodeFromRef(u32 ref) {
  return m_geomStore ? m_geomStore->NodeFromRef(ref) : nullptr;
}

ZGEOM* ZEngineDataBase::GeomFromRef(s32 ref) {
  return m_geomStore ? m_geomStore->GeomFromRef(u32(ref)) : nullptr;
}

bool ZEngineDataBase::IsValidRef(u32 ref) { return m_geomStore && m_geomStore->IsValidRef(ref); }

bool ZEngineDataBase::IsInGeomBuffer(const void* address) {
  return m_geomStore && m_geomStore->IsInNodePool(address);
}

// Climbs from each referenced node, collecting every enclosing group once, then recomputes the
// collected groups in depth order. The mark flag must be clear on entry, since a marked group ends
// the climb.
void ZEngineDataBase::RecalcGroupBounds(REFTAB* geomRefs) {
  KEYSORTREFTAB marked(32, 0);
  REFTABITER it;
  geomRefs->StartLoop(&it);
  while (uword* record = geomRefs->GetNextRecordNoCheck(&it)) {
    ZBaseGeom* node = NodeFromRef(u32(record[0]));
    // A node that isn't a group never enters the table, so its own bounds are computed here,
    // before those of the groups above it.
    if (node && !(node->GetOwner() && node->GetOwner()->IsGroup())) {
      node->CalcBounds(false);
      node = node->GetParent();
    }
    for (; node; node = node->GetParent()) {
      ZGEOM* owner = node->GetOwner();
      if (!owner || !owner->IsGroup()) continue;
      auto* group = static_cast<ZGROUP*>(owner);
      // A marked group's ancestors were marked by the same earlier climb. With group A inside B,
      // the first reference under A adds both; a second one stops at A.
      if (group->GetGroupFlags() & GROUPFLAG_BOUNDSMARK) break;
      group->ModifyGroupFlags(GROUPFLAG_BOUNDSMARK, 0);
      marked.AddWithKey(uword(group), group->GetDepth());
    }
  }
  marked.SortByKey();
  // Read from the back so that inner groups come before the groups enclosing them, whose bounds
  // depend on theirs.
  marked.StartLoopBack(&it);
  while (uword* record = marked.GetPrevRecordNoCheck(&it)) {
    auto* group = reinterpret_cast<ZGROUP*>(record[0]);
    group->GetBounds();
    group->ModifyGroupFlags(0, GROUPFLAG_BOUNDSMARK);
  }
}

void ZEngineDataBase::RecalcSceneBounds() {
  // Any non-zero freeze value skips the whole walk, leaving the bounds as they were.
  if (m_staticBoundsFreeze == 0 && m_rootGroup && m_rootGroup->GetNode())
    RecalcTreeBounds(m_rootGroup->GetNode());
}

// Linear search; the first description with a matching type wins, and null means there is none.
ZMaterialDesc* ZEngineDataBase::FindMaterialDesc(u32 type) {
  REFTABITER it;
  m_materialDescs.StartLoop(&it);
  while (uword* record = m_materialDescs.GetNextRecordNoCheck(&it)) {
    auto* desc = reinterpret_cast<ZMaterialDesc*>(record[0]);
    if (desc->Type == type) return desc;
  }
  return nullptr;
}
