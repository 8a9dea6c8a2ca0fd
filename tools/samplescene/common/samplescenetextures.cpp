/*
 * Paints square textures texel by texel into arrays of 0xAARRGGBB values, row 0 at the top, and
 * packs them under the ids that meshes refer to. Each painter returns a full array, which
 * AddTexture wraps and adds to the pack; the HUD's textures and the caller's own follow before the
 * part is taken.
 */
#include "tools/samplescene/common/samplescenetextures.h"

#include <string>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// The patterns repeat every 16 or 32 texels, which divide 64, so their edges meet when a mesh
// repeats the texture.
constexpr s32 Side = 64;

using Pixels = std::vector<u32>;

Pixels Chequers() {
  Pixels pixels(Side * Side);
  for (s32 y = 0; y < Side; ++y)
    for (s32 x = 0; x < Side; ++x)
      pixels[size_t(y * Side + x)] = ((x / 16 + y / 16) & 1) ? 0xFF8A8270 : 0xFFD8D0B8;
  return pixels;
}

Pixels Bricks() {
  Pixels pixels(Side * Side);
  for (s32 y = 0; y < Side; ++y) {
    // Odd rows shift by half a brick: the upright joints fall at x = 0 and 32 in row 0, at 16 and
    // 48 in row 1.
    s32 row = y / 16, shift = (row & 1) * 16;
    for (s32 x = 0; x < Side; ++x) {
      bool mortar = y % 16 == 0 || (x + shift) % 32 == 0;
      // At most 23, so red peaks at 0xA7 and green at 0x4F, and neither carries into the next
      // channel.
      u32 shade = u32((x * 7 + y * 13) % 24);
      pixels[size_t(y * Side + x)] =
          mortar ? 0xFFC8C0B0 : 0xFF000000 | (0x90 + shade) << 16 | (0x38 + shade) << 8 | 0x28;
    }
  }
  return pixels;
}

// Glyphs of five columns by seven rows, a row a string, for the letters of the sign.
struct Glyph {
  char letter;
  const char* rows[7];
};
constexpr Glyph Glyphs[] = {
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

// Nothing is clipped, so the text must fit the texture. A letter without a glyph draws nothing but
// still takes its space.
void DrawText(Pixels& pixels, const std::string& text, s32 left, s32 top, u32 colour) {
  for (char c : text) {
    for (const Glyph& glyph : Glyphs) {
      if (glyph.letter != c) continue;
      for (s32 y = 0; y < 7; ++y)
        for (s32 x = 0; x < 5; ++x)
          if (glyph.rows[y][x] == '#') {
            // Each glyph pixel is two texels wide and high.
            for (s32 d = 0; d < 4; ++d)
              pixels[size_t((top + 2 * y + d / 2) * Side + left + 2 * x + d % 2)] = colour;
          }
    }
    // Ten texels of glyph and a gap of two.
    left += 12;
  }
}

Pixels Sign() {
  Pixels pixels(Side * Side, 0xFF203050);
  for (s32 i = 0; i < Side; ++i) {
    for (s32 edge : {0, 1, Side - 2, Side - 1}) {
      pixels[size_t(edge * Side + i)] = 0xFFE0B040;
      pixels[size_t(i * Side + edge)] = 0xFFE0B040;
    }
  }
  // Centred by the advance of 12 a letter: (64 - 4 * 12) / 2 = 8, and 20 for the two letters
  // below.
  DrawText(pixels, "LARK", 8, 14, 0xFFFFFFFF);
  DrawText(pixels, "LW", 20, 36, 0xFFE0B040);
  return pixels;
}

// Diagonal bands of yellow and black, wrapping at the edges so the texture tiles along a strip.
Pixels Stripes() {
  Pixels pixels(Side * Side);
  for (s32 y = 0; y < Side; ++y)
    for (s32 x = 0; x < Side; ++x)
      pixels[size_t(y * Side + x)] = ((x + y) / 16) & 1 ? 0xFF202020 : 0xFFF0C020;
  return pixels;
}

void AddTexture(TexturePackWriter& pack, u16 id, const char* name, const Pixels& pixels) {
  // The masks name the bits of red, green, blue and alpha, matching the painters' colour values.
  ZTextureRGBA texture(pixels.data(), Side, Side, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(id);
  texture.SetName(name);
  pack.Add(texture);
}

}  // namespace

std::vector<u8> SampleTexturePart(const std::function<void(TexturePackWriter&)>& more) {
  TexturePackWriter pack;
  AddTexture(pack, SampleTextureFloor, "floor", Chequers());
  AddTexture(pack, SampleTextureBricks, "bricks", Bricks());
  AddTexture(pack, SampleTextureSign, "sign", Sign());
  AddTexture(pack, SampleTextureStripes, "stripes", Stripes());
  SampleSceneHud::AddTextures(pack);
  // The default is an empty function, and calling that would throw.
  if (more) more(pack);
  return pack.Part();
}
