// The processor-side draw base of the device layer: views of its own, and the skinning matrices the
// device's skinning reads, made after each frame's poses.
//
// Skinning matrix of bone i with world rotation W and position p, bind rotation B and bind position b
// (the primitive's bone data): R = W x B, t = R b; the record is three rows of four floats, the rows
// of R in x, y, z order (the engine keeps them z, y, x) each with p - t in its fourth place, so that
// the bind position lands on the bone's world position.
#pragma once

#include "engine/drawing/_wintel/zdrawbasex86.h"

class ZDrawX86 : public ZDrawBaseX86 {
 public:
  // A ZViewX86 of the window.
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override;
  // The poses, then the skinning matrices of every skinned item.
  void UpdateSkinnedItems() override;
  // One item's skinning matrices into the device bone records of its skinning block.
  static void BuildSkinMatrices(ZGeomEntry* entry, const ZMatPos* bind, int boneCount);
  // One bone's record (12 floats).
  static void SkinMatrix(float out[12], const ZMatPos& world, const ZMatPos& bind);
};
