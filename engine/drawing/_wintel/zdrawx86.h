// The processor-side draw base of the device layer: views of its own, and the skinning matrices the
// device's skinning reads, made after each frame's poses.
//
// Skinning matrix of a bone: skin = world x inverse(model bind). The primitive keeps each bone's
// bind placement relative to its parent; composed down the skeleton it gives the bone's model-space
// bind rotation B and position b. With the bone's posed rotation W and position p, a vertex v of
// the bind pose goes to S (v - b) + p, S = W B^-1. The record is three rows of four floats, row r
// giving component r (x, y, z) of the result: (S's r-th row, (p - S b)_r). At the skeleton's default
// pose every record is the identity.
#pragma once

#include "engine/drawing/_wintel/zdrawbasex86.h"

struct ZSkeletonData;

class ZDrawX86 : public ZDrawBaseX86 {
 public:
  // A ZViewX86 of the window.
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override;
  // The poses, then the skinning matrices of every skinned item.
  void UpdateSkinnedItems() override;
  // One item's skinning matrices into the device bone records of its skinning block.
  static void BuildSkinMatrices(ZGeomEntry* entry, const ZSkeletonData& skeleton);
  // One bone's record (12 floats) from its posed and its model-space bind placement.
  static void SkinMatrix(float out[12], const ZMatPos& world, const ZMatPos& modelBind);
};
