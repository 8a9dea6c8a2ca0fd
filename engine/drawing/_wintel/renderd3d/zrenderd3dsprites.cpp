// The Direct3D render window's 2D pass: a view's sprite queue as textured quads, two triangles of
// user vertices each, in the space of the camera that queued them under its projection.
#include <algorithm>
#include <array>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zspritequeue.h"
#include "platform/d3d8/device.h"

using d3d8::RenderState;
using d3d8::TextureArg;
using d3d8::TextureOp;

namespace {

// Quads of one DrawUserPrimitive call: four vertices each within the dynamic vertex buffer.
constexpr u32 QuadsPerBatch = 1024;

constexpr std::array<u16, QuadsPerBatch * 6> MakeQuadIndices() {
  std::array<u16, QuadsPerBatch * 6> indices{};
  constexpr u16 corners[6] = {0, 1, 2, 0, 2, 3};
  for (u32 quad = 0; quad < QuadsPerBatch; ++quad) {
    for (u32 k = 0; k < 6; ++k) indices[quad * 6 + k] = u16(quad * 4 + corners[k]);
  }
  return indices;
}
constexpr std::array<u16, QuadsPerBatch* 6> QuadIndexList = MakeQuadIndices();

}  // namespace

// The texture coordinates of the corners in Corners' order: bottom left, top left, top right,
// bottom right.
void ZRenderD3D::SpriteVertices(const ZSpriteDraw& draw, const ZSpriteQuad& quad, ZUserVertex out[4]) {
  ZVec3 corners[4];
  ZSpriteQueue::Corners(draw, quad, corners);
  const float us[4] = {quad.u0, quad.u0, quad.u1, quad.u1};
  const float vs[4] = {quad.v0, quad.v1, quad.v1, quad.v0};
  for (int i = 0; i < 4; ++i)
    out[i] = {corners[i].x, corners[i].y, corners[i].z, {}, quad.colour, us[i], vs[i]};
}

void ZRenderD3D::BeginSpritePass() {
  ResetStateCache();
  SetFlatPassState();
  D3DStateCache().SetRenderState(m_device, RenderState::CullMode, u32(d3d8::CullMode::None));
  SetColorStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
  SetAlphaStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
  // An unblended sprite is opaque where its texture is, not over the texture's clear texels: a
  // font's letter stands on the picture behind it, not on a black cell.
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetRenderState(m_device, RenderState::AlphaTestEnable, 1);
  cache.SetRenderState(m_device, RenderState::AlphaFunc, u32(d3d8::CmpFunc::Greater));
  cache.SetRenderState(m_device, RenderState::AlphaRef, 0);
}

void ZRenderD3D::DrawSpriteQueue(const ZSpriteQueue& queue, const SpriteCameraSetUp& cameraOf) {
  if (!m_device || queue.GetSpriteCount() == 0) return;
  BeginSpritePass();
  ZD3DStateCache& cache = D3DStateCache();
  std::vector<ZUserVertex>& vertices = m_spriteVertices;
  const void* camera = nullptr;
  const d3d8::Matrix* projection = nullptr;
  bool first = true;
  queue.ForEach([&](const ZSpriteDraw& draw, const ZSpriteQuad* quads) {
    if (first || draw.camera != camera) {
      first = false;
      camera = draw.camera;
      projection = cameraOf ? cameraOf(camera) : nullptr;
    }
    SetProjection(projection);
    const ZTextureEntry* entry = TextureEntryOf(draw.texture ? draw.texture : WhiteTextureId, 0);
    cache.SetTexture(m_device, 0, entry ? entry->texture : nullptr);
    cache.SetRenderState(m_device, RenderState::AlphaBlendEnable,
                         (draw.drawMode & ZSpriteSystem::DrawModeBlend) ? 1u : 0u);
    for (u32 first = 0; first < draw.quadCount; first += QuadsPerBatch) {
      const u32 count = std::min(QuadsPerBatch, draw.quadCount - first);
      vertices.resize(size_t(count) * 4);
      for (u32 q = 0; q < count; ++q) SpriteVertices(draw, quads[first + q], &vertices[size_t(q) * 4]);
      DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, vertices.data(), int(count * 4), QuadIndexList.data(),
                        int(count * 6));
    }
  });
  SetProjection(nullptr);
  cache.SetRenderState(m_device, RenderState::AlphaTestEnable, 0);
}
