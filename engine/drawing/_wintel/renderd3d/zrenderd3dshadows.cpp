// Projected shadows and reflection maps of the Direct3D render window: drawing into a shadow texture,
// the stages that project it onto receivers, and the two reflection set-ups that use the same
// camera-space texture coordinates.
#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/surface.h"
#include "platform/d3d8/texture.h"

using d3d8::RenderState;
using d3d8::TextureArg;
using d3d8::TextureOp;
using d3d8::TextureStageState;

namespace {

// Renders silhouettes into a shadow texture, projects that texture onto receivers, and sets up the
// reflection stages. A shadow is drawn between BeginShadowTexture and EndShadowTexture, which save
// and restore the render target through members; SetShadowProjection then reads the same
// ZShadowRenderTexture's matrices to find where each receiver point falls in it. Projection and
// reflections both use stages 0 and 1 with coordinates Direct3D generates in camera space, so each
// set-up overwrites the other's. Stage and render states mostly pass through the shared cache,
// whereas matrices, lights and materials go directly to the device.
enum : u32 { DRAWMODE_MATERIALS = 0x1, DRAWMODE_SECOND_STAGE = 0x2 };

// Shadows fade out between these distances of their target from the camera.
constexpr float ShadowFadeEnd = 1000.0f;
// The fade takes up the last 300 units before the end, so it starts at 1000 - 300 = 700.
constexpr float ShadowFadeLength = 300.0f;
constexpr u32 ReflectionIdBase = 2048;

// Clamped first, then cut rather than rounded: 0.5 gives 127, and only 1 or more gives 255.
u32 Byte(float value) { return u32(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

// White with the strength as alpha.
u32 StrengthFactor(float strength) { return Byte(strength) << 24 | 0x00FFFFFF; }

// Transforms a point as a row vector with w = 1, so the translation in row 3 is added. There is no
// divide by w, which suits a view matrix but not a projection.
ZVec3 ToCamera(const ZVec3& p, const d3d8::Matrix& view) {
  const float(*m)[4] = view.m;
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

void SetStageAlpha(d3d8::Device* device, u32 stage, TextureOp op, TextureArg arg1, TextureArg arg2) {
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStageState(device, stage, TextureStageState::AlphaOp, u32(op));
  cache.SetStageState(device, stage, TextureStageState::AlphaArg1, u32(arg1));
  cache.SetStageState(device, stage, TextureStageState::AlphaArg2, u32(arg2));
}

// Sent whatever the cache holds, as the materials do: addressing is outside the cache's defaults.
void SetStageAddress(d3d8::Device* device, u32 stage, d3d8::TextureAddress address) {
  D3DStateCache().ForceStageState(device, stage, TextureStageState::AddressU, u32(address));
  D3DStateCache().ForceStageState(device, stage, TextureStageState::AddressV, u32(address));
}

// The flags say how many coordinates the stage matrix yields and whether they are divided; the
// index says which vertex set or generated vector feeds that matrix. They are set together because
// a generated source needs matching flags.
void SetStageCoordinates(d3d8::Device* device, u32 stage, u32 flags, u32 index) {
  D3DStateCache().SetStageState(device, stage, TextureStageState::TextureTransformFlags, flags);
  D3DStateCache().SetStageState(device, stage, TextureStageState::TexCoordIndex, index);
}

// Multiplies from left to right. With row vectors the first matrix listed is the first applied, so
// the order of the list is the order of the spaces passed through. An empty list gives the
// identity.
d3d8::Matrix Product(std::initializer_list<d3d8::Matrix> matrices) {
  d3d8::Matrix result = D3DIdentityMatrix;
  for (const d3d8::Matrix& m : matrices) result = d3d8::MatrixMultiply(result, m);
  return result;
}

}  // namespace

// Shadow targets -----------------------------------------------------------------------------------

void ZRenderD3D::BeginShadowTarget() {
  if (IsDeviceLost() || !m_device) return;
  // Both getters add a reference, which EndShadowTarget gives back. There is one pair of saved
  // pointers, so these calls must not nest.
  m_device->GetRenderTarget(&m_savedTarget);
  m_device->GetDepthStencilSurface(&m_savedDepth);
  ResetStateCache();
  m_drawingShadow = true;
}

void ZRenderD3D::EndShadowTarget() {
  if (IsDeviceLost() || !m_device) return;
  m_drawingShadow = false;
  // The old target is bound again before the saved references are dropped, so the surfaces stay
  // alive over the change. Clearing the pointers afterwards prevents a second release.
  m_device->SetRenderTarget(m_savedTarget, m_savedDepth);
  SetView(nullptr);
  D3DStateCache().SetRenderState(m_device, RenderState::ZEnable, 1);
  if (m_savedTarget) m_savedTarget->Release();
  if (m_savedDepth) m_savedDepth->Release();
  m_savedTarget = m_savedDepth = nullptr;
}

// Gives a usable reference for any n: an index outside the array yields m_noShadowTexture instead
// of reading past the end.
ZShadowRenderTexture& ZRenderD3D::ShadowTexture(int n) {
  bool shadowTextureExists = n >= 0 && n < ShadowTextureCount;
  return Z_CHECK(shadowTextureExists) ? m_shadowTextures[n] : m_noShadowTexture;
}

// On false nothing has been saved or changed, so the caller must skip both the drawing and
// EndShadowTexture, which would otherwise restore a target that was not saved. The window's target
// has to be saved before the shadow surface is bound.
bool ZRenderD3D::BeginShadowTexture(ZShadowRenderTexture& shadow, u32 shadowColour) {
  if (IsDeviceLost() || !m_device || !shadow.GetTexture()) return false;
  BeginShadowTarget();
  shadow.GetTexture()->GetSurfaceLevel(0, &m_shadowSurface);
  // No depth surface is bound, which is why depth testing goes off next. A flat silhouette needs
  // no depth order.
  m_device->SetRenderTarget(m_shadowSurface, nullptr);
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetRenderState(m_device, RenderState::ZEnable, 0);
  const u32 width = shadow.GetWidth(), height = shadow.GetHeight();
  m_device->SetViewport({0, 0, width, height, 0.0f, 1.0f});
  m_device->Clear(d3d8::Clear::Target, 0, 1.0f, 0);
  // Clear is limited to the viewport, so the whole texture is cleared first and the viewport then
  // shrinks by one texel on each side. A 256-wide texture is drawn in columns 1 to 254, leaving an
  // empty rim that keeps silhouettes off the edge. Width and height must exceed 2, as the
  // subtraction is unsigned.
  m_device->SetViewport({1, 1, width - 2, height - 2, 0.0f, 1.0f});
  SetProjection(&shadow.matrices[ZShadowRenderTexture::LightProjection]);
  SetView(nullptr);
  cache.SetRenderState(m_device, RenderState::Lighting, 0);
  cache.SetRenderState(m_device, RenderState::FogEnable, 0);
  cache.SetRenderState(m_device, RenderState::CullMode, u32(d3d8::CullMode::None));
  // Colour and alpha are both taken from this factor, so textures and vertex colours do not show
  // in the silhouette.
  cache.SetRenderState(m_device, RenderState::TextureFactor, shadowColour);
  SetColorStage(TextureOp::SelectArg1, TextureArg::TFactor, TextureArg::Diffuse);
  SetAlphaStage(TextureOp::SelectArg1, TextureArg::TFactor, TextureArg::Diffuse);
  return true;
}

void ZRenderD3D::EndShadowTexture() {
  // Gives back the reference GetSurfaceLevel added. The device holds its own on the bound target
  // until EndShadowTarget replaces it.
  if (m_shadowSurface) m_shadowSurface->Release();
  m_shadowSurface = nullptr;
  EndShadowTarget();
}

// Projection onto receivers ------------------------------------------------------------------------

void ZRenderD3D::SetShadowProjection(bool enable, ZShadowRenderTexture* shadow) {
  // Each receiver point goes from camera space back to the world, then through the light's view
  // and projection into the texture. Stage 0 reads the shadow, stage 1 masks it, and the light set
  // up at the end shades and fades it.
  if (IsDeviceLost() || !m_device) return;
  ZD3DStateCache& cache = D3DStateCache();
  // Returns to plain texturing: coordinate set 0, identity matrices, stage 1 off, and colours
  // taken from the vertices without lighting. Textures, addressing modes and light 0 stay as the
  // projection left them.
  if (!enable) {
    SetStageCoordinates(m_device, 0, d3d8::TextureTransform::Count2, 0);
    m_device->SetTransform(d3d8::TransformState::Texture0, D3DIdentityMatrix);
    SetStageCoordinates(m_device, 1, d3d8::TextureTransform::Disable, 1);
    m_device->SetTransform(d3d8::TransformState::Texture1, D3DIdentityMatrix);
    SetStageColor(1, TextureOp::Disable, TextureArg::Texture, TextureArg::Current);
    cache.SetRenderState(m_device, RenderState::Lighting, 0);
    cache.SetRenderState(m_device, RenderState::ColorVertex, 1);
    cache.SetRenderState(m_device, RenderState::DiffuseMaterialSource, u32(d3d8::MaterialSource::Color1));
    return;
  }
  if (!shadow || !shadow->GetTexture()) return;
  const d3d8::Matrix& view = m_cameraTransform;
  // Generated positions arrive in camera space, so the view has to be undone before the light's
  // matrices, which start from world space, can apply.
  const d3d8::Matrix cameraToWorld = D3DRigidInverse(view);
  const d3d8::Matrix& bias = shadow->matrices[ZShadowRenderTexture::TextureBias];

  // Projected with three coordinates divides the first two by the third: (2, 1, 4) reads the
  // texture at (0.5, 0.25). The bias matrix must therefore leave the divisor in the third place.
  const u32 projected = d3d8::TextureTransform::Count3 | d3d8::TextureTransform::Projected;
  SetStageCoordinates(m_device, 0, projected, d3d8::TexCoord::CameraSpacePosition);
  cache.SetTexture(m_device, 0, shadow->GetTexture());
  // With a zero border, points outside the light's picture read no shadow instead of a stretched
  // edge texel.
  if (m_caps.borderAddress) {
    SetStageAddress(m_device, 0, d3d8::TextureAddress::Border);
    cache.SetStageState(m_device, 0, TextureStageState::BorderColor, 0);
  }
  SetStageColor(0, TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse);
  SetStageAlpha(m_device, 0, TextureOp::Disable, TextureArg::Texture, TextureArg::Diffuse);
  m_device->SetTransform(d3d8::TransformState::Texture0,
                         Product({cameraToWorld, shadow->matrices[ZShadowRenderTexture::LightView],
                                  shadow->matrices[ZShadowRenderTexture::LightProjection], bias}));

  // The clip texture is two texels, zero then white, multiplied into the shadow. ClipView decides
  // which receiver points land on the zero half and so get no shadow; clamping extends each texel
  // outwards without end.
  const ZTextureEntry* clip = ShadowClipTexture();
  cache.SetTexture(m_device, 1, clip ? clip->texture : nullptr);
  SetStageCoordinates(m_device, 1, projected, d3d8::TexCoord::CameraSpacePosition | 1);
  SetStageColor(1, TextureOp::Modulate, TextureArg::Texture, TextureArg::Current);
  SetStageAddress(m_device, 1, d3d8::TextureAddress::Clamp);
  m_device->SetTransform(d3d8::TransformState::Texture1,
                         Product({cameraToWorld, shadow->matrices[ZShadowRenderTexture::ClipView], bias}));
  SetStageAlpha(m_device, 1, TextureOp::Disable, TextureArg::Texture, TextureArg::Current);

  // The camera is the origin of camera space, so the length of the transformed target is its
  // distance from the camera.
  const float distance = ToCamera(shadow->targetPosition, view).Length();
  // Gives 1 at a distance of 700, 0.5 at 850 and 0 from 1000 on. Only the lower end is limited: at
  // 400 the result is 2. A full shadow skips the fade.
  const float k = m_fullShadow ? 1.0f : std::max((ShadowFadeEnd - distance) / ShadowFadeLength, 0.0f);
  // Replaces the SelectArg1 set above, so the shadow texel is multiplied by the lit diffuse
  // colour, the only carrier of k.
  SetStageColor(0, TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
  // The receiver's own vertex colours must not tint the shadow, so diffuse comes from a white
  // material and the light alone decides the brightness.
  cache.SetRenderState(m_device, RenderState::ColorVertex, 0);
  cache.SetRenderState(m_device, RenderState::DiffuseMaterialSource, u32(d3d8::MaterialSource::Material));
  d3d8::Material material{};
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m_device->SetMaterial(material);
  cache.SetRenderState(m_device, RenderState::Lighting, 1);
  d3d8::Light light{};
  light.type = d3d8::LightType::Point;
  light.diffuse = {k, k, k, 1.0f};
  // The light is given in camera space, so it agrees with the receivers only if their vertices are
  // in camera space too when they are lit.
  const ZVec3 position = ToCamera(shadow->lightPosition, view);
  light.position = {position.x, position.y, position.z};
  light.range = shadow->lightRange;
  // A constant attenuation of 1 with the other terms zero means no falloff with distance inside
  // the range, and nothing beyond it. The angle to the light still counts, so faces turned away
  // from it get no shadow from this light.
  light.attenuation0 = 1.0f;
  m_device->SetLight(0, light);
  m_device->LightEnable(0, true);
  // Lights 1 to 3 are switched off so that they add nothing to the fade value.
  for (u32 index = 1; index < 4; ++index) m_device->LightEnable(index, false);
}

// Reflection maps ----------------------------------------------------------------------------------

void ZRenderD3D::SetReflectionMatrix(u32 stage, const ZTextureEntry* entry) {
  // Halves and shifts a direction in -1..1 to 0..1, flipping y because v grows downwards. Callers
  // check the device first; a null entry only means no scroll.
  d3d8::Matrix m{};
  m.m[0][0] = 0.5f;
  m.m[1][1] = -0.5f;
  m.m[2][2] = 0.5f;
  const float u = entry ? ScrolledOffset(entry->uOffset, entry->scroll[0]) : 0.0f;
  const float v = entry ? ScrolledOffset(entry->vOffset, entry->scroll[1]) : 0.0f;
  // A u scroll of 0.25 moves the centre from 0.5 to 0.75, while the same v scroll moves it to
  // 0.25, following the flipped axis.
  m.m[3][0] = 0.5f + u;
  m.m[3][1] = 0.5f - v;
  m.m[3][3] = 1.0f;
  m_device->SetTransform(d3d8::TextureTransformState(stage), m);
}

void ZRenderD3D::SetReflectionMap(bool enable, u32 id, u32 frame, float strength) {
  if (IsDeviceLost() || !m_device || !(m_drawModeMask & DRAWMODE_MATERIALS)) return;
  // Id 2048 reduces to 0 and so switches the reflection off just as id 0 does; 2049 reduces to 1
  // and is drawn.
  const u32 tested = id >= ReflectionIdBase ? id - ReflectionIdBase : id;
  if (!enable || tested == 0) {
    // Restores the coordinates only. The alpha stage, texture factor and stage 0 matrix stay until
    // they are set again.
    SetStageCoordinates(m_device, 0, d3d8::TextureTransform::Count2, 0);
    return;
  }
  SetTexture(id, frame, true);
  SetStageCoordinates(m_device, 0, d3d8::TextureTransform::Count2,
                      d3d8::TexCoord::CameraSpaceReflectionVector);
  D3DStateCache().SetRenderState(m_device, RenderState::TextureFactor, StrengthFactor(strength));
  SetAlphaStage(TextureOp::Modulate2x, TextureArg::Diffuse, TextureArg::TFactor);
  SetReflectionMatrix(0, TextureEntryOf(id, frame));
}

void ZRenderD3D::SetBumpReflectionMap(bool enable, u32 environmentId, u32 bumpId, float strength,
                                      float bumpScale, float luminanceScale, float luminanceOffset,
                                      u32 environmentFrame, u32 bumpFrame) {
  if (IsDeviceLost() || !m_device || !(m_drawModeMask & DRAWMODE_MATERIALS)) return;
  ZD3DStateCache& cache = D3DStateCache();
  // Leaves stage 0 as it is; with its colour operation disabled, stage 1 no longer takes part in
  // the result.
  if (!enable) {
    SetStageCoordinates(m_device, 1, d3d8::TextureTransform::Disable, 1);
    SetStageColor(1, TextureOp::Disable, TextureArg::Texture, TextureArg::Current);
    cache.SetStageState(m_device, 1, TextureStageState::MinFilter, u32(d3d8::TextureFilter::Point));
    cache.SetStageState(m_device, 1, TextureStageState::MagFilter, u32(d3d8::TextureFilter::Point));
    cache.SetStageState(m_device, 1, TextureStageState::MaxAnisotropy, 1);
    return;
  }
  const ZTextureEntry* environment =
      m_textureManager ? m_textureManager->GetEntry(environmentId, environmentFrame) : nullptr;
  const ZTextureEntry* bump = m_textureManager ? m_textureManager->GetEntry(bumpId, bumpFrame) : nullptr;
  SetStageCoordinates(m_device, 1, d3d8::TextureTransform::Count2, d3d8::TexCoord::CameraSpaceNormal | 1);
  // Switching off sets stage 1 to point filtering, so the window's current filter settings must be
  // put back each time the pass is enabled.
  cache.SetStageState(m_device, 1, TextureStageState::MinFilter, cache.minFilter);
  cache.SetStageState(m_device, 1, TextureStageState::MagFilter, cache.magFilter);
  cache.SetStageState(m_device, 1, TextureStageState::MipFilter, cache.mipFilter);
  cache.SetStageState(m_device, 1, TextureStageState::MaxAnisotropy, cache.maxAnisotropy);
  // A missing texture manager also takes this path, which is what lets the other branch use the
  // pointer without a test.
  if (!m_textureManager || m_textureManager->IsEMBMDisabled()) {
    // The luminance scale can act only through the strength here: 1.0 * 0.5 gives alpha 127. Bump
    // scale and luminance offset are not used.
    cache.SetRenderState(m_device, RenderState::TextureFactor, StrengthFactor(strength * luminanceScale));
    SetStageColor(0, TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse);
    SetStageColor(1, TextureOp::Modulate2x, TextureArg::Texture, TextureArg::Current);
    SetStageAlpha(m_device, 0, TextureOp::Modulate2x, TextureArg::Texture, TextureArg::Diffuse);
    SetStageAlpha(m_device, 1, TextureOp::Modulate, TextureArg::TFactor, TextureArg::Current);
  } else {
    cache.SetRenderState(m_device, RenderState::TextureFactor, StrengthFactor(strength));
    const TextureOp bumpOp =
        m_textureManager->SupportsBumpLuminance() ? TextureOp::BumpEnvMapLuminance : TextureOp::BumpEnvMap;
    SetStageColor(0, bumpOp, TextureArg::Texture, TextureArg::Diffuse);
    SetStageColor(1, (m_drawModeMask & DRAWMODE_SECOND_STAGE) ? TextureOp::Modulate2x : TextureOp::SelectArg1,
                  TextureArg::Texture, TextureArg::Current);
    SetStageAlpha(m_device, 0, TextureOp::Modulate2x, TextureArg::Texture, TextureArg::Diffuse);
    // This doubling offsets the halving by a strength of 0.5; the fallback multiplies plainly, so
    // the same strength gives half the alpha there.
    SetStageAlpha(m_device, 1, TextureOp::Modulate2x, TextureArg::TFactor, TextureArg::Current);
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat00, d3d8::FloatBits(bumpScale));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat01, d3d8::FloatBits(0.0f));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat10, d3d8::FloatBits(0.0f));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvMat11, d3d8::FloatBits(bumpScale));
    // Scale and offset are written for both bump operations, but only the luminance one reads
    // them.
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvLScale, d3d8::FloatBits(luminanceScale));
    cache.SetStageState(m_device, 0, TextureStageState::BumpEnvLOffset, d3d8::FloatBits(luminanceOffset));
  }
  // A missing entry unbinds its stage, so a texture from an earlier draw does not show through.
  cache.SetTexture(m_device, 0, bump ? bump->texture : nullptr);
  cache.SetTexture(m_device, 1, environment ? environment->texture : nullptr);
  SetStageAddress(m_device, 1, d3d8::TextureAddress::Clamp);
  SetReflectionMatrix(1, environment);
}
