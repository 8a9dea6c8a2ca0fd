// Render states of the Direct3D render window: the setters the drawers call, all through the
// process's state cache (zd3dstatecache.h); the translation of a draw entry's material flags into
// device states; texture binding with scrolling coordinates; and the two immediate drawing
// operations that write into the dynamic buffers.
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"

using d3d8::RenderState;
using d3d8::TextureArg;
using d3d8::TextureOp;
using d3d8::TextureStageState;

namespace {

// Material flag bits of the drawing core's draw entries.
enum : u32 {
  MATERIAL_BLEND_A = 0x1,
  MATERIAL_ADDITIVE = 0x2,
  MATERIAL_BLEND_B = 0x4,
  MATERIAL_BLEND_C = 0x200,
  MATERIAL_ALPHA_BLEND = 0x400,  // ordinary blending even with MATERIAL_ADDITIVE
  MATERIAL_MULTIPLY = 0x2000,
  MATERIAL_CLAMP_U = 0x4000,
  MATERIAL_CLAMP_V = 0x8000,
  MATERIAL_NO_ZTEST = ZPrimRecord::MaterialNoDepthTest,
  MATERIAL_NO_ZWRITE = ZPrimRecord::MaterialNoDepthWrite,
  MATERIAL_NO_CULL = 0x80000,
  MATERIAL_NO_FOG = ZPrimRecord::MaterialNoFog,
  MATERIAL_BLEND_D = 0x400000,
  // Any one of these bits makes SetMaterialBlending turn blending on. The depth, cull, fog and
  // clamp bits are left out, so a material carrying just those stays opaque.
  MATERIAL_BLENDED = MATERIAL_BLEND_A | MATERIAL_ADDITIVE | MATERIAL_BLEND_B | MATERIAL_BLEND_C |
                     MATERIAL_ALPHA_BLEND | MATERIAL_MULTIPLY | MATERIAL_BLEND_D,
};

// Draw-mode mask bits.
enum : u32 { DRAWMODE_MATERIALS = 0x1, DRAWMODE_SECOND_STAGE = 0x2 };

constexpr u32 MaxZBias = 15;
constexpr u32 HeldZBias = 16;  // what exactly 0.99 gives

// The primitive of a user-primitive kind and how many an index count makes; false for other kinds.
bool UserPrimitive(UserPrimitiveKind kind, int indexCount, d3d8::PrimitiveType* type, u32* count) {
  // The outputs are written even when the answer is false, so the count may be used only after a
  // true result: a strip of 1 index would wrap to a huge unsigned number.
  switch (kind) {
    case USERPRIM_TRIANGLE_STRIP:
      *type = d3d8::PrimitiveType::TriangleStrip;
      *count = u32(indexCount - 2);
      return indexCount >= 3;
    case USERPRIM_TRIANGLE_FAN:
      *type = d3d8::PrimitiveType::TriangleFan;
      *count = u32(indexCount - 2);
      return indexCount >= 3;
    // Indices left over after the last whole triangle are dropped: 7 indices make 2 triangles.
    case USERPRIM_TRIANGLE_LIST:
      *type = d3d8::PrimitiveType::TriangleList;
      *count = u32(indexCount / 3);
      return indexCount >= 3;
    case USERPRIM_LINE_STRIP:
      *type = d3d8::PrimitiveType::LineStrip;
      *count = u32(indexCount - 1);
      return indexCount >= 2;
    case USERPRIM_LINE_LIST:
      *type = d3d8::PrimitiveType::LineList;
      *count = u32(indexCount / 2);
      return indexCount >= 2;
    default:
      return false;
  }
}

}  // namespace

// Cache --------------------------------------------------------------------------------------------

void ZRenderD3D::ResetStateCache() {
  D3DStateCache().WriteDefaults();
  // The matrices kept in the window no longer count as what the device holds, so the next
  // SetProjection, SetView and SetWorld each reach the device even with an unchanged matrix.
  m_projectionKnown = m_viewKnown = m_worldKnown = false;
  // No combination of the material bits above gives this value, so the next material cannot be
  // mistaken for the current one and skipped.
  m_materialFlags = 0xFFFFFFFF;
  m_materialFactor = 0;
  m_materialAlphaRef = 0;
  ApplyStateCache();
}

void ZRenderD3D::ApplyStateCache() { D3DStateCache().Apply(m_device, GetTextureStages()); }

// This leaves m_materialFlags alone: repeating the current material afterwards returns early in
// SetMaterialState and does not bring its own depth writing back.
void ZRenderD3D::SetZWrite(bool on) {
  D3DStateCache().SetRenderState(m_device, RenderState::ZWriteEnable, on);
}

// Off means a comparison that passes every pixel, not a disabled depth buffer, so depth is still
// written as ZWriteEnable says.
void ZRenderD3D::SetZTest(bool on) {
  D3DStateCache().SetRenderState(m_device, RenderState::ZFunc,
                                 u32(on ? d3d8::CmpFunc::LessEqual : d3d8::CmpFunc::Always));
}

void ZRenderD3D::SetFog(float start, float end, u32 colour) {
  ZD3DStateCache& cache = D3DStateCache();
  // Kept in the cache because additive and multiplying materials replace FogColor, and
  // SetMaterialBlending returns to this colour for the others.
  cache.sceneFogColour = colour | 0xFF000000;
  cache.ForceRenderState(m_device, RenderState::FogColor, cache.sceneFogColour);
  cache.ForceRenderState(m_device, RenderState::FogVertexMode, u32(d3d8::FogMode::Linear));
  cache.ForceRenderState(m_device, RenderState::FogTableMode, u32(d3d8::FogMode::None));
  // Render states are 32-bit integers, so the distances travel as the bit patterns of their
  // floats. DrawWeatherShader reads both back from the cache for its own fog constants.
  cache.ForceRenderState(m_device, RenderState::FogStart, d3d8::FloatBits(start));
  cache.ForceRenderState(m_device, RenderState::FogEnd, d3d8::FloatBits(end));
}

// Switching fog off also locks it, so that later materials cannot enable it. The result tells
// whether it was unlocked before; passing that back in restores the earlier state, also when calls
// are nested: an inner call that finds the lock set gets false and leaves it set.
bool ZRenderD3D::SetFog(bool on) {
  ZD3DStateCache& cache = D3DStateCache();
  bool wasClear = !cache.fogLock;
  if (on) {
    cache.fogLock = false;
    cache.SetRenderState(m_device, RenderState::FogEnable, 1);
  } else {
    if (!cache.fogLock) cache.SetRenderState(m_device, RenderState::FogEnable, 0);
    cache.fogLock = true;
  }
  return wasClear;
}

void ZRenderD3D::SetStageColor(u32 stage, TextureOp op, TextureArg arg1, TextureArg arg2) {
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStageState(m_device, stage, TextureStageState::ColorOp, u32(op));
  cache.SetStageState(m_device, stage, TextureStageState::ColorArg1, u32(arg1));
  cache.SetStageState(m_device, stage, TextureStageState::ColorArg2, u32(arg2));
}

void ZRenderD3D::SetColorStage(TextureOp op, TextureArg arg1, TextureArg arg2) {
  SetStageColor(0, op, arg1, arg2);
}

void ZRenderD3D::SetAlphaStage(TextureOp op, TextureArg arg1, TextureArg arg2) {
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStageState(m_device, 0, TextureStageState::AlphaOp, u32(op));
  cache.SetStageState(m_device, 0, TextureStageState::AlphaArg1, u32(arg1));
  cache.SetStageState(m_device, 0, TextureStageState::AlphaArg2, u32(arg2));
}

void ZRenderD3D::SetZBias(float value) {
  // Stored before the capability check because SetWorldTransform scales by it. On a device without
  // depth bias the value must therefore be set before the world transform it is meant for.
  m_zBias = value;
  // Without the device's bias the world matrix carries it (SetWorldTransform).
  if (!m_caps.zBias) return;
  // Both 0 and 1 stand for no bias and end here as 0.
  u32 bias = 0;
  // Tested exactly and ahead of the formula, which would give 64 for this value and be cut to 15.
  if (value == 0.99f) {
    bias = HeldZBias;
  } else if (value != 0.0f && value != 1.0f) {
    // Compared as unsigned: a value above 1 gives a negative product, which is past the limit.
    auto scaled = u32(s32(std::lround(double(1.0f - value) * 255.0 * 25.0)));
    // A larger bias brings the surface further forward. 0.999 gives 0.001 * 6375 = 6.4, so 6;
    // 0.995 gives 32, held at 15.
    bias = scaled < MaxZBias ? scaled : MaxZBias;
  }
  D3DStateCache().SetRenderState(m_device, RenderState::ZBias, bias);
}

// Materials ----------------------------------------------------------------------------------------

void ZRenderD3D::SetMaterialState(u32 flags, u32 textureFactor, u32 alphaReference) {
  // While a shadow is drawn, neither the device states nor the remembered material change.
  if (m_drawingShadow) return;
  if (flags == m_materialFlags && textureFactor == m_materialFactor && alphaReference == m_materialAlphaRef)
    return;
  // Must be stored before SetMaterialBlending runs: its multiply branch overwrites m_materialFlags
  // to force the next material through, and storing afterwards would undo that.
  m_materialFlags = flags;
  m_materialFactor = textureFactor;
  m_materialAlphaRef = alphaReference;
  ZD3DStateCache& cache = D3DStateCache();
  if (m_drawModeMask != 0) {
    SetMaterialBlending(flags, alphaReference);
    // The depth, cull and fog bits each switch something off, so flags of 0 mean depth written and
    // tested, clockwise faces culled and fog allowed.
    cache.SetRenderState(m_device, RenderState::ZWriteEnable, (flags & MATERIAL_NO_ZWRITE) ? 0 : 1);
    cache.SetRenderState(m_device, RenderState::ZFunc,
                         u32((flags & MATERIAL_NO_ZTEST) ? d3d8::CmpFunc::Always : d3d8::CmpFunc::LessEqual));
    cache.SetRenderState(m_device, RenderState::CullMode,
                         u32((flags & MATERIAL_NO_CULL) ? d3d8::CullMode::None : d3d8::CullMode::CW));
    SetMaterialFog(!(flags & MATERIAL_NO_FOG));
    auto address = [](bool clamp) {
      return u32(clamp ? d3d8::TextureAddress::Clamp : d3d8::TextureAddress::Wrap);
    };
    cache.ForceStageState(m_device, 0, TextureStageState::AddressU, address(flags & MATERIAL_CLAMP_U));
    cache.ForceStageState(m_device, 0, TextureStageState::AddressV, address(flags & MATERIAL_CLAMP_V));
  } else if (GetTextureFactorMode() == 1) {
    cache.SetRenderState(m_device, RenderState::TextureFactor, textureFactor);
  }
}

// Picks the blend factors from the flags, with multiply taking precedence. 0x2 alone adds
// (SrcAlpha, One); 0x402 blends ordinarily (SrcAlpha, InvSrcAlpha), as do the remaining blend
// bits; 0x2000 multiplies (Zero, SrcColor).
void ZRenderD3D::SetMaterialBlending(u32 flags, u32 alphaReference) {
  ZD3DStateCache& cache = D3DStateCache();
  // An opaque material ignores the alpha reference. The fog colour has to be put back here, since
  // an additive or multiplying material before it may have left its own.
  if (!(flags & MATERIAL_BLENDED)) {
    cache.SetRenderState(m_device, RenderState::AlphaBlendEnable, 0);
    cache.SetRenderState(m_device, RenderState::AlphaTestEnable, 0);
    cache.SetRenderState(m_device, RenderState::FogColor, cache.sceneFogColour);
    return;
  }
  cache.SetRenderState(m_device, RenderState::AlphaBlendEnable, 1);
  d3d8::Blend source = d3d8::Blend::SrcAlpha, destination = d3d8::Blend::One;
  // The result is the picture behind times the source colour: 0.8 behind a source of 0.5 becomes
  // 0.4. Source alpha plays no part in these factors.
  if (flags & MATERIAL_MULTIPLY) {
    source = d3d8::Blend::Zero;
    destination = d3d8::Blend::SrcColor;
    SetColorStage(TextureOp::Add, TextureArg::Texture, TextureArg::Diffuse);
    SetAlphaStage(TextureOp::Disable, TextureArg::Texture, TextureArg::Diffuse);
    // The stage operations above are not part of the material: the next material applies again.
    m_materialFlags = 0xFFFFFFFF;
  } else if ((flags & MATERIAL_ALPHA_BLEND) || !(flags & MATERIAL_ADDITIVE)) {
    destination = d3d8::Blend::InvSrcAlpha;
  }
  cache.SetRenderState(m_device, RenderState::SrcBlend, u32(source));
  cache.SetRenderState(m_device, RenderState::DestBlend, u32(destination));
  // The comparison is strict: with a reference of 128, alpha 128 is rejected and 129 drawn. A
  // reference of 0 turns the test off instead of rejecting clear texels.
  if (alphaReference) {
    cache.SetRenderState(m_device, RenderState::AlphaTestEnable, 1);
    cache.SetRenderState(m_device, RenderState::AlphaFunc, u32(d3d8::CmpFunc::Greater));
    cache.SetRenderState(m_device, RenderState::AlphaRef, alphaReference);
  } else {
    cache.SetRenderState(m_device, RenderState::AlphaTestEnable, 0);
  }
  // Fog must fade a blended surface to no effect, not to the scene's fog colour: adding black or
  // multiplying by white leaves the picture behind unchanged.
  u32 fog = (flags & MATERIAL_ADDITIVE)   ? ZD3DStateCache::BlackFog
            : (flags & MATERIAL_MULTIPLY) ? ZD3DStateCache::WhiteFog
                                          : cache.sceneFogColour;
  cache.SetRenderState(m_device, RenderState::FogColor, fog);
}

void ZRenderD3D::SetMaterialFog(bool on) {
  ZD3DStateCache& cache = D3DStateCache();
  // The lock set by SetFog(false) wins over the material's wish.
  cache.SetRenderState(m_device, RenderState::FogEnable, on && !cache.fogLock ? 1 : 0);
}

// Textures -----------------------------------------------------------------------------------------

const ZTextureEntry* ZRenderD3D::TextureEntryOf(u32 id, u32 frame) const {
  // Both ids are answered without the texture manager, so untextured drawing works before one
  // exists. Modulating by white leaves the vertex colour as it is.
  if (id == 0 || id == WhiteTextureId) return WhiteTexture();
  return m_textureManager ? m_textureManager->GetEntry(id, frame) : nullptr;
}

void ZRenderD3D::SetTexture(u32 id, u32 frame, bool modulateTwice) {
  ApplyMaterialTexture(TextureEntryOf(id, frame), modulateTwice);
}

void ZRenderD3D::ApplyMaterialTexture(const ZTextureEntry* entry, bool modulateTwice) {
  if (!(m_drawModeMask & DRAWMODE_MATERIALS)) return;
  // Without the second-stage bit the texture shows alone and the vertex colour is ignored.
  // Modulate2x doubles the product, so 0.5 times 0.5 gives 0.5 again.
  TextureOp op = TextureOp::SelectArg1;
  if (m_drawModeMask & DRAWMODE_SECOND_STAGE)
    op = modulateTwice ? TextureOp::Modulate2x : TextureOp::Modulate;
  SetColorStage(op, TextureArg::Texture, TextureArg::Diffuse);
  SetAlphaStage(op, TextureArg::Texture, TextureArg::Diffuse);
  D3DStateCache().SetTexture(m_device, 0, entry ? entry->texture : nullptr);
  if (!m_device) return;
  // Sent even without an entry, so the scroll of the texture bound before does not carry over.
  d3d8::Matrix scroll = D3DIdentityMatrix;
  if (entry) {
    // Two-component texture coordinates enter the matrix as (u, v, 1), which makes the third row
    // the translation.
    scroll.m[2][0] = ScrolledOffset(entry->uOffset, entry->scroll[0]);
    scroll.m[2][1] = ScrolledOffset(entry->vOffset, entry->scroll[1]);
  }
  m_device->SetTransform(d3d8::TransformState::Texture0, scroll);
}

float ZRenderD3D::ScrolledOffset(float offset, float speed) {
  if (speed == 0.0f) return offset;
  // In the engine's fixed-point time, so every frame of one time scrolls alike.
  ZTime now = EngineNow();
  float moved = ZTimeToSeconds(ZTimeMul(ZTimeSecondsToTicks(speed), now));
  float total = offset + moved;
  // Whole repeats are dropped, which keeps the offset small however long the clock runs. 0.75 +
  // 0.5 gives 0.25, and a negative speed works too: 0.25 - 0.5 gives 0.75.
  return total - std::floor(total);
}

// Immediate drawing --------------------------------------------------------------------------------

void ZRenderD3D::DrawUserPrimitive(UserPrimitiveKind kind, const ZUserVertex* vertices, int vertexCount,
                                   const u16* indices, int indexCount) {
  d3d8::PrimitiveType type;
  u32 count;
  if (!m_device || !vertices || !indices || vertexCount <= 0 ||
      !UserPrimitive(kind, indexCount, &type, &count))
    return;
  if (!m_userVertices.IsCreated() || !m_quadIndices.IsCreated()) return;
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStreamSource(m_device, m_userVertices.GetVertexBuffer(), UserVertexSize);
  cache.SetIndices(m_device, m_quadIndices.GetIndexBuffer(), 0);
  cache.SetVertexShader(m_device, UserVertexFvf);
  // A batch the buffers cannot take, or a lock the device refuses, is not drawn.
  u8* vertexData = m_userVertices.Lock(u32(vertexCount));
  if (!vertexData) return;
  memcpy(vertexData, vertices, size_t(vertexCount) * UserVertexSize);
  m_userVertices.Unlock();
  // Read after the lock, which decides where in the dynamic buffer this batch lies.
  u32 firstVertex = m_userVertices.GetBatchStart();
  u8* indexData = m_quadIndices.Lock(u32(indexCount));
  if (!indexData) return;
  for (int i = 0; i < indexCount; ++i) {
    // The caller counts from its own first vertex, while the index buffer is bound with base 0, so
    // the batch start is added here: with a start of 100, index 2 becomes 102. The sum must fit in
    // 16 bits.
    auto index = u16(indices[i] + firstVertex);
    memcpy(indexData + size_t(i) * 2, &index, 2);
  }
  m_quadIndices.Unlock();
  m_device->DrawIndexedPrimitive(type, firstVertex, u32(vertexCount), m_quadIndices.GetBatchStart(), count);
}

// Writes six indices for each quad of four consecutive vertices, beginning at vertex first, and
// binds the index buffer. With first 8, the second quad gets 12, 13, 15, 13, 14, 15. On failure
// startIndex is left untouched, so callers must check the result before drawing.
bool ZRenderD3D::AppendQuadIndices(u32 quadCount, u32 first, u32* startIndex) {
  static constexpr u16 QuadCorners[6] = {0, 1, 3, 1, 2, 3};
  if (!m_device || quadCount == 0 || quadCount > QuadIndices / 6) return false;
  u8* indexData = m_quadIndices.Lock(quadCount * 6);
  if (!indexData) return false;
  for (u32 quad = 0; quad < quadCount; ++quad) {
    for (int corner = 0; corner < 6; ++corner) {
      auto index = u16(first + quad * 4 + QuadCorners[corner]);
      memcpy(indexData + (size_t(quad) * 6 + size_t(corner)) * 2, &index, 2);
    }
  }
  m_quadIndices.Unlock();
  D3DStateCache().SetIndices(m_device, m_quadIndices.GetIndexBuffer(), 0);
  *startIndex = m_quadIndices.GetBatchStart();
  return true;
}

// The caller must already have bound the vertex stream and shader and unlocked the vertices, four
// to a quad in order around its edge, as DrawSnow does.
void ZRenderD3D::DrawQuads(u32 quadCount, u32 first) {
  u32 start = 0;
  if (!AppendQuadIndices(quadCount, first, &start)) return;
  m_device->DrawIndexedPrimitive(d3d8::PrimitiveType::TriangleList, first, quadCount * 4, start,
                                 quadCount * 2);
  GetFrameStats()[FRAMESTAT_TRIANGLES] += s32(quadCount * 2);
}
