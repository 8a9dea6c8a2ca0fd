// Memory layout of the surface formats: bytes per pixel, compressed blocks, pitch and level sizes.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

bool IsKnownFormat(Format f);
bool IsDepthFormat(Format f);
bool HasStencil(Format f);
bool IsBlockCompressed(Format f);
bool IsDisplayFormat(Format f);

// Bytes of one pixel, or of one 4 x 4 block for the compressed formats; 0 for an unknown format.
uint32_t FormatUnitBytes(Format f);

// Bytes from one row of pixels (or of blocks) to the next in a locked surface of this width.
uint32_t FormatPitch(Format f, uint32_t width);
// Number of pixel rows (or block rows) of a surface of this height.
uint32_t FormatRows(Format f, uint32_t height);
uint32_t FormatSurfaceSize(Format f, uint32_t width, uint32_t height);

// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullMipChainLength(uint32_t width, uint32_t height);
inline uint32_t MipDimension(uint32_t size, uint32_t level) {
  uint32_t d = size >> level;
  return d ? d : 1;
}

}  // namespace d3d8
