/*
 * Draws the hub maps' icons pixel by pixel instead of loading pictures. One table gives each icon
 * its name, texture id, colour and figure, a test of whether a point belongs to the shape. The
 * display's list and the texture pack are both built from that table, so their names, ids and
 * sizes agree.
 */
#include "tools/samplescene/hub/samplehubicons.h"

#include <cmath>
#include <cstdlib>

namespace {

// After the display's own textures (SampleSceneHud) and the window scene's.
enum : u32 {
  // Counts up to 19 for the sewer; one more entry at the end would take 20, a figure's id.
  TexturePrimaryOpen = 15,
  TexturePrimaryDone,
  TextureBlowupOpen,
  TextureBlowupDone,
  TextureSewer,
};
// The figures' textures take 20-22.
constexpr u32 TextureHero = 23;

constexpr u32 Opaque = 0xFF000000u;
constexpr u32 SewerColour = 0xA0C8F0;
constexpr u32 HeroColour = 0xF0E040;

using Pixels = std::vector<u32>;
// Whether a pixel, counted from the icon's centre, is part of the figure.
using Figure = bool (*)(float x, float y);

Pixels Paint(u32 colour, Figure figure) {
  // Falls between pixels: with a side of 40 it is 19.5, so offsets run from -19.5 to 19.5 and
  // figures come out symmetric.
  constexpr float Centre = (SampleHubIcons::Side - 1) / 2.0f;
  Pixels pixels(size_t(SampleHubIcons::Side * SampleHubIcons::Side), 0);
  for (int y = 0; y < SampleHubIcons::Side; ++y)
    for (int x = 0; x < SampleHubIcons::Side; ++x)
      if (figure(float(x) - Centre, float(y) - Centre))
        pixels[size_t(y * SampleHubIcons::Side + x)] = Opaque | colour;
  return pixels;
}

bool Ring(float x, float y) {
  const float r = std::hypot(x, y);
  return (r >= 11 && r <= 16) || r <= 4;
}

bool Burst(float x, float y) {
  const float ax = std::abs(x), ay = std::abs(y);
  return ax + ay <= 10 || (ax <= 2 && ay <= 17) || (ay <= 2 && ax <= 17);
}

bool Manhole(float x, float y) {
  const float r = std::hypot(x, y);
  // False only where |y| is 4 to 8: y = 5.5 is a gap, 3.5 and 8.5 are bars. The rim closes the
  // gaps' ends.
  const bool bar = std::abs(y) > 12 || std::abs(std::abs(y) - 6) > 2;
  return r <= 15 && (r >= 13 || bar);
}

// Its tip at the top: as wide as it is far down, a shaft below.
bool Arrow(float x, float y) {
  // y grows downwards, so -16 is the tip; the head reaches 12.6 each side at y = 2.
  const float ax = std::abs(x);
  return (y >= -16 && y <= 2 && ax <= (y + 16) * 0.7f) || (y > 2 && y <= 16 && ax <= 4);
}

struct Icon {
  const char* name;
  u32 id;
  // 0xRRGGBB without alpha, which Paint adds.
  u32 colour;
  Figure figure;
};
constexpr Icon Icons[] = {
    {"imgPrimaryGreen", TexturePrimaryOpen, SampleHubIcons::OpenColour, Ring},
    {"imgPrimaryRed", TexturePrimaryDone, SampleHubIcons::DoneColour, Ring},
    {"imgBlowupGreen", TextureBlowupOpen, SampleHubIcons::OpenColour, Burst},
    {"imgBlowupRed", TextureBlowupDone, SampleHubIcons::DoneColour, Burst},
    {"imgSewer", TextureSewer, SewerColour, Manhole},
    {"imgHeroMap", TextureHero, HeroColour, Arrow},
};

}  // namespace

std::vector<SampleSceneHud::Texture> SampleHubIcons::Textures() {
  std::vector<SampleSceneHud::Texture> textures;
  for (const Icon& icon : Icons) textures.push_back({icon.name, icon.id, Side, Side});
  return textures;
}

void SampleHubIcons::AddTextures(TexturePackWriter& pack) {
  for (const Icon& icon : Icons)
    SampleSceneHud::AddTexture(pack, icon.id, icon.name, Paint(icon.colour, icon.figure), Side, Side);
}
