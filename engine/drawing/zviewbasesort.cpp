// The view's sorted draw list: keys of its instances, the frame's sort, the sentinel entry and the
// marks of skinned instances around the renderer's passes (the table itself is zviewsorttable.h's).
#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zviewbase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"

u32 ZViewBase::CameraOrdinalOf(const ZViewPrimInst& inst) {
  return inst.geom && inst.geom->camera ? inst.geom->camera->ordinal : 0;
}

u32 ZViewBase::KeyOf(const ZViewPrimInst& inst) {
  const ZPrimEntry* prim = inst.shared ? inst.shared->prim : nullptr;
  u8* record = prim ? ZPrimHeader::At(prim->primitive) : nullptr;
  if (!record) return ZViewSortTable::MakeKey(CameraOrdinalOf(inst), inst.drawOrder, 0, 0, 0);
  const ZTextureDrawEntry* texture = prim->textures[0];
  const u32 textureId = texture && texture->texture ? texture->texture->id : 0;
  return ZViewSortTable::MakeKey(CameraOrdinalOf(inst), inst.drawOrder,
                                 ZViewSortTable::MaterialClassOf(record), textureId,
                                 ZPrimRecord::GetType(record));
}

void ZViewBase::SortDrawList() { m_sort.Sort(m_frameList, *this); }

void ZViewBase::MarkSkinnedKeys() {
  m_frameList.Clear();
  CollectSkinnedInsts(m_frameList);
  m_sort.MarkSkinned(m_frameList);
}

void ZViewBase::RestoreSkinnedKeys() { m_sort.RestoreSkinned(m_frameList, *this); }

// A skinned geom is left out of the passes while the camera stands inside its bones; the bone test
// belongs to the bone modifier, which answers no in the base, so only inactive records leave the list.
void ZViewBase::CollectSkinnedInsts(ZViewFrameList& list) {
  if (!m_skinned) return;
  (void)list;
  m_skinned->Sweep([](ZViewGeom* geom) { return geom->IsInUse(); }, [](ZViewGeom*) {});
}

void ZViewBase::AddSentinelEntry() { m_sort.AddSentinel(&m_sentinelInst); }

void ZViewBase::BeginDrawList() {
  if (!m_drawBase) return;
  m_sentinelGeom.flags |= ZDrawEntry::InUse;
  m_sentinelGeom.stamp = 0xFFFFFFFF;
  m_sentinelGeom.shared = m_drawBase->GetSentinelGeomEntry();
  m_sentinelGeom.camera = nullptr;
  for (u32 i = 0; i < m_cameras.Count(); ++i) {
    ZGEOM* geom = m_cameras.At(i)->shared->camera;
    if (geom && (geom->GetTypeId() & GEOMTYPE_CAMERA) &&
        (static_cast<ZCAMERA*>(geom)->GetCameraFlags() & CAMFLAG_MAINCAMERA)) {
      m_sentinelGeom.camera = m_cameras.At(i);
      break;
    }
  }
  m_sentinelInst.geom = &m_sentinelGeom;
  AddSentinelEntry();
  m_sort.CheckOrder();
}
