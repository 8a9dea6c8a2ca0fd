// The sample scene's textures, drawn in code: a chequered floor, a brick wall, a sign with the
// game's name and warning stripes; the HUD's follow them (samplescenehud.h).
#pragma once

#include <functional>
#include <vector>

#include "engine/zstdlib/ztypes.h"

enum : u16 {
  SampleTextureFloor = 1,
  SampleTextureBricks = 2,
  SampleTextureSign = 3,
  SampleTextureStripes = 4,
};

class TexturePackWriter;

// The texture part holding them all, and whatever textures more adds (a scene's own).
std::vector<u8> SampleTexturePart(const std::function<void(TexturePackWriter&)>& more = {});
