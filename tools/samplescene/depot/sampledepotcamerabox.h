// The depot's camera box at the road gate: an invisible box over the gate's pad (SampleDepotGate)
// with a camera distance. While the hero stands in it, the game camera eases in from its usual
// distance (500) to Distance behind him, so the gate and the vehicles at it fill the view.
#pragma once

#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

struct SampleDepotCameraBox {
  static constexpr const char* Name = "GateCameraBox";
  // The box's middle (on the pad) and half size, and the camera's distance in it.
  static constexpr ZVec3 At = {150, 0, 120};
  static constexpr ZVec3 Half = {160, 150, 120};
  static constexpr float Distance = 250.0f;

  // Writes the box's mesh into prims and adds the box below the parent (the depot's room).
  static void Add(SceneWriter& scene, PrimBufferWriter& prims, int parent);
};
