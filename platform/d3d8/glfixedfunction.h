// Sends the device's render states, transforms, lights and material to OpenGL's fixed-function
// pipeline. The conventions are converted here, once:
// - our matrices go to GL unchanged (a row-major matrix for row vectors is GL's column-major one);
//   modelview = world * view, so GL's eye space is our left-handed camera space;
// - the projection is followed by a fix-up that maps clip depth 0..w to GL's -w..w, flips y so that
//   row 0 of every target is the top row (as in locked surfaces and textures), and moves half a
//   pixel so that pixel centres fall on whole coordinates;
// - the flip mirrors the winding: culling clockwise triangles culls GL's front faces.
#pragma once

#include "platform/d3d8/devicestate.h"
#include "platform/d3d8/glapi.h"
#include "platform/d3d8/glmatrix.h"
#include "platform/d3d8/vertexlayout.h"

namespace d3d8 {

class GlFixedFunction {
 public:
  void Initialize(const GlApi& gl);
  // Applies the groups marked dirty and clears their bits.
  void Apply(const GlApi& gl, DeviceState& state);
  // Per draw: where the lit colours come from, and the values of components the vertices lack.
  void ApplyVertexSources(const GlApi& gl, const DeviceState& state, const VertexLayout& layout);
  // Forgets what GL was told (after a reset).
  void Invalidate() { m_colorMaterial = kUnknown; }

  static GlMatrix ProjectionFixup(const Viewport& viewport);

 private:
  static constexpr GLenum kUnknown = 0xFFFFFFFF;

  void ApplyRaster(const GlApi& gl, const DeviceState& s);
  void ApplyDepth(const GlApi& gl, const DeviceState& s);
  void ApplyBlend(const GlApi& gl, const DeviceState& s);
  void ApplyAlphaTest(const GlApi& gl, const DeviceState& s);
  void ApplyFog(const GlApi& gl, const DeviceState& s);
  void ApplyLighting(const GlApi& gl, const DeviceState& s);
  void ApplyMaterial(const GlApi& gl, const DeviceState& s);
  void ApplyLights(const GlApi& gl, const DeviceState& s);
  void ApplyTransforms(const GlApi& gl, const DeviceState& s);
  void ApplyViewport(const GlApi& gl, const DeviceState& s);

  GLenum m_colorMaterial = kUnknown;
};

// Colour helpers shared by the GL backend.
void ArgbToFloats(uint32_t argb, float out[4]);
GLenum GlCompare(uint32_t cmpFunc);

}  // namespace d3d8
