// A view of the drawing core: one rectangle of a render window showing the scene through its cameras.
// The draw base owns at most 32 views and drives them each frame; this base keeps their identity
// (window, draw base, index, key), their viewport and the operations the draw base calls, which do
// nothing here, and the debug drawing that scene objects ask for (the primitive of a node at a
// transform, an oriented box, the reference grid, a camera's frustum, a line and a triangle, and the
// shapes of lights). The drawing core's views override these.
//
// What the draw base calls, in a frame: RenderCameras, UpdateEntries, OnFrameUpdate (from its frame
// update), MarkSkinnedKeys, RenderPass for pass 0, 1, ... while any view wants more, and
// RestoreSkinnedKeys; after the frame AddFrameStatistics while debug text is shown. Around that:
// Begin and End when the draw base gets and gives up its buffers, Flush at every flush of the draw
// base, BeginDrawList after it, and the camera and draw-id operations below. A view that keeps its own
// records in draw arrays tags their pages with its index + 1; the draw base's garbage pass hands such
// records back to the view through ReleaseEntry.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

// A view's list of what it draws this frame; owned by the drawing core.
class ZDrawList;
class ZBaseGeom;
class ZDrawBase;
class ZGEOM;
class ZRenderDraw;
// The interface through which a geom that draws itself talks to the view that draws it.
class ZViewDrawContext;
struct ZDrawEntry;
struct ZPrimInstEntry;

// A view's drawing area in pixels.
struct ZViewport {
  s32 left;
  s32 top;
  s32 right;
  s32 bottom;
};

class ZViewBase {
 public:
  // A view outside any draw base (debug drawing only).
  ZViewBase() = default;
  // The view of the window with the index (0..31) in the draw base and the key the draw base finds
  // it by; its viewport is the whole window.
  ZViewBase(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key);
  ZViewBase(const ZViewBase&) = delete;
  ZViewBase& operator=(const ZViewBase&) = delete;
  virtual ~ZViewBase() = default;

  ZRenderDraw* GetRenderWindow() const { return m_window; }
  ZDrawBase* GetDrawBase() const { return m_drawBase; }
  u32 GetViewIndex() const { return m_index; }
  u32 GetViewKey() const { return m_key; }
  virtual void SetViewport(const ZViewport& rect) { m_viewport = rect; }
  const ZViewport& GetViewport() const { return m_viewport; }
  // World position of the camera the view processed last.
  const ZVec3& GetCameraPosition() const { return m_cameraPos; }

  // Lifetime: Begin when the draw base has its buffers (the view may take arena memory), End before
  // it gives them up or deletes the view.
  virtual void Begin() {}
  virtual void End() {}

  // The frame, in the order the file's model gives. RenderPass answers whether the view wants
  // another pass.
  virtual void RenderCameras() {}
  virtual void UpdateEntries() {}
  virtual void OnFrameUpdate() {}
  virtual void MarkSkinnedKeys() {}
  virtual bool RenderPass(int pass) { return (void)pass, false; }
  virtual void RestoreSkinnedKeys() {}
  virtual void AddFrameStatistics() {}
  // Around the shadow pass and other scene changes of the device.
  virtual void BeginScene() {}
  virtual void EndScene() {}
  // Gives back every record the view holds (their shared records are discarded at zero use).
  virtual void Flush() {}
  // After each flush of the draw base, once the view holds nothing.
  virtual void BeginDrawList() {}

  // Cameras. The view draws a camera from the next frame on, until it is removed.
  virtual void AddCamera(ZGEOM* camera) { (void)camera; }
  virtual void RemoveCamera(ZGEOM* camera) { (void)camera; }
  virtual void RemoveAllCameras() {}
  // The view's cameras in drawing order (at most 16).
  virtual int GetCameraCount() { return 0; }
  virtual ZGEOM* GetCameraGeom(int index) { return (void)index, nullptr; }
  // The draw context of the view when one of its cameras is the node's geom; null otherwise.
  virtual ZViewDrawContext* FindCameraContext(ZBaseGeom* node) { return (void)node, nullptr; }

  // The view's own record of a draw id (id & 0xFFF); null when it holds none.
  virtual void* GetDrawEntry(u32 id) { return (void)id, nullptr; }
  // Forgets its record of the draw id (the draw base frees the id next).
  virtual void ClearDrawEntry(u32 id) { (void)id; }
  // The level byte of its record of the draw id; 255 when it has none.
  virtual u8 GetEntryLevel(u32 id) { return (void)id, 255; }
  // Its record of the geom's draw id builds its primitive instances again in the next frame.
  virtual void MarkGeomForRebuild(u32 id) { (void)id; }
  // Drops its instances of the geom's draw id that stand for the shared instance.
  virtual void UnlinkSharedInstance(u32 id, ZPrimInstEntry* instance) { (void)id, (void)instance; }
  // Frees one of its own records that the garbage pass found retired and unused.
  virtual void ReleaseEntry(ZDrawEntry* entry) { (void)entry; }

  // Debug drawing ------------------------------------------------------------------------------------
  // The node's primitive at the transform at which the drawing core draws it.
  virtual void DrawPrimitive(u32 primitive, const ZMat3& mat, const ZVec3& pos) {
    (void)primitive, (void)mat, (void)pos;
  }
  // An oriented box: its frame, its centre and its half-size.
  virtual void DrawDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize) {
    (void)mat, (void)centre, (void)halfSize;
  }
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
  ZRenderDraw* m_window = nullptr;
  ZDrawBase* m_drawBase = nullptr;
  u32 m_index = 0;
  u32 m_key = 0;
  ZVec3 m_cameraPos = {};

 private:
  ZViewport m_viewport = {};
};
