// Decompression of DXT1, DXT3 and DXT5 blocks (DXT2 and DXT4 decode as 3 and 5) into 32-bit pixels,
// for drivers that cannot take compressed textures. DXT1's three-colour blocks make their fourth
// colour transparent black.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

// `blocks` holds ceil(width / 4) x ceil(height / 4) blocks row by row; `pixels` receives width x height
// pixels as the bytes blue, green, red, alpha, rows top to bottom. False for a format without blocks.
bool DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* pixels);

}  // namespace d3d8
