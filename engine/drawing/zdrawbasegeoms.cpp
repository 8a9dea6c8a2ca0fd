// What a geom entry and a room entry hold: a geom's drawable primitives, its skinning block and the
// geoms on its bones, the light entry of its light group, and a room's table of node boxes.
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 SwitchedOffForDrawing = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists;
// A chain longer than this is damaged data, not a node's primitives.
constexpr int MaxChainRecords = 65536;
// Room tables: a record and a node pointer per node; at most this many node ranges are read.
constexpr u32 RoomTableNodeBytes = sizeof(ZRoomTableRecord) + sizeof(ZBaseGeom*);
constexpr int MaxNodeRanges = 1024;

// The bone records of the node's primitive; null when the primitive control has none.
const u8* BoneRecordsOf(ZBaseGeom* node) {
  ZPrimControlBase* control = node ? GetRendererPrimControl() : nullptr;
  return control ? control->GetBoneRecords(node->GetPrimitive()) : nullptr;
}

// The bone's parent index from the records; -1 without records.
int BoneParent(const u8* records, int bone) {
  if (!records) return -1;
  s32 parent;
  memcpy(&parent, records + size_t(bone) * ZPrimControlBase::BoneRecordBytes + ZPrimControlBase::BoneParentAt,
         sizeof parent);
  return parent;
}

// b after a: the transform of a frame placed by a inside a frame placed by b.
ZMatPos Compose(const ZMat3& aMat, const ZVec3& aPos, const ZMat3& bMat, const ZVec3& bPos) {
  ZMatPos out;
  Mat3MultiplyTo(out.mat, aMat, bMat);
  out.pos = bMat.LocalToParent(aPos) + bPos;
  return out;
}

}  // namespace

ZPrimInstEntry* ZGeomEntry::FindPrimInst(u32 primitive) const {
  for (u16 i = 0; i < primCount; ++i) {
    if (pairs[i].primitive == primitive) return pairs[i].instance;
  }
  return nullptr;
}

// Primitives --------------------------------------------------------------------------------------

bool ZDrawBase::BuildGeomPrims(ZGeomEntry* entry) {
  if (!CollectPrims(entry)) return false;
  ZGEOM* geom = entry->node->GetOwner();
  return !geom || MakeSkin(entry, geom);
}

// The drawable records of the node's chain, at most MaxPrims, into a pair array of the arena.
bool ZDrawBase::CollectPrims(ZGeomEntry* entry) {
  u32 prims[ZGeomEntry::MaxPrims];
  int count = 0;
  int steps = 0;
  for (u32 offset = entry->node->GetPrimitive();
       offset && count < ZGeomEntry::MaxPrims && steps < MaxChainRecords; ++steps) {
    u8* record = ZPrimHeader::At(offset);
    if (!record) break;
    ZPrimHeader header(record);
    if (header.GetVisible() && !header.IsHidden() && ZPrimHeader::IsDrawnType(header.GetType())) {
      prims[count++] = offset;
      if (header.GetAnimatedValue()) entry->geomFlags |= ZGeomEntry::AnimatedPrim;
    }
    offset = header.GetNext();
  }
  if (!count) return true;
  auto* pairs = static_cast<ZPrimPair*>(Alloc(u32(count) * sizeof(ZPrimPair)));
  if (!pairs) return false;
  for (int i = 0; i < count; ++i) pairs[i] = {nullptr, prims[i], 0};
  entry->pairs = pairs;
  entry->primCount = u16(count);
  return true;
}

void ZDrawBase::ReleaseGeomPrims(ZGeomEntry* entry) {
  for (u16 i = 0; i < entry->primCount; ++i) {
    if (entry->pairs[i].instance) entry->pairs[i].instance->geom = nullptr;
  }
  Free(entry->pairs, u32(entry->primCount) * sizeof(ZPrimPair));
  entry->pairs = nullptr;
  entry->primCount = 0;
  FreeSkin(entry);
  UnlinkLight(entry);
}

bool ZDrawBase::AddPrimInst(ZBaseGeom* node, u32 primitive) {
  auto* entry = static_cast<ZGeomEntry*>(EntryOfNode(node, DRAWKIND_GEOM));
  if (!entry || entry->primCount == 0xFFFF) return false;
  u32 count = entry->primCount + 1u;
  auto* pairs = static_cast<ZPrimPair*>(Alloc(count * sizeof(ZPrimPair)));
  if (!pairs) return false;
  for (u16 i = 0; i < entry->primCount; ++i) pairs[i] = entry->pairs[i];
  pairs[count - 1] = {nullptr, primitive, 0};
  Free(entry->pairs, u32(entry->primCount) * sizeof(ZPrimPair));
  entry->pairs = pairs;
  entry->primCount = u16(count);
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->MarkGeomForRebuild(node->GetDrawId());
  return true;
}

void ZDrawBase::RemovePrimInst(ZBaseGeom* node, u32 primitive) {
  auto* entry = static_cast<ZGeomEntry*>(EntryOfNode(node, DRAWKIND_GEOM));
  if (!entry || entry->primCount < 2) return;
  u16 at = 0;
  while (at < entry->primCount && entry->pairs[at].primitive != primitive) ++at;
  if (at == entry->primCount) return;
  if (ZPrimInstEntry* instance = entry->pairs[at].instance) {
    for (int i = 0; i < m_viewCount; ++i) m_views[i]->UnlinkSharedInstance(node->GetDrawId(), instance);
    instance->geom = nullptr;
  }
  u16 last = u16(entry->primCount - 1);
  entry->pairs[at] = entry->pairs[last];
  if (entry->pairs[at].instance) entry->pairs[at].instance->subIndex = at;
  // Pairs are whole arena granules: the last one goes back alone.
  Free(&entry->pairs[last], sizeof(ZPrimPair));
  entry->primCount = last;
}

void ZDrawBase::SetPrimInstLevel(u32 drawId, u32 primitive, float level) {
  ZDrawEntry* entry = drawId ? GetDrawItem(drawId) : nullptr;
  if (!entry || entry->kind != DRAWKIND_GEOM) return;
  if (ZPrimInstEntry* instance = static_cast<ZGeomEntry*>(entry)->FindPrimInst(primitive))
    instance->SetLevel(level);
}

// Skinning ----------------------------------------------------------------------------------------

// A character's skinning block: the bone arrays, its light record fresh, its bones taken at once.
bool ZDrawBase::MakeSkin(ZGeomEntry* entry, ZGEOM* geom) {
  int bones = geom->GetBoneCount();
  if (bones <= 0) return true;
  if (!Z_CHECK(bones <= 255)) return false;
  entry->boneCount = u8(bones);
  if (geom->IsSkinnedOnDevice()) entry->geomFlags |= ZGeomEntry::DeviceSkinned;
  u32 bytes = ZSkinEntry::BlockBytes(u32(bones), entry->geomFlags & ZGeomEntry::DeviceSkinned);
  auto* skin = static_cast<ZSkinEntry*>(Alloc(bytes));
  if (!skin) {
    entry->boneCount = 0;
    return false;
  }
  memset(static_cast<void*>(skin), 0, bytes);
  skin->light[ZSkinEntry::LightFreshAt] = -1.0f;
  entry->skin = skin;
  SkinBones(entry, true);
  return true;
}

// The bones' geoms go with them, and the character takes its last bones back.
void ZDrawBase::FreeSkin(ZGeomEntry* entry) {
  if (!entry->skin) return;
  ReleaseAttachedGeoms(entry);
  ZGEOM* geom = entry->node ? entry->node->GetOwner() : nullptr;
  if (geom) geom->SetBoneMatrices(entry->skin->GetBoneMatrices(), BoneRecordsOf(entry->node));
  Free(entry->skin, ZSkinEntry::BlockBytes(entry->boneCount, entry->geomFlags & ZGeomEntry::DeviceSkinned));
  entry->skin = nullptr;
  entry->boneCount = 0;
}

// Each bone's pose relative to its parent (the root's is the identity) into the bone history.
void ZDrawBase::SkinBones(ZGeomEntry* entry, bool first) {
  ZSkinEntry* skin = entry->skin;
  if (!skin || !entry->node) return;
  u32 bones = entry->boneCount;
  ZMatPos* world = skin->GetBoneMatrices();
  if (ZGEOM* geom = entry->node->GetOwner()) geom->GetWorldBoneMatrices(world);
  const u8* records = BoneRecordsOf(entry->node);
  ZBoneHistory* history = skin->GetBoneHistory(bones);
  for (u32 i = 0; i < bones; ++i) {
    ZMat3 rotation;
    ZVec3 position = {};
    int parent = i ? BoneParent(records, int(i)) : -1;
    if (i == 0) {
      rotation.SetIdentity();
    } else if (parent >= 0 && u32(parent) < bones) {
      Mat3MultiplyTransposedTo(rotation, world[i].mat, world[parent].mat);
      position = world[parent].mat.ParentToLocal(world[i].pos - world[parent].pos);
    } else {
      // Without a known parent the bone's pose is its own.
      rotation = world[i].mat;
      position = world[i].pos;
    }
    Mat3ToQuat(history[i].rotation, rotation);
    history[i].position = position;
    if (!first) history[i].track = -1;
  }
}

void ZDrawBase::UpdateSkin(ZBaseGeom* node) {
  if (auto* entry = static_cast<ZGeomEntry*>(EntryOfNode(node, DRAWKIND_GEOM))) SkinBones(entry, false);
}

int ZDrawBase::GetSkinnedNodes(ZBaseGeom** out) {
  int count = 0;
  ZDrawPtrIterator it;
  for (m_lists[LIST_SKINNED]->Begin(&it); it.entry; ZDrawPtrListBase::Next(&it)) {
    auto* entry = static_cast<ZGeomEntry*>(ZDrawPtrList<ZDrawEntry>::At(it));
    if (entry->node) out[count++] = entry->node;
  }
  return count;
}

// Bone attachments --------------------------------------------------------------------------------

int ZDrawBase::CollectAttachedGeoms(ZGeomEntry* entry, ZGEOM** out, int max) {
  ZGEOM* geom = entry->boneCount && entry->node ? entry->node->GetOwner() : nullptr;
  ZBoneModifyBase* modifier = geom ? geom->GetBoneModifier() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!modifier || !database) return 0;
  int count = 0;
  for (int i = 0; i < modifier->GetAttachmentCount();) {
    ZGEOM* attached = database->GeomFromRef(s32(modifier->GetAttachment(i).geomRef));
    if (!attached) {
      modifier->RemoveAttachmentAt(i);
      continue;
    }
    ++i;
    ZBaseGeom* node = attached->GetNode();
    if (node && !node->Has(SwitchedOffForDrawing) && count < max) out[count++] = attached;
  }
  return count;
}

void ZDrawBase::LinkToCarrier(ZGeomEntry* entry, ZGeomEntry* carrier) {
  if (!entry || !carrier || entry == carrier) return;
  UnlinkLight(entry);
  entry->link = carrier;
  entry->geomFlags |= ZGeomEntry::OtherLink;
}

ZMatPos ZDrawBase::AttachmentPlace(ZGeomEntry* entry, ZBoneModifyBase* modifier,
                                   const ZBoneAttachment& attachment) {
  const ZMatPos* bones = entry->skin ? entry->skin->GetBoneMatrices() : nullptr;
  ZMatPos bone = modifier->GetBoneTransform(attachment.boneKey, bones, entry->boneCount);
  ZMatPos world = Compose(bone.mat, bone.pos, entry->mat, entry->pos);
  return Compose(attachment.rotation, attachment.offset, world.mat, world.pos);
}

bool ZDrawBase::FindAttachmentPlace(ZGeomEntry* entry, ZGEOM* attached, int* bone, ZMatPos* place, int nth) {
  ZGEOM* geom = entry && entry->node && entry->boneCount ? entry->node->GetOwner() : nullptr;
  ZBoneModifyBase* modifier = geom ? geom->GetBoneModifier() : nullptr;
  u32 ref = ZGEOM::RefOf(attached);
  if (!modifier || !ref) return false;
  for (int i = 0; i < modifier->GetAttachmentCount(); ++i) {
    const ZBoneAttachment& attachment = modifier->GetAttachment(i);
    if (attachment.geomRef != ref || nth-- > 0) continue;
    *bone = int(attachment.boneKey);
    *place = AttachmentPlace(entry, modifier, attachment);
    return true;
  }
  return false;
}

// Every geom on a bone follows it: a group is placed on the bone and the entries of its drawn
// children take their transforms under it.
void ZDrawBase::PlaceBoneAttachments(ZGeomEntry* entry) {
  ZGEOM* geom = entry->node && entry->skin ? entry->node->GetOwner() : nullptr;
  ZBoneModifyBase* modifier = geom ? geom->GetBoneModifier() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!modifier || !database) return;
  for (int i = 0; i < modifier->GetAttachmentCount();) {
    ZBoneAttachment& attachment = modifier->GetAttachment(i);
    ZGEOM* attached = database->GeomFromRef(s32(attachment.geomRef));
    if (!attached) {
      modifier->RemoveAttachmentAt(i);
      continue;
    }
    ++i;
    ZMatPos place = AttachmentPlace(entry, modifier, attachment);
    // A geom that places itself on the bone (an item lands its main geom there) is left where it
    // put itself; any other group is set on the bone.
    if (attached->PlaceAttached(int(attachment.boneKey), place.mat, place.pos)) {
      attached->GetNode()->GetWorldMatPos(&place.mat, &place.pos);
    } else if (attached->IsGroup()) {
      attached->GetNode()->SetWorldMatPos(place.mat, place.pos);
    }
    if (!attached->IsGroup()) continue;
    for (ZBaseGeom* child = attached->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
      bool drawnLeaf = !(child->GetOwner() && child->GetOwner()->IsGroup()) && child->GetPrimitive() &&
                       !child->Has(SwitchedOffForDrawing);
      auto* childEntry = drawnLeaf ? static_cast<ZGeomEntry*>(EntryOfNode(child, DRAWKIND_GEOM)) : nullptr;
      if (!childEntry) continue;
      ZMatPos placed = Compose(child->GetMat(), child->GetPos(), place.mat, place.pos);
      childEntry->mat = placed.mat;
      childEntry->pos = placed.pos;
      PrepareItemMatrix(childEntry);
    }
  }
}

// Light groups ------------------------------------------------------------------------------------

// The room's light group lights the geom; a node of a dynamic group outside any room's takes the
// default room's.
void ZDrawBase::LinkLightGroup(ZGeomEntry* entry, ZRoomEntry* room) {
  ZBaseGeom* group = room->room ? room->room->GetLightGroupNode() : nullptr;
  if (!group && entry->node->Has(ZBaseGeom::InDynamicGroup)) {
    ZEngineDataBase* database = EngineDataBase();
    if (database && database->GetRootGroup()) group = database->GetRootGroup()->GetLightGroupNode();
  }
  ZLightEntry* light = group ? AcquireLight(group) : nullptr;
  if (!light) return;
  entry->link = light;
  entry->geomFlags |= ZGeomEntry::LightLink;
  ++light->linkCount;
}

void ZDrawBase::UnlinkLight(ZGeomEntry* entry) {
  if (!(entry->geomFlags & ZGeomEntry::LightLink)) return;
  if (entry->link) --static_cast<ZLightEntry*>(entry->link)->linkCount;
  entry->link = nullptr;
  entry->geomFlags &= u8(~ZGeomEntry::LightLink);
}

// Room tables -------------------------------------------------------------------------------------

void ZDrawBase::BuildRoomTable(ZRoomEntry* entry) {
  entry->roomFlags &= u8(~ZRoomEntry::Rebuild);
  ZGEOM* room = entry->room;
  if (!room) return;
  room->GetWorldMatPos(&entry->mat, &entry->pos);
  uword ranges[2 * MaxNodeRanges];
  uword* end = ranges;
  if (room->IsKindOf(GEOMTYPE_ZROOM)) {
    auto* owner = static_cast<ZROOM*>(room);
    end = owner->CollectPairsA(end, ranges + 2 * MaxNodeRanges);
    end = owner->CollectPairsB(end, ranges + 2 * MaxNodeRanges);
  }
  u32 count = 0;
  for (uword* range = ranges; range < end; range += 2) {
    auto* first = reinterpret_cast<ZBaseGeom*>(range[0]);
    auto* last = reinterpret_cast<ZBaseGeom*>(range[1]);
    if (first && last >= first) count += u32(last - first + 1);
  }
  if (!count || !Z_CHECK(count <= 0xFFFF)) return;
  auto* block = static_cast<u8*>(Alloc(count * RoomTableNodeBytes));
  if (!block) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: no room for room table!");
    entry->roomFlags |= ZRoomEntry::Rebuild;
    return;
  }
  entry->records = reinterpret_cast<ZRoomTableRecord*>(block);
  entry->nodes = reinterpret_cast<ZBaseGeom**>(block + count * sizeof(ZRoomTableRecord));
  entry->recordCount = u16(count);
  u32 at = 0;
  for (uword* range = ranges; range < end; range += 2) {
    auto* first = reinterpret_cast<ZBaseGeom*>(range[0]);
    auto* last = reinterpret_cast<ZBaseGeom*>(range[1]);
    if (!first || last < first) continue;
    // The nodes of a range share the first one's parents up to the room.
    ZMatPos parents = {};
    parents.mat.SetIdentity();
    for (ZBaseGeom* parent = first->GetParent(); parent && parent != room->GetNode();
         parent = parent->GetParent())
      parents = Compose(parents.mat, parents.pos, parent->GetMat(), parent->GetPos());
    for (ZBaseGeom* node = first; node <= last; ++node, ++at) {
      ZRoomTableRecord& record = entry->records[at];
      record.centre =
          parents.mat.LocalToParent(node->GetMat().LocalToParent(node->GetBoundCenter()) + node->GetPos()) +
          parents.pos;
      record.radius = node->GetExtent();
      Mat3MultiplyTo(record.axes, node->GetMat(), parents.mat);
      record.halfSize = node->GetBoundSize();
      entry->nodes[at] = node;
    }
  }
}

void ZDrawBase::FreeRoomTable(ZRoomEntry* entry) {
  Free(entry->records, u32(entry->recordCount) * RoomTableNodeBytes);
  entry->records = nullptr;
  entry->nodes = nullptr;
  entry->recordCount = 0;
}
