/*
 * Makes the shadow texture and derives the matrices that draw into it and project it onto
 * receivers. Create keeps the size that Aim later needs for its half-texel shift. LightViewOf runs
 * before Aim, which takes the resulting orientation and light view for the same light and target.
 */
#include "engine/drawing/_wintel/renderd3d/zshadowrendertexture.h"

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/device.h"

bool ZShadowRenderTexture::Create(d3d8::Device* device, u32 width, u32 height, d3d8::Format format) {
  // Runs ahead of the device check, so an earlier texture is given up even when the new device is
  // null.
  Release();
  m_device = device;
  m_width = width;
  m_height = height;
  if (!device) return false;
  for (u32 usage : {d3d8::Usage::RenderTarget, 0u}) {
    if (d3d8::Succeeded(
            device->CreateTexture(width, height, 1, usage, format, d3d8::Pool::Default, &m_texture)))
      return true;
    m_texture = nullptr;
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to create shadow texture");
  return false;
}

void ZShadowRenderTexture::Release() {
  if (m_texture) m_texture->Release();
  m_texture = nullptr;
}

namespace {

d3d8::Vector3 ToVector(const ZVec3& v) { return {v.x, v.y, v.z}; }

// Clip space to texture space; the third output is the clip w, the projective divisor.
d3d8::Matrix TextureBiasMatrix() {
  // With row vectors u = 0.5x + 0.5w and v = 0.5w - 0.5y. Clip (2, 2, z, 2) becomes (2, 0, 2),
  // which the divide turns into u 1, v 0, the top right corner.
  d3d8::Matrix m{};
  m.m[0][0] = 0.5f;
  m.m[1][1] = -0.5f;
  m.m[3][0] = 0.5f;
  m.m[3][1] = 0.5f;
  m.m[3][2] = 1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

}  // namespace

d3d8::Matrix ZShadowRenderTexture::LightViewOf(const ZVec3& light, const ZVec3& target, ZMat3* orientation) {
  ZVec3 direction = target - light;
  Mat3FromDirection(*orientation, &direction, nullptr);
  return d3d8::MatrixLookAtLH(ToVector(light), ToVector(target), ToVector(orientation->r[1]));
}

void ZShadowRenderTexture::Aim(const ZVec3& light, const ZVec3& target, float range, const ZMat3& orientation,
                               const d3d8::Matrix& lightView, const float window[4]) {
  lightPosition = light;
  targetPosition = target;
  lightRange = range;
  const ZVec3& up = orientation.r[1];
  matrices[LightView] = lightView;
  matrices[LightProjection] =
      D3DShadowProjection(window[0], window[1], window[2], window[3], range, 0.5f, 0.5f,
                          float(m_width ? m_width : 128), float(m_height ? m_height : 128));
  matrices[TextureBias] = TextureBiasMatrix();
  const ZVec3 toTarget = target - light;
  const ZVec3 side = target + Vec3Cross(up, toTarget);
  ZVec3 level{toTarget.x, 0.0f, toTarget.z};
  level.NormalizeUnlessZero();
  // Looks across the light's path, with view x growing away from the light. For a horizontal light
  // the target lies at x = 25; a vertical one leaves level zero and the view unshifted.
  matrices[ClipView] = d3d8::MatrixLookAtLH(ToVector(side - level * ClipOffset),
                                            ToVector(target - level * ClipOffset), ToVector(up));
}
