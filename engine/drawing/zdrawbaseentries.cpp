// The draw base's records by kind: acquiring them for cameras, rooms, geom nodes, lights, textures and
// primitives, using and discarding them, forgetting a node that goes, and releasing them for good.
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Draw records stand in for engine objects while they are being drawn, and each object carries the
// draw id that leads back to its record. The Acquire methods follow that id or make a record and
// store a new id, then mark the record as used. Discarding puts a record in the garbage ring,
// where a later acquire can still revive it; otherwise the garbage pass ends in ReleaseByKind,
// which gives up the held data, the id and the record. A node that goes is cut from its record
// first through ReleaseDrawItem, so a later release finds no node to write to.
constexpr u32 MovingNode = ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup;
constexpr int MaxReleasedAttachments = 8;

// The geom asked to hear when its node enters and leaves the view.
bool WantsVisibilityMessages(ZBaseGeom* node) {
  ZGEOM* geom = node ? node->GetOwner() : nullptr;
  return geom && (geom->GetExtraFlags() & GEOMEXTRA_FLAG);
}

}  // namespace

// The kind test is what lets callers cast the result to the record type they asked for; an id that
// leads to another kind answers null, just as no id does.
ZDrawEntry* ZDrawBase::EntryOfNode(ZBaseGeom* node, ZDrawKind kind) const {
  ZDrawEntry* entry = node && node->GetDrawId() ? GetDrawItem(node->GetDrawId()) : nullptr;
  return entry && entry->kind == kind ? entry : nullptr;
}

void ZDrawBase::SendVisibility(ZBaseGeom* node, u32 message) {
  if (WantsVisibilityMessages(node)) node->GetOwner()->ReceiveMessage(message, 0, nullptr);
}

// Acquisition -------------------------------------------------------------------------------------

ZCameraEntry* ZDrawBase::AcquireCamera(ZGEOM* camera) {
  ZBaseGeom* node = camera ? camera->GetNode() : nullptr;
  if (!node) return nullptr;
  auto* entry = static_cast<ZCameraEntry*>(EntryOfNode(node, DRAWKIND_CAMERA));
  if (!entry) {
    u16 id;
    if (!(entry = NewEntryWithId<ZCameraEntry>(ARRAY_CAMERAS, &id))) return nullptr;
    entry->camera = camera;
    node->SetDrawId(id);
  }
  Touch(entry);
  return entry;
}

ZRoomEntry* ZDrawBase::AcquireRoom(ZGEOM* room) {
  ZBaseGeom* node = room ? room->GetNode() : nullptr;
  if (!node) return nullptr;
  auto* entry = static_cast<ZRoomEntry*>(EntryOfNode(node, DRAWKIND_ROOM));
  if (entry) {
    // The flag comes from MarkDrawItemChanged, or from BuildRoomTable itself when it got no
    // memory, so a failed build is tried again here. The old table has to be freed first because
    // building overwrites the pointers to it.
    if (entry->roomFlags & ZRoomEntry::Rebuild) {
      FreeRoomTable(entry);
      BuildRoomTable(entry);
    }
  } else {
    u16 id;
    if (!(entry = NewEntryWithId<ZRoomEntry>(ARRAY_ROOMS, &id))) return nullptr;
    entry->room = room;
    node->SetDrawId(id);
    BuildRoomTable(entry);
  }
  Touch(entry);
  return entry;
}

// Finds the node's geom record or builds one completely before giving it an id, so a failed build
// leaves nothing in the id table or on the node. The room is only used to find a light group and
// may be null.
ZGeomEntry* ZDrawBase::AcquireGeom(ZRoomEntry* room, ZBaseGeom* node) {
  if (!node) return nullptr;
  if (auto* entry = static_cast<ZGeomEntry*>(EntryOfNode(node, DRAWKIND_GEOM))) {
    // A record in use is already on its lists, so only one that was discarded goes through
    // TouchGeom again, which also takes it out of the ring.
    if (!entry->IsInUse()) TouchGeom(entry);
    return entry;
  }
  auto* entry = NewEntry<ZGeomEntry>(ARRAY_GEOMS);
  if (!entry) return nullptr;
  ZGEOM* geom = node->GetOwner();
  if (geom && geom->HasCustomDraw()) entry->flags |= ZDrawEntry::VisibilityMsg | ZDrawEntry::CustomDraw;
  if (WantsVisibilityMessages(node)) entry->flags |= ZDrawEntry::VisibilityMsg;
  // BuildGeomPrims reads the primitive chain and the owner through this pointer, so it must be set
  // before that call.
  entry->node = node;
  node->GetWorldMatPos(&entry->mat, &entry->pos);
  PrepareItemMatrix(entry);
  // A node without drawable primitives still succeeds with an empty pair array. Failure means no
  // memory, more than 255 bones or no free id.
  u16 id = BuildGeomPrims(entry) ? AllocDrawId(entry) : 0;
  if (!id) {
    ReleaseGeomPrims(entry);
    FreeEntry(ARRAY_GEOMS, entry);
    return nullptr;
  }
  node->SetDrawId(id);
  TouchGeom(entry);
  // Only geoms without bones are linked to a light group; a skinned one has a light record in its
  // own skinning block.
  if (!entry->boneCount && room) LinkLightGroup(entry, room);
  return entry;
}

ZLightEntry* ZDrawBase::AcquireLight(ZBaseGeom* node) {
  if (!node) return nullptr;
  if (auto* entry = static_cast<ZLightEntry*>(EntryOfNode(node, DRAWKIND_LIGHT))) {
    if (!entry->IsInUse()) TouchLight(entry);
    return entry;
  }
  u16 id;
  auto* entry = NewEntryWithId<ZLightEntry>(ARRAY_LIGHTS, &id);
  if (!entry) return nullptr;
  entry->node = node;
  node->GetWorldMatPos(&entry->mat, &entry->pos);
  node->SetDrawId(id);
  TouchLight(entry);
  return entry;
}

ZTextureDrawEntry* ZDrawBase::AcquireTexture(ZTextureEntry* texture) {
  if (!texture) return nullptr;
  auto* entry = texture->drawId ? static_cast<ZTextureDrawEntry*>(GetDrawItem(texture->drawId)) : nullptr;
  // An id that leads to another kind of record is refused, and the texture's id is left as it is.
  if (entry && !Z_CHECK(entry->kind == DRAWKIND_TEXTURE)) return nullptr;
  if (!entry) {
    u16 id;
    if (!(entry = NewEntryWithId<ZTextureDrawEntry>(ARRAY_TEXTURES, &id))) return nullptr;
    texture->drawId = id;
    entry->texture = texture;
    // When the animated list is full the texture still gets its record and its upload; it is just
    // not listed.
    if (texture->IsScrolling() && Z_CHECK(m_animatedCount < MaxAnimatedTextures))
      m_animatedTextures[m_animatedCount++] = entry;
    UploadTexture(entry);
  }
  Touch(entry);
  return entry;
}

// Instances of the same primitive share one record, found through the id in the primitive's
// header, and holders counts them: the first of three instances uploads and sets 1, the next two
// raise it to 2 and 3. Each successful call needs one ReleaseResource to balance it.
bool ZDrawBase::AcquireResource(ZPrimInstEntry* instance, u32 primitive) {
  u8* record = ZPrimHeader::At(primitive);
  if (!record) return false;
  ZPrimHeader header(record);
  if (u16 id = header.GetDrawId()) {
    auto* entry = static_cast<ZPrimEntry*>(GetDrawItem(id));
    if (!Z_CHECK(entry && entry->kind == DRAWKIND_PRIM)) return false;
    instance->prim = entry;
    ++entry->holders;
    return true;
  }
  auto* entry = NewEntry<ZPrimEntry>(ARRAY_PRIMS);
  if (!entry) return false;
  entry->primitive = primitive;
  u16 id = UploadPrim(entry) ? AllocDrawId(entry) : 0;
  if (!id) {
    FreePrimDevice(entry);
    FreeEntry(ARRAY_PRIMS, entry);
    return false;
  }
  header.SetDrawId(id);
  instance->prim = entry;
  entry->holders = 1;
  return true;
}

// Undoes AcquireResource and unhooks the instance from its geom's pair. Returns that geom, or null
// when the geom's pairs were released earlier, since ReleaseGeomPrims clears the back pointer. A
// second call on the same instance lowers no count, because prim is already null.
ZGeomEntry* ZDrawBase::ReleaseResource(ZPrimInstEntry* instance) {
  ZPrimEntry* prim = instance->prim;
  instance->prim = nullptr;
  // The record goes with the last instance that points at it: at once when nothing uses it and the
  // ring does not hold it (never used, or passed over by the ring while another instance held it);
  // otherwise the ring releases it later.
  if (prim && prim->holders && --prim->holders == 0 && !prim->IsInUse() && !prim->IsInRing())
    FreePrimEntry(prim);
  ZGeomEntry* geom = instance->geom;
  // Pairs move when one is removed, so the slot is cleared only if it is in range and still names
  // this instance; another instance's pair must stay.
  if (geom && instance->subIndex < geom->primCount && geom->pairs[instance->subIndex].instance == instance)
    geom->pairs[instance->subIndex].instance = nullptr;
  return geom;
}

ZPrimInstEntry* ZDrawBase::NewPrimInstEntry() { return NewEntry<ZPrimInstEntry>(ARRAY_PRIMINSTS); }

void ZDrawBase::FreePrimInstEntry(ZPrimInstEntry* entry) {
  if (entry) FreeEntry(ARRAY_PRIMINSTS, entry);
}

ZMatPos* ZDrawBase::NewMatrix() { return NewEntry<ZMatPos>(ARRAY_MATRICES); }

void ZDrawBase::FreeMatrix(ZMatPos* matrix) {
  if (matrix) FreeEntry(ARRAY_MATRICES, matrix);
}

// Use and discard ---------------------------------------------------------------------------------

void ZDrawBase::TouchGeom(ZGeomEntry* entry) {
  Touch(entry);
  m_lists[LIST_GEOMS]->Add(entry);
  ZBaseGeom* node = entry->node;
  // A record whose node was forgotten has nothing to read flags or an owner from, so it joins no
  // list but the geoms'.
  if (!node) return;
  node->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  ZGEOM* geom = node->GetOwner();
  if (node->Has(MovingNode) || (geom && geom->NeedsOwnMatrix())) m_lists[LIST_MOVED]->Add(entry);
  if (entry->geomFlags & ZGeomEntry::AnimatedPrim) m_lists[LIST_ANIMATED]->Add(entry);
  if (entry->boneCount) m_lists[LIST_SKINNED]->Add(entry);
}

// The record can still be read after Discard: the collection that may start there stops at records
// stamped this frame. In frame 100 the limit is 99, and this record's stamp of 100 counts as
// later.
void ZDrawBase::DiscardGeom(ZGeomEntry* entry) {
  Discard(entry);
  if (!entry->node) return;
  entry->node->ModifyFlags(0, ZBaseGeom::HasDrawEntry);
  SendVisibility(entry->node, MessageLeftView);
}

// AcquireLight comes here only for a new or a discarded light, so the entered message marks a
// change and is not repeated on every acquire.
void ZDrawBase::TouchLight(ZLightEntry* entry) {
  Touch(entry);
  m_lists[LIST_LIGHTS]->Add(entry);
  SendVisibility(entry->node, MessageEnteredView);
  if (entry->node && entry->node->Has(MovingNode)) m_lists[LIST_MOVED]->Add(entry);
}

void ZDrawBase::DiscardLight(ZLightEntry* entry) {
  Discard(entry);
  SendVisibility(entry->node, MessageLeftView);
}

// Nodes that go -----------------------------------------------------------------------------------

void ZDrawBase::ReleaseDrawItem(ZBaseGeom* node) {
  u16 id = node ? node->GetDrawId() : 0;
  ZDrawEntry* entry = id ? GetDrawItem(id) : nullptr;
  if (!entry) return;
  // The views lose the id before it is freed, so none of them can reach a different record once
  // the number is handed out again.
  RemoveIdFromViews(id);
  node->SetDrawId(0);
  node->ModifyFlags(0, ZBaseGeom::HasDrawEntry);
  // The node's id is already zero here, so if the attached geoms lead back to this node, the
  // nested call returns at once.
  ForgetNode(entry);
}

// The record stays until the garbage pass; it only loses what it stood for.
void ZDrawBase::ForgetNode(ZDrawEntry* entry) {
  switch (entry->kind) {
    case DRAWKIND_CAMERA:
      RequestFlush();
      static_cast<ZCameraEntry*>(entry)->camera = nullptr;
      return;
    case DRAWKIND_ROOM:
      static_cast<ZRoomEntry*>(entry)->room = nullptr;
      return;
    case DRAWKIND_GEOM: {
      auto* geom = static_cast<ZGeomEntry*>(entry);
      // This must run while geom->node is set, because the attachments are found through the
      // node's owner.
      ReleaseAttachedGeoms(geom);
      // Only a link to a carrier is cut here. A light link stays until ReleaseGeomPrims, which
      // also lowers the light's link count.
      if (geom->geomFlags & ZGeomEntry::OtherLink) {
        geom->link = nullptr;
        geom->geomFlags &= u8(~ZGeomEntry::OtherLink);
      }
      geom->node = nullptr;
      return;
    }
    case DRAWKIND_LIGHT:
      static_cast<ZLightEntry*>(entry)->node = nullptr;
      return;
    default:
      Z_CHECK(entry->kind >= DRAWKIND_CAMERA && entry->kind <= DRAWKIND_LIGHT);
  }
}

// The geoms carried on the entry's bones lose their draw items; a group's children do.
void ZDrawBase::ReleaseAttachedGeoms(ZGeomEntry* entry) {
  ZGEOM* attached[MaxReleasedAttachments];
  // Attachments whose geom no longer resolves are removed during this call, and switched-off geoms
  // do not take up any of the eight places.
  int count = CollectAttachedGeoms(entry, attached, MaxReleasedAttachments);
  for (int i = 0; i < count; ++i) {
    if (!attached[i]->IsGroup()) continue;
    for (ZBaseGeom* child = attached[i]->GetNode()->GetFirstChild(); child; child = child->GetNextSibling())
      ReleaseDrawItem(child);
  }
}

void ZDrawBase::ReleaseGroupDrawItems(ZBaseGeom* group) {
  ZGEOM* geom = group ? group->GetOwner() : nullptr;
  bool isGroup = geom && geom->IsGroup();
  if (!Z_CHECK(isGroup)) return;
  // Only direct children are walked; the children of a nested group are not reached by this loop.
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling())
    ReleaseDrawItem(child);
}

void ZDrawBase::MarkDrawItemChanged(ZBaseGeom* node) {
  ZDrawEntry* entry = node && node->GetDrawId() ? GetDrawItem(node->GetDrawId()) : nullptr;
  if (!entry) return;
  // Only a room record keeps a table worked out from its nodes. The flag puts the work off until
  // the next AcquireRoom, so several changes in between cost one rebuild.
  if (entry->kind == DRAWKIND_ROOM) {
    static_cast<ZRoomEntry*>(entry)->roomFlags |= ZRoomEntry::Rebuild;
    return;
  }
  Z_CHECK(entry->kind == DRAWKIND_CAMERA || entry->kind == DRAWKIND_GEOM || entry->kind == DRAWKIND_LIGHT);
}

// The link may be a light record or the geom record of a carrier, so the caller has to look at its
// kind before casting.
ZDrawEntry* ZDrawBase::GetLinkedEntry(ZBaseGeom* node) {
  auto* entry = static_cast<ZGeomEntry*>(EntryOfNode(node, DRAWKIND_GEOM));
  return entry ? entry->link : nullptr;
}

// Release for good --------------------------------------------------------------------------------

// The id that still names the record is freed; answers whether it was.
bool ZDrawBase::FreeOwnId(u16 id, ZDrawEntry* entry) {
  // An id may have been freed and given out again since the record got it. If id 12 now names
  // another record, the comparison fails and that record keeps its id.
  if (!id || GetDrawItem(id) != entry) return false;
  FreeDrawId(id);
  return true;
}

void ZDrawBase::FreeNodeId(ZBaseGeom* node, ZDrawEntry* entry) {
  if (node && FreeOwnId(node->GetDrawId(), entry)) node->SetDrawId(0);
}

// In each case the held data and the id go before FreeEntry, since both are reached through the
// record.
void ZDrawBase::ReleaseByKind(ZDrawEntry* entry) {
  switch (entry->kind) {
    case DRAWKIND_CAMERA: {
      ZGEOM* camera = static_cast<ZCameraEntry*>(entry)->camera;
      FreeNodeId(camera ? camera->GetNode() : nullptr, entry);
      return FreeEntry(ARRAY_CAMERAS, entry);
    }
    case DRAWKIND_ROOM: {
      auto* room = static_cast<ZRoomEntry*>(entry);
      FreeRoomTable(room);
      FreeNodeId(room->room ? room->room->GetNode() : nullptr, entry);
      return FreeEntry(ARRAY_ROOMS, entry);
    }
    case DRAWKIND_GEOM:
      // This clears the instances' pointers to the geom, so an instance released later does not
      // touch the freed pairs.
      ReleaseGeomPrims(static_cast<ZGeomEntry*>(entry));
      FreeNodeId(static_cast<ZGeomEntry*>(entry)->node, entry);
      return FreeEntry(ARRAY_GEOMS, entry);
    case DRAWKIND_LIGHT:
      FreeNodeId(static_cast<ZLightEntry*>(entry)->node, entry);
      return FreeEntry(ARRAY_LIGHTS, entry);
    // The garbage pass has already marked the record as out of the ring, which is what lets
    // ReleaseResource free it when the last holder lets go.
    case DRAWKIND_PRIM:
      // Another instance still points at it: the last one to let go frees it.
      if (static_cast<ZPrimEntry*>(entry)->holders) return;
      return FreePrimEntry(static_cast<ZPrimEntry*>(entry));
    case DRAWKIND_PRIMINST:
      ReleaseResource(static_cast<ZPrimInstEntry*>(entry));
      return FreeEntry(ARRAY_PRIMINSTS, entry);
    case DRAWKIND_TEXTURE: {
      auto* texture = static_cast<ZTextureDrawEntry*>(entry);
      // The animated list holds plain pointers, so the record must leave it before its slot is
      // freed.
      RemoveAnimatedTexture(texture);
      if (texture->texture && FreeOwnId(texture->texture->drawId, entry)) texture->texture->drawId = 0;
      return FreeEntry(ARRAY_TEXTURES, entry);
    }
    default:
      Z_CHECK(entry->kind >= DRAWKIND_CAMERA && entry->kind <= DRAWKIND_TEXTURE);
  }
}

// The device's data, the id in the primitive's header and the record go.
void ZDrawBase::FreePrimEntry(ZPrimEntry* prim) {
  FreePrimDevice(prim);
  u8* record = ZPrimHeader::At(prim->primitive);
  if (record && FreeOwnId(ZPrimHeader(record).GetDrawId(), prim)) ZPrimHeader(record).SetDrawId(0);
  FreeEntry(ARRAY_PRIMS, prim);
}

void ZDrawBase::RemoveAnimatedTexture(ZTextureDrawEntry* entry) {
  for (int i = 0; i < m_animatedCount; ++i) {
    if (m_animatedTextures[i] != entry) continue;
    // The last entry fills the gap, so order is not kept: removing index 1 of 4 moves entry 3 to
    // index 1 and leaves 3.
    m_animatedTextures[i] = m_animatedTextures[--m_animatedCount];
    return;
  }
}
