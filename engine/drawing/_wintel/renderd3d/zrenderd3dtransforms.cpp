// Transforms and lights of the Direct3D render window: the cached projection, view and world
// matrices, the projections the window builds, the world transform with its pull-back and its
// z-bias emulation, and the three directional lights of the fixed-function pipeline.
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"

namespace {

constexpr int Lights = 3;
constexpr int AmbientRecord = 3;

d3d8::ColorValue ColourOf(const float* rgba) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }

}  // namespace

void ZRenderD3D::SetTransformCached(d3d8::TransformState state, d3d8::Matrix* cache, bool* known,
                                    const d3d8::Matrix* matrix) {
  const d3d8::Matrix& wanted = matrix ? *matrix : D3DIdentityMatrix;
  if (*known && memcmp(cache->m, wanted.m, sizeof wanted.m) == 0) return;
  *cache = wanted;
  *known = true;
  if (m_device) m_device->SetTransform(state, wanted);
}

void ZRenderD3D::SetProjection(const d3d8::Matrix* matrix) {
  SetTransformCached(d3d8::TransformState::Projection, &m_projection, &m_projectionKnown, matrix);
}

void ZRenderD3D::SetView(const d3d8::Matrix* matrix) {
  SetTransformCached(d3d8::TransformState::View, &m_view, &m_viewKnown, matrix);
}

void ZRenderD3D::SetWorld(const d3d8::Matrix* matrix) {
  SetTransformCached(d3d8::TransformState::World, &m_world, &m_worldKnown, matrix);
}

void ZRenderD3D::SetPerspectiveOffCenter(float left, float right, float bottom, float top, float nearZ,
                                         float farZ, bool special) {
  if (!Z_CHECK(!special)) return;
  d3d8::Matrix projection = D3DPerspectiveOffCenter(left, right, bottom, top, nearZ, farZ);
  SetProjection(&projection);
}

d3d8::Matrix ZRenderD3D::BuildCameraProjection(const ZD3DCameraLens& lens, float left, float top, float right,
                                               float bottom, bool infinite) {
  ZD3DCameraScreen screen{left, top, right, bottom, float(GetWidth()), float(GetHeight()), GetPixelAspect()};
  return D3DCameraProjection(lens, screen, infinite);
}

void ZRenderD3D::SetWorldTransform(const ZMat3* orientation, const ZVec3* position, float pullBack) {
  SetView(nullptr);
  if (!orientation || !position) {
    SetWorld(nullptr);
    return;
  }
  ZVec3 translation = *position;
  if (pullBack != 0.0f) {
    // Toward the eye, which sits at the origin while the view is the identity.
    float distance = std::sqrt(translation.x * translation.x + translation.y * translation.y +
                               translation.z * translation.z);
    float scale = distance > 0.0f ? (distance - pullBack) / distance : 0.0f;
    translation.Set(translation.x * scale, translation.y * scale, translation.z * scale);
  }
  d3d8::Matrix world = D3DMatrixFromMatPos(*orientation, translation);
  if (!m_caps.zBias && m_zBias != 0.0f && m_zBias != 1.0f) {
    // The device cannot bias depth: shrinking toward the eye draws in front of coplanar geometry.
    for (auto& row : world.m)
      for (int column = 0; column < 3; ++column) row[column] *= m_zBias;
  }
  SetWorld(&world);
}

void ZRenderD3D::SetLights(const ZD3DLightSet& lights) {
  if (!m_device) return;
  for (int index = 0; index < Lights; ++index) {
    const float* record = lights.record[index];
    const float* colour = record + 4;
    // Light 2 carries the ambient colour: it is set even when black.
    if (index < 2 && colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f) {
      m_device->LightEnable(u32(index), false);
      continue;
    }
    d3d8::Light light{};
    light.type = d3d8::LightType::Directional;
    light.diffuse = ColourOf(colour);
    if (index == 2) light.ambient = ColourOf(lights.record[AmbientRecord]);
    light.direction = {-record[0], -record[1], -record[2]};
    m_device->SetLight(u32(index), light);
    m_device->LightEnable(u32(index), true);
  }
  m_device->LightEnable(Lights, false);
}
