// The draw base: construction and lifecycle, the arena, the views, the flush and the frame. Ids and
// the garbage ring: zdrawbasegarbage.cpp; entries: zdrawbaseentries.cpp and zdrawbasegeoms.cpp;
// per-frame passes: zdrawbasepasses.cpp; object lighting: zdrawbaselighting.cpp.
#include "engine/drawing/zdrawbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pwinclock.h"

namespace {

constexpr int PagesPerBlock = ZDrawPagePool::DefaultPagesPerBlock;
constexpr u32 IdTableBytes = ZDrawBase::MaxDrawIds * sizeof(ZDrawEntry*);

s64 PlatformCycles() { return PlatformReadCycleCounter(); }

// A draw array of the record type, over the pool, its nodes cleared.
template <class T>
ZDrawArrayBase* NewDrawArray(ZDrawPagePool* pool) {
  auto* array = new ZDrawArray<T>(pool);
  array->Clear();
  return array;
}

}  // namespace

// The list objects and the ring live as long as the draw base, outside the arena. The pool is tied
// to m_pageSource here, but that has no arena until CreateFrameBuffers resets it, so a page asked
// for earlier comes back null.
ZDrawBase::ZDrawBase() : m_idPool(12), m_clock(&PlatformCycles) {
  m_pagePool.SetMemorySource(&m_pageSource);
  m_pagePool.SetPagesPerBlock(PagesPerBlock);
  for (auto*& list : m_lists) list = new ZDrawPtrList<ZDrawEntry>(&m_pagePool);
  m_ring = static_cast<ZDrawEntry**>(EngineAlloc(RingSlots * sizeof(ZDrawEntry*)));
  if (!m_ring) ZFatalError("ZDrawBase: out of memory");
  memset(m_ring, 0, RingSlots * sizeof(ZDrawEntry*));
}

// FreeFrameBuffers still clears the lists and the ring and returns pages into the arena memory, so
// all of these have to outlive it.
ZDrawBase::~ZDrawBase() {
  DeleteViews();
  FreeFrameBuffers();
  FreeArenaMemory();
  for (auto*& list : m_lists) delete list;
  EngineFree(m_ring);
}

// Lifecycle ---------------------------------------------------------------------------------------

void ZDrawBase::CreateFrameBuffers() {
  if (m_arena) return;
  ZSysMemColour tag(DrawingColour);
  m_arena = new ZDrawArena();
  // Reset rounds the size down to 16, and the memory is taken with that rounded size, so the
  // offsets and the block agree.
  m_arena->Reset(m_memorySize);
  if (!TakeArenaMemory(m_arena->GetSize())) {
    // The arena object goes too, because a null m_arena is what makes Alloc answer null.
    delete m_arena;
    m_arena = nullptr;
    OutOfDrawBufferMemory();
    return;
  }
  // Whatever the last scene left in a block kept for this one reads as the fresh block would.
  memset(m_arenaMemory, 0xAA, m_arena->GetSize());
  ResetPageSource();
  // The first allocation from the fresh arena, so the table sits at its start. It has to be zeroed
  // because the fill above left 0xAA in it, while a null entry marks an id as unused.
  m_idTable = static_cast<ZDrawEntry**>(Alloc(IdTableBytes));
  if (m_idTable) memset(m_idTable, 0, IdTableBytes);
}

// The arena's block of the last scene when it is as large: every scene asks for the same size, and
// a block made anew costs its whole size in fresh pages.
bool ZDrawBase::TakeArenaMemory(u32 bytes) {
  if (m_arenaMemory && m_arenaMemoryBytes == bytes) return true;
  // The old block goes before the new one is asked for, so the two are not held at once. On
  // failure the size is 0 and the next call tries again.
  FreeArenaMemory();
  m_arenaMemory = static_cast<u8*>(EngineAlloc(bytes));
  m_arenaMemoryBytes = m_arenaMemory ? bytes : 0;
  return m_arenaMemory != nullptr;
}

// Release does not come here: it deletes the ZDrawArena but keeps this block, which
// TakeArenaMemory uses again when the next Init asks for the same size.
void ZDrawBase::FreeArenaMemory() {
  EngineFree(m_arenaMemory);
  m_arenaMemory = nullptr;
  m_arenaMemoryBytes = 0;
}

// A block is 17 * 4096 + 32 = 69664 bytes: 16 pages, plus the room needed to reach a page boundary
// with a header below it.
void ZDrawBase::ResetPageSource() { m_pageSource.Reset(this, ZDrawPagePool::BlockBytes(PagesPerBlock)); }

void ZDrawBase::Init() {
  // A second Init would begin the views twice.
  if (m_active) return;
  m_active = 1;
  CreateFrameBuffers();
  m_decals.Reset();
  CreateDrawArrays();
  // Views created while the draw base was inactive get their Begin here; once it is active,
  // CreateView calls it.
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->Begin();
}

// Flush and the End calls in DeleteViews depend on m_active, so it is cleared last.
void ZDrawBase::Release() {
  if (!m_active) return;
  Flush();
  DeleteViews();
  FreeFrameBuffers();
  m_decals.Clear();
  m_active = 0;
}

void ZDrawBase::DeleteViews() {
  for (int i = 0; i < m_viewCount; ++i) {
    if (m_active) m_views[i]->End();
    delete m_views[i];
    m_views[i] = nullptr;
  }
  for (ZViewBase*& view : m_viewsByIndex) view = nullptr;
  m_viewCount = 0;
}

// The lists and arrays give their pages back, the pool its blocks, and the arena goes.
void ZDrawBase::FreeFrameBuffers() {
  // The order follows ownership: lists and arrays return pages to the pool, and the pool returns
  // blocks through Free, which needs m_arena, so the arena goes after them. An array deleted
  // without Clear would leave its pages taken. The id table lay in the arena and is just
  // forgotten; the ring is zeroed because its pointers would lead to records that are gone.
  ClearFrameLists();
  for (ZDrawArrayBase*& array : m_arrays) {
    if (array) array->Clear();
    delete array;
    array = nullptr;
  }
  if (m_arena) m_pagePool.Clear();
  delete m_arena;
  m_arena = nullptr;
  m_idTable = nullptr;
  m_ringHead = m_ringTail = 0;
  memset(m_ring, 0, RingSlots * sizeof(ZDrawEntry*));
  m_idPool.Reset();
  m_animatedCount = 0;
}

// An array already in place is kept, so one installed with SetDrawArray before Init stays in use.
void ZDrawBase::CreateDrawArrays() {
  auto make = [this](ArrayKind kind, ZDrawArrayBase* (*factory)(ZDrawPagePool*)) {
    if (!m_arrays[kind]) m_arrays[kind] = factory(&m_pagePool);
  };
  make(ARRAY_CAMERAS, &NewDrawArray<ZCameraEntry>);
  make(ARRAY_ROOMS, &NewDrawArray<ZRoomEntry>);
  make(ARRAY_GEOMS, &NewDrawArray<ZGeomEntry>);
  make(ARRAY_PRIMINSTS, &NewDrawArray<ZPrimInstEntry>);
  make(ARRAY_PRIMS, &NewDrawArray<ZPrimEntry>);
  make(ARRAY_TEXTURES, &NewDrawArray<ZTextureDrawEntry>);
  make(ARRAY_LIGHTS, &NewDrawArray<ZLightEntry>);
  make(ARRAY_MATRICES, &NewDrawArray<ZMatPos>);
}

// Takes ownership: the old array is cleared and deleted, which ends its elements, and
// FreeFrameBuffers later deletes the new one. The array already in place returns at once, as it
// would otherwise be deleted and then kept.
void ZDrawBase::SetDrawArray(ArrayKind kind, ZDrawArrayBase* array) {
  if (array == m_arrays[kind]) return;
  if (m_arrays[kind]) m_arrays[kind]->Clear();
  delete m_arrays[kind];
  m_arrays[kind] = array;
}

// Takes effect at the next CreateFrameBuffers that makes an arena; an existing one keeps its size.
// 6291456 bytes are logged as 6.0Mb.
void ZDrawBase::SetMemorySize(u32 bytes) {
  SysCom->SetSource(ZSRC)->Printf("SetMemorySize %3.1fMb\n", double(bytes) / double(1 << 20));
  m_memorySize = bytes;
}

void ZDrawBase::OutOfDrawBufferMemory() {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Out of drawbuffer memory! m_lMemorySize in zdrawbase.cpp must be increased!\n");
  CallFatalErrorHook();
}

// Arena -------------------------------------------------------------------------------------------

// The block at the offset an end of the arena handed out; null, with the message, when it had none.
void* ZDrawBase::ArenaBlock(u32 offset, const char* failure) {
  if (offset != ZDrawArena::NoBlock) return m_arenaMemory + offset;
  SysCom->SetSource(ZSRC)->Printf("%s", failure);
  return nullptr;
}

void* ZDrawBase::Alloc(u32 size) {
  // No arena or size 0 gives null without a message; the message is for an arena with no block
  // that fits.
  if (!m_arena || !size) return nullptr;
  return ArenaBlock(m_arena->AllocLow(size), "ZDrawBase::Alloc -> out of memory!!");
}

void* ZDrawBase::AllocASprites(u32 size) {
  if (!m_arena || !size) return nullptr;
  void* block = ArenaBlock(m_arena->AllocHigh(size), "ZDrawBase::AllocASprites -> out of memory!!");
  if (block) {
    ++m_spriteAllocations;
    // Counted as the arena rounds it: 100 bytes add 112, and FreeASprites takes off the same when
    // given the same size.
    m_spriteBytes += s32(ZDrawArena::RoundUp(size));
  }
  return block;
}

void ZDrawBase::FreeASprites(void* block, u32 size) {
  if (!block) return;
  --m_spriteAllocations;
  m_spriteBytes -= s32(ZDrawArena::RoundUp(size));
  Free(block, size);
}

void ZDrawBase::Free(void* block, u32 size) {
  if (!block || !size) return;
  auto* at = static_cast<u8*>(block);
  // Tested with the rounded size, since that is what the arena takes back: 100 bytes starting 112
  // before the end fit, starting 96 before the end they do not.
  bool inArena = m_arena && at >= m_arenaMemory &&
                 u32(at - m_arenaMemory) + ZDrawArena::RoundUp(size) <= m_arena->GetSize();
  if (!Z_CHECK(inArena)) return;
  if (!m_arena->Free(u32(at - m_arenaMemory), size))
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDrawBase::Free -> no free block record left, %u bytes lost",
                                    size);
}

u32 ZDrawBase::GetLargestFree() { return m_arena ? m_arena->GetLargestFree() : 0; }

// Views -------------------------------------------------------------------------------------------

ZViewBase* ZDrawBase::CreateViewObject(ZRenderDraw* window, int index, int key) {
  (void)window, (void)index, (void)key;
  // No view is made here; CreateView hands this null on and registers nothing.
  return nullptr;
}

ZViewBase* ZDrawBase::CreateView(ZRenderDraw* window, int key) {
  RequestFlush();
  // The lowest unused index, which can differ from the place in m_views: that array is kept
  // without gaps, while the index slot stays taken until RemoveView clears it.
  int index = 0;
  while (index < MaxViews && m_viewsByIndex[index]) ++index;
  if (!Z_CHECK(index < MaxViews)) return nullptr;
  ZViewBase* view = CreateViewObject(window, index, key);
  if (!view) return nullptr;
  if (m_active) view->Begin();
  m_viewsByIndex[index] = view;
  m_views[m_viewCount++] = view;
  return view;
}

ZViewBase* ZDrawBase::GetView(int key) {
  // Key 0 means the first view, whatever its own key. Which one that is can change: removing A
  // from A, B, C leaves C, B.
  if (key == 0) return m_viewCount ? m_views[0] : nullptr;
  for (int i = 0; i < m_viewCount; ++i) {
    if (m_views[i]->GetViewKey() == u32(key)) return m_views[i];
  }
  return nullptr;
}

bool ZDrawBase::RemoveView(ZViewBase* view) {
  Flush();
  int at = 0;
  while (at < m_viewCount && m_views[at] != view) ++at;
  if (at == m_viewCount) {
    Flush();
    return false;
  }
  // The last view fills the gap. From here on the view is out of m_views, so the Flush below
  // neither saves nor restores its cameras, and RemoveAllCameras takes them off directly.
  m_views[at] = m_views[--m_viewCount];
  m_views[m_viewCount] = nullptr;
  view->RemoveAllCameras();
  Flush();
  if (m_active) view->End();
  // The index is read from the view, so this has to come before the delete.
  m_viewsByIndex[view->GetViewIndex()] = nullptr;
  delete view;
  RequestFlush();
  return true;
}

void ZDrawBase::ReleaseViewsOf(ZRenderDraw* window) {
  // Goes from the back because RemoveView moves the last view into the gap, so a view that lands
  // at i has been looked at already. With A, B, C where A and C belong to the window, C goes, B
  // stays, then A goes and B moves to 0.
  for (int i = m_viewCount; i-- > 0;) {
    if (i < m_viewCount && m_views[i]->GetRenderWindow() == window) RemoveView(m_views[i]);
  }
  Flush();
}

// The out array needs room for MaxViews pointers, as one window may own them all.
int ZDrawBase::CollectViewsOf(ZRenderDraw* window, ZViewBase** out) {
  int count = 0;
  for (int i = 0; i < m_viewCount; ++i) {
    if (m_views[i]->GetRenderWindow() == window) out[count++] = m_views[i];
  }
  return count;
}

void ZDrawBase::SetViewportOf(ZRenderDraw* window, int width, int height) {
  ZViewBase* views[MaxViews];
  int count = CollectViewsOf(window, views);
  for (int i = 0; i < count; ++i) views[i]->SetViewport({0, 0, width, height});
}

ZViewDrawContext* ZDrawBase::FindViewOfCamera(ZGEOM* camera) {
  ZBaseGeom* node = camera ? camera->GetNode() : nullptr;
  for (int i = 0; i < m_viewCount; ++i) {
    if (ZViewDrawContext* context = m_views[i]->FindCameraContext(node)) return context;
  }
  return nullptr;
}

float ZDrawBase::GetCameraDistance(u32 id) {
  float nearest = 1e38f;
  // The cast comes before the kind is known; pos is read only once the test below has found a
  // geom, a light or a room.
  auto* entry = static_cast<ZPlacedEntry*>(GetDrawItem(id));
  bool placed = entry && (entry->kind == DRAWKIND_GEOM || entry->kind == DRAWKIND_LIGHT ||
                          entry->kind == DRAWKIND_ROOM);
  for (int i = 0; placed && i < m_viewCount; ++i) {
    if (!m_views[i]->GetDrawEntry(id)) continue;
    float distance = Vec3DistanceSq(entry->pos, m_views[i]->GetCameraPosition());
    if (distance < nearest) nearest = distance;
  }
  // Squares are compared and one root is taken at the end: 25 and 9 give 3. With no placed entry,
  // or none in a view, the result is the root of 1e38, about 1e19.
  return std::sqrt(nearest);
}

u8 ZDrawBase::GetMinViewLevel(u32 id) {
  u8 lowest = 255;
  for (int i = 0; i < m_viewCount; ++i) {
    if (!m_views[i]->GetDrawEntry(id)) continue;
    u8 level = m_views[i]->GetEntryLevel(id);
    if (level < lowest) lowest = level;
  }
  // 255 stands for no view having the entry and becomes 0, so a 0 can also mean not viewed. Levels
  // 3 and 1 give 1.
  return lowest == 255 ? 0 : lowest;
}

void ZDrawBase::ViewsBeginScene() {
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->BeginScene();
}

void ZDrawBase::ViewsEndScene() {
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->EndScene();
}

// Decals ------------------------------------------------------------------------------------------

int ZDrawBase::AddDecalPrimPool(const u32* offsets, int count) {
  return m_decals.AddPrimPool(offsets, count);
}

ZDecal* ZDrawBase::AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                            float halfHeight, const float rect[4]) {
  return m_decals.AddDecal(centre, normal, pool, texture, halfWidth, halfHeight, rect);
}

void ZDrawBase::RemoveDecal(ZDecal* decal) { m_decals.RemoveDecal(decal); }

void ZDrawBase::SetDecalFade(ZDecal* decal, float fade) { m_decals.SetDecalFade(decal, fade); }

// Flush -------------------------------------------------------------------------------------------

void ZDrawBase::RequestFlush() { m_initialised = 0; }

// Tells whether a flush is due without doing it: one was requested, or the pending garbage has
// reached FlushFrom.
bool ZDrawBase::NeedsGarbageFlush() {
  if (!m_initialised) return true;
  int pending = GetPendingGarbage();
  if (pending < FlushFrom) return false;
  // The count is logged in hexadecimal: 256 pending reads as 100.
  SysCom->SetSource(ZSRC)->Printf("NOTIFY: Flushing due garbage count %x", pending);
  return true;
}

// Empties the draw base and starts it again with the same cameras. Garbage is collected again
// after the views are flushed and the unviewed lights retired, because CheckNothingLeft expects
// the ring and the arrays to be empty. Both checks have to run before RestoreViewCameras puts the
// cameras back.
void ZDrawBase::Flush() {
  if (!m_active) return;
  u32 frame = CurrentFrame();
  ZGEOM* cameras[MaxViews][MaxCamerasPerView];
  int counts[MaxViews] = {};
  m_decals.ResetForRebuild();
  CollectGarbage(0, frame);
  SaveViewCameras(cameras, counts);  // and flushes each view
  DiscardUnviewedLights();
  CollectGarbage(0, frame);
  CheckNothingLeft();
  ClearFrameLists();
  m_animatedCount = 0;
  CheckIdsFree();
  RestoreViewCameras(cameras, counts);
  // Answers any RequestFlush made up to here; one made during AfterFlush stands.
  m_initialised = 1;
  AfterFlush();
  ResetPageSource();
}

void ZDrawBase::SaveViewCameras(ZGEOM* cameras[][MaxCamerasPerView], int* counts) {
  u32 frame = CurrentFrame();
  for (int i = 0; i < m_viewCount; ++i) {
    ZViewBase* view = m_views[i];
    int count = view->GetCameraCount();
    // More cameras than a row of the table holds trip the check, and the count is cut to fit.
    if (!Z_CHECK(count <= MaxCamerasPerView)) count = MaxCamerasPerView;
    // A camera whose geom went since the last flush was forgotten by its item: it leaves the view
    // here instead of coming back without a geom.
    int saved = 0;
    // Packs the geoms that are left: A, null, B is saved as A, B with a count of 2.
    for (int c = 0; c < count; ++c) {
      if (ZGEOM* camera = view->GetCameraGeom(c)) cameras[i][saved++] = camera;
    }
    counts[i] = saved;
    // Done once the cameras are noted; what the view retires is collected before the next view has
    // its turn.
    view->Flush();
    CollectGarbage(0, frame);
  }
}

void ZDrawBase::DiscardUnviewedLights() {
  ZDrawPtrIterator it;
  // Walks without Remove: the list keeps its pointers until ClearFrameLists, later in the flush.
  // Lights that still have a refCount are passed over.
  for (m_lists[LIST_LIGHTS]->Begin(&it); it.entry; ZDrawPtrListBase::Next(&it)) {
    auto* light = static_cast<ZLightEntry*>(ZDrawPtrList<ZDrawEntry>::At(it));
    // Retired without a collection of its own: the flush collects next, after the walk.
    if (!light->IsInUse() || light->refCount) continue;
    RetireEntry(light);
    SendVisibility(light->node, MessageLeftView);
  }
}

// Every record is back: the ring is empty and every array holds nothing.
bool ZDrawBase::CheckNothingLeft() {
  // An array that was not made counts as empty.
  auto count = [this](ArrayKind kind) { return m_arrays[kind] ? int(m_arrays[kind]->GetCount()) : 0; };
  bool empty = GetPendingGarbage() == 0;
  for (int kind = 0; kind < ARRAY_COUNT; ++kind) empty &= count(ArrayKind(kind)) == 0;
  if (empty) return true;
  auto log = [](const char* format, int value) { SysCom->SetSource(ZSRC)->Printf(format, value); };
  SysCom->SetSource(ZSRC)->Printf("ZDrawBase::Flush ERROR");
  log("Garbage %d", GetPendingGarbage());
  log("Cameras %d", count(ARRAY_CAMERAS));
  log("Rooms %d", count(ARRAY_ROOMS));
  log("Geom %d", count(ARRAY_GEOMS));
  log("PrimInsts %d", count(ARRAY_PRIMINSTS));
  log("Prims %d", count(ARRAY_PRIMS));
  log("Textures %d", count(ARRAY_TEXTURES));
  log("Lights %d", count(ARRAY_LIGHTS));
  log("Matrices %d", count(ARRAY_MATRICES));
  // Trips the check after the counts are logged, so the log already shows what was left.
  return Z_CHECK(empty);
}

void ZDrawBase::ClearFrameLists() {
  for (auto* list : m_lists) list->Clear();
}

// With nothing left no id may be in use; the pool then starts its cycle again. Ids are the pool's
// indices plus one, so none past its reach was ever in the table.
void ZDrawBase::CheckIdsFree() {
  bool tableEmpty = true;
  // With a reach of 40, end is 41 and slots 0 to 40 are looked at. Without a table the loop does
  // not run and the table counts as empty.
  const int end = std::min(MaxDrawIds, m_idPool.GetReach() + 1);
  for (int id = 0; m_idTable && id < end; ++id) tableEmpty &= m_idTable[id] == nullptr;
  bool idsFree = m_idPool.GetUsedCount() == 0 && tableEmpty;
  // A failed check skips the Reset, so the pool does not start over while ids are still in use.
  if (Z_CHECK(idsFree)) m_idPool.Reset();
}

// Row i belongs to m_views[i], so the views must keep their order between SaveViewCameras and this
// call.
void ZDrawBase::RestoreViewCameras(ZGEOM* cameras[][MaxCamerasPerView], const int* counts) {
  for (int i = 0; i < m_viewCount; ++i) {
    for (int c = 0; c < counts[i]; ++c) m_views[i]->AddCamera(cameras[i][c]);
  }
}

void ZDrawBase::AfterFlush() {
  m_sentinelGeom.flags |= ZDrawEntry::InUse;
  m_sentinelGeom.stamp = 0xFFFFFFFF;
  // Comes after RestoreViewCameras, so the draw lists begin with the cameras back in their views.
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->BeginDrawList();
}

// Frame -------------------------------------------------------------------------------------------

void ZDrawBase::RenderViews(ZRenderDraw* window) {
  if (!m_active) return;
  m_rendering = 1;
  // False without a window. Unlike m_rendering it is not cleared at the end, so it holds until the
  // next RenderViews.
  m_fullRefresh = window && window->CutSequenceCount() != 0;
  ZViewBase* views[MaxViews];
  // The view steps below are for this window's views, while the decal update, light list and
  // visibility pass run once per call.
  int count = CollectViewsOf(window, views);
  for (int i = 0; i < count; ++i) views[i]->RenderCameras();
  m_decals.Update(this);
  for (int i = 0; i < count; ++i) views[i]->UpdateEntries();
  DrawDeviceFrame();
  UpdateLightList();
  VisibilityPass();
  for (int i = 0; i < count; ++i) views[i]->MarkSkinnedKeys();
  // All the window's views run a pass before the next pass starts. The |= does not short-circuit,
  // so a view is called even when an earlier one has asked for more. If A wants a second pass and
  // B does not, both still get pass 1, and the loop ends when both answer false. Shadows are built
  // once, after pass 0.
  for (int pass = 0;; ++pass) {
    bool more = false;
    for (int i = 0; i < count; ++i) more |= views[i]->RenderPass(pass);
    if (pass == 0) BuildShadows();
    if (!more) break;
  }
  for (int i = 0; i < count; ++i) views[i]->AfterPasses();
  // A loop of its own, so that it starts when all the window's views have had AfterPasses.
  for (int i = 0; i < count; ++i) views[i]->RestoreSkinnedKeys();
  m_rendering = 0;
}

void ZDrawBase::UpdateFrame() {
  DeviceUpdateFrame();
  MatrixPass();
  PurgeInactive();
  // Covers all views, whichever window they belong to, unlike RenderViews.
  for (int i = 0; i < m_viewCount; ++i) m_views[i]->OnFrameUpdate();
}

void ZDrawBase::PostRender(ZRenderDraw* window) {
  u32 frame = CurrentFrame();
  // Flush passes 0 and the current frame; this passes a budget and a frame KeptFrames earlier.
  CollectGarbage(PostRenderBudget, frame - KeptFrames);
  if (window && window->IsDebugTextOn()) {
    for (int i = 0; i < m_viewCount; ++i) m_views[i]->AddFrameStatistics();
  }
  if (SysMem && SysInterface && SysInterface->IsMemoryDisplayOn() && m_arena) {
    // The whole arena is coloured first and the free blocks are painted over it, so what keeps
    // ArenaColour is the memory in use. The other order would hide the free blocks.
    SysMem->ColourRange(m_arenaMemory, m_arena->GetSize(), ArenaColour);
    m_arena->ForEachFree(
        [this](u32 offset, u32 size) { SysMem->ColourRange(m_arenaMemory + offset, size, DrawingColour); });
  }
}
