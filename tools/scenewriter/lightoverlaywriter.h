// Light overlays (lens flares) as a level keeps them: an overlay object at a bright light, its
// flares drawn with a sprite record of the single-sprite kind (ParticleWriter::SingleSprites), and
// the flare texture they are drawn with.
#pragma once

#include <array>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class SceneWriter;
class TexturePackWriter;

struct LightOverlayWriter {
  // A flare on the line from the light (depth 0) to the screen's centre (depth 1); its size is a
  // share of the screen's width. A size of 0 draws nothing.
  struct Flare {
    float depth = 0.0f;
    float size = 0.0f;
  };
  // The overlay: how many test lines around the light tell how much of it scenery hides (0: none),
  // the light's size in units, and where off the view axis it fades (full up to hotSpot, nothing
  // from fallOff on, both as shares of the half screen).
  struct Overlay {
    s32 checkLines = 8;
    float radius = 100.0f;
    float hotSpot = 0.5f;
    float fallOff = 1.0f;
    std::array<Flare, 6> flares = {};
  };

  // Adds an overlay of the name at the point below the parent; its flares are drawn with the sprite
  // record.
  static int Add(SceneWriter& scene, const char* name, int parent, const ZVec3& at, const Overlay& overlay,
                 u32 sprites);
  // The overlay's property block.
  static std::vector<u8> Properties(const Overlay& overlay, u32 sprites);

  // A flare: a white core in a warm glow that fades to the edge, with a faint ring near it; its
  // alpha carries the shape, so the sprite adds light where the texture is opaque.
  static constexpr s32 FlareSide = 64;
  static std::vector<u32> FlarePixels();
  static void AddFlareTexture(TexturePackWriter& pack, u16 id);
};
