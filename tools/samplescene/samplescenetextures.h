// The sample scene's textures, drawn in code: a chequered floor, a brick wall and a sign with the
// game's name.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

enum : u16 {
  SampleTextureFloor = 1,
  SampleTextureBricks = 2,
  SampleTextureSign = 3,
};

// The texture part holding the three.
std::vector<u8> SampleTexturePart();
