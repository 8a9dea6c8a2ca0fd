// The depot's lens flares: a light overlay at each lamp beside the road. While the camera looks
// toward a lamp that nothing hides, a warm glow shines over it and smaller flares line up from it
// toward the middle of the view, fading as the lamp moves off the view's axis.
#pragma once

#include "engine/zstdlib/ztypes.h"

class PrimBufferWriter;
class SceneWriter;
class TexturePackWriter;

struct SampleDepotFlares {
  static constexpr const char* OverlayName = "LampFlare";
  static constexpr u16 FlareTexture = 40;

  // Writes the flares' sprite record into prims and adds an overlay at each lamp below the parent
  // (the depot's room).
  static void Add(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // The flare texture, for the scene's texture part.
  static void AddTexture(TexturePackWriter& pack);
};
