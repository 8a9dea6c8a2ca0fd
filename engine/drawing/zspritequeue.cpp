/*
 * Stores a view's sprites by layer and copies their quads into one shared array. Each sprite finds
 * its run by index, so the array may move as it grows.
 */
#include "engine/drawing/zspritequeue.h"

void ZSpriteQueue::Add(u8 layer, u32 texture, u32 drawMode, const ZSpriteQuad* quads, u32 count,
                       const ZMat3& mat, const ZVec3& pos, const void* camera) {
  if (!quads || count == 0) return;
  const u32 first = u32(m_quads.size());
  m_quads.insert(m_quads.end(), quads, quads + count);
  m_layers[layer > TopLayer ? TopLayer : layer].push_back(
      {texture, drawMode, first, count, mat, pos, camera});
}

// Both stores must empty together, as firstQuad indexes into m_quads.
void ZSpriteQueue::Clear() {
  for (std::vector<ZSpriteDraw>& layer : m_layers) layer.clear();
  m_quads.clear();
}

u32 ZSpriteQueue::GetSpriteCount() const {
  size_t count = 0;
  for (const std::vector<ZSpriteDraw>& layer : m_layers) count += layer.size();
  return u32(count);
}

// A quad at x 10 with width 4 gets corner x values 8, 8, 12, 12 before the matrix applies.
void ZSpriteQueue::Corners(const ZSpriteDraw& draw, const ZSpriteQuad& quad, ZVec3 out[4]) {
  const float halfWidth = quad.width * 0.5f, halfHeight = quad.height * 0.5f;
  const float xs[4] = {-halfWidth, -halfWidth, halfWidth, halfWidth};
  const float ys[4] = {-halfHeight, halfHeight, halfHeight, -halfHeight};
  for (int i = 0; i < 4; ++i) {
    const ZVec3 local = {quad.x + xs[i], quad.y + ys[i], quad.z};
    out[i] = draw.mat.LocalToParent(local) + draw.pos;
  }
}
