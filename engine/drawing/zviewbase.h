// A view of the drawing core, kept to what the render window and scene objects ask of it until the
// drawing core is built: its viewport and cameras, and the debug drawing (the primitive of a node
// at a transform, an oriented box, the reference grid, a camera's frustum, a line and a triangle,
// and the shapes of lights). The base draws nothing; the drawing core's views override these.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

// A view's list of what it draws this frame; owned by the drawing core.
class ZDrawList;
class ZGEOM;

// A view's drawing area in pixels.
struct ZViewport {
  s32 left;
  s32 top;
  s32 right;
  s32 bottom;
};

class ZViewBase {
 public:
  virtual ~ZViewBase() = default;
  virtual void SetViewport(const ZViewport& rect) { m_viewport = rect; }
  const ZViewport& GetViewport() const { return m_viewport; }
  // The view draws the camera from the next frame on, until it is removed.
  virtual void AddCamera(ZGEOM* camera) { (void)camera; }
  virtual void RemoveCamera(ZGEOM* camera) { (void)camera; }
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

 private:
  ZViewport m_viewport = {};
};
