// The view's draw records: adding, activating, retiring and freeing them, the primitive instances of
// a geom's level of detail and of draw callbacks, and the per-frame updates of UpdateEntries (see
// zviewrecords.h for the lifetime of a record).
#include <algorithm>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"

namespace {

// Texture ids from this one stand for the texture of the id less it.
constexpr u32 AlternateTextureIds = 2048;
// Tested twice in UpdateAttachments: on the root of what hangs on a bone, which then brings in
// nothing below it, and on each node of a group, which skips that node alone.
constexpr u32 NotAttachable = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists;

// Null both for a missing entry and for a primitive without a header, so callers test the result
// once before they wrap it in ZPrimHeader.
u8* HeaderOf(const ZPrimEntry* prim) { return prim ? ZPrimHeader::At(prim->primitive) : nullptr; }

// Gives 0 when there is no header. AddPrimRecord treats 0 as no id and never takes a pooled
// instance for it.
u16 DrawIdOf(const ZPrimEntry* prim) {
  u8* record = HeaderOf(prim);
  return record ? ZPrimHeader(record).GetDrawId() : 0;
}

// Walks a pointer list once: entries for which visit answers false are removed.
template <class T, class Visit>
void SweepList(ZDrawPtrList<T>* list, Visit visit) {
  // The visitor is passed as the keep test, so it may release an entry and drop it from the list
  // in the same step.
  list->Sweep(visit, [](T*) {});
}

// Visits each entry and removes none, so the list still holds its pointers afterwards.
template <class T, class Visit>
void ForEachInList(ZDrawPtrList<T>* list, Visit visit) {
  list->Sweep([](T*) { return true; }, visit);
}

}  // namespace

// Revive and retire --------------------------------------------------------------------------------

void ZViewBase::ReviveEntry(ZDrawEntry* entry) { m_drawBase->Touch(entry); }

// Retiring takes a record out of use but does not free it: its draw table entry and links stay,
// and the Add functions can revive it until ReleaseEntry runs.
void ZViewBase::RetireEntry(ZDrawEntry* entry) { m_drawBase->RetireEntry(entry); }

// Frees a record for good, by its kind. Whatever the record alone still points to has to be let go
// before its memory goes back to the array.
void ZViewBase::ReleaseEntry(ZDrawEntry* entry) {
  switch (entry->kind) {
    case DRAWKIND_CAMERA:
      return FreeRegistered<ZViewCamera>(VARRAY_CAMERAS, entry);
    case DRAWKIND_ROOM:
      return FreeRegistered<ZViewRoom>(VARRAY_ROOMS, entry);
    case DRAWKIND_GEOM:
      // Must come before the free: the geom's matrix and its chain of instances can be reached
      // only through this record.
      DetachGeom(static_cast<ZViewGeom*>(entry));
      return FreeRegistered<ZViewGeom>(VARRAY_GEOMS, entry);
    case DRAWKIND_LIGHT:
      return FreeRegistered<ZViewLight>(VARRAY_LIGHTS, entry);
    case DRAWKIND_PRIM:
      return FreeRegistered<ZViewPrim>(VARRAY_PRIMS, entry);
    case DRAWKIND_PRIMINST:
      // Gives back the instance's own matrix, and the primitive record if nothing used it.
      // Instances are never entered in the draw table, so the plain FreeRecord is enough here.
      RemoveDrawItem(static_cast<ZViewPrimInst*>(entry));
      return FreeRecord(VARRAY_PRIMINSTS, entry);
    case DRAWKIND_TEXTURE:
      return FreeRegistered<ZViewTexture>(VARRAY_TEXTURES, entry);
    default:
      Z_CHECK(entry->kind >= DRAWKIND_CAMERA && entry->kind <= DRAWKIND_TEXTURE);
  }
}

// Rooms and clip sets --------------------------------------------------------------------------------

ZViewRoom* ZViewBase::AddRoom(ZGEOM* room, ZViewCamera* camera) {
  // Starts the room's chains afresh on each call, so a room is added before its clip sets and
  // geoms; a second call would drop those already chained.
  if (!m_active) return nullptr;
  ZRoomEntry* shared = m_drawBase->AcquireRoom(room);
  if (!shared) return nullptr;
  const u16 id = room->GetNode()->GetDrawId();
  // The table is shared by all kinds of record, so the kind is checked before the cast. An entry
  // of another kind counts as no room record.
  ZDrawEntry* held = EntryAt(id);
  auto* record = held && held->kind == DRAWKIND_ROOM ? static_cast<ZViewRoom*>(held) : nullptr;
  if (!record) {
    record = NewRecord<ZViewRoom>(VARRAY_ROOMS);
    if (!record) {
      // The shared entry is discarded only if nobody counts on it; with a count above 0 it has
      // other users and stays.
      if (!shared->refCount) m_drawBase->Discard(shared);
      return nullptr;
    }
    record->camera = camera;
    record->shared = shared;
    record->id = id;
    SetDrawEntry(id, record);
  }
  // The shared count goes up once per activation, not once per call, which matches the single
  // decrement in RetireRoom.
  if (!record->IsInUse()) {
    ++record->shared->refCount;
    ReviveEntry(record);
    m_rooms->Add(record);
  }
  record->seen = CurrentFrame();
  record->clipSetCount = 0;
  record->clipSets = nullptr;
  record->geoms = nullptr;
  // Makes the chain marks of all geoms stale without visiting them. If the generation goes from 4
  // to 5, a geom marked 4 is linked again on its next add and marked 5; further adds to this room
  // then find 5 and leave the chain alone.
  ++record->chainGeneration;
  return record;
}

// New sets go to the front, so the chain runs from the last added to the first. Returns null when
// the array is exhausted, leaving the room unchanged.
ZViewClipSet* ZViewBase::AddClipSet(ZViewRoom* room) {
  auto* clipSet = NewRecord<ZViewClipSet>(VARRAY_CLIPSETS);
  if (!clipSet) return nullptr;
  clipSet->next = room->clipSets;
  room->clipSets = clipSet;
  ++room->clipSetCount;
  return clipSet;
}

// Does not take the room out of m_rooms; that is left to the caller. The test for a zero count
// keeps the decrement from wrapping round.
void ZViewBase::RetireRoom(ZViewRoom* room) {
  RetireEntry(room);
  if (room->shared->refCount && --room->shared->refCount == 0) m_drawBase->Discard(room->shared);
}

// Geoms ------------------------------------------------------------------------------------------------

ZViewGeom* ZViewBase::AddGeomEntry(ZViewRoom* room, ZBaseGeom* node, bool forceMatrix, bool extra) {
  // The result starts as null and is set only when AddGeomRecord returns, so a guarded call that
  // does not get that far yields null.
  if (!m_active || !room || !node) return nullptr;
  ZViewGeom* record = nullptr;
  m_drawBase->GetDrawFaults().Guard(node, 0, [&] { record = AddGeomRecord(room, node, forceMatrix, extra); });
  return record;
}

// Finds or makes the view's record of a node, stamps it with the current frame, chains it to the
// room and activates it if it was retired. The frame stamp is what keeps it alive: UpdateGeoms
// releases every geom not stamped in the current frame.
ZViewGeom* ZViewBase::AddGeomRecord(ZViewRoom* room, ZBaseGeom* node, bool forceMatrix, bool extra) {
  ZDrawEntry* held = EntryAt(node->GetDrawId());
  auto* record = held && held->kind == DRAWKIND_GEOM ? static_cast<ZViewGeom*>(held) : nullptr;
  if (record) {
    // The view's record can outlast the use of the shared entry, so that entry is brought back
    // first; the code below goes on to count it and read from it.
    if (!record->shared->IsInUse()) m_drawBase->TouchGeom(record->shared);
  } else {
    record = NewRecord<ZViewGeom>(VARRAY_GEOMS);
    if (!record) return nullptr;
    ZGEOM* owner = node->GetOwner();
    // Only these geoms get a matrix of their own. The choice is made when the record is created,
    // so forceMatrix has no effect on a record that already exists.
    if (forceMatrix || (owner && owner->NeedsOwnMatrix())) {
      record->matrix = m_drawBase->NewMatrix();
      if (!record->matrix) {
        FreeRecord(VARRAY_GEOMS, record);
        return nullptr;
      }
    }
    // From here a failure has to undo both earlier steps, the matrix and the record. Nothing is in
    // the draw table yet, so no lookup can find the half-made record.
    record->shared = m_drawBase->AcquireGeom(room->shared, node);
    if (!record->shared) {
      m_drawBase->FreeMatrix(record->matrix);
      FreeRecord(VARRAY_GEOMS, record);
      return nullptr;
    }
    record->camera = room->camera;
    if (extra) record->flags |= ZDrawEntry::Extra;
    // The room takes the flag as well, so one custom-drawn geom marks its whole room.
    if (record->shared->flags & ZDrawEntry::CustomDraw) {
      record->flags |= ZDrawEntry::CustomDraw;
      room->flags |= ZDrawEntry::CustomDraw;
    }
    RefreshGeomMatrix(record, node);
    // The id is read again instead of reusing the one looked up above: a node can come in with id
    // 0, as the callers' tests for a fresh node show.
    record->id = node->GetDrawId();
    SetDrawEntry(record->id, record);
  }
  record->seen = CurrentFrame();
  // Both marks must match for the geom to count as chained. Without this test a second add in the
  // same frame would link the record to itself and make the chain endless.
  if (record->chainRoom != room || record->chainGeneration != room->chainGeneration) {
    record->chainRoom = room;
    record->chainGeneration = room->chainGeneration;
    record->next = room->geoms;
    room->geoms = record;
  }
  if (!record->IsInUse()) ActivateGeom(record);
  return record;
}

// Also sets the draw order, which AddGeomPair copies into each new instance; a node without an
// owner gets 0. The matrix is a copy of the shared entry's place at this moment, not a link to it.
void ZViewBase::RefreshGeomMatrix(ZViewGeom* geom, ZBaseGeom* node) {
  ZGEOM* owner = node->GetOwner();
  geom->drawOrder = owner ? owner->GetDrawOrder() : 0;
  if (geom->matrix) *geom->matrix = {geom->shared->mat, geom->shared->pos};
}

// Undoes ReleaseGeom. The instance chain survives retirement, so the same instances come back into
// use without being rebuilt.
void ZViewBase::ActivateGeom(ZViewGeom* geom) {
  ReviveEntry(geom);
  m_geoms->Add(geom);
  ++geom->shared->refCount;
  for (ZViewPrimInst* inst = geom->insts; inst; inst = inst->geomLink) ActivatePrimInst(inst);
  if (geom->shared->skin) m_skinned->Add(geom);
  // This list holds geoms with their own matrix next to the callback instances, so whoever walks
  // it has to check the kind before casting.
  if (geom->matrix) m_primInsts->Add(geom);
}

// Leaves the geom in m_geoms, since UpdateGeoms removes it by answering false. Instances are
// released but stay linked for a later ActivateGeom.
void ZViewBase::ReleaseGeom(ZViewGeom* geom) {
  RetireEntry(geom);
  if (geom->shared->refCount && --geom->shared->refCount == 0) m_drawBase->DiscardGeom(geom->shared);
  for (ZViewPrimInst* inst = geom->insts; inst; inst = inst->geomLink) ReleasePrimInst(inst);
}

// Clearing the view's bit matters for later: AddGeomPair takes a set bit to mean that this view
// already has an instance and would never make a new one.
void ZViewBase::DetachGeom(ZViewGeom* geom) {
  m_drawBase->FreeMatrix(geom->matrix);
  geom->matrix = nullptr;
  for (ZViewPrimInst* inst = geom->insts; inst; inst = inst->geomLink) {
    if (inst->shared) inst->shared->viewMask &= ~m_viewBit;
  }
  geom->insts = nullptr;
}

// The extra bit makes lodMask differ from the single level bit that UpdateGeoms computes, which
// sends the geom through UpdateGeomLod again. With level bit 4, for example, 4 plus the flag no
// longer equals 4.
void ZViewBase::MarkGeomForRebuild(u32 id) {
  ZDrawEntry* held = EntryAt(id);
  if (held && held->kind == DRAWKIND_GEOM) static_cast<ZViewGeom*>(held)->lodMask |= ZViewGeom::RebuildLod;
}

// Takes every instance of one shared entry out of the geom's chain. The link pointer moves on only
// past instances that stay, so neighbours that both match are both removed.
void ZViewBase::UnlinkSharedInstance(u32 id, ZPrimInstEntry* instance) {
  ZDrawEntry* held = EntryAt(id);
  if (!held || held->kind != DRAWKIND_GEOM) return;
  auto* geom = static_cast<ZViewGeom*>(held);
  for (ZViewPrimInst** link = &geom->insts; *link;) {
    ZViewPrimInst* inst = *link;
    if (inst->shared != instance) {
      link = &inst->geomLink;
      continue;
    }
    *link = inst->geomLink;
    instance->viewMask &= ~m_viewBit;
    // Instances of a retired geom were already released with it; releasing them again would lower
    // the counts twice.
    if (inst->IsInUse()) ReleasePrimInst(inst);
  }
}

// Level of detail ------------------------------------------------------------------------------------

namespace {

u8 PrimLodMask(const ZPrimEntry* prim) {
  u8* record = HeaderOf(prim);
  return record ? ZPrimHeader(record).GetLodMask() : 0;
}

// Works from the primitive number alone, so a pair can be tested before it has any shared
// instance. No header gives 0, which matches no level.
u8 PairLodMask(u32 primitive) {
  u8* record = ZPrimHeader::At(primitive);
  return record ? ZPrimHeader(record).GetLodMask() : 0;
}

// Meshes and skinned meshes draw at some levels of detail only; every other type always draws.
bool KeepsInstanceAt(const ZViewPrimInst* inst, u8 lodMask) {
  if (!(inst->flags & ZDrawEntry::Drawable)) return false;
  const ZPrimEntry* prim = inst->shared ? inst->shared->prim : nullptr;
  u8* record = HeaderOf(prim);
  if (!record) return false;
  const u16 type = ZPrimHeader(record).GetType();
  return (type != PRIMTYPE_MESH && type != PRIMTYPE_SKINNED) || (PrimLodMask(prim) & lodMask);
}

}  // namespace

// Works in two passes: first drops the instances the new level does not show, then adds the
// missing ones. The caller sets lodMask beforehand.
void ZViewBase::UpdateGeomLod(ZViewGeom* geom) {
  if (!(geom->flags & ZDrawEntry::Drawable)) return;
  for (ZViewPrimInst** link = &geom->insts; *link;) {
    ZViewPrimInst* inst = *link;
    if (KeepsInstanceAt(inst, geom->lodMask)) {
      link = &inst->geomLink;
      continue;
    }
    // With the bit cleared, AddGeomPair makes a new instance when the geom returns to this level.
    if (inst->shared) inst->shared->viewMask &= ~m_viewBit;
    ReleasePrimInst(inst);
    *link = inst->geomLink;
  }
  ZGeomEntry* shared = geom->shared;
  for (u16 i = 0; i < shared->primCount; ++i) {
    // A pair is added if it shares a bit with the level. At level bit 4, a pair with mask 6 is
    // added and one with mask 3 is skipped. Unlike KeepsInstanceAt, this test applies to every
    // type.
    if (!(PairLodMask(shared->pairs[i].primitive) & geom->lodMask)) continue;
    if (!AddGeomPair(geom, i)) {
      // Asks for another try at the next UpdateGeoms. Pairs already added stay, and AddGeomPair
      // answers true for them at once.
      geom->lodMask |= ZViewGeom::RebuildLod;
      return;
    }
  }
}

// The view's instance of one pair of the geom's shared record, made when missing; false when an
// array is exhausted (what was taken is given back).
bool ZViewBase::AddGeomPair(ZViewGeom* geom, u16 pair) {
  ZPrimPair& entry = geom->shared->pairs[pair];
  ZPrimInstEntry* shared = entry.instance;
  if (shared && (shared->viewMask & m_viewBit)) return true;
  // Remembered because entry.instance is filled in below. On failure only a shared instance made
  // by this call may be freed; an existing one belongs to other users too.
  const bool madeShared = !shared;
  if (madeShared) {
    shared = m_drawBase->NewPrimInstEntry();
    if (!shared) return false;
  }
  auto* inst = NewRecord<ZViewPrimInst>(VARRAY_PRIMINSTS);
  // The argument tells whether the resource was acquired and so has to be released. The pair's
  // pointer is cleared before the shared instance is freed, so that the pair never points at freed
  // memory.
  auto giveBack = [&](bool resource) {
    if (inst) FreeRecord(VARRAY_PRIMINSTS, inst);
    if (!madeShared) return false;
    if (resource) m_drawBase->ReleaseResource(shared);
    entry.instance = nullptr;
    m_drawBase->FreePrimInstEntry(shared);
    return false;
  };
  if (!inst) return giveBack(false);
  if (madeShared) {
    shared->geom = geom->shared;
    shared->subIndex = pair;
    entry.instance = shared;
    if (!m_drawBase->AcquireResource(shared, entry.primitive)) return giveBack(false);
  }
  inst->shared = shared;
  inst->geom = geom;
  inst->drawOrder = geom->drawOrder;
  // AddDrawItem can fail after it has set the view's bit, so RemoveDrawItem runs while the
  // instance still has its shared entry, before giveBack frees both.
  if (!AddDrawItem(inst)) {
    RemoveDrawItem(inst);
    return giveBack(true);
  }
  // Counts are raised only once nothing can fail any more, so giveBack never has to lower them.
  ActivatePrimInst(inst);
  inst->geomLink = geom->insts;
  geom->insts = inst;
  return true;
}

// Primitives and textures ------------------------------------------------------------------------------

bool ZViewBase::AddDrawItem(ZViewPrimInst* inst) {
  // Marks the shared instance as held by this view and makes sure the view has a record of its
  // primitive. The record is entered in the draw table only after AddPrim has succeeded, so a
  // failed one can be freed directly.
  ZPrimEntry* prim = inst->shared ? inst->shared->prim : nullptr;
  if (!prim) return false;
  inst->shared->viewMask |= m_viewBit;
  const u16 id = DrawIdOf(prim);
  if (EntryAt(id)) return true;
  auto* record = NewRecord<ZViewPrim>(VARRAY_PRIMS);
  if (!record) return false;
  record->shared = prim;
  if (!AddPrim(record)) {
    FreeRecord(VARRAY_PRIMS, record);
    return false;
  }
  record->id = id;
  SetDrawEntry(id, record);
  return true;
}

// Used both to undo a failed AddDrawItem and to clean up an instance about to be freed. It works
// for an instance without a shared entry or primitive, where only the matrix is left to give back.
void ZViewBase::RemoveDrawItem(ZViewPrimInst* inst) {
  ZPrimEntry* prim = inst->shared ? inst->shared->prim : nullptr;
  const u16 id = DrawIdOf(prim);
  ZDrawEntry* held = prim ? EntryAt(id) : nullptr;
  // A primitive record that no instance ever used goes with the instance that made it. One this view
  // retired waits in the garbage ring, which frees it: another view may still draw the primitive, so
  // the shared entry's stamp does not tell.
  if (held && held->kind == DRAWKIND_PRIM && prim->stamp == 0 && !held->IsInRing() &&
      !static_cast<ZViewPrim*>(held)->useCount) {
    inst->shared->viewMask &= ~m_viewBit;
    ClearDrawEntry(id);
    FreeRecord(VARRAY_PRIMS, held);
  }
  if (inst->matrix) {
    m_drawBase->FreeMatrix(inst->matrix);
    inst->matrix = nullptr;
  }
}

// True means the texture has an entry in the draw table, new or old. A texture without an id gives
// false, which AddPrim passes on as a failure.
bool ZViewBase::AddTextureRecord(ZTextureDrawEntry* texture) {
  const u16 id = texture->texture ? texture->texture->drawId : 0;
  if (!id || EntryAt(id)) return id != 0;
  auto* record = NewRecord<ZViewTexture>(VARRAY_TEXTURES);
  if (!record) return false;
  record->shared = texture;
  record->id = id;
  // Called when the record has its shared entry and id but cannot yet be found through the table.
  OnNewTexture(record);
  SetDrawEntry(id, record);
  return true;
}

bool ZViewBase::AddPrim(ZViewPrim* prim) {
  u8* record = HeaderOf(prim->shared);
  // Having no header, or no texture below, is a success: the primitive is drawn without one. Only
  // a failure to get a texture's entry or record gives false.
  if (!record) return true;
  ZTextureEntry* texture = GetTexture(ZPrimRecord::Get<u16>(record, ZPrimRecord::MaterialIdAt));
  if (!texture) return true;
  ZTextureDrawEntry* shared = m_drawBase->AcquireTexture(texture);
  if (!shared) return false;
  prim->shared->textures[0] = shared;
  if (!prim->shared->textureCount) prim->shared->textureCount = 1;
  if (!AddTextureRecord(shared)) return false;
  // Slot 0 holds the material's texture, handled above. The second bound keeps the loop inside the
  // array whatever count the entry carries.
  for (u16 t = 1; t < prim->shared->textureCount && t < ZPrimEntry::MaxTextures; ++t) {
    if (prim->shared->textures[t] && !AddTextureRecord(prim->shared->textures[t])) return false;
  }
  return true;
}

ZTextureEntry* ZViewBase::GetTexture(u32 id) {
  ZRenderBaseDll* module = GetRenderModule();
  if (!module) return nullptr;
  id &= 0xFFFF;
  // Id 2053 gives base 5, and id 5 stays 5. The entry found under the full id must itself carry id
  // 5, and the entry of 5 is returned. Ids 0 and 2048 both give base 0 and skip the checks.
  const u32 base = id >= AlternateTextureIds ? id - AlternateTextureIds : id;
  ZTextureEntry* first = module->GetTexture(id);
  // A texture the scene's texture part does not hold (none, or one it skipped) is drawn without.
  if (base && first && first->id == 0) return nullptr;
  if (base && first && !Z_CHECK(first->id == base)) return nullptr;
  return module->GetTexture(base);
}

// Counts uses on two levels: the view's texture record counts this view's active primitives, and
// the shared entry counts the views. Two primitives with one texture give a useCount of 2 but
// raise refCount once.
void ZViewBase::ActivatePrim(ZViewPrim* prim) {
  ReviveEntry(prim);
  ZPrimEntry* shared = prim->shared;
  for (u16 t = 0; t < shared->textureCount && t < ZPrimEntry::MaxTextures; ++t) {
    ZTextureDrawEntry* texture = shared->textures[t];
    ZDrawEntry* held = texture && texture->texture ? EntryAt(texture->texture->drawId) : nullptr;
    if (!held || held->kind != DRAWKIND_TEXTURE) continue;
    auto* record = static_cast<ZViewTexture*>(held);
    if (record->useCount++) continue;
    if (texture->refCount++ == 0) m_drawBase->Touch(texture);
    ReviveEntry(record);
  }
}

// Mirrors ActivatePrim slot by slot, so the textures must be the same ones as at activation. That
// is why AddPrimRecord calls this before it changes them.
void ZViewBase::ReleasePrim(ZViewPrim* prim) {
  RetireEntry(prim);
  ZPrimEntry* shared = prim->shared;
  for (u16 t = 0; t < shared->textureCount && t < ZPrimEntry::MaxTextures; ++t) {
    if (shared->textures[t]) ReleaseTextureUse(shared->textures[t]);
  }
}

void ZViewBase::ReleaseTextureUse(ZTextureDrawEntry* texture) {
  ZDrawEntry* held = texture->texture ? EntryAt(texture->texture->drawId) : nullptr;
  if (!held || held->kind != DRAWKIND_TEXTURE) return;
  auto* record = static_cast<ZViewTexture*>(held);
  // Leaves early if the count was already 0 or is still above 0 after the decrement; only the
  // view's last use goes on to the shared entry.
  if (!record->useCount || --record->useCount) return;
  RetireEntry(record);
  if (texture->refCount && --texture->refCount == 0) m_drawBase->Discard(texture);
}

// Primitive instances --------------------------------------------------------------------------------

void ZViewBase::ActivatePrimInst(ZViewPrimInst* inst) {
  ReviveEntry(inst);
  ZPrimInstEntry* shared = inst->shared;
  if (shared->refCount++ == 0) m_drawBase->Touch(shared);
  ZPrimEntry* prim = shared->prim;
  if (!prim) return;
  // The shared primitive counts active instances of all views, while the view's record below
  // counts this view's alone. Each level is brought back when its own count leaves 0.
  if (prim->useCount++ == 0) m_drawBase->Touch(prim);
  ZDrawEntry* held = EntryAt(DrawIdOf(prim));
  if (held && held->kind == DRAWKIND_PRIM && static_cast<ZViewPrim*>(held)->useCount++ == 0)
    ActivatePrim(static_cast<ZViewPrim*>(held));
  if (m_collectFrame) m_frameList.Append(inst);
  if (prim->textureCount > 1) inst->flags |= ZDrawEntry::Rekey;
}

// Lowers each count that ActivatePrimInst raised, so the two must be called in pairs. Calling it
// on an instance not in use would take counts away from others.
void ZViewBase::ReleasePrimInst(ZViewPrimInst* inst) {
  RetireEntry(inst);
  ZPrimInstEntry* shared = inst->shared;
  // Read before anything is discarded, because the primitive is still needed after the shared
  // instance may have gone.
  ZPrimEntry* prim = shared->prim;
  if (prim) {
    ZDrawEntry* held = EntryAt(DrawIdOf(prim));
    if (held && held->kind == DRAWKIND_PRIM) {
      auto* record = static_cast<ZViewPrim*>(held);
      if (record->useCount && --record->useCount == 0) ReleasePrim(record);
    }
  }
  if (shared->refCount && --shared->refCount == 0) m_drawBase->Discard(shared);
  if (prim && prim->useCount && --prim->useCount == 0) m_drawBase->Discard(prim);
}

// Makes an instance outside any pair of a geom, with a shared entry and a matrix of its own, as
// draw callbacks need. A failure at any step gives everything back and returns null.
ZViewPrimInst* ZViewBase::CreatePrimInst(u32 primitive, bool extra) {
  ZPrimInstEntry* shared = m_drawBase->NewPrimInstEntry();
  if (!shared) return nullptr;
  auto* inst = NewRecord<ZViewPrimInst>(VARRAY_PRIMINSTS);
  ZMatPos* matrix = inst ? m_drawBase->NewMatrix() : nullptr;
  auto giveBack = [&]() -> ZViewPrimInst* {
    // A primitive in the shared entry is the sign that the resource was acquired, so this one
    // function serves failures before and after that step.
    if (shared->prim) m_drawBase->ReleaseResource(shared);
    m_drawBase->FreeMatrix(matrix);
    if (inst) FreeRecord(VARRAY_PRIMINSTS, inst);
    m_drawBase->FreePrimInstEntry(shared);
    return nullptr;
  };
  ZViewGeom* geom = m_context.GetCurrentGeom();
  shared->geom = geom ? geom->shared : nullptr;
  shared->subIndex = 0xFFFF;  // in no pair of its geom
  if (!matrix || !m_drawBase->AcquireResource(shared, primitive)) return giveBack();
  inst->shared = shared;
  inst->matrix = matrix;
  inst->geom = geom;
  if (extra) inst->flags |= ZDrawEntry::Extra;
  if (!AddDrawItem(inst)) {
    RemoveDrawItem(inst);  // gives the matrix back
    // The lambda sees this variable by reference; without the reset it would free the matrix a
    // second time.
    matrix = nullptr;
    return giveBack();
  }
  ActivatePrimInst(inst);
  m_primInsts->Add(inst);
  return inst;
}

ZViewPrimInst* ZViewBase::AddPrimInst(u32 primitive, u8 drawOrder, bool extra) {
  ZViewPrimInst* inst = nullptr;
  if (m_active)
    m_drawBase->GetDrawFaults().Guard(nullptr, primitive,
                                      [&] { inst = AddPrimRecord(primitive, drawOrder, extra); });
  return inst;
}

// Reuses an instance from the primitive's pool if it can, else creates one. The pool holds the
// instances kept by the last UpdatePrimInstList, so a callback drawing the same primitive every
// frame does not allocate each time.
ZViewPrimInst* ZViewBase::AddPrimRecord(u32 primitive, u8 drawOrder, bool extra) {
  u8* header = ZPrimHeader::At(primitive);
  if (!header) return nullptr;
  ZDrawEntry* held = EntryAt(ZPrimHeader(header).GetDrawId());
  ZViewPrimInst* inst = nullptr;
  // Id 0 is ruled out here, since it would not identify this primitive.
  if (held && held->kind == DRAWKIND_PRIM && ZPrimHeader(header).GetDrawId()) {
    auto* prim = static_cast<ZViewPrim*>(held);
    ZTextureEntry* texture = GetTexture(ZPrimRecord::Get<u16>(header, ZPrimRecord::MaterialIdAt));
    ZTextureDrawEntry* first = prim->shared->textures[0];
    if ((first ? first->texture : nullptr) == texture) {
      inst = prim->pool;
      if (inst) {
        // Taken out of the pool so that a second draw of the primitive in this frame gets a
        // different instance.
        prim->pool = inst->primLink;
        inst->primLink = nullptr;
      }
    } else {
      // The primitive's texture changed: its record takes the new texture, keeping its instances.
      ReleasePrim(prim);
      if (!Z_CHECK(AddPrim(prim))) return nullptr;
      // Only for a record in use: at a useCount of 0 the next ActivatePrimInst activates it, and
      // doing so here too would count its textures twice.
      if (prim->useCount) ActivatePrim(prim);
    }
  }
  if (!inst) inst = CreatePrimInst(primitive, extra);
  if (!inst) return nullptr;
  // A pooled instance may have served another geom last frame, so the current one is set each
  // time.
  inst->geom = m_context.GetCurrentGeom();
  inst->flags |= ZDrawEntry::AddedThisFrame;
  // A reused instance keeps its place in the sort table unless its key changes.
  if (inst->drawOrder != drawOrder) inst->flags |= ZDrawEntry::Rekey;
  inst->drawOrder = drawOrder;
  return inst;
}

void ZViewBase::UnlinkPrimInst(ZViewPrimInst* inst) {
  ZPrimEntry* prim = inst->shared ? inst->shared->prim : nullptr;
  ZDrawEntry* held = prim ? EntryAt(DrawIdOf(prim)) : nullptr;
  if (held && held->kind == DRAWKIND_PRIM) {
    // An instance taken from the pool this frame is not in it; the search then ends without a
    // change.
    for (ZViewPrimInst** link = &static_cast<ZViewPrim*>(held)->pool; *link; link = &(*link)->primLink) {
      if (*link == inst) {
        *link = inst->primLink;
        break;
      }
    }
  }
  inst->primLink = nullptr;
  if (inst->IsInUse()) ReleasePrimInst(inst);
}

// Lights -----------------------------------------------------------------------------------------------

ZViewLight* ZViewBase::AddLight(ZBaseGeom* node) {
  if (!m_active || !node) return nullptr;
  ZDrawEntry* held = EntryAt(node->GetDrawId());
  auto* record = held && held->kind == DRAWKIND_LIGHT ? static_cast<ZViewLight*>(held) : nullptr;
  if (record) {
    // The shared entry is brought back only if neither it nor the view's record is in use.
    // ActivateLight below then counts the view's use once.
    if (!record->IsInUse() && !record->shared->IsInUse()) m_drawBase->TouchLight(record->shared);
  } else {
    record = NewRecord<ZViewLight>(VARRAY_LIGHTS);
    if (!record) return nullptr;
    record->shared = m_drawBase->AcquireLight(node);
    if (!record->shared) {
      FreeRecord(VARRAY_LIGHTS, record);
      return nullptr;
    }
    record->id = node->GetDrawId();
    SetDrawEntry(record->id, record);
  }
  record->seen = CurrentFrame();
  if (!record->IsInUse()) ActivateLight(record);
  return record;
}

void ZViewBase::ActivateLight(ZViewLight* light) {
  ReviveEntry(light);
  m_lights->Add(light);
  ++light->shared->refCount;
}

// Does not touch m_lights; UpdateLights drops the light by answering false.
void ZViewBase::ReleaseLight(ZViewLight* light) {
  RetireEntry(light);
  if (light->shared->refCount && --light->shared->refCount == 0) m_drawBase->DiscardLight(light->shared);
}

// The frame's updates ----------------------------------------------------------------------------------

ZGEOM* ZViewBase::OwnerOf(const ZViewGeom* geom) {
  ZBaseGeom* node = geom->shared ? geom->shared->node : nullptr;
  return node ? node->GetOwner() : nullptr;
}

ZBoneModifyBase* ZViewBase::BoneModifierOf(const ZViewGeom* geom) {
  ZGEOM* owner = OwnerOf(geom);
  return owner ? owner->GetBoneModifier() : nullptr;
}

// Brings what hangs on the bones of skinned geoms into the view through a room record of its own.
// It has to run before UpdateGeoms, which would release carried geoms not yet stamped this frame
// and which reads the distance set here.
void ZViewBase::UpdateAttachments() {
  m_attachmentRoom.clipSets = nullptr;
  m_attachmentRoom.clipSetCount = 0;
  m_attachmentRoom.geoms = nullptr;
  ++m_attachmentRoom.chainGeneration;
  const u32 now = CurrentFrame();
  SweepList(m_skinned.get(), [&](ZViewGeom* geom) {
    // Only leaves this list; the release itself is done by UpdateGeoms. ActivateGeom adds the geom
    // again when it returns.
    if (geom->seen != now) return false;
    // A character may ask for a level of detail of its own, whatever its distance.
    if (ZBoneModifyBase* modifier = BoneModifierOf(geom)) modifier->GetDrawIndexOverride(&geom->distance);
    // New records take their camera from the room, so carried geoms get the camera of their
    // carrier.
    m_attachmentRoom.camera = geom->camera;
    ZGEOM* attached[MaxCarriedGeoms];
    const int count = m_drawBase->CollectAttachedGeoms(geom->shared, attached, MaxCarriedGeoms);
    for (int i = 0; i < count; ++i) {
      ZBaseGeom* root = attached[i]->GetNode();
      if (!root || root->Has(NotAttachable)) continue;
      // Effects that are not groups (breath, blood) draw themselves on each bone they hang on.
      if (DrawnByItself(geom, attached[i], int(std::count(attached, attached + i, attached[i])))) continue;
      if (!attached[i]->IsGroup()) continue;
      for (ZBaseGeom* node = root; node; attached[i]->GetNextChild(&node)) {
        ZGEOM* owner = node->GetOwner();
        if ((owner && owner->IsGroup()) || !node->GetPrimitive() || node->Has(NotAttachable)) continue;
        // Has to be read before AddGeomEntry, after which the node may have an id. It limits the
        // link to the carrier to the first time the node is added.
        const bool fresh = node->GetDrawId() == 0;
        ZViewGeom* carried = AddGeomEntry(&m_attachmentRoom, node);
        // Only the group's own children: the character's release lets go of those alone.
        if (fresh && carried && node->GetParent() == root)
          m_drawBase->LinkToCarrier(carried->shared, geom->shared);
      }
    }
    return true;
  });
  m_attachmentRoom.camera = nullptr;
}

// nth tells apart several hangings of one geom: it is the number of earlier entries for it in the
// list, so the third gets 2 and finds the third place.
bool ZViewBase::DrawnByItself(ZViewGeom* carrier, ZGEOM* attached, int nth) {
  int bone = 0;
  ZMatPos place;
  if (!m_drawBase->FindAttachmentPlace(carrier->shared, attached, &bone, &place, nth)) return false;
  // These two members carry the context to DrawCarriedNode while DrawAttached runs, and are
  // cleared afterwards so that a call from elsewhere does nothing.
  m_carrierEntry = carrier->shared;
  m_carriedRoot = attached->GetNode();
  const bool drawn = attached->DrawAttached(bone, this, OwnerOf(carrier), place.mat, place.pos, 0);
  m_carrierEntry = nullptr;
  m_carriedRoot = nullptr;
  return drawn;
}

void ZViewBase::DrawCarriedNode(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u32 flags) {
  (void)flags;
  if (!node || !m_carriedRoot) return;
  const bool fresh = node->GetDrawId() == 0;
  ZViewGeom* carried = AddGeomEntry(&m_attachmentRoom, node);
  if (!carried) return;
  // Only the carried geom's own children: the character's release lets go of those alone.
  if (fresh && node->GetParent() == m_carriedRoot) m_drawBase->LinkToCarrier(carried->shared, m_carrierEntry);
  // The place goes to the shared entry first, because PrepareItemMatrix is given only that entry.
  carried->shared->mat = mat;
  carried->shared->pos = pos;
  m_drawBase->PrepareItemMatrix(carried->shared);
}

// Releases the geoms not added this frame and rebuilds the instances of those whose level of
// detail changed. Distance is used as an index into the window's detail table.
void ZViewBase::UpdateGeoms() {
  const u32 now = CurrentFrame();
  const u8* levels = m_window ? m_window->GetDetailTable() : nullptr;
  SweepList(m_geoms.get(), [&](ZViewGeom* geom) {
    if (geom->seen != now) {
      ReleaseGeom(geom);
      return false;
    }
    // The low three bits of the table's value choose the level, which keeps the shift within a
    // byte: a value of 10 gives level 2 and mask 4. Without a table the level is 0 and the mask 1.
    const u8 mask = u8(1u << (levels ? levels[geom->distance] & 7 : 0));
    if (mask != geom->lodMask) {
      // Set before the rebuild, because UpdateGeomLod reads it and may add the rebuild bit;
      // setting it afterwards would lose that request.
      geom->lodMask = mask;
      m_drawBase->GetDrawFaults().Guard(geom->shared ? geom->shared->node : nullptr, 0,
                                        [&] { UpdateGeomLod(geom); });
    }
    return true;
  });
}

void ZViewBase::UpdateLights() {
  const u32 now = CurrentFrame();
  SweepList(m_lights.get(), [&](ZViewLight* light) {
    // A light with links on its shared entry stays even when it was not added this frame.
    if (light->seen == now || light->shared->linkCount != 0) return true;
    ReleaseLight(light);
    return false;
  });
}

// Ends the frame for callback instances: those not drawn again are released, the others go back to
// their primitive's pool for the next frame.
void ZViewBase::UpdatePrimInstList() {
  const u32 now = CurrentFrame();
  SweepList(m_primInsts.get(), [&](ZDrawEntry* entry) {
    // A geom is only dropped from the list here; its release belongs to UpdateGeoms.
    if (entry->kind == DRAWKIND_GEOM) return static_cast<ZViewGeom*>(entry)->seen == now;
    auto* inst = static_cast<ZViewPrimInst*>(entry);
    if (!(inst->flags & ZDrawEntry::AddedThisFrame)) {
      UnlinkPrimInst(inst);
      return false;
    }
    // Cleared so that the instance has to be added again next frame to survive the next pass.
    inst->flags &= u8(~ZDrawEntry::AddedThisFrame);
    ZDrawEntry* held = inst->shared->prim ? EntryAt(DrawIdOf(inst->shared->prim)) : nullptr;
    if (held && held->kind == DRAWKIND_PRIM) {
      inst->primLink = static_cast<ZViewPrim*>(held)->pool;
      static_cast<ZViewPrim*>(held)->pool = inst;
    }
    return true;
  });
}

// Flush ------------------------------------------------------------------------------------------------

void ZViewBase::ReleaseAllRecords() {
  // Geoms in this list are passed over and released with m_geoms below. Releasing only retires the
  // records; their memory is freed later.
  ForEachInList(m_primInsts.get(), [&](ZDrawEntry* entry) {
    if (entry->kind == DRAWKIND_PRIMINST) UnlinkPrimInst(static_cast<ZViewPrimInst*>(entry));
  });
  ForEachInList(m_rooms.get(), [&](ZViewRoom* room) { RetireRoom(room); });
  ForEachInList(m_geoms.get(), [&](ZViewGeom* geom) {
    // Checked before each geom, since one geom can retire many instances; collecting on the way
    // keeps the pending garbage from piling up during a large flush.
    if (m_drawBase->GetPendingGarbage() > FlushCollectAbove) m_drawBase->CollectGarbage(0, CurrentFrame());
    ReleaseGeom(geom);
  });
  ForEachInList(m_lights.get(), [&](ZViewLight* light) { ReleaseLight(light); });
  for (u32 i = 0; i < m_cameras.Count(); ++i) ReleaseCamera(m_cameras.At(i));
}
