/*
 * Gathers nodes whose placement changed and updates them together in one pass. AddMovedNode enters
 * a ref, and the InMovedList flag keeps a node from being entered twice. ProcessMovedNodes turns
 * the refs into nodes, updates their bounds and then has UpdateMovedLights collect the lights
 * among them for ActivateLights. World-file scenes go round the list and are handled at once.
 */
#include "engine/enginedata/movednodelist.h"

#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 LightListFlags = ZBaseGeom::LightChanged | ZBaseGeom::LightListDirty;

bool IsLit(const ZBaseGeom* node) {
  return node->Has(ZBaseGeom::HasLightList) && !node->Has(ZBaseGeom::Inactive | ZBaseGeom::Hidden);
}

bool IsLight(const ZBaseGeom* node) { return (node->GetTypeId() & GEOMTYPE_LIGHT) != 0; }

}  // namespace

MovedNodeList& MovedNodeList::Get() {
  static MovedNodeList list;
  return list;
}

void MovedNodeList::AddMovedNode(ZBaseGeom* node) {
  ZEngineDataBase* database = EngineDataBase();
  if (!node || !database) return;
  // World files keep no rooms: their light lists are marked and the boxes grown at once.
  if (database->IsWorldFileScene()) {
    if (ListUser* lists = database->GetListUser()) lists->MarkListChanged(node);
    ZBaseGeom::PropagateBounds(node, nullptr);
    return;
  }
  if (!m_accepting || node->Has(ZBaseGeom::InMovedList | ZBaseGeom::TreeHidden)) return;
  // A full list runs its pass inside this call, so other nodes may be updated before the new one
  // is entered.
  if (m_count == Capacity) ProcessMovedNodes();
  u32 ref = database->RefFromNode(node);
  if (!ref) return;
  // Set only once a ref is certain: a flagged node without an entry would be turned away from then
  // on.
  node->ModifyFlags(ZBaseGeom::InMovedList | LightListFlags, 0);
  m_entries[m_count++] = ref;
}

void MovedNodeList::ProcessMovedNodes() {
  ZEngineDataBase* database = EngineDataBase();
  // The entries are taken out first: nodes that move during the pass wait for the next one.
  m_passCount = 0;
  for (u32 i = 0; i < m_count; ++i) {
    ZBaseGeom* node = database ? database->NodeFromRef(m_entries[i]) : nullptr;
    if (!node) continue;
    // Cleared before any updating, and also when the pass is dropped below, so that the node can
    // be entered again.
    node->ModifyFlags(0, ZBaseGeom::InMovedList);
    m_passNodes[m_passCount++] = node;
  }
  m_count = 0;
  if (!m_accepting) {
    m_passCount = 0;
    return;
  }
  for (u32 i = 0; i < m_passCount; ++i) {
    ZBaseGeom* node = m_passNodes[i];
    if (node->Has(ZBaseGeom::TreeHidden)) continue;
    if (node->Has(ZBaseGeom::Dynamic)) {
      node->UpdateMoved();
    } else if (!database->AreStaticBoundsFrozen()) {
      ZBaseGeom::PropagateBounds(node, nullptr);
    }
  }
  // Lights come last, when the bounds of all nodes in the pass have been dealt with.
  UpdateMovedLights();
  m_passCount = 0;
}

void MovedNodeList::UpdateMovedLights() {
  m_lightCount = 0;
  m_lightsOverflowed = false;
  for (u32 i = 0; i < m_passCount; ++i) {
    ZBaseGeom* node = m_passNodes[i];
    if (node->Has(ZBaseGeom::Inactive | ZBaseGeom::Hidden)) continue;
    if (IsLight(node) && node->Has(ZBaseGeom::HasLightList)) {
      TakeLight(node);
    } else if (node->GetTypeId() & GEOMTYPE_GROUP) {
      TakeGroupLights(node);
    }
  }
  if (m_lightCount) ActivateLights(m_lights, m_lightCount);
  m_lightCount = 0;
}

void MovedNodeList::TakeGroupLights(ZBaseGeom* group) {
  // The group itself is left out. A hidden or inactive node is skipped, but the walk still goes on
  // into its children.
  for (ZBaseGeom* node = group->NextInSubtree(group); node; node = node->NextInSubtree(group)) {
    if (!IsLit(node)) continue;
    // Everything lit inside a moved group sends its lighting again.
    if ((node->GetFlags() & LightListFlags) != LightListFlags) node->ModifyFlags(LightListFlags, 0);
    if (IsLight(node)) TakeLight(node);
  }
}

// With 130 lights, the 129th switches on the first 128, and UpdateMovedLights switches on the last
// two. A light that moved along with its group can be taken twice.
void MovedNodeList::TakeLight(ZBaseGeom* light) {
  if (m_lightCount == LightBatch) {
    if (!m_lightsOverflowed) {
      ZLOG("WARNING: More than %d lights moved at once; they are switched on in batches", LightBatch);
    }
    m_lightsOverflowed = true;
    ActivateLights(m_lights, m_lightCount);
    m_lightCount = 0;
  }
  m_lights[m_lightCount++] = light;
}

void MovedNodeList::ActivateLights(ZBaseGeom** nodes, int count) {
  ZEngineDataBase* database = EngineDataBase();
  ListUser* lists = database ? database->GetListUser() : nullptr;
  // Without a light-list store no light is switched on.
  if (!lists) return;
  for (int i = 0; i < count; ++i) nodes[i]->SetLightActive(true);
}
