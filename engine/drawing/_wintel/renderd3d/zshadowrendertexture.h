// One of the two 128 x 128 render-target textures the projected shadows are drawn into, with what
// the shadow code keeps beside it: the four matrices (texture bias, light projection, light view,
// clip view), the light position, the shadow target position and the light range. It owns one
// reference to its texture; a texture the device could not make leaves it without one.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {
class Device;
class Texture;
}  // namespace d3d8

class ZShadowRenderTexture {
 public:
  enum MatrixIndex { TextureBias, LightProjection, LightView, ClipView, MatrixCount };
  static constexpr float ClipOffset = 25.0f;  // how far the clip view stands back from the target

  ZShadowRenderTexture() = default;
  ZShadowRenderTexture(const ZShadowRenderTexture&) = delete;
  ZShadowRenderTexture& operator=(const ZShadowRenderTexture&) = delete;
  ~ZShadowRenderTexture() { Release(); }

  // A one-level texture of the size in the format, as a render target in the default pool, else as
  // a plain default-pool texture; when both fail "ERROR: Unable to create shadow texture" is logged
  // and false returned.
  bool Create(d3d8::Device* device, u32 width, u32 height, d3d8::Format format);
  void Release();

  // The orientation of a light at `light` facing `target` (z toward the target) and the light view
  // matrix: the left-handed look-at from the light to the target, up being the orientation's y row.
  static d3d8::Matrix LightViewOf(const ZVec3& light, const ZVec3& target, ZMat3* orientation);
  // Aims the texture: keeps the positions and range, the light view, the light projection of the
  // window (left, right, bottom, top at distance 1) reaching `range` and shifted by half a texel,
  // the texture bias and the clip view, which places the shadow-clip texture beside the target so
  // that receivers behind the light's side of the target stay unshadowed.
  void Aim(const ZVec3& light, const ZVec3& target, float range, const ZMat3& orientation,
           const d3d8::Matrix& lightView, const float window[4]);

  d3d8::Texture* GetTexture() const { return m_texture; }
  d3d8::Device* GetDevice() const { return m_device; }
  u32 GetWidth() const { return m_width; }
  u32 GetHeight() const { return m_height; }

  d3d8::Matrix matrices[MatrixCount] = {};
  ZVec3 lightPosition = {};
  ZVec3 targetPosition = {};
  float lightRange = 0.0f;

 private:
  d3d8::Device* m_device = nullptr;
  d3d8::Texture* m_texture = nullptr;
  u32 m_width = 0;
  u32 m_height = 0;
};
