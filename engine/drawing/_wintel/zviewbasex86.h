// The processor-side layer of a view: it walks the view's sorted draw entries (the sort table, at
// most 8192 entries kept inside the view) with the fewest state changes, sets up each camera's
// viewport, fog and clear, and adds the view's counts to the render window's frame statistics.
//
// Sort keys as this layer reads them: bits 0-3 the state kind (9 stops the walk; in statistics 0 a
// static primitive, 1 a skinned one, 2 sprites, 6 skipped), bits 4-14 the texture, bits 27-30 the
// camera group (all four set: the entry is not drawn). The walk keeps its position between calls:
// each call draws up to the next stop entry, so a frame's passes continue where the last one ended.
// Main thread only.
#pragma once

#include "engine/camera/zcamera.h"
#include "engine/drawing/zviewbase.h"

class ZRenderWintel;

class ZViewBaseX86 : public ZViewBase {
 public:
  static constexpr u32 MaxEntries = ZViewSortTable::Capacity;
  static constexpr u32 StopKind = 9;
  static constexpr u32 KindMask = 0xF;
  static constexpr u32 TextureMask = 0x7FF0;
  static constexpr u32 GroupShift = 27;
  static constexpr u32 GroupMask = 0xF;
  static constexpr u32 HiddenGroup = 15;
  static constexpr u32 NoKind = 0xFFFFFFFFu;
  // Camera flags and clear modes read here.
  static constexpr u32 NoClearFlag = 0x8000;
  static constexpr u32 FogOffFlag = 0x80000;
  enum ClearMode : s32 { CLEAR_ALL = 0, CLEAR_LETTERBOX = 4, CLEAR_DEPTH = 5 };

  // The view of the window (the Windows render window when it is one); the sort table starts empty.
  ZViewBaseX86(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key);

  // Entries, primitives, geoms, and the texture changes of the walk, into the window's counters.
  void AddFrameStatistics() override;
  // The base, then the camera record captures the view's current camera (CaptureCamera).
  void SetCameraGeom(ZViewCamera* camera) override;
  // The base, then the camera's viewport and fog, and its clear once per engine frame.
  void StampFrame(ZViewCamera* camera) override;
  // StampFrame for each camera of the queued sprites, before the sprites are drawn: a camera that
  // draws nothing but sprites (a menu's window system) meets no entry in the walk, and would
  // otherwise never be set up or cleared, leaving the last frame's picture below its sprites.
  void StampSpriteCameras();

  // Draws the sorted entries from the walk's position up to the next stop entry (which is passed
  // over); answers whether entries remain behind it.
  virtual bool RenderNextEntries();
  // The walk starts again at the first entry.
  void RewindEntries() { m_position = 0; }
  u32 GetEntryPosition() const { return m_position; }

  // Device operations of the walk.
  virtual void SetTexture(ZTextureEntry* texture, u32 state) = 0;
  virtual void BeginState(u32 state) { (void)state; }
  virtual void EndState(u32 state) { (void)state; }
  // The item's instance draw entry draws itself with the render window.
  virtual void DrawEntry(ZViewPrimInst* item, u32 state);
  // The camera's viewport and fog.
  virtual void PrepareCamera(ZViewCamera* camera);
  // The camera record takes the view's current camera and view transforms.
  virtual void CaptureCamera(ZViewCamera* camera) { camera->Capture(*this); }

  // The camera's view rectangle clamped to the window (x, y at least 0, width, height at most 1);
  // the whole window without a camera.
  static ZViewRect ClampedRect(ZCAMERA* camera);
  // The texture the item draws with; null when none.
  static ZTextureEntry* TextureOf(const ZViewPrimInst* item);
  // The camera geom of a camera record; null when it is gone or no camera.
  static ZCAMERA* CameraOf(const ZViewCamera* camera);

 protected:
  // The walk over an array of entries (the sort table's, or a test's), from the position on.
  bool WalkEntries(const ZViewSortTable::Entry* entries, u32 count);
  // Clears the camera's picture by its clear mode.
  void ClearCamera(ZCAMERA* camera);
  void ClearLetterbox(const ZViewRect& rect, u32 background);
  // The view's size in pixels.
  float ViewWidth() const { return float(GetViewport().right - GetViewport().left); }
  float ViewHeight() const { return float(GetViewport().bottom - GetViewport().top); }

  ZRenderWintel* m_wintel = nullptr;  // the window as a Windows render window; null otherwise
  u32 m_position = 0;                 // the next entry the walk draws
};
