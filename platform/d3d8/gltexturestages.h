// Texture stages on GL texture units with the combine environment: one unit per stage up to the
// first disabled colour operation. A stage without a texture samples opaque white. Texture
// coordinates come from the vertex or are generated in camera space, and go through the stage's
// texture transform with our conventions: a pair (u, v) is transformed as (u, v, 1, 0), generated
// coordinates as (x, y, z, 1), and a projected transform divides by its last used component.
#pragma once

#include <array>

#include "platform/d3d8/devicestate.h"
#include "platform/d3d8/glapi.h"
#include "platform/d3d8/glmatrix.h"
#include "platform/d3d8/vertexlayout.h"

namespace d3d8 {

class GlDevice;

class GlTextureStages {
 public:
  void Initialize(const GlApi& gl, uint32_t units);
  // Sets up and binds the stages in use for a draw; returns how many units are in use.
  uint32_t Apply(GlDevice& device, DeviceState& state, const VertexLayout& layout);
  void Invalidate();

  // The GL texture matrix of a stage: `inputComponents` is the size of the vertex coordinates the
  // stage reads, 0 for generated ones.
  static GlMatrix TextureMatrix(const Matrix& transform, uint32_t flags, uint32_t inputComponents);

 private:
  void ApplyCombiner(const GlApi& gl, const DeviceState& state, uint32_t stage);
  void ApplyCoordinates(const GlApi& gl, const DeviceState& state, uint32_t stage, uint32_t inputComponents);
  void DisableUnit(const GlApi& gl);

  uint32_t m_units = 0;
  uint32_t m_enabled = 0;  // units enabled by the last draw
  std::array<uint32_t, kMaxTextureStages> m_inputComponents{};
};

// The vertex coordinate size a stage reads (0 for generated coordinates or a set the vertices lack).
uint32_t StageInputComponents(const DeviceState& state, uint32_t stage, const VertexLayout& layout);

}  // namespace d3d8
