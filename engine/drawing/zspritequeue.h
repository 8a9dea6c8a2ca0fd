// The 2D pass of one view: the sprites queued while the view's cameras were walked, drawn after the
// view's last render pass, over the scene and under the render window's overlays. Layers 0 to 16
// are drawn in ascending order, sprites of one layer in the order they were queued.
//
// The queue copies the quads it is given, so an owner that changes or frees its quads before the
// queue is drawn changes nothing already queued. Its storage keeps its capacity from frame to frame:
// a steady frame takes nothing from the heap. Main thread only.
#pragma once

#include <vector>

#include "engine/drawing/zspritesystem.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

// One sprite of the queue: its quads are corners = mat x (quad centre +- half its size) + pos, in
// the space of the camera that queued it (x right, y up, z the depth).
struct ZSpriteDraw {
  u32 texture;
  u32 drawMode;   // bit 0 blends
  u32 firstQuad;  // into the queue's quad store
  u32 quadCount;
  ZMat3 mat;
  ZVec3 pos;
  const void* camera;  // the view's camera record that queued it; null: the identity camera
};

class ZSpriteQueue {
 public:
  static constexpr int LayerCount = 17;
  static constexpr u8 TopLayer = LayerCount - 1;

  // Queues count quads with one texture and draw mode; a layer above 16 draws as 16.
  void Add(u8 layer, u32 texture, u32 drawMode, const ZSpriteQuad* quads, u32 count, const ZMat3& mat,
           const ZVec3& pos, const void* camera);
  // Every sprite in drawing order, with its quads.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const std::vector<ZSpriteDraw>& layer : m_layers) {
      for (const ZSpriteDraw& draw : layer) visit(draw, m_quads.data() + draw.firstQuad);
    }
  }
  // Empties the queue, keeping its storage.
  void Clear();
  u32 GetSpriteCount() const;
  u32 GetQuadCount() const { return u32(m_quads.size()); }

  // The four corners of a quad in the sprite's camera space: bottom left, top left, top right,
  // bottom right.
  static void Corners(const ZSpriteDraw& draw, const ZSpriteQuad& quad, ZVec3 out[4]);

 private:
  std::vector<ZSpriteDraw> m_layers[LayerCount];
  std::vector<ZSpriteQuad> m_quads;
};
