// Everything a device remembers between calls: render and texture-stage states, transforms, lights,
// material, viewport, bound resources and shader constants, with their defaults after creation and
// reset, and dirty bits that tell a backend which groups changed since it last applied them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

class Texture;
class Surface;
class VertexBuffer;
class IndexBuffer;

namespace Dirty {
constexpr uint32_t Raster = 0x1;     // cull and fill mode, z-bias, dither, multisampling
constexpr uint32_t Depth = 0x2;      // z enable, write and function
constexpr uint32_t Blend = 0x4;      // blending on, source and destination factors
constexpr uint32_t AlphaTest = 0x8;  // alpha test on, function and reference
constexpr uint32_t Fog = 0x10;
constexpr uint32_t Lighting = 0x20;    // lighting on, ambient, colour sources, specular, material
constexpr uint32_t Lights = 0x40;      // light records (their camera-space form depends on the view)
constexpr uint32_t Transforms = 0x80;  // world, view and projection
constexpr uint32_t Viewport = 0x100;
constexpr uint32_t TextureFactor = 0x200;
constexpr uint32_t Target = 0x400;   // render target and depth surface
constexpr uint32_t StageShift = 16;  // 1 << (16 + stage): that stage's states, texture or transform
constexpr uint32_t All = 0xFFFFFFFF;
inline constexpr uint32_t Stage(uint32_t stage) { return 1u << (StageShift + stage); }
}  // namespace Dirty

struct LightSlot {
  Light light{};
  bool defined = false;
  bool enabled = false;
};

struct StreamBinding {
  VertexBuffer* buffer = nullptr;
  uint32_t stride = 0;
};

struct DeviceState {
  std::array<uint32_t, size_t(RenderState::Count)> renderStates{};
  std::array<std::array<uint32_t, size_t(TextureStageState::Count)>, kMaxTextureStages> stages{};
  std::array<Texture*, kMaxTextureStages> textures{};
  std::array<Matrix, size_t(TransformState::Count)> transforms{};
  std::vector<LightSlot> lights;
  Material material{};
  Viewport viewport{};
  std::array<StreamBinding, kMaxStreams> streams{};
  IndexBuffer* indices = nullptr;
  uint32_t baseVertexIndex = 0;
  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  std::array<std::array<float, 4>, kVertexShaderConstants> constants{};
  Surface* renderTarget = nullptr;
  Surface* depthStencil = nullptr;
  uint32_t dirty = Dirty::All;

  uint32_t Get(RenderState s) const { return renderStates[size_t(s)]; }
  uint32_t Get(uint32_t stage, TextureStageState s) const { return stages[stage][size_t(s)]; }
  const Matrix& Get(TransformState t) const { return transforms[size_t(t)]; }
  bool IsOn(RenderState s) const { return Get(s) != 0; }

  // Values after creation or reset; bindings are left to the device, which holds their references.
  void SetDefaults(bool autoDepthStencil, const Viewport& fullTarget);
};

const Matrix& IdentityMatrix();

// Whether a value is one the state accepts (an enumerator of its kind, a boolean, a bias in range).
bool IsValidRenderStateValue(RenderState s, uint32_t value);
bool IsValidStageStateValue(TextureStageState s, uint32_t value);
// The dirty group a render state belongs to.
uint32_t DirtyGroupOf(RenderState s);

}  // namespace d3d8
