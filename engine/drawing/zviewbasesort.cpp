// The view's sorted draw list: keys of its instances, the frame's sort, the sentinel entry and the
// marks of skinned instances around the renderer's passes (the table itself is zviewsorttable.h's).
#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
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

// A skinned geom at its finest level of detail is left out of the passes while the camera stands
// inside one of its bones' boxes (the camera would see the inside of the mesh), and so is one whose
// force byte is set; what hangs on its bones goes with it.
void ZViewBase::CollectSkinnedInsts(ZViewFrameList& list) {
  if (!m_skinned) return;
  ZViewCamera* current = nullptr;
  m_skinned->Sweep([](ZViewGeom* geom) { return geom->IsInUse(); },
                   [&](ZViewGeom* geom) {
                     ZGEOM* owner = OwnerOf(geom);
                     const bool forced = owner && owner->GetForceByte();
                     if (geom->lodMask >= 2 && !forced) return;
                     if (geom->camera && geom->camera != current) {
                       current = geom->camera;
                       SetCamera(current->shared->camera);
                     }
                     if (!forced && !CameraInBones(geom)) return;
                     for (ZViewPrimInst* inst = geom->insts; inst; inst = inst->geomLink) list.Append(inst);
                     CollectCarriedInsts(geom, list);
                   });
}

bool ZViewBase::CameraInBones(const ZViewGeom* geom) const {
  ZBoneModifyBase* modifier = BoneModifierOf(geom);
  ZPrimControlBase* control = GetRendererPrimControl();
  const ZGeomEntry* shared = geom->shared;
  if (!modifier || !control || !shared->skin || !shared->node) return false;
  const ZSkeletonData* skeleton = control->GetSkeleton(shared->node->GetPrimitive());
  if (!skeleton || !skeleton->boneBoxes) return false;
  const ZVec3 camera = shared->mat.ParentToLocal(m_camera.pos - shared->pos);
  return modifier->PointInBones(camera, shared->skin->GetBoneMatrices(), skeleton->boneBoxes);
}

// The instances of the view's records of the standard objects below the groups on the geom's bones.
void ZViewBase::CollectCarriedInsts(ZViewGeom* geom, ZViewFrameList& list) {
  ZGEOM* attached[MaxCarriedGeoms];
  const int count = m_drawBase->CollectAttachedGeoms(geom->shared, attached, MaxCarriedGeoms);
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* root = attached[i]->IsGroup() ? attached[i]->GetNode() : nullptr;
    for (ZBaseGeom* node = root; node; node = node->NextInSubtree(root)) {
      const u32 type = node->GetOwner() ? node->GetTypeId() : ZBaseGeom::OwnerlessType;
      ZDrawEntry* held = node->GetDrawId() && (type & GEOMTYPE_STDOBJ) ? EntryAt(node->GetDrawId()) : nullptr;
      if (!held || held->kind != DRAWKIND_GEOM) continue;
      for (ZViewPrimInst* inst = static_cast<ZViewGeom*>(held)->insts; inst; inst = inst->geomLink)
        list.Append(inst);
    }
  }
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
