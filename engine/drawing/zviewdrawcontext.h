// The interface through which a geom that draws itself talks to the view that is drawing it. The
// view hands it, with the camera geom, to the geom's draw operation (ZGEOM::CustomDraw) while it
// works out what a camera sees: the geom asks for the view's size and aspect, the camera's and its
// own matrices, and adds geoms and primitive instances to the view for this frame only (it must add
// them again every frame it wants them drawn). The draw base also hands it out to find the view that
// shows a camera. Every view embeds exactly one.
//
// Invariant: the view and window are those of the embedding view; the current room and geom are
// set by the view before each draw operation and are only meaningful during it.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;
class ZRenderDraw;
class ZViewBase;
struct ZViewGeom;
struct ZViewPrimInst;
struct ZViewRoom;

class ZViewDrawContext {
 public:
  // Draw-order byte that keeps a geom's own draw order.
  static constexpr u8 KeepDrawOrder = 255;

  ZViewDrawContext() = default;
  ZViewDrawContext(const ZViewDrawContext&) = delete;
  ZViewDrawContext& operator=(const ZViewDrawContext&) = delete;
  virtual ~ZViewDrawContext() = default;

  // View size in pixels: right - left and bottom - top of its viewport.
  virtual int GetWidth();
  virtual int GetHeight();
  // The render window's pixel aspect, as the camera's projection gets it.
  virtual float GetWindowAspect();
  // (view height / window height) / (view width / window width), the window being the system's
  // first render window (this view's window when there is none); 1 for an empty view or window.
  virtual float GetPixelAspect();
  virtual ZRenderDraw* GetRenderWindow() { return m_window; }
  virtual ZViewBase* GetView() { return m_view; }
  // A primitive instance of the primitive (offset in the renderer module's primitive buffer) for
  // this frame, placed at the orientation and position; source is the caller's record, whose first
  // word 0 means nothing to draw. Null when nothing was added (source word 0, or the view's arrays
  // are exhausted).
  virtual ZViewPrimInst* AddPrimInst(u32 primitive, const void* source, const ZMat3& mat, const ZVec3& pos,
                                     u8 drawOrder, bool extra);
  // AddPrimInst with the extra flag set.
  virtual ZViewPrimInst* AddPrimInstFlagged(u32 primitive, const void* source, const ZMat3& mat,
                                            const ZVec3& pos, u8 drawOrder) {
    return AddPrimInst(primitive, source, mat, pos, drawOrder, true);
  }
  // The node as a geom of the current room for this frame, with its own transform; a draw order of
  // KeepDrawOrder keeps the geom's. Nothing happens when the view's arrays are exhausted.
  virtual void AddGeom(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder);
  // AddGeom, the geom record getting the extra flag.
  virtual void AddGeomExtra(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder);
  // The current geom's own transform, refreshed first for moving nodes; null when it has none.
  virtual ZMatPos* GetGeomMatrix();
  // A copy of the current geom's shared transform, valid until the next call; null without a
  // current geom.
  virtual ZMatPos* GetSharedMatrix();
  // The camera's world rotation and position, and the view rotation and translation.
  virtual const ZMatPos* GetCameraMatrix();
  virtual const ZMatPos* GetViewMatrix();

  // Set by the view ------------------------------------------------------------------------------------
  void Attach(ZViewBase* view, ZRenderDraw* window) {
    m_view = view;
    m_window = window;
  }
  void SetCurrent(ZViewRoom* room, ZViewGeom* geom) {
    m_room = room;
    m_geom = geom;
  }
  void SetCurrentGeom(ZViewGeom* geom) { m_geom = geom; }
  ZViewRoom* GetCurrentRoom() const { return m_room; }
  ZViewGeom* GetCurrentGeom() const { return m_geom; }

 private:
  void AddGeomWith(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder, bool extra);

  ZViewRoom* m_room = nullptr;
  ZViewGeom* m_geom = nullptr;
  ZViewBase* m_view = nullptr;
  ZRenderDraw* m_window = nullptr;
  ZMatPos m_shared = {};
};
