/*
 * Fills a device state with its starting values and answers two questions about single states:
 * whether a value is acceptable, and which dirty group a render state belongs to. The validators
 * and the grouping are pure functions of their arguments and touch no device state; only
 * SetDefaults writes. It stores its values directly, without passing them through the validators,
 * and ends by marking every group dirty. The small range helpers rest on the numeric order of the
 * enumerators, so reordering an enum changes what is accepted.
 */
#include "platform/d3d8/devicestate.h"

namespace d3d8 {

namespace {

bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Disable must stay the lowest accepted operation and BumpEnvMapLuminance the highest; an
// operation numbered above it is refused.
bool IsTextureOp(uint32_t v) {
  return InRange(v, uint32_t(TextureOp::Disable), uint32_t(TextureOp::BumpEnvMapLuminance));
}

// Compared one by one instead of as a range, so that a mode numbered between these three is still
// refused.
bool IsAddress(uint32_t v) {
  return v == uint32_t(TextureAddress::Wrap) || v == uint32_t(TextureAddress::Clamp) ||
         v == uint32_t(TextureAddress::Border);
}

// The value is a coordinate count with an optional Projected flag. Projection divides by the last
// coordinate, so it needs at least two: Projected with Count3 passes, Projected alone or with
// Count1 does not.
bool IsTransformFlags(uint32_t v) {
  uint32_t count = v & ~TextureTransform::Projected;
  if (count > TextureTransform::Count4) return false;
  return !(v & TextureTransform::Projected) || count >= TextureTransform::Count2;
}

// The low 16 bits pick a coordinate set and must name an existing stage; the mode bits above them
// choose how coordinates are generated.
bool IsTexCoordIndex(uint32_t v) {
  return (v & 0xFFFF) < kMaxTextureStages &&
         (v & TexCoord::ModeMask) <= TexCoord::CameraSpaceReflectionVector;
}

}  // namespace

// The local static is built on first use and lives to the end of the program, so the returned
// reference stays valid.
const Matrix& IdentityMatrix() {
  static const Matrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return identity;
}

void DeviceState::SetDefaults(bool autoDepthStencil, const Viewport& fullTarget) {
  auto rs = [this](RenderState s, uint32_t v) { renderStates[size_t(s)] = v; };
  // Zeroing first gives every state not named below a default of 0, which leaves blending, alpha
  // test and fog off.
  renderStates.fill(0);
  rs(RenderState::ZEnable, autoDepthStencil ? 1 : 0);
  rs(RenderState::FillMode, uint32_t(FillMode::Solid));
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::SrcBlend, uint32_t(Blend::One));
  rs(RenderState::DestBlend, uint32_t(Blend::Zero));
  rs(RenderState::CullMode, uint32_t(CullMode::CCW));
  rs(RenderState::ZFunc, uint32_t(CmpFunc::LessEqual));
  rs(RenderState::AlphaFunc, uint32_t(CmpFunc::Always));
  // States are stored as 32-bit integers, so float values go in as their bit patterns: 1.0f is
  // kept as 0x3F800000, not as 1.
  rs(RenderState::FogStart, FloatBits(0.0f));
  rs(RenderState::FogEnd, FloatBits(1.0f));
  rs(RenderState::TextureFactor, 0xFFFFFFFF);
  rs(RenderState::Lighting, 1);
  rs(RenderState::ColorVertex, 1);
  rs(RenderState::DiffuseMaterialSource, uint32_t(MaterialSource::Color1));
  rs(RenderState::AmbientMaterialSource, uint32_t(MaterialSource::Material));
  rs(RenderState::MultisampleAntialias, 1);

  for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
    auto& st = stages[i];
    st.fill(0);
    auto ss = [&st](TextureStageState s, uint32_t v) { st[size_t(s)] = v; };
    // Only stage 0 starts active, multiplying its texture with the current colour; the first
    // disabled stage ends the cascade.
    ss(TextureStageState::ColorOp, uint32_t(i == 0 ? TextureOp::Modulate : TextureOp::Disable));
    ss(TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
    ss(TextureStageState::ColorArg2, uint32_t(TextureArg::Current));
    ss(TextureStageState::AlphaOp, uint32_t(i == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
    ss(TextureStageState::AlphaArg1, uint32_t(TextureArg::Texture));
    ss(TextureStageState::AlphaArg2, uint32_t(TextureArg::Current));
    // Each stage starts with the coordinate set of its own number, so stage 1 reads set 1.
    ss(TextureStageState::TexCoordIndex, i);
    ss(TextureStageState::AddressU, uint32_t(TextureAddress::Wrap));
    ss(TextureStageState::AddressV, uint32_t(TextureAddress::Wrap));
    ss(TextureStageState::MagFilter, uint32_t(TextureFilter::Point));
    ss(TextureStageState::MinFilter, uint32_t(TextureFilter::Point));
    ss(TextureStageState::MipFilter, uint32_t(TextureFilter::None));
    ss(TextureStageState::MaxAnisotropy, 1);
  }

  transforms.fill(IdentityMatrix());
  // Dropping the slots forgets both the light records and which of them were enabled.
  lights.clear();
  material = Material{};
  viewport = fullTarget;
  baseVertexIndex = 0;
  vertexShader = 0;
  pixelShader = 0;
  for (auto& c : constants) c.fill(0.0f);
  // Everything may differ from what the backend applied last, so all groups must be sent again.
  dirty = Dirty::All;
}

// The switch has no default, so a compiler can warn about a state added without a rule. A number
// that is no enumerator matches no case and falls to the final false.
bool IsValidRenderStateValue(RenderState s, uint32_t v) {
  switch (s) {
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::DitherEnable:
    case RenderState::AlphaBlendEnable:
    case RenderState::FogEnable:
    case RenderState::SpecularEnable:
    case RenderState::Lighting:
    case RenderState::ColorVertex:
    case RenderState::MultisampleAntialias:
      // Booleans must be exactly 0 or 1; other non-zero values are refused, not taken as true.
      return v <= 1;
    case RenderState::FillMode:
      return InRange(v, uint32_t(FillMode::Point), uint32_t(FillMode::Solid));
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
      return InRange(v, uint32_t(Blend::Zero), uint32_t(Blend::InvSrcAlpha));
    case RenderState::CullMode:
      return InRange(v, uint32_t(CullMode::None), uint32_t(CullMode::CCW));
    case RenderState::ZFunc:
    case RenderState::AlphaFunc:
      return InRange(v, uint32_t(CmpFunc::Never), uint32_t(CmpFunc::Always));
    case RenderState::AlphaRef:
      return v <= 255;
    case RenderState::ZBias:
      return v <= 16;
    case RenderState::FogTableMode:
    case RenderState::FogVertexMode:
      // Linear is the only fog formula accepted; any other mode is refused here.
      return v == uint32_t(FogMode::None) || v == uint32_t(FogMode::Linear);
    case RenderState::DiffuseMaterialSource:
    case RenderState::AmbientMaterialSource:
      return v <= uint32_t(MaterialSource::Color2);
    case RenderState::FogColor:
    case RenderState::FogStart:
    case RenderState::FogEnd:
    case RenderState::TextureFactor:
    case RenderState::Ambient:
      // Colours and float bit patterns can use all 32 bits, so there is nothing to check.
      return true;
    // Count only sizes the arrays; accepting it as a state would index one past their end.
    case RenderState::Count:
      break;
  }
  return false;
}

bool IsValidStageStateValue(TextureStageState s, uint32_t v) {
  switch (s) {
    case TextureStageState::ColorOp:
    case TextureStageState::AlphaOp:
      return IsTextureOp(v);
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg1:
    case TextureStageState::AlphaArg2:
      // Values above TFactor are refused, and with them any modifier bits set above the plain
      // argument numbers.
      return v <= uint32_t(TextureArg::TFactor);
    case TextureStageState::TexCoordIndex:
      return IsTexCoordIndex(v);
    case TextureStageState::AddressU:
    case TextureStageState::AddressV:
      return IsAddress(v);
    case TextureStageState::MagFilter:
    case TextureStageState::MinFilter:
      // Magnification and minification need a real filter, so None is refused here, while the mip
      // filter below accepts it to turn mipmapping off.
      return InRange(v, uint32_t(TextureFilter::Point), uint32_t(TextureFilter::Anisotropic));
    case TextureStageState::MipFilter:
      return v <= uint32_t(TextureFilter::Linear);
    case TextureStageState::MaxAnisotropy:
      // Only the lower bound is checked here; no upper limit is applied.
      return v >= 1;
    case TextureStageState::TextureTransformFlags:
      return IsTransformFlags(v);
    case TextureStageState::BorderColor:
    case TextureStageState::BumpEnvMat00:
    case TextureStageState::BumpEnvMat01:
    case TextureStageState::BumpEnvMat10:
    case TextureStageState::BumpEnvMat11:
    case TextureStageState::BumpEnvLScale:
    case TextureStageState::BumpEnvLOffset:
      return true;
    case TextureStageState::Count:
      break;
  }
  return false;
}

// A state must map to the group whose backend code reads it, or a change to it could go unnoticed
// until something else dirties that group.
uint32_t DirtyGroupOf(RenderState s) {
  switch (s) {
    case RenderState::FillMode:
    case RenderState::CullMode:
    case RenderState::ZBias:
    case RenderState::DitherEnable:
    case RenderState::MultisampleAntialias:
      return Dirty::Raster;
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::ZFunc:
      return Dirty::Depth;
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
      return Dirty::Blend;
    case RenderState::AlphaTestEnable:
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
      return Dirty::AlphaTest;
    case RenderState::FogEnable:
    case RenderState::FogColor:
    case RenderState::FogTableMode:
    case RenderState::FogStart:
    case RenderState::FogEnd:
    case RenderState::FogVertexMode:
      return Dirty::Fog;
    case RenderState::TextureFactor:
      return Dirty::TextureFactor;
    // Catches the lighting switch, specular, ambient, vertex colour and the two material sources.
    // A new state without its own case also lands here.
    default:
      return Dirty::Lighting;
  }
}

}  // namespace d3d8
