// Sprite particles as a level keeps them: the scene's particle controller, the templates that carry
// the look and the motion of one kind of particle, and the sprite record through which the renderer
// draws a template's particles (a marker of the aged-particle kind, with its texture and blending).
//
// A template's particles are drawn only where the scene has a controller; without one the
// templates stand idle, and whoever emits through them emits nothing.
#pragma once

#include <array>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;
class TexturePackWriter;

struct ParticleWriter {
  static constexpr const char* ControllerName = "Particles";

  // How a template's particles look and move. Colours are keys over the life (0xAARRGGBB, eight
  // evenly spaced from birth to death); sizes and their growth are in units and units a second.
  struct Look {
    ZVec3 gravity = {0.0f, 0.0f, 0.0f};
    float friction = 1.0f;  // per second; the engine takes at least 0.01
    float life = 1.0f;      // seconds
    float lifeVariation = 0.0f;
    float size = 10.0f;
    float sizeGrowth = 0.0f;
    float spin = 0.0f;  // degrees a second
    std::array<u32, 8> colours = {};
  };
  // How the sprites blend with what lies behind them; neither writes depth, so particles never hide
  // one another.
  enum class Blend { Additive, Alpha };

  // Adds the controller below the parent (-1: the root group). It takes its parent's box as its own
  // and is drawn, its particles updated, while that box is in view; a controller at the root group
  // follows the rooms its box touches.
  static int AddController(SceneWriter& scene, int parent = -1);
  // Writes the sprite record of the aged-particle kind drawn with the texture (0: untextured).
  static u32 Sprites(PrimBufferWriter& prims, u16 texture, Blend blend);
  // The same of the turned kind, whose instances each name their own set of sprites (place, size,
  // turn and colour): what draws a light overlay's flares.
  static u32 SingleSprites(PrimBufferWriter& prims, u16 texture, Blend blend);
  // A template's property block: the look, drawn through the sprite record.
  static std::vector<u8> TemplateBlock(const Look& look, u32 sprites);

  // A soft round spot, white, its alpha falling from the middle to nothing at the edge: the texture
  // most particles are drawn with, tinted by their colour keys.
  static constexpr s32 SpotSide = 32;
  static std::vector<u32> SpotPixels();
  static void AddSpotTexture(TexturePackWriter& pack, u16 id);
};
