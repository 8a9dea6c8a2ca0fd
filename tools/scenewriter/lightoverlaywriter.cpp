/*
 * Places a lens flare overlay in a scene and draws the glow texture for it. Add creates the scene
 * object and stores the block Properties packs from the overlay's settings, with each visible
 * flare pointing at the same sprite primitive. The texture is made apart from that, by FlarePixels
 * and AddFlareTexture.
 */
#include "tools/scenewriter/lightoverlaywriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/geomsbase/zlightoverlay.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// The ring's place (a share of the half side), width and strength.
constexpr float RingAt = 0.8f, RingWidth = 0.06f, RingStrength = 0.35f;

// Carries a float through the integer array bit for bit; a cast would lose the fraction.
s32 FlareWord(float value) {
  s32 word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

u8 Channel(float from, float to, float share) { return u8(std::lround(from + (to - from) * share)); }

}  // namespace

int LightOverlayWriter::Add(SceneWriter& scene, const char* name, int parent, const ZVec3& at,
                            const Overlay& overlay, u32 sprites) {
  const int index = scene.Add(name, GEOMTYPE_ZLIGHTOVERLAY, parent);
  scene[index].position = at;
  scene[index].properties = Properties(overlay, sprites);
  return index;
}

std::vector<u8> LightOverlayWriter::Properties(const Overlay& overlay, u32 sprites) {
  return SceneWriter::Block([&overlay, sprites](DBLKWriter& w) {
    w.WriteLong(overlay.checkLines);
    w.WriteFloat(overlay.radius);
    w.WriteFloat(overlay.hotSpot);
    w.WriteFloat(overlay.fallOff);
    // The packed words, the group's last entry: no feedback picture, then each flare's primitive,
    // depth and size (two words to spare at the end).
    std::array<s32, ZLightOverlay::FlareWords + 2> words = {};
    // Flare i fills words 1 + 3i to 3 + 3i, so flare 1 takes words 4 to 6. A flare of size zero
    // gets primitive 0 but keeps its three words, so the others do not shift.
    for (size_t i = 0; i < overlay.flares.size(); ++i) {
      const Flare& flare = overlay.flares[i];
      words[1 + 3 * i] = flare.size != 0.0f ? s32(sprites) : 0;
      words[2 + 3 * i] = FlareWord(flare.depth);
      words[3 + 3 * i] = FlareWord(flare.size);
    }
    w.WriteLongArray(words.data(), int(words.size()));
    w.WriteGroup();
  });
}

std::vector<u32> LightOverlayWriter::FlarePixels() {
  std::vector<u32> pixels(size_t(FlareSide * FlareSide));
  // The centre lies midway between the first and last pixel, which keeps the image symmetrical.
  const float middle = (FlareSide - 1) / 2.0f;
  for (int y = 0; y < FlareSide; ++y)
    for (int x = 0; x < FlareSide; ++x) {
      const float d = std::hypot(float(x) - middle, float(y) - middle) / (FlareSide / 2.0f);
      const float glow = std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), 3.0f);
      // The distance d is 1 at half the side. At d = 0.8 the ring's 0.35 and the glow's 0.008 give
      // alpha 91; at 0.5 the glow of 0.125 is nearly alone and gives 32. From 1 outwards, corners
      // included, alpha is 0.
      const float ring = d < 1.0f ? RingStrength * std::exp(-std::pow((d - RingAt) / RingWidth, 2.0f)) : 0.0f;
      const u32 alpha = u32(std::lround(255.0f * std::min(1.0f, glow + ring)));
      // White in the core, warm towards the edge.
      const float warm = std::min(1.0f, d * 1.5f);
      const u32 colour =
          u32(Channel(255, 255, warm)) << 16 | u32(Channel(255, 200, warm)) << 8 | Channel(255, 130, warm);
      pixels[size_t(y * FlareSide + x)] = alpha << 24 | colour;
    }
  return pixels;
}

void LightOverlayWriter::AddFlareTexture(TexturePackWriter& pack, u16 id) {
  const std::vector<u32> pixels = FlarePixels();
  // The masks must match FlarePixels' packing: alpha in the top byte, then red, green and blue.
  ZTextureRGBA texture(pixels.data(), FlareSide, FlareSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(id);
  texture.SetName("LensFlare");
  pack.Add(texture);
}
