// A view of the drawing core, kept to the debug drawing that scene objects ask of it until the
// drawing core is built: the primitive of a node at a transform, an oriented box and the reference
// grid. The base draws nothing; the drawing core's views override these.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

// A view's list of what it draws this frame; owned by the drawing core.
class ZDrawList;

class ZViewBase {
 public:
  virtual ~ZViewBase() = default;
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
};
