// A view of the drawing core: one rectangle of a render window showing the scene through the cameras
// attached to it. A draw base owns at most 32 views and drives them each frame; the renderer's view
// derives from this one and draws what it collects. A view never draws by itself: it keeps a cache
// of per-view draw records (zviewrecords.h) that mirror the draw base's shared records, and a table
// of the primitive instances to draw, sorted by camera, draw order, material and texture.
//
// The frame, as the draw base runs it: RenderCameras (each active camera's visibility: rooms through
// portals, geoms, lights), UpdateEntries after every view's cameras (records not seen are retired,
// level of detail, the sort), OnFrameUpdate, MarkSkinnedKeys, RenderPass 0, 1, ... while any view
// wants more, RestoreSkinnedKeys. Around that: Begin (arrays and the draw-entry table from the draw
// base's arena; pending cameras added) and End; Flush at every flush of the draw base (everything
// retired and collected; nothing may be left) and BeginDrawList after it.
//
// Invariants: while active, every record of kinds 1..7 the view holds sits in its draw array and is
// registered under its draw id in the draw-entry table (primitive instances under none); records
// seen this frame carry the in-use bit, the others wait in the draw base's garbage ring until the
// garbage pass hands them back through ReleaseEntry. The cameras stay in ascending render order,
// numbered 1..16. Records live in pages tagged with the view index + 1. Main thread only.
//
// Besides, the debug drawing that scene objects ask for (the primitive of a node at a transform, an
// oriented box, the reference grid, a camera's frustum, a line, a triangle and the shapes of
// lights); the renderer's view draws them, the base ignores them.
//
// The class is defined over four files, named by the section lines below: zviewbase.cpp (lifetime,
// the frame's driver, cameras, the draw-entry table), zviewbaserecords.cpp (the per-view records),
// zviewbasevisibility.cpp (a camera's visibility) and zviewbasesort.cpp (the sort table and the
// skinned instances).
#pragma once

#include <memory>

#include "engine/drawing/zdrawarray.h"
#include "engine/drawing/zspritequeue.h"
#include "engine/drawing/zviewcameratable.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/drawing/zviewrecords.h"
#include "engine/drawing/zviewsorttable.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

// A view's list of what it draws this frame; owned by the drawing core.
class ZDrawList;
class ZBaseGeom;
class ZBoneModifyBase;
class ZCAMERA;
class ZDrawBase;
class ZGEOM;
class ZGROUP;
class ZRenderDraw;
class ZROOM;
struct ZTextureEntry;

// A view's drawing area in pixels.
struct ZViewport {
  s32 left;
  s32 top;
  s32 right;
  s32 bottom;
};

class ZViewBase : private ZSortKeySource {
 public:
  static constexpr u32 MaxCameras = 16;
  static constexpr u32 DrawEntrySlots = 4096;
  static constexpr u32 DrawEntryTableBytes = DrawEntrySlots * 4;
  // Waiting records above which a flush collects before releasing the next geom.
  static constexpr int FlushCollectAbove = 5120;
  // Bounds of one camera's visibility pass (what does not fit is logged and not drawn that frame).
  static constexpr int MaxCameraRooms = 256;
  static constexpr int MaxPortalTargets = 30;
  static constexpr int MaxCandidates = 1024;
  static constexpr int MaxRoomBoxes = 512;
  static constexpr int MaxStaticCodes = 4096;
  static constexpr int MaxRoomLights = 512;
  static constexpr int MaxLightRanges = 256;
  // Geoms a character carries on its bones.
  static constexpr int MaxCarriedGeoms = 8;

  // The draw arrays, in creation order.
  enum ViewArray : int {
    VARRAY_CAMERAS,
    VARRAY_ROOMS,
    VARRAY_GEOMS,
    VARRAY_PRIMINSTS,
    VARRAY_PRIMS,
    VARRAY_CLIPSETS,
    VARRAY_TEXTURES,
    VARRAY_LIGHTS,
    VARRAY_COUNT
  };

  // A view outside any draw base (debug drawing only).
  ZViewBase();
  // The view of the window with the index (0..31) in the draw base and the key the draw base finds
  // it by; its viewport is the whole window. Inactive, without arrays.
  ZViewBase(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key);
  ZViewBase(const ZViewBase&) = delete;
  ZViewBase& operator=(const ZViewBase&) = delete;
  // The draw base ends a view before deleting it; arrays left are deleted without their pages.
  ~ZViewBase() override;

  ZRenderDraw* GetRenderWindow() const { return m_window; }
  ZDrawBase* GetDrawBase() const { return m_drawBase; }
  u32 GetViewIndex() const { return m_index; }
  u32 GetViewBit() const { return m_viewBit; }
  u32 GetViewKey() const { return m_key; }
  bool IsActive() const { return m_active; }
  virtual void SetViewport(const ZViewport& rect) { m_viewport = rect; }
  const ZViewport& GetViewport() const { return m_viewport; }
  // World position of the camera the view processed last.
  const ZVec3& GetCameraPosition() const { return m_camera.pos; }
  // The current camera's world rotation and position, and the view rotation and translation.
  const ZMatPos& GetCameraMatPos() const { return m_camera; }
  const ZMatPos& GetViewMatPos() const { return m_viewTransform; }
  // The camera SetCamera made current (during a walk, the camera walked); null before any and once it
  // is gone.
  ZGEOM* GetCurrentCamera() const;
  ZViewDrawContext* GetDrawContext() { return &m_context; }

  // Lifetime (zviewbase.cpp) ---------------------------------------------------------------------------
  // Active: the draw-entry table from the draw base's arena, the draw arrays, the pending cameras.
  virtual void Begin();
  // When active: arrays and table given back (records in them are abandoned); inactive.
  virtual void End();
  // Makes the draw arrays that are missing over the draw base's page pool (owner tag index + 1); an
  // array that cannot be made stays missing and the operations that need it fail.
  virtual void CreateDrawLists();

  // Frame (zviewbase.cpp) ------------------------------------------------------------------------------
  // Visibility of every active camera, in drawing order.
  virtual void RenderCameras();
  // After every view's cameras: records not seen are retired, levels of detail set, the sort.
  virtual void UpdateEntries();
  virtual void OnFrameUpdate() {}
  // Answers whether the view wants another pass; the base draws nothing and wants none.
  virtual bool RenderPass(int pass) { return (void)pass, false; }
  virtual void AddFrameStatistics() {}
  // Around the shadow pass and other scene changes of the device.
  virtual void BeginScene() {}
  virtual void EndScene() {}
  // Gives back every record the view holds; nothing may be left afterwards.
  virtual void Flush();
  // The renderer's walk reached a new camera: the frame stamp becomes the current frame.
  virtual void StampFrame(ZViewCamera* camera);
  // Called after each camera's visibility; nothing in the base.
  virtual void AfterCamera() {}
  // After the view's last render pass: the device view draws the 2D pass; the queue is emptied.
  virtual void AfterPasses() { m_sprites.Clear(); }

  // 2D pass (zviewbase.cpp) ----------------------------------------------------------------------------
  // Queues the record's quads (of the owner's array) for this frame's 2D pass with the texture and
  // draw mode of the sprite handle, placed by the matrix and position in the space of the camera
  // being walked (a sprite handle that names none queues nothing). A layer above 16 draws as 16.
  virtual void DrawSprite(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads, const ZMat3& mat,
                          const ZVec3& pos, u8 layer);
  // The record's quads on the camera plane at the origin, unrotated.
  virtual void DrawSpriteOnPlane(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                                 const ZVec3& origin, u8 layer);
  ZSpriteQueue& GetSpriteQueue() { return m_sprites; }

  // Cameras (zviewbase.cpp) ----------------------------------------------------------------------------
  // The view draws the camera from the next frame on (pending until the view begins). A 17th camera
  // or pending camera fails the check and is not added.
  virtual void AddCamera(ZGEOM* camera);
  // A camera the view does not hold fails the check.
  virtual void RemoveCamera(ZGEOM* camera);
  // Removes every camera, then flushes the draw base at once.
  virtual void RemoveAllCameras();
  // The view's cameras in drawing order.
  virtual int GetCameraCount() { return int(m_cameras.Count()); }
  virtual ZGEOM* GetCameraGeom(int index);
  // The draw context when one of its cameras is the node's geom; null otherwise.
  virtual ZViewDrawContext* FindCameraContext(ZBaseGeom* node);
  // The camera record at the index in drawing order.
  ZViewCamera* GetCameraRecord(u32 index) const { return m_cameras.At(index); }
  int GetPendingCount() const { return m_pendingCount; }
  virtual void SetCameraGeom(ZViewCamera* camera);

  // Draw-entry table (zviewbase.cpp) -------------------------------------------------------------------
  // The view's own record of a draw id (id & 0xFFF); null when it holds none.
  virtual void* GetDrawEntry(u32 id) { return EntryAt(id); }
  // Forgets its record of the draw id (the draw base frees the id next).
  virtual void ClearDrawEntry(u32 id);
  ZDrawEntry* EntryAt(u32 id) const { return m_entries ? m_entries[id & (DrawEntrySlots - 1)] : nullptr; }
  // Stores the record under id & 0xFFF and answers that slot; nothing without a table.
  u32 SetDrawEntry(u32 id, ZDrawEntry* entry);
  // True when the id's record was seen in the current frame.
  bool IsDrawnThisFrame(u32 id) const;
  // The distance byte of its geom record of the draw id; 255 when it has none.
  virtual u8 GetEntryLevel(u32 id);

  // Records (zviewbaserecords.cpp) ---------------------------------------------------------------------
  // Its geom record of the draw id builds its primitive instances again in the next frame.
  virtual void MarkGeomForRebuild(u32 id);
  // Drops its instances of the geom's draw id that stand for the shared instance.
  virtual void UnlinkSharedInstance(u32 id, ZPrimInstEntry* instance);
  // Frees one of its own records that the garbage pass found retired and unused; a kind outside
  // 1..7 fails the check.
  virtual void ReleaseEntry(ZDrawEntry* entry);
  // The room record of the room geom for this frame (no clip sets, no geoms yet); null when the
  // draw base or the view has no room left.
  virtual ZViewRoom* AddRoom(ZGEOM* room, ZViewCamera* camera);
  // A new clip set in front of the room's; the caller writes its normals. Null when exhausted.
  virtual ZViewClipSet* AddClipSet(ZViewRoom* room);
  // A node of a geom carried on a character's bone, at its world transform, from the geom's own
  // DrawAttached while the view builds its draw list. The draw flags are the carried geom's; the
  // view keeps none of its own for the node.
  void DrawCarriedNode(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u32 flags);
  // The node as a geom of the room this frame; null when an array is exhausted and for a node whose
  // drawing was stopped (zdrawfaults.h).
  ZViewGeom* AddGeomEntry(ZViewRoom* room, ZBaseGeom* node, bool forceMatrix = false, bool extra = false);
  // The light node for this frame; null when an array is exhausted.
  ZViewLight* AddLight(ZBaseGeom* node);
  // A primitive instance made by a draw callback for this frame; null when exhausted and for a
  // primitive whose drawing was stopped.
  ZViewPrimInst* AddPrimInst(u32 primitive, u8 drawOrder, bool extra);
  // Rebuilds the geom's instances for its level-of-detail mask.
  void UpdateGeomLod(ZViewGeom* geom);
  virtual void ActivatePrim(ZViewPrim* prim);
  // Registers the primitive's textures; false when a texture record cannot be had.
  virtual bool AddPrim(ZViewPrim* prim);
  virtual void ReleasePrim(ZViewPrim* prim);
  // The view's primitive record of the instance's primitive, made when missing; false when exhausted.
  virtual bool AddDrawItem(ZViewPrimInst* inst);
  virtual void RemoveDrawItem(ZViewPrimInst* inst);
  // Called for every texture record the view makes; nothing in the base.
  virtual void OnNewTexture(ZViewTexture* texture) { (void)texture; }
  // The texture object of the texture id (ids from 2048 stand for id - 2048); null when none.
  virtual ZTextureEntry* GetTexture(u32 id);

  // Visibility (zviewbasevisibility.cpp) ---------------------------------------------------------------
  // Makes the camera current: its world transform and the view transform.
  virtual void SetCamera(ZGEOM* camera);
  // One camera's visibility into the view's records.
  void RenderCamera(ZViewCamera* camera);
  // The portal's corners in the camera's frame, when the camera can look through it.
  virtual bool SetupPortal(const ZVec3 portal[4], const ZRoomInCamera& room, ZVec3 corners[4]);
  // A clip set narrowed to the portal's corners (camera frame); false when nothing is left.
  virtual bool ClipPortalPlanes(const ZVec3 corners[4], const ZViewClipSet& clipSet, ZVec3 normals[4]);

  // Sorting and skinned instances (zviewbasesort.cpp) --------------------------------------------------
  // Around the renderer's passes: the skinned instances whose bones hold the camera are left out.
  virtual void MarkSkinnedKeys();
  virtual void RestoreSkinnedKeys();
  // After each flush of the draw base: the sentinel entry opens the empty sort table.
  virtual void BeginDrawList();
  // Appends the sentinel entry to the sort table.
  virtual void AddSentinelEntry();
  // Last step of UpdateEntries: retired instances leave the table, new and re-keyed ones are merged.
  virtual void SortDrawList();
  // The skinned instances whose bones hold the camera (or whose geom forces it) into the list.
  virtual void CollectSkinnedInsts(ZViewFrameList& list);
  // Sort key of an active instance (camera ordinal, draw order, material class, texture, type).
  u32 KeyOf(const ZViewPrimInst& inst) override;
  u32 CameraOrdinalOf(const ZViewPrimInst& inst) override;
  const ZViewSortTable& GetSortTable() const { return m_sort; }
  u32 GetFrameStamp() const { return m_frameStamp; }

  // Counts of the view's arrays and lists (tests, statistics; zviewbase.cpp).
  u32 GetArrayCount(ViewArray array) const;
  u32 GetRoomCount() { return m_rooms ? m_rooms->GetCount() : 0; }
  u32 GetGeomCount() { return m_geoms ? m_geoms->GetCount() : 0; }
  u32 GetLightCount() { return m_lights ? m_lights->GetCount() : 0; }
  ZDrawPtrList<ZViewRoom>* GetRoomList() { return m_rooms.get(); }
  ZDrawPtrList<ZViewGeom>* GetGeomList() { return m_geoms.get(); }

  // Debug drawing (the renderer's view; nothing here) --------------------------------------------------
  // The node's primitive at the transform at which the drawing core draws it.
  virtual void DrawPrimitive(u32 primitive, const ZMat3& mat, const ZVec3& pos) {
    (void)primitive, (void)mat, (void)pos;
  }
  // An oriented box: its frame, its centre and its half-size.
  virtual void DrawDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize) {
    (void)mat, (void)centre, (void)halfSize;
  }
  // A marker cross at the transform.
  virtual void DrawDebugCross(const ZMat3& mat, const ZVec3& pos) { (void)mat, (void)pos; }
  // The root group's reference grid.
  virtual void DrawDebugGrid(const ZMat3& mat, const ZVec3& pos, const ZVec3& size) {
    (void)mat, (void)pos, (void)size;
  }
  // A view frustum from the eye at pos along the frame's forward axis: its half-width and
  // half-height at the depth. debugBit is the geom's debug bit 0x8.
  virtual void DrawDebugFrustum(const ZMat3& mat, const ZVec3& pos, float halfWidth, float halfHeight,
                                float depth, u32 debugBit) {
    (void)mat, (void)pos, (void)halfWidth, (void)halfHeight, (void)depth, (void)debugBit;
  }
  virtual void DrawDebugLine(const ZVec3& from, const ZVec3& to, u32 debugBit) {
    (void)from, (void)to, (void)debugBit;
  }
  // A line and a box in a colour of their own (0xRRGGBB), as the scene's debug geom keeps them.
  virtual void DrawDebugColourLine(const ZVec3& from, const ZVec3& to, u32 colour) {
    (void)from, (void)to, (void)colour;
  }
  virtual void DrawDebugColourBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour) {
    (void)mat, (void)centre, (void)halfSize, (void)colour;
  }
  // A filled triangle in a colour of the debug palette.
  virtual void DrawDebugTriangle(const ZVec3& a, const ZVec3& b, const ZVec3& c, u32 colourIndex) {
    (void)a, (void)b, (void)c, (void)colourIndex;
  }
  // The shapes of a light at its transform (angles in radians). debugBit is the geom's debug bit 0x8.
  virtual void DrawDebugLightMarker(const ZMat3& mat, const ZVec3& pos, u32 debugBit) {
    (void)mat, (void)pos, (void)debugBit;
  }
  virtual void DrawDebugSphere(const ZMat3& mat, const ZVec3& pos, float radius, u32 debugBit) {
    (void)mat, (void)pos, (void)radius, (void)debugBit;
  }
  virtual void DrawDebugCone(const ZMat3& mat, const ZVec3& pos, float angle, float range, u32 debugBit) {
    (void)mat, (void)pos, (void)angle, (void)range, (void)debugBit;
  }
  // A cone of rectangular section, its width the aspect times its height.
  virtual void DrawDebugSquareCone(const ZMat3& mat, const ZVec3& pos, float angle, float range, float aspect,
                                   u32 debugBit) {
    (void)mat, (void)pos, (void)angle, (void)range, (void)aspect, (void)debugBit;
  }

 protected:
  // Revive: out of the garbage ring, active, stamped. Retire: inactive, stamped, into the ring
  // (zviewbaserecords.cpp).
  void ReviveEntry(ZDrawEntry* entry);
  void RetireEntry(ZDrawEntry* entry);
  template <class T>
  T* NewRecord(ViewArray array) {
    return m_arrays[array] ? static_cast<T*>(m_arrays[array]->Alloc()) : nullptr;
  }
  void FreeRecord(ViewArray array, void* record) { m_arrays[array]->Free(record); }
  // A device view's array of larger records for the slot, put there before CreateDrawLists makes
  // the missing ones; the view owns it from now on.
  void SetDrawList(ViewArray array, ZDrawArrayBase* records) { m_arrays[array] = records; }
  bool HasDrawList(ViewArray array) const { return m_arrays[array] != nullptr; }
  // Frees a record registered under its id; the slot is emptied only while it still names the
  // record (a record made again for the id may have taken it since).
  template <class T>
  void FreeRegistered(ViewArray array, ZDrawEntry* entry) {
    const u16 id = static_cast<T*>(entry)->id;
    if (EntryAt(id) == entry) ClearDrawEntry(id);
    FreeRecord(array, entry);
  }
  // The draw base's frame number (zviewbase.cpp).
  static u32 CurrentFrame();

  ZRenderDraw* m_window = nullptr;
  ZDrawBase* m_drawBase = nullptr;
  u32 m_index = 0;
  u32 m_key = 0;
  ZMatPos m_camera = {};         // the current camera's world rotation and position
  ZMatPos m_viewTransform = {};  // transpose of its rotation; minus that applied to its position

 private:
  // Cameras (zviewbase.cpp).
  void InsertCamera(ZViewCamera* camera);
  void ReleaseCamera(ZViewCamera* camera);
  // Records (zviewbaserecords.cpp).
  void ActivateGeom(ZViewGeom* geom);
  void ReleaseGeom(ZViewGeom* geom);
  void DetachGeom(ZViewGeom* geom);
  void RefreshGeomMatrix(ZViewGeom* geom, ZBaseGeom* node);
  void ActivateLight(ZViewLight* light);
  void ReleaseLight(ZViewLight* light);
  void ActivatePrimInst(ZViewPrimInst* inst);
  void ReleasePrimInst(ZViewPrimInst* inst);
  void UnlinkPrimInst(ZViewPrimInst* inst);
  ZViewPrimInst* CreatePrimInst(u32 primitive, bool extra);
  // AddGeomEntry and AddPrimInst unguarded.
  ZViewGeom* AddGeomRecord(ZViewRoom* room, ZBaseGeom* node, bool forceMatrix, bool extra);
  ZViewPrimInst* AddPrimRecord(u32 primitive, u8 drawOrder, bool extra);
  bool AddGeomPair(ZViewGeom* geom, u16 pair);
  bool AddTextureRecord(ZTextureDrawEntry* texture);
  void ReleaseTextureUse(ZTextureDrawEntry* texture);
  void RetireRoom(ZViewRoom* room);
  void UpdateAttachments();
  // Asks the geom on the carrier's bone (its nth attachment there) to draw itself (DrawAttached);
  // false when it leaves that to the view.
  bool DrawnByItself(ZViewGeom* carrier, ZGEOM* attached, int nth);
  // The geom a record draws (null once its node went), and its bone modifier (null but for characters).
  static ZGEOM* OwnerOf(const ZViewGeom* geom);
  static ZBoneModifyBase* BoneModifierOf(const ZViewGeom* geom);
  // Skinned geoms (zviewbasesort.cpp).
  bool CameraInBones(const ZViewGeom* geom) const;
  void CollectCarriedInsts(ZViewGeom* geom, ZViewFrameList& list);
  // UpdateEntries' steps (zviewbaserecords.cpp).
  void UpdateGeoms();
  void UpdateLights();
  void UpdatePrimInstList();
  // Flush's steps: the records go (zviewbaserecords.cpp), then nothing may be left (zviewbase.cpp).
  void ReleaseAllRecords();
  bool CheckArraysEmpty();
  void CheckTableEmpty();
  // Visibility (zviewbasevisibility.cpp).
  void RenderGroupTreeCamera(ZViewCamera* camera, ZCAMERA* geom, float lodScale);
  void RenderPortalCamera(ZViewCamera* camera, ZCAMERA* geom, float lodScale);
  void RenderAttachedNodes(ZViewCamera* camera, ZCAMERA* geom);
  // The debug shapes of what a scene camera saw (zviewbasedebug.cpp).
  void DrawDebugShapes();
  void BuildFrustumPlanes(ZCAMERA* camera);
  void TraversePortals(ZViewCamera* camera);
  void VisitPortals(ZViewRoom* room, ZViewClipSet* stop, ZViewCamera* camera, u8 visitingValue);
  ZRoomInCamera RoomInCamera(const ZRoomEntry* room) const;
  ZViewRoom* TraversalRecord(ZROOM* room) const;
  void CullRoomStatics(ZViewRoom* room, const ZPlane planes[6], u64* codes, u32* cursor);
  void AddVisibleStatics(ZViewRoom* room, const u64* codes, u32* cursor);
  int CullRoomNodes(ZBaseGeom** candidates, int count, ZViewRoom* room);
  void AddSeenGeom(ZViewRoom* room, ZBaseGeom* node);
  void AddRoomLights(ZViewRoom* room);
  void AddGroupLights(ZGEOM* group);
  void CollectRoomCandidates(ZViewRoom* room, ZBaseGeom** candidates, int* count, bool cameraRoom);
  void DrawRoomGeoms(ZViewRoom* room, ZGEOM* camera, float lodScale);
  void DrawGeom(ZViewRoom* room, ZViewGeom* geom, ZGEOM* camera, float lodScale);
  void DrawGroupTree(ZGROUP* group, const ZPlane* planes, int planeCount, const ZMatPos& camera,
                     float lodScale);
  void PrepareCameraPlanes(ZCAMERA* camera);

  // Identity and state.
  ZSpriteQueue m_sprites;
  ZViewport m_viewport = {};
  u32 m_viewBit = 0;
  bool m_active = false;
  u32 m_frameStamp = 0;
  ZViewDrawContext m_context;
  ZViewCamera* m_current = nullptr;  // camera being processed by RenderCamera, kept afterwards
  u32 m_currentCameraRef = 0;        // the GeomRef of the camera SetCamera made current
  u32 m_traversal = 0;               // counts portal traversals; marks the rooms each one reached
  // Cameras.
  ZViewCameraTable m_cameras;
  int m_pendingCount = 0;
  ZGEOM* m_pending[MaxCameras] = {};
  // Records and lists.
  ZDrawEntry** m_entries = nullptr;
  u32 m_entriesEnd = 0;  // no slot from here on was set since the table was last found empty
  ZDrawArrayBase* m_arrays[VARRAY_COUNT] = {};
  std::unique_ptr<ZDrawPtrList<ZViewRoom>> m_rooms;
  std::unique_ptr<ZDrawPtrList<ZViewGeom>> m_geoms;
  std::unique_ptr<ZDrawPtrList<ZViewLight>> m_lights;
  std::unique_ptr<ZDrawPtrList<ZViewGeom>> m_skinned;
  std::unique_ptr<ZDrawPtrList<ZDrawEntry>> m_primInsts;  // callback instances and own-matrix geoms
  ZViewRoom m_attachmentRoom;
  // While UpdateAttachments asks a carried geom to draw itself: the carrier's entry and the carried
  // geom's node.
  ZGeomEntry* m_carrierEntry = nullptr;
  ZBaseGeom* m_carriedRoot = nullptr;
  // Sorting.
  ZViewSortTable m_sort;
  ZViewFrameList m_frameList;
  bool m_collectFrame = false;  // the frame list takes activated instances (during the cameras)
  ZViewGeom m_sentinelGeom;
  ZViewPrimInst m_sentinelInst;
  // The current camera's visibility state.
  ZVec3 m_farCorners[4] = {};
  ZVec3 m_frustumNormals[4] = {};
  ZPlane m_planes[6] = {};
  ZPlane m_relaxedPlanes[6] = {};
};
