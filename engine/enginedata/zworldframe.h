// A node's frame in world space, taken once: converting many points with it spares walking the
// parent chain for each point. It is a copy: once the node or one of its parents moves it no longer
// follows, so it is taken again for every pass that relies on it.
#pragma once

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

struct ZWorldFrame {
  ZMat3 mat;  // the node's axes in world space
  ZVec3 pos;  // the node's origin in world space

  // The node's own frame, every parent's transform applied.
  static ZWorldFrame Of(const ZBaseGeom& node) {
    ZWorldFrame frame;
    node.GetWorldMatPos(&frame.mat, &frame.pos);
    return frame;
  }
  // A point of the node's frame in the frame this one is given in: world space
  // (ZBaseGeom::LocalToWorldPoint), or the frame it was taken relative to.
  ZVec3 FromLocal(const ZVec3& local) const { return mat.LocalToParent(local) + pos; }
  // A point of the frame this one is given in, in the node's frame (ZBaseGeom::WorldToLocalPoint).
  ZVec3 ToLocal(const ZVec3& outer) const { return mat.ParentToLocal(outer - pos); }
  // This frame expressed in the other (both given in the same frame): points of this frame go into
  // the other's with one FromLocal.
  ZWorldFrame RelativeTo(const ZWorldFrame& other) const {
    ZWorldFrame relative;
    Mat3MultiplyTransposedTo(relative.mat, mat, other.mat);
    relative.pos = other.ToLocal(pos);
    return relative;
  }
};
