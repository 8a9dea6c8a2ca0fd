// The draw base of a render window: the device-independent owner of everything the renderer keeps
// per scene between frames. The device layers derive from it and fill the device operations, which
// are empty here.
//
// Memory. All draw data comes from one arena (m_lMemorySize bytes, made by CreateFrameBuffers):
// ordinary blocks from its bottom (Alloc), sprite data from its top (AllocASprites). The arena's
// block outlives a Release, filled afresh for the next scene's arena of the same size. The draw arrays
// of the entries and the frame lists take 4096-byte pages from the page pool, whose blocks come from
// the arena too, so no frame calls the general heap.
//
// Entries and ids. Each camera, room, geom node, light, primitive, primitive instance and texture that
// is drawn has one shared record (zdrawentry.h) in the draw array of its kind; what a scene node,
// texture or primitive stands for is linked to its record by a 12-bit draw id (1..4095) stored in the
// object; GetDrawItem maps ids back. Acquire* find or make the records, ReleaseDrawItem forgets a node
// that stops being drawable.
//
// Garbage ring. A record in use carries the in-use bit and the frame of its last use. A record no
// longer used is discarded into a ring of 10,240 slots (Discard; views retire their own records the
// same way) and stays there, still valid, for some frames: touching it takes it out again at no cost.
// CollectGarbage releases the oldest unused records, the draw base's through ReleaseByKind, a view's
// through that view (its pages carry its index + 1). PostRender collects under a cycle budget, a
// discard above 2,560 waiting records collects at once, and from 6,827 the next frame flushes.
//
// Views. At most 32, found by index (their slot) and by the key they were made with; the device
// layer makes them (CreateViewObject). Each frame RenderViews runs the views of one window; Flush
// gives back every record of every view and the draw base and checks that nothing is left.
//
// Frame lists: the moved, skinned, animated-primitive, geom-in-use and light-in-use entries. A record
// stays valid while it is in a list; the passes that walk the lists drop the records no longer in use
// every frame, before any of them can be released.
//
// Faults: the work of a frame for one object (its geom entry, its primitives' instances and device
// data, its lighting and posing, its drawing) runs guarded by the drawing faults (zdrawfaults.h): a
// check that fails in it stops the drawing of that object alone.
//
// Lifecycle: constructed inactive and without memory; Init (active, frame buffers, arrays, views
// begin); frames (BeginFrame of the window flushes when NeedsGarbageFlush, RenderViews, PostRender);
// Release (flush, views deleted, arena gone; its block kept for the next). Main thread only.
//
// What the views use: Alloc and Free for their own tables, GetPagePool for their draw arrays (owner
// tag index + 1), the Acquire* operations, TouchGeom, DiscardGeom, TouchLight and DiscardLight for the
// shared records they hold (counted in each record's refCount), RetireEntry and Touch for their own
// records, GetDrawItem, AllocDrawId and FreeDrawId, NewPrimInstEntry and NewMatrix with their frees,
// AcquireResource and ReleaseResource, GetDefaultRoomEntry and GetSentinelGeomEntry, CollectGarbage
// and GetPendingGarbage. What a device layer fills: CreateViewObject and the operations marked
// "Device"; its CreateDrawArrays may put arrays of larger records into slots (SetDrawArray) before the
// base makes the rest, and its DrawDeviceFrame must end with UpdateFrame.
//
// The class is defined over six files, named by the section lines below: zdrawbase.cpp (lifecycle,
// frame, arena, views, flush), zdrawbasegarbage.cpp (draw ids and the garbage ring),
// zdrawbaseentries.cpp (the records by kind), zdrawbasegeoms.cpp (what geom and room entries hold),
// zdrawbasepasses.cpp (the passes over the frame lists) and zdrawbaselighting.cpp (object lighting
// and shadows).
#pragma once

#include "engine/drawing/zdecalpool.h"
#include "engine/drawing/zdrawarena.h"
#include "engine/drawing/zdrawarray.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zdrawfaults.h"
#include "engine/zstdlib/indexpool.h"

class ZBaseGeom;
class ZBoneModifyBase;
struct ZBoneAttachment;
class ZGEOM;
class ZRenderDraw;
class ZViewBase;
class ZViewDrawContext;
struct ZTextureEntry;

class ZDrawBase {
 public:
  // 3 MB on a 32-bit build; the records hold pointers, so the arena grows with their width.
  static constexpr u32 DefaultMemorySize = u32(0x300000 / 4 * sizeof(void*));
  static constexpr int MaxViews = 32;
  static constexpr int MaxDrawIds = 4096;  // ids 1..4095; 0 is none
  static constexpr int RingSlots = 10240;
  static constexpr int CollectAbove = 2560;  // waiting records above which a discard collects at once
  static constexpr int FlushFrom = 6827;     // waiting records from which the next frame flushes
  static constexpr int MaxCamerasPerView = 16;
  static constexpr int MaxAnimatedTextures = 16;
  static constexpr s64 PostRenderBudget = 400000;  // cycles
  static constexpr u32 KeptFrames = 8;             // frames a discarded record survives PostRender
  static constexpr u32 DrawingColour = 0x8040F0;   // memory tag of the drawing core; free arena blocks
  static constexpr u32 ArenaColour = 0xC070FF;     // the arena in the memory display
  // Messages to a geom that asked to hear when its node leaves and enters the view.
  static constexpr u32 MessageLeftView = 1024;
  static constexpr u32 MessageEnteredView = 1025;

  enum ArrayKind : int {
    ARRAY_CAMERAS,
    ARRAY_ROOMS,
    ARRAY_GEOMS,
    ARRAY_PRIMINSTS,
    ARRAY_PRIMS,
    ARRAY_TEXTURES,
    ARRAY_LIGHTS,
    ARRAY_MATRICES,
    ARRAY_COUNT
  };
  enum FrameList : int { LIST_MOVED, LIST_SKINNED, LIST_ANIMATED, LIST_GEOMS, LIST_LIGHTS, LIST_COUNT };

  // The cycle counter the garbage pass measures its budget with.
  using CycleClock = s64 (*)();

  // Inactive, without arena or arrays, the memory size at its default.
  ZDrawBase();
  ZDrawBase(const ZDrawBase&) = delete;
  ZDrawBase& operator=(const ZDrawBase&) = delete;
  // Deletes the views and gives back the arena, the arrays and the lists without checking them.
  virtual ~ZDrawBase();

  // Frame and lifecycle (zdrawbase.cpp) --------------------------------------------------------------
  // The window's frame: its views' cameras, the decals, the views' records, the device's frame (which
  // ends with UpdateFrame), the light list, the visibility pass, then the draw passes with the shadows
  // after pass 0. Nothing while inactive.
  virtual void RenderViews(ZRenderDraw* window);
  // The arena, its allocator, the page source and the draw-id table, once: nothing when they exist.
  virtual void CreateFrameBuffers();
  // Active, frame buffers, decals reset, draw arrays; every view begins. Nothing while active.
  virtual void Init();
  // When active: flush, end and delete every view, give the arrays and the arena back; inactive.
  virtual void Release();
  // The device's frame update, the matrix pass, the purge, then every view's frame-update hook.
  virtual void UpdateFrame();
  virtual void ViewsBeginScene();
  virtual void ViewsEndScene();
  // The window's end of frame: the garbage pass, the views' statistics, the memory display.
  void PostRender(ZRenderDraw* window);
  // The next frame's BeginFrame flushes.
  virtual void RequestFlush();
  // When active: every view and the draw base give back every record; then nothing may be left (the
  // counts are logged and the fatal-error hook raised otherwise); the views get their cameras back.
  virtual void Flush();
  // Logs that the arena is too small and raises the fatal-error hook.
  virtual void OutOfDrawBufferMemory();
  // The sentinel's geom entry in use for good; every view begins its draw list.
  virtual void AfterFlush();
  // True when the next frame must flush first: after RequestFlush, or once FlushFrom records wait.
  virtual bool NeedsGarbageFlush();
  // The eight draw arrays that do not exist yet, over the page pool.
  virtual void CreateDrawArrays();
  virtual void SetShadowValue(s32 value) { m_shadowValue = value; }
  virtual void SetShadowBudget(s32 value) { m_shadowBudget = value; }

  // Arena (zdrawbase.cpp) ----------------------------------------------------------------------------
  // size bytes (rounded up to 16) from the top of the arena; null, with "ZDrawBase::AllocASprites ->
  // out of memory!!", when nothing fits.
  virtual void* AllocASprites(u32 size);
  virtual void FreeASprites(void* block, u32 size);
  // The size of the largest free arena block; 0 without arena.
  virtual u32 GetLargestFree();
  // size bytes (rounded up to 16) from the bottom of the arena; null, with "ZDrawBase::Alloc -> out of
  // memory!!", when nothing fits; null without arena or for 0 bytes.
  virtual void* Alloc(u32 size);
  // Gives back a block with the size it was allocated with.
  virtual void Free(void* block, u32 size);

  // Views (zdrawbase.cpp) ----------------------------------------------------------------------------
  // Makes a view for the window through CreateViewObject in the lowest free slot (a 33rd is fatal) and
  // requests a flush; it begins at once while active. Null when the device layer makes none.
  virtual ZViewBase* CreateView(ZRenderDraw* window, int key);
  // Key 0: the first view; else the view made with the key; null when none.
  virtual ZViewBase* GetView(int key);
  // Flushes, takes the view's cameras away, ends and deletes it; false when the draw base does not
  // hold it.
  virtual bool RemoveView(ZViewBase* view);
  // The arena size of the next CreateFrameBuffers.
  virtual void SetMemorySize(u32 bytes);
  // Deletes the views of the window, then flushes.
  void ReleaseViewsOf(ZRenderDraw* window);
  // Every view of the window shows (0, 0, width, height).
  void SetViewportOf(ZRenderDraw* window, int width, int height);
  // The draw context of the view that shows the camera; null when none.
  ZViewDrawContext* FindViewOfCamera(ZGEOM* camera);
  // The distance from the entry of the id to the nearest camera among the views that hold it; 1e19
  // when none.
  float GetCameraDistance(u32 id);
  // The smallest level byte of the id among the views that hold it; 0 when none does or all say 255.
  u8 GetMinViewLevel(u32 id);

  // Decals, forwarded to the decal pool (zdrawbase.cpp) ----------------------------------------------
  virtual int AddDecalPrimPool(const u32* offsets, int count);
  virtual ZDecal* AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                           float halfHeight, const float rect[4]);
  virtual void RemoveDecal(ZDecal* decal);
  virtual void SetDecalFade(ZDecal* decal, float fade);

  // Draw ids (zdrawbasegarbage.cpp) ------------------------------------------------------------------
  // A new id for the entry; running out (4095 in use) raises the fatal-error hook and answers 0.
  u16 AllocDrawId(ZDrawEntry* entry);
  void FreeDrawId(u32 id);
  // The entry of the id (id & 0xFFF); null when none.
  ZDrawEntry* GetDrawItem(u32 id) const { return m_idTable ? m_idTable[id & (MaxDrawIds - 1)] : nullptr; }
  // Every view forgets the id, then it is freed.
  void RemoveIdFromViews(u32 id);
  int GetDrawIdsInUse() const { return m_idPool.GetUsedCount(); }

  // Garbage ring (zdrawbasegarbage.cpp) --------------------------------------------------------------
  // Marks the record in use in this frame, taking it out of the garbage ring.
  virtual void Touch(ZDrawEntry* entry);
  // Marks the record unused and puts it into the garbage ring; collects at once above CollectAbove.
  virtual void Discard(ZDrawEntry* entry);
  // Releases waiting records from the oldest on: stops at one discarded after frameLimit, and, with a
  // budget (cycles, 0: none), once the budget is spent while at most CollectAbove wait.
  void CollectGarbage(s64 budget, u32 frameLimit);
  // Discard without the collection: how views retire their records.
  void RetireEntry(ZDrawEntry* entry);
  int GetPendingGarbage() const;
  void SetCycleClock(CycleClock clock) { m_clock = clock; }
  // The system interface's frame counter: what records are stamped with (0 before it exists).
  static u32 CurrentFrame();

  // Entries by kind (zdrawbaseentries.cpp) -----------------------------------------------------------
  virtual void ReleaseDrawItemAlways(ZBaseGeom* node) { ReleaseDrawItem(node); }
  // The node stops being drawable: its id leaves the views and is freed, its entry forgets it (and,
  // for a geom, releases the geoms on its bones); the entry itself goes through the garbage ring.
  virtual void ReleaseDrawItem(ZBaseGeom* node);
  // A room's table is built again at its next acquisition; other kinds need nothing.
  virtual void MarkDrawItemChanged(ZBaseGeom* node);
  // The shared primitive record of the primitive (offset) into the instance, made and uploaded when the
  // primitive has none; false when the device cannot upload it.
  virtual bool AcquireResource(ZPrimInstEntry* instance, u32 primitive);
  // The instance forgets its primitive (freed at once when it was never used) and leaves its geom
  // entry's pair; answers that geom entry.
  virtual ZGeomEntry* ReleaseResource(ZPrimInstEntry* instance);
  // Frees a draw-base record the garbage pass found unused, with its id.
  void ReleaseByKind(ZDrawEntry* entry);
  // Acquisition: each answers the existing record, touched, when the object has a draw id.
  // Null when the arrays or the ids run out.
  ZCameraEntry* AcquireCamera(ZGEOM* camera);
  // A new room gets its table; a room marked changed builds it again.
  ZRoomEntry* AcquireRoom(ZGEOM* room);
  // A node's geom entry within the room (null: none); a geom without bones is linked to the light
  // entry of its light group. Null when the arena runs out.
  ZGeomEntry* AcquireGeom(ZRoomEntry* room, ZBaseGeom* node);
  ZLightEntry* AcquireLight(ZBaseGeom* node);
  // A texture that scrolls joins the animated textures (a 17th is fatal); the device uploads it.
  ZTextureDrawEntry* AcquireTexture(ZTextureEntry* texture);
  // The node's geom entry in use: in the frame lists it belongs to, HasDrawEntry set.
  void TouchGeom(ZGeomEntry* entry);
  // The node's geom entry unused; a node that asked hears message 1024.
  void DiscardGeom(ZGeomEntry* entry);
  void TouchLight(ZLightEntry* entry);
  void DiscardLight(ZLightEntry* entry);
  // ReleaseDrawItem for every child of a group's node (anything but a group is fatal).
  void ReleaseGroupDrawItems(ZBaseGeom* group);
  // What the node's entry is linked to (its light group's light entry, or the character that
  // carries it); null when none.
  ZDrawEntry* GetLinkedEntry(ZBaseGeom* node);
  // Records for the views: shared primitive instances and matrices from their arrays; null when the
  // arrays run out.
  ZPrimInstEntry* NewPrimInstEntry();
  void FreePrimInstEntry(ZPrimInstEntry* entry);
  ZMatPos* NewMatrix();
  void FreeMatrix(ZMatPos* matrix);

  // What geom and room entries hold (zdrawbasegeoms.cpp) ---------------------------------------------
  // Writes the node of every skinned entry that still has one and returns how many.
  virtual int GetSkinnedNodes(ZBaseGeom** out);
  // The geom's current bones into its entry; first is false for a pose that continues an animation.
  virtual void SkinBones(ZGeomEntry* entry, bool first);
  // SkinBones (entry of the node, false) when the node has a draw entry.
  virtual void UpdateSkin(ZBaseGeom* node);
  // The room's transform and table of node boxes; "WARNING: no room for room table!" and a rebuild at
  // the next acquisition when the arena has no room.
  virtual void BuildRoomTable(ZRoomEntry* entry);
  virtual void FreeRoomTable(ZRoomEntry* entry);
  // The node's drawable primitives (at most 256) and, for a character, its skinning block; false when
  // the arena has no room.
  virtual bool BuildGeomPrims(ZGeomEntry* entry);
  virtual void ReleaseGeomPrims(ZGeomEntry* entry);
  // Sets the level of the primitive's instance in the geom entry of the draw id; nothing when either
  // is missing.
  virtual void SetPrimInstLevel(u32 drawId, u32 primitive, float level);
  // The node's geom entry takes one more primitive (offset); every view rebuilds its instances.
  // False when the node has no geom entry or the arena no room.
  bool AddPrimInst(ZBaseGeom* node, u32 primitive);
  // The node's geom entry drops the primitive's pair; a node left with one pair keeps it.
  void RemovePrimInst(ZBaseGeom* node, u32 primitive);
  // The geoms on the entry's bones that are switched on, at most max; attachments whose geom is gone
  // are dropped.
  int CollectAttachedGeoms(ZGeomEntry* entry, ZGEOM** out, int max);
  // The entry of a geom carried on a character's bones links to the character's entry (a link of
  // the second kind) instead of a light group; releasing the character's bones clears it again.
  void LinkToCarrier(ZGeomEntry* entry, ZGeomEntry* carrier);
  // The bone number and world transform at which the skinned entry's character carries the geom (its
  // nth attachment there: an effect may hang on several bones of one character); false when it does
  // not carry it.
  bool FindAttachmentPlace(ZGeomEntry* entry, ZGEOM* attached, int* bone, ZMatPos* place, int nth = 0);

  // Passes over the frame lists (zdrawbasepasses.cpp) ------------------------------------------------
  // Tells the node of a geom entry used this frame that it is in view (message 1025), when it asked.
  virtual void CheckVisibilityMessage(ZGeomEntry* entry);
  // Visibility messages of the geoms in use; entries no longer used leave the list.
  virtual void VisibilityPass();
  // Transforms of moved entries and of geoms carried on bones (of every geom on a full refresh).
  virtual void MatrixPass();
  // Entries no longer used leave the animated-primitive list.
  virtual void PurgeInactive();

  // Object lighting (zdrawbaselighting.cpp) ----------------------------------------------------------
  // Fills the light record of a skinned geom entry from its light group and the two strongest of
  // the lights in its node's light list; a geom that asks is told its brightness.
  virtual void ComputeGeomLighting(ZGeomEntry* entry);
  // The light group node that lights the entry: a dynamic node's from the first room of its group's
  // root, others' the one their entry is linked to; null when none.
  ZBaseGeom* LightGroupOf(ZGeomEntry* entry);
  // The light entries in use refresh their lights; entries no longer used leave the list.
  void UpdateLightList();
  // The frame's shadows, after the first draw pass: with shadow detail above 0 and a light-list
  // store, the shadow caster list of the lights in use, each shadow handed to RenderShadowTexture.
  void BuildShadows();
  // The node may cast a shadow this frame: it is drawn, in its rooms' lists, the frame's budget is
  // not spent and it is within ShadowCasterRange of a camera. A yes uses up one of the budget.
  bool CanCastShadow(ZBaseGeom* node);
  // The node is drawn and in its rooms' lists.
  bool IsShadowReceiver(ZBaseGeom* node);
  static constexpr s32 ShadowCasterLimit = 10;  // shadow casters per frame
  static constexpr float ShadowCasterRange = 1000.0f;
  static constexpr s32 DefaultShadowValue = 150;
  static constexpr u32 ShadowBufferWords = 1024;

  // Device operations, filled by the device layers (the base's CreateViewObject: zdrawbase.cpp) ------
  // Device: makes the view object; null in the base.
  virtual ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key);
  // Device: the entry's transform changed.
  virtual void PrepareItemMatrix(ZGeomEntry* entry) { (void)entry; }
  // Device: a primitive's device data.
  virtual void FreePrimDevice(ZPrimEntry* entry) { (void)entry; }
  virtual bool UploadPrim(ZPrimEntry* entry) { return (void)entry, true; }
  // Device: uploads a texture.
  virtual void UploadTexture(ZTextureDrawEntry* entry) { (void)entry; }
  // Device: the device's part of the frame update.
  virtual void DeviceUpdateFrame() {}
  // Device: the lights chosen for a geom skinned on the device.
  virtual void SetDeviceLights(ZGeomEntry* entry, ZBaseGeom** lights, int count, const ZVec3& secondAmbient,
                               const ZVec3& ambient, const ZVec3& direction) {
    (void)entry, (void)lights, (void)count, (void)secondAmbient, (void)ambient, (void)direction;
  }
  // Device: the per-frame pass over the skinned entries; it ends with UpdateFrame, which is all the
  // base does.
  virtual void DrawDeviceFrame() { UpdateFrame(); }
  // Device: draws one shadow.
  virtual void RenderShadowTexture(uword light, uword caster, const uword* receivers, int count) {
    (void)light, (void)caster, (void)receivers, (void)count;
  }
  // Stores the value in the draw item of the draw id (the word its drawers read); nothing when the id
  // names no item. The word belongs to the device layers; the base keeps none.
  virtual void SetDrawItemWord(u32 drawId, u32 value) { (void)drawId, (void)value; }

  // State (inline; SetDrawArray in zdrawbase.cpp) ----------------------------------------------------
  virtual bool IsActive() { return m_active != 0; }
  bool HasFrameBuffers() const { return m_arena != nullptr; }
  bool IsInitialised() const { return m_initialised != 0; }
  bool IsRendering() const { return m_rendering != 0; }
  bool IsFullRefresh() const { return m_fullRefresh != 0; }
  u32 GetMemorySize() const { return m_memorySize; }
  u8* GetArenaMemory() const { return m_arenaMemory; }
  const ZDrawArena* GetArena() const { return m_arena; }
  s32 GetSpriteAllocations() const { return m_spriteAllocations; }
  s32 GetSpriteBytes() const { return m_spriteBytes; }
  s32 GetShadowBudget() const { return m_shadowBudget; }
  s32 GetShadowValue() const { return m_shadowValue; }
  ZDrawPagePool* GetPagePool() { return &m_pagePool; }
  // The objects whose drawing met a failed check, and the guard that stops them.
  ZDrawFaults& GetDrawFaults() { return m_faults; }
  // The draw array of a kind; null before CreateDrawArrays. A device layer that keeps larger records
  // puts its own array in the slot before the base's CreateDrawArrays runs (SetDrawArray); the draw base
  // owns it and deletes it at Release.
  ZDrawArrayBase* GetDrawArray(ArrayKind kind) const { return m_arrays[kind]; }
  void SetDrawArray(ArrayKind kind, ZDrawArrayBase* array);
  ZDrawPtrList<ZDrawEntry>& GetFrameList(FrameList list) { return *m_lists[list]; }
  // The room entry the views list geoms under that are drawn without a room.
  ZRoomEntry* GetDefaultRoomEntry() { return &m_defaultRoom; }
  // The geom entry of the views' sentinel.
  ZGeomEntry* GetSentinelGeomEntry() { return &m_sentinelGeom; }
  int GetViewCount() const { return m_viewCount; }
  // The views in creation order (removal moves the last into the hole).
  ZViewBase* GetViewAt(int n) const { return n >= 0 && n < m_viewCount ? m_views[n] : nullptr; }
  // The view in slot index; null when the slot is free.
  ZViewBase* GetViewByIndex(int index) const {
    return index >= 0 && index < MaxViews ? m_viewsByIndex[index] : nullptr;
  }
  int GetAnimatedTextureCount() const { return m_animatedCount; }
  ZTextureDrawEntry* GetAnimatedTexture(int n) const { return m_animatedTextures[n]; }

 protected:
  // The views that belong to the window, in creation order.
  int CollectViewsOf(ZRenderDraw* window, ZViewBase** out);
  // The page memory source starts over with the arena.
  void ResetPageSource();
  template <class T>
  T* NewEntry(ArrayKind kind) {
    return m_arrays[kind] ? static_cast<T*>(m_arrays[kind]->Alloc()) : nullptr;
  }
  void FreeEntry(ArrayKind kind, void* entry) { m_arrays[kind]->Free(entry); }
  // A new record of the kind with a draw id of its own in id; null, taking nothing, when the array or
  // the ids run out.
  template <class T>
  T* NewEntryWithId(ArrayKind kind, u16* id) {
    T* entry = NewEntry<T>(kind);
    *id = entry ? AllocDrawId(entry) : 0;
    if (entry && !*id) FreeEntry(kind, entry);
    return *id ? entry : nullptr;
  }

 private:
  // Flush's steps, the arena and teardown (zdrawbase.cpp).
  void SaveViewCameras(ZGEOM* cameras[][MaxCamerasPerView], int* counts);
  void DiscardUnviewedLights();
  bool CheckNothingLeft();
  void ClearFrameLists();
  void CheckIdsFree();
  void RestoreViewCameras(ZGEOM* cameras[][MaxCamerasPerView], const int* counts);
  void* ArenaBlock(u32 offset, const char* failure);
  // Teardown without checks: views, lists, arrays, pages and the arena (its block is kept for the
  // next scene's arena; the destructor gives it back).
  void DeleteViews();
  void FreeFrameBuffers();
  // Makes m_arenaMemory a block of the bytes, keeping the one there when it is as large; false when
  // none could be had.
  bool TakeArenaMemory(u32 bytes);
  void FreeArenaMemory();
  // The garbage ring (zdrawbasegarbage.cpp).
  void PushGarbage(ZDrawEntry* entry);
  void TakeFromRing(ZDrawEntry* entry);
  void ReleaseEntry(ZDrawEntry* entry);
  // Entry kinds (zdrawbaseentries.cpp).
  ZDrawEntry* EntryOfNode(ZBaseGeom* node, ZDrawKind kind) const;
  void ForgetNode(ZDrawEntry* entry);
  // The id that still names the record is freed (answering whether it was); a node's id field is
  // cleared with it.
  bool FreeOwnId(u16 id, ZDrawEntry* entry);
  void FreeNodeId(ZBaseGeom* node, ZDrawEntry* entry);
  void FreePrimEntry(ZPrimEntry* prim);
  void ReleaseAttachedGeoms(ZGeomEntry* entry);
  void RemoveAnimatedTexture(ZTextureDrawEntry* entry);
  void SendVisibility(ZBaseGeom* node, u32 message);
  // What geom entries hold (zdrawbasegeoms.cpp).
  void LinkLightGroup(ZGeomEntry* entry, ZRoomEntry* room);
  void UnlinkLight(ZGeomEntry* entry);
  bool CollectPrims(ZGeomEntry* entry);
  bool MakeSkin(ZGeomEntry* entry, ZGEOM* geom);
  void FreeSkin(ZGeomEntry* entry);
  void PlaceBoneAttachments(ZGeomEntry* entry);
  static ZMatPos AttachmentPlace(ZGeomEntry* entry, ZBoneModifyBase* modifier,
                                 const ZBoneAttachment& attachment);
  // The matrix pass's step (zdrawbasepasses.cpp).
  void RefreshTransform(ZDrawEntry* entry);

  u8 m_initialised = 0;
  u8 m_active = 0;
  u8 m_rendering = 0;
  u8 m_fullRefresh = 0;
  s32 m_spriteAllocations = 0;
  s32 m_spriteBytes = 0;
  u32 m_memorySize = DefaultMemorySize;
  s32 m_shadowBudget = 0;
  s32 m_shadowValue = 0;
  ZRoomEntry m_defaultRoom;
  ZDrawArena* m_arena = nullptr;
  u8* m_arenaMemory = nullptr;
  u32 m_arenaMemoryBytes = 0;
  ZDrawEntry** m_idTable = nullptr;
  ZViewBase* m_viewsByIndex[MaxViews] = {};
  int m_viewCount = 0;
  ZViewBase* m_views[MaxViews] = {};
  int m_animatedCount = 0;
  ZTextureDrawEntry* m_animatedTextures[MaxAnimatedTextures] = {};
  ZDrawPagePool m_pagePool;
  ZDrawPtrList<ZDrawEntry>* m_lists[LIST_COUNT] = {};
  ZDrawArrayBase* m_arrays[ARRAY_COUNT] = {};
  ZDrawArenaSource m_pageSource;
  int m_ringHead = 0;  // next slot written
  int m_ringTail = 0;  // next slot read
  ZDrawEntry** m_ring;
  ZDecalPool m_decals;
  ZDrawFaults m_faults;
  ZGeomEntry m_sentinelGeom;
  INDEXPOOL m_idPool;
  CycleClock m_clock;
};
