// The view: lifetime, cameras, the draw-entry table and the order of its per-frame work (see the
// header's model). Records are in zviewbaserecords.cpp, visibility in zviewbasevisibility.cpp and
// the sort in zviewbasesort.cpp.
#include "engine/drawing/zviewbase.h"

#include <algorithm>
#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"

namespace {

// The camera geom's sort value among a window's root cameras; 0 for a geom that is no camera.
s32 RenderOrderOf(ZGEOM* geom) {
  // The type bit is tested before the cast, as the downcast itself checks nothing.
  if (!geom || !(geom->GetTypeId() & GEOMTYPE_CAMERA)) return 0;
  return static_cast<ZCAMERA*>(geom)->GetWindowListPriority();
}

template <class T>
ZDrawArrayBase* MakeArray(ZDrawArrayBase* pages, u8 ownerTag) {
  // Yields null instead of throwing when memory runs out, so users of m_arrays test a slot before
  // reading it.
  return new (std::nothrow) ZDrawArray<T>(pages, ownerTag);
}

}  // namespace

// Copies the view's current matrices into the record, so they outlast the next camera's setup of
// the same view.
void ZViewCamera::Capture(const ZViewBase& view) {
  viewMat = view.GetViewMatPos().mat;
  viewPos = view.GetViewMatPos().pos;
  cameraMat = view.GetCameraMatPos().mat;
  cameraPos = view.GetCameraMatPos().pos;
}

u32 ZViewBase::CurrentFrame() { return ZDrawBase::CurrentFrame(); }

ZViewBase::ZViewBase() { m_context.Attach(this, nullptr); }

// Views whose indices differ by 32 share a view bit: index 1 and index 33 both get bit 1. Without
// a draw base the lists are not created, and Begin then refuses to start the view.
ZViewBase::ZViewBase(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key)
    : m_window(window), m_drawBase(drawBase), m_index(index), m_key(key), m_viewBit(1u << (index & 31)) {
  if (window) m_viewport = {0, 0, window->GetWidth(), window->GetHeight()};
  m_context.Attach(this, window);
  if (!drawBase) return;
  ZDrawPagePool* pages = drawBase->GetPagePool();
  m_rooms = std::make_unique<ZDrawPtrList<ZViewRoom>>(pages);
  m_geoms = std::make_unique<ZDrawPtrList<ZViewGeom>>(pages);
  m_lights = std::make_unique<ZDrawPtrList<ZViewLight>>(pages);
  m_skinned = std::make_unique<ZDrawPtrList<ZViewGeom>>(pages);
  m_primInsts = std::make_unique<ZDrawPtrList<ZDrawEntry>>(pages);
  m_attachmentRoom.shared = drawBase->GetDefaultRoomEntry();
}

ZViewBase::~ZViewBase() {
  for (ZDrawArrayBase*& array : m_arrays) {
    delete array;
    array = nullptr;
  }
}

// Lifetime ---------------------------------------------------------------------------------------------

void ZViewBase::Begin() {
  // Brings the view up in a fixed order: active flag, entry table, record arrays, then the waiting
  // cameras, which need all three.
  if (!m_drawBase) return;
  m_active = true;
  m_entries = static_cast<ZDrawEntry**>(m_drawBase->Alloc(u32(DrawEntrySlots * sizeof(ZDrawEntry*))));
  if (m_entries) memset(static_cast<void*>(m_entries), 0, DrawEntrySlots * sizeof(ZDrawEntry*));
  m_entriesEnd = 0;
  for (ZDrawArrayBase*& array : m_arrays) {
    delete array;
    array = nullptr;
  }
  CreateDrawLists();
  m_context.Attach(this, m_window);
  // The count is taken and zeroed first, so the same cameras are not replayed by a later Begin.
  // The view is active by now, so AddCamera registers them instead of queueing them again.
  const int pending = m_pendingCount;
  m_pendingCount = 0;
  for (int i = 0; i < pending; ++i) AddCamera(m_pending[i]);
}

void ZViewBase::CreateDrawLists() {
  if (!m_drawBase) return;
  ZDrawPagePool* pages = m_drawBase->GetPagePool();
  // One more than the index, so view 0 does not carry tag 0.
  const u8 tag = u8(m_index + 1);
  // The position in this table is the ViewArray value, so its order must follow that enum; a
  // swapped pair would build arrays of the wrong record type.
  ZDrawArrayBase* (*makers[VARRAY_COUNT])(ZDrawArrayBase*, u8) = {
      MakeArray<ZViewCamera>, MakeArray<ZViewRoom>,    MakeArray<ZViewGeom>,    MakeArray<ZViewPrimInst>,
      MakeArray<ZViewPrim>,   MakeArray<ZViewClipSet>, MakeArray<ZViewTexture>, MakeArray<ZViewLight>};
  for (int i = 0; i < VARRAY_COUNT; ++i) {
    if (!m_arrays[i]) m_arrays[i] = makers[i](pages, tag);
  }
}

void ZViewBase::End() {
  // Makes a second End, or one without a Begin, do nothing; the lists below are dereferenced
  // without a test.
  if (!m_active) return;
  for (ZDrawArrayBase*& array : m_arrays) {
    delete array;
    array = nullptr;
  }
  for (ZDrawPtrListBase* list :
       {static_cast<ZDrawPtrListBase*>(m_rooms.get()), static_cast<ZDrawPtrListBase*>(m_geoms.get()),
        static_cast<ZDrawPtrListBase*>(m_lights.get()), static_cast<ZDrawPtrListBase*>(m_skinned.get()),
        static_cast<ZDrawPtrListBase*>(m_primInsts.get())}) {
    list->Clear();
  }
  m_sort.Clear();
  // The size must match the one Begin allocated with. A failed allocation left the table null, and
  // there is nothing to give back.
  if (m_entries) m_drawBase->Free(m_entries, u32(DrawEntrySlots * sizeof(ZDrawEntry*)));
  m_entries = nullptr;
  m_active = false;
}

// Cameras ----------------------------------------------------------------------------------------------

void ZViewBase::AddCamera(ZGEOM* camera) {
  // Before Begin there are no arrays to hold a record, so the camera waits in m_pending; one past
  // MaxCameras is dropped.
  if (!m_active) {
    if (!Z_CHECK(m_pendingCount < int(MaxCameras))) return;
    m_pending[m_pendingCount++] = camera;
    return;
  }
  m_drawBase->RequestFlush();
  // Checked before the shared entry is acquired, so a full table takes no hold on one.
  if (!Z_CHECK(m_cameras.Count() < MaxCameras)) return;
  ZCameraEntry* shared = m_drawBase->AcquireCamera(camera);
  ZViewCamera* record = shared ? NewRecord<ZViewCamera>(VARRAY_CAMERAS) : nullptr;
  if (!record) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZViewBase::AddCamera: no room for the camera");
    return;
  }
  record->shared = shared;
  // The record is filed under its node's draw id, which lets EntryAt find it later.
  record->id = camera->GetNode()->GetDrawId();
  SetDrawEntry(record->id, record);
  InsertCamera(record);
}

// Takes one reference on the shared camera entry, which ReleaseCamera gives back. The table is
// ordered by the camera's window priority, read once here, so a later change of priority does not
// move the camera by itself.
void ZViewBase::InsertCamera(ZViewCamera* camera) {
  if (!camera->shared->IsInUse()) m_drawBase->Touch(camera->shared);
  ReviveEntry(camera);
  m_cameras.Insert(camera, RenderOrderOf(camera->shared->camera));
  ++camera->shared->refCount;
}

void ZViewBase::ReleaseCamera(ZViewCamera* camera) {
  RetireEntry(camera);
  // The shared entry is discarded only with its last reference; other holders keep it alive.
  if (--camera->shared->refCount == 0) m_drawBase->Discard(camera->shared);
}

void ZViewBase::RemoveCamera(ZGEOM* camera) {
  if (m_drawBase) m_drawBase->RequestFlush();
  const s32 at = m_cameras.Find(camera);
  if (!Z_CHECK(at >= 0)) return;
  ReleaseCamera(m_cameras.RemoveAt(u32(at)));
}

void ZViewBase::RemoveAllCameras() {
  while (m_cameras.Count()) ReleaseCamera(m_cameras.RemoveAt(0));
  // Cameras still waiting for Begin are forgotten too.
  m_pendingCount = 0;
  if (!m_drawBase) return;
  m_drawBase->RequestFlush();
  // Flushes at once instead of leaving it to the request made just before.
  m_drawBase->Flush();
}

ZGEOM* ZViewBase::GetCameraGeom(int index) {
  if (index < 0 || u32(index) >= m_cameras.Count()) return nullptr;
  return m_cameras.At(u32(index))->shared->camera;
}

// All cameras of the view share one context, so the result only tells whether the node is one of
// them; a null node gives null.
ZViewDrawContext* ZViewBase::FindCameraContext(ZBaseGeom* node) {
  for (u32 i = 0; node && i < m_cameras.Count(); ++i) {
    ZGEOM* geom = m_cameras.At(i)->shared->camera;
    if (geom && geom->GetNode() == node) return &m_context;
  }
  return nullptr;
}

void ZViewBase::SetCameraGeom(ZViewCamera* camera) { SetCamera(camera->shared->camera); }

// Draw-entry table -------------------------------------------------------------------------------------

u32 ZViewBase::SetDrawEntry(u32 id, ZDrawEntry* entry) {
  // Masking wraps ids and relies on DrawEntrySlots being a power of two. An id of DrawEntrySlots +
  // 5 lands in slot 5, the same as id 5, and the later entry replaces the earlier.
  const u32 slot = id & (DrawEntrySlots - 1);
  if (!m_entries) return slot;
  m_entries[slot] = entry;
  // The high-water mark limits the scan in CheckTableEmpty to slots written since the last reset.
  m_entriesEnd = std::max(m_entriesEnd, slot + 1);
  return slot;
}

void ZViewBase::ClearDrawEntry(u32 id) { SetDrawEntry(id, nullptr); }

// Rooms, geoms and lights carry their own seen stamp; any other kind must be in use and stamped
// with the current frame.
bool ZViewBase::IsDrawnThisFrame(u32 id) const {
  const ZDrawEntry* entry = EntryAt(id);
  if (!entry) return false;
  switch (entry->kind) {
    case DRAWKIND_ROOM:
      return static_cast<const ZViewRoom*>(entry)->seen == CurrentFrame();
    case DRAWKIND_GEOM:
      return static_cast<const ZViewGeom*>(entry)->seen == CurrentFrame();
    case DRAWKIND_LIGHT:
      return static_cast<const ZViewLight*>(entry)->seen == CurrentFrame();
    default:
      return entry->IsInUse() && entry->stamp == CurrentFrame();
  }
}

u8 ZViewBase::GetEntryLevel(u32 id) {
  const ZDrawEntry* entry = EntryAt(id);
  // 255 stands for no level: an empty slot or an entry that is not a geom.
  return entry && entry->kind == DRAWKIND_GEOM ? static_cast<const ZViewGeom*>(entry)->distance : 255;
}

u32 ZViewBase::GetArrayCount(ViewArray array) const {
  return m_arrays[array] ? m_arrays[array]->GetCount() : 0;
}

// Frame ------------------------------------------------------------------------------------------------

void ZViewBase::RenderCameras() {
  if (!m_active) return;
  // Accepts every room and resets its per-frame links. This comes before the clip-set array is
  // cleared, so no room is left pointing at emptied records.
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [](ZViewRoom* room) {
                   room->clipSetCount = 0;
                   room->clipSets = nullptr;
                   room->geoms = nullptr;
                   ++room->chainGeneration;
                 });
  if (m_arrays[VARRAY_CLIPSETS]) m_arrays[VARRAY_CLIPSETS]->Clear();
  m_frameList.Clear();
  // Stays set through the camera walk until UpdateEntries, which therefore has to follow in the
  // same frame.
  m_collectFrame = true;
  for (u32 i = 0; i < m_cameras.Count(); ++i) {
    ZViewCamera* camera = m_cameras.At(i);
    ZGEOM* geom = camera->shared->camera;
    if (!geom || !(geom->GetTypeId() & GEOMTYPE_CAMERA)) continue;
    if (!static_cast<ZCAMERA*>(geom)->IsRendering()) continue;
    // The view is set to this camera before rendering, because the view's matrices are shared by
    // all cameras and still hold the previous one's.
    SetCameraGeom(camera);
    RenderCamera(camera);
    AfterCamera();
  }
}

void ZViewBase::UpdateEntries() {
  if (!m_active) return;
  UpdateAttachments();
  UpdateGeoms();
  UpdateLights();
  UpdatePrimInstList();
  // Sorted last, once the updates above have run for the frame.
  SortDrawList();
  m_collectFrame = false;
}

void ZViewBase::StampFrame(ZViewCamera* camera) {
  (void)camera;
  m_frameStamp = CurrentFrame();
}

// Flush ------------------------------------------------------------------------------------------------

void ZViewBase::Flush() {
  // Empties the view without ending it: it stays active with its arrays and entry table in place.
  // Records are released before the garbage collection, and only then are the arrays expected to
  // be empty.
  if (!m_active) return;
  m_sort.Clear();
  if (m_arrays[VARRAY_CLIPSETS]) m_arrays[VARRAY_CLIPSETS]->Clear();
  ReleaseAllRecords();
  m_drawBase->CollectGarbage(0, CurrentFrame());
  if (!CheckArraysEmpty()) CallFatalErrorHook();
  // Starts with an empty camera table; nothing in this method puts the cameras back.
  m_cameras = ZViewCameraTable();
  for (ZDrawPtrListBase* list :
       {static_cast<ZDrawPtrListBase*>(m_rooms.get()), static_cast<ZDrawPtrListBase*>(m_geoms.get()),
        static_cast<ZDrawPtrListBase*>(m_lights.get()), static_cast<ZDrawPtrListBase*>(m_skinned.get()),
        static_cast<ZDrawPtrListBase*>(m_primInsts.get())}) {
    list->Clear();
  }
  CheckTableEmpty();
}

bool ZViewBase::CheckArraysEmpty() {
  // Cameras are printed below but do not count as a failure here; clip sets are left out, Flush
  // having cleared them already.
  if (!GetArrayCount(VARRAY_ROOMS) && !GetArrayCount(VARRAY_GEOMS) && !GetArrayCount(VARRAY_PRIMINSTS) &&
      !GetArrayCount(VARRAY_PRIMS) && !GetArrayCount(VARRAY_TEXTURES) && !GetArrayCount(VARRAY_LIGHTS)) {
    return true;
  }
  SysCom->SetSource(ZSRC)->Printf("ZViewBase::Flush ERROR");
  SysCom->SetSource(ZSRC)->Printf("Cameras %d", int(GetArrayCount(VARRAY_CAMERAS)));
  SysCom->SetSource(ZSRC)->Printf("Rooms %d", int(GetArrayCount(VARRAY_ROOMS)));
  SysCom->SetSource(ZSRC)->Printf("Geom %d", int(GetArrayCount(VARRAY_GEOMS)));
  SysCom->SetSource(ZSRC)->Printf("PrimInsts %d", int(GetArrayCount(VARRAY_PRIMINSTS)));
  SysCom->SetSource(ZSRC)->Printf("Prims %d", int(GetArrayCount(VARRAY_PRIMS)));
  SysCom->SetSource(ZSRC)->Printf("Textures %d", int(GetArrayCount(VARRAY_TEXTURES)));
  SysCom->SetSource(ZSRC)->Printf("Lights %d", int(GetArrayCount(VARRAY_LIGHTS)));
  return false;
}

void ZViewBase::CheckTableEmpty() {
  for (u32 i = 0; m_entries && i < m_entriesEnd; ++i) {
    // A slot still filled is reported and then nulled, so the table ends empty either way.
    if (!Z_CHECK(m_entries[i] == nullptr)) m_entries[i] = nullptr;
  }
  m_entriesEnd = 0;
}

// 2D pass ------------------------------------------------------------------------------------------

void ZViewBase::DrawSprite(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                           const ZMat3& mat, const ZVec3& pos, u8 layer) {
  // The sprite's texture and draw mode are read now, so a later change to the sprite leaves what
  // is queued as it was.
  ZSpriteSystem* sprites = GetSpriteSystem();
  const ZSpriteEntry* entry = sprites ? sprites->GetSprite(sprite) : nullptr;
  if (!entry || !quads) return;
  // The run starts at firstQuad within the owner's array: a record of 2 quads from index 6 queues
  // quads 6 and 7. The index is not checked against the array's length, so the caller must keep
  // the record within it.
  m_sprites.Add(layer, entry->texture, entry->drawMode, quads + record.firstQuad, record.quadCount, mat, pos,
                m_current);
}

void ZViewBase::DrawSpriteOnPlane(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                                  const ZVec3& origin, u8 layer) {
  // With no rotation the quads keep their own axes and are only shifted by the origin.
  ZMat3 identity;
  identity.SetIdentity();
  DrawSprite(sprite, record, quads, identity, origin, layer);
}
