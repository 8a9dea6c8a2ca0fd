// The reflection passes of the Direct3D render window: an environment texture addressed by the
// camera-space reflection vector on stage 0, and the bump-mapped reflection (a bump texture on stage
// 0 perturbing an environment texture on stage 1 addressed by the camera-space normal). Both only
// act while the draw-mode mask allows materials (bit 0).
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "platform/d3d8/device.h"

using d3d8::TextureArg;
using d3d8::TextureOp;
using d3d8::TextureStageState;

namespace {

// Points texture stages 0 and 1 at a reflection for the draws that follow. Stage states, render
// states and textures go through the shared state cache, while the texture matrices go straight to
// the device. Both passes build their matrix with ReflectionMatrix and carry their strength in the
// alpha of the one TextureFactor render state, so the later call replaces the strength of the
// earlier one. With materials masked off, neither pass changes anything, not even when asked to
// switch off.
constexpr u32 TextureIdBase = 2048;  // ids from here on stand for id - 2048

// The clamp comes before the cast because converting an out-of-range float to u32 is undefined. A
// strength of 0.5 gives 127.5, cut to 127, so the factor is 0x7FFFFFFF; white in the lower bytes
// leaves colour alone.
u32 FactorAlpha(float strength) {
  const float alpha = std::fmin(std::fmax(strength * 255.0f, 0.0f), 255.0f);
  return u32(alpha) << 24 | 0xFFFFFF;
}

// Direct3D numbers each operation's two arguments directly after it (ColorOp 1, 2, 3 and AlphaOp
// 4, 5, 6), so op must be ColorOp or AlphaOp for the + 1 and + 2 to hit the right states.
void SetStage(ZD3DStateCache& cache, d3d8::Device* device, u32 stage, TextureStageState op, TextureOp value,
              TextureArg arg1, TextureArg arg2) {
  cache.SetStageState(device, stage, op, u32(value));
  cache.SetStageState(device, stage, TextureStageState(u32(op) + 1), u32(arg1));
  cache.SetStageState(device, stage, TextureStageState(u32(op) + 2), u32(arg2));
}

}  // namespace

// Maps a camera-space direction from -1..1 to texture space 0..1. The y scale is negative because
// v grows downwards: y = 1 gives -0.5 + 0.5 = 0, the top row. For the same reason the v scroll is
// subtracted. A null entry means no scroll.
d3d8::Matrix ZRenderD3D::ReflectionMatrix(const ZTextureEntry* entry) {
  d3d8::Matrix m = {};
  const float u = entry ? ScrolledOffset(entry->uOffset, entry->scroll[0]) : 0.0f;
  const float v = entry ? ScrolledOffset(entry->vOffset, entry->scroll[1]) : 0.0f;
  m.m[0][0] = 0.5f;
  m.m[1][1] = -0.5f;
  m.m[2][2] = 0.5f;
  m.m[3][0] = 0.5f + u;
  m.m[3][1] = 0.5f - v;
  m.m[3][3] = 1.0f;
  return m;
}

void ZRenderD3D::SetReflectionMap(bool enable, u32 id, u32 frame, float strength) {
  if (!(m_drawModeMask & DrawModeMaterials)) return;
  ZD3DStateCache& cache = D3DStateCache();
  // Ids 0 and 2048 both mean no texture, since 2048 - 2048 = 0. Only this test uses the reduced
  // number; the lookups below get the id as passed.
  const u32 tested = id >= TextureIdBase ? id - TextureIdBase : id;
  cache.SetStageState(m_device, 0, TextureStageState::TextureTransformFlags, d3d8::TextureTransform::Count2);
  // Only the coordinate source goes back to set 0. The alpha stage, the texture factor and the
  // stage 0 matrix keep their last values until something else sets them.
  if (!enable || tested == 0) {
    cache.SetStageState(m_device, 0, TextureStageState::TexCoordIndex, 0);
    return;
  }
  SetTexture(id, frame, true);
  cache.SetStageState(m_device, 0, TextureStageState::TexCoordIndex,
                      d3d8::TexCoord::CameraSpaceReflectionVector);
  cache.SetRenderState(m_device, d3d8::RenderState::TextureFactor, FactorAlpha(strength));
  // Alpha becomes diffuse alpha * strength * 2, so a strength of about 0.5 keeps the diffuse alpha
  // and 1 doubles it, up to saturation.
  SetStage(cache, m_device, 0, TextureStageState::AlphaOp, TextureOp::Modulate2x, TextureArg::Diffuse,
           TextureArg::TFactor);
  ZTextureEntry* entry = m_textureManager ? m_textureManager->GetEntry(id, frame) : nullptr;
  if (m_device) m_device->SetTransform(d3d8::TransformState::Texture0, ReflectionMatrix(entry));
}

void ZRenderD3D::SetBumpReflectionMap(bool enable, u32 environmentId, u32 bumpId, float strength,
                                      float bumpScale, float luminanceScale, float luminanceOffset,
                                      u32 environmentFrame, u32 bumpFrame) {
  if (!(m_drawModeMask & DrawModeMaterials)) return;
  ZD3DStateCache& cache = D3DStateCache();
  // Switching off undoes stage 1 only. Disabling its colour operation ends the texture cascade
  // there; stage 0 keeps the operations of the last bump pass.
  if (!enable) {
    cache.SetStageState(m_device, 1, TextureStageState::TextureTransformFlags,
                        d3d8::TextureTransform::Disable);
    cache.SetStageState(m_device, 1, TextureStageState::TexCoordIndex, 1);
    SetStage(cache, m_device, 1, TextureStageState::ColorOp, TextureOp::Disable, TextureArg::Texture,
             TextureArg::Current);
    cache.SetStageState(m_device, 1, TextureStageState::MinFilter, u32(d3d8::TextureFilter::Point));
    cache.SetStageState(m_device, 1, TextureStageState::MagFilter, u32(d3d8::TextureFilter::Point));
    cache.SetStageState(m_device, 1, TextureStageState::MaxAnisotropy, 1);
    return;
  }
  ZTextureEntry* environment =
      m_textureManager ? m_textureManager->GetEntry(environmentId, environmentFrame) : nullptr;
  ZTextureEntry* bump = m_textureManager ? m_textureManager->GetEntry(bumpId, bumpFrame) : nullptr;
  cache.SetStageState(m_device, 1, TextureStageState::TextureTransformFlags, d3d8::TextureTransform::Count2);
  // The high bits choose generated coordinates; the low bits still hold the coordinate set index,
  // here the stage's own 1.
  cache.SetStageState(m_device, 1, TextureStageState::TexCoordIndex, d3d8::TexCoord::CameraSpaceNormal | 1);
  cache.SetStageState(m_device, 1, TextureStageState::MinFilter, cache.minFilter);
  cache.SetStageState(m_device, 1, TextureStageState::MagFilter, cache.magFilter);
  cache.SetStageState(m_device, 1, TextureStageState::MaxAnisotropy, cache.maxAnisotropy);
  ZRenderBaseDll* renderer = GetRenderModule();
  // Without a render module, bump environment mapping counts as enabled.
  const bool embm = !(renderer && renderer->GetOption(RENDEROPT_DISABLE_EMBM));
  if (!embm) {
    // With no bump operation to apply it, the luminance scale is folded into the strength: 0.5 *
    // 0.5 gives alpha 63. The bump scale and luminance offset have no effect on this path, and the
    // bump texture contributes only its alpha.
    cache.SetRenderState(m_device, d3d8::RenderState::TextureFactor, FactorAlpha(strength * luminanceScale));
    SetStage(cache, m_device, 0, TextureStageState::ColorOp, TextureOp::SelectArg2, TextureArg::Texture,
             TextureArg::Diffuse);
    SetStage(cache, m_device, 1, TextureStageState::ColorOp, TextureOp::Modulate2x, TextureArg::Texture,
             TextureArg::Current);
    SetStage(cache, m_device, 0, TextureStageState::AlphaOp, TextureOp::Modulate2x, TextureArg::Texture,
             TextureArg::Diffuse);
    SetStage(cache, m_device, 1, TextureStageState::AlphaOp, TextureOp::Modulate, TextureArg::TFactor,
             TextureArg::Current);
  } else {
    cache.SetRenderState(m_device, d3d8::RenderState::TextureFactor, FactorAlpha(strength));
    SetStage(cache, m_device, 0, TextureStageState::ColorOp,
             m_bumpLuminance ? TextureOp::BumpEnvMapLuminance : TextureOp::BumpEnvMap, TextureArg::Texture,
             TextureArg::Diffuse);
    // Without the second-stage bit the environment colour is taken alone; with it, the colour is
    // multiplied by the stage 0 result and doubled.
    SetStage(cache, m_device, 1, TextureStageState::ColorOp,
             m_drawModeMask & DrawModeSecondStage ? TextureOp::Modulate2x : TextureOp::SelectArg1,
             TextureArg::Texture, TextureArg::Current);
    SetStage(cache, m_device, 0, TextureStageState::AlphaOp, TextureOp::Modulate2x, TextureArg::Texture,
             TextureArg::Diffuse);
    // Doubled here but not in the fallback: a strength of 0.5 keeps the stage 0 alpha on this path
    // and halves it on the other.
    SetStage(cache, m_device, 1, TextureStageState::AlphaOp, TextureOp::Modulate2x, TextureArg::TFactor,
             TextureArg::Current);
    // Stage states are u32, so floats travel as raw bits: 1.0f is sent as 0x3F800000. Equal
    // diagonal and zero cross terms scale both bump offsets alike without rotating them.
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat00, d3d8::FloatBits(bumpScale));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat01, d3d8::FloatBits(0.0f));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat10, d3d8::FloatBits(0.0f));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat11, d3d8::FloatBits(bumpScale));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvLScale, d3d8::FloatBits(luminanceScale));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvLOffset, d3d8::FloatBits(luminanceOffset));
  }
  cache.SetTexture(m_device, 0, bump ? bump->texture : nullptr);
  cache.SetTexture(m_device, 1, environment ? environment->texture : nullptr);
  // A perturbed coordinate can leave 0..1; clamping keeps it from wrapping to the opposite edge of
  // the environment.
  cache.SetStageState(m_device, 1, TextureStageState::AddressU, u32(d3d8::TextureAddress::Clamp));
  cache.SetStageState(m_device, 1, TextureStageState::AddressV, u32(d3d8::TextureAddress::Clamp));
  if (m_device) m_device->SetTransform(d3d8::TransformState::Texture1, ReflectionMatrix(environment));
}
