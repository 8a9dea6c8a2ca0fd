// The draw base's passes over its frame lists, once a frame: visibility messages, transforms of moved
// entries and of geoms carried on bones, and the purge of unused entries.
#include "engine/drawing/zdrawbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

ZBaseGeom* NodeOf(ZDrawEntry* entry) {
  if (entry->kind == DRAWKIND_GEOM) return static_cast<ZGeomEntry*>(entry)->node;
  if (entry->kind == DRAWKIND_LIGHT) return static_cast<ZLightEntry*>(entry)->node;
  return nullptr;
}

bool InUseWithNode(ZDrawEntry* entry) { return entry->IsInUse() && NodeOf(entry); }

}  // namespace

void ZDrawBase::VisibilityPass() {
  m_lists[LIST_GEOMS]->Sweep(
      InUseWithNode, [this](ZDrawEntry* entry) { CheckVisibilityMessage(static_cast<ZGeomEntry*>(entry)); });
}

void ZDrawBase::CheckVisibilityMessage(ZGeomEntry* entry) {
  if (!(entry->flags & ZDrawEntry::VisibilityMsg)) return;
  ZGEOM* geom = entry->node ? entry->node->GetOwner() : nullptr;
  if (geom && (entry->flags & ZDrawEntry::CustomDraw)) geom->UpdateCustom();
  // The geom's own update may have taken its node away.
  bool usedNow = entry->stamp == CurrentFrame();
  if (entry->node && usedNow) SendVisibility(entry->node, MessageEnteredView);
}

void ZDrawBase::RefreshTransform(ZDrawEntry* entry) {
  auto* placed = static_cast<ZPlacedEntry*>(entry);
  NodeOf(entry)->GetWorldMatPos(&placed->mat, &placed->pos);
  if (entry->kind == DRAWKIND_GEOM) PrepareItemMatrix(static_cast<ZGeomEntry*>(entry));
}

void ZDrawBase::MatrixPass() {
  m_lists[LIST_MOVED]->Sweep(InUseWithNode, [this](ZDrawEntry* entry) { RefreshTransform(entry); });
  m_lists[LIST_SKINNED]->Sweep(
      InUseWithNode, [this](ZDrawEntry* entry) { PlaceBoneAttachments(static_cast<ZGeomEntry*>(entry)); });
  if (!m_fullRefresh) return;
  m_lists[LIST_GEOMS]->Sweep(InUseWithNode, [this](ZDrawEntry* entry) { RefreshTransform(entry); });
}

void ZDrawBase::PurgeInactive() {
  m_lists[LIST_ANIMATED]->Sweep([](ZDrawEntry* entry) { return entry->IsInUse(); }, [](ZDrawEntry*) {});
}
