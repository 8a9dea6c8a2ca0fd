// The sample scene's textures, drawn in code: a chequered floor, a brick wall, a sign with the
// game's name and warning stripes; the HUD's follow them (samplescenehud.h).
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

enum : u16 {
  SampleTextureFloor = 1,
  SampleTextureBricks = 2,
  SampleTextureSign = 3,
  SampleTextureStripes = 4,
};

// The texture part holding them all.
std::vector<u8> SampleTexturePart();
