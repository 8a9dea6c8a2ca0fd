/*
 * Classifies formats and computes their memory layout. FormatUnitBytes is the base: pitch, row
 * count and surface size build on it and on the block test, so a new format needs its entry there,
 * and in IsBlockCompressed if it comes in blocks.
 */
#include "platform/d3d8/formatinfo.h"

namespace d3d8 {

bool IsDepthFormat(Format f) {
  return f == Format::D32 || f == Format::D24S8 || f == Format::D24X8 || f == Format::D16;
}

bool HasStencil(Format f) { return f == Format::D24S8; }

bool IsBlockCompressed(Format f) {
  return f == Format::Dxt1 || f == Format::Dxt2 || f == Format::Dxt3 || f == Format::Dxt4 ||
         f == Format::Dxt5;
}

bool IsDisplayFormat(Format f) {
  return f == Format::X8R8G8B8 || f == Format::R5G6B5 || f == Format::X1R5G5B5;
}

// The unit is one pixel, or one 4x4 block for the compressed formats. 0 marks an unknown format,
// and IsKnownFormat relies on that.
uint32_t FormatUnitBytes(Format f) {
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::X8L8V8U8:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
      return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::V8U8:
    case Format::L6V5U5:
    case Format::D16:
      return 2;
    case Format::P8:
      return 1;
    case Format::Dxt1:
      return 8;
    case Format::Dxt2:
    case Format::Dxt3:
    case Format::Dxt4:
    case Format::Dxt5:
      return 16;
    default:
      return 0;
  }
}

bool IsKnownFormat(Format f) { return FormatUnitBytes(f) != 0; }

uint32_t FormatPitch(Format f, uint32_t width) {
  // Partial blocks count as whole ones: Dxt1 at width 5 takes 2 blocks, 16 bytes a row.
  if (IsBlockCompressed(f)) return ((width + 3) / 4) * FormatUnitBytes(f);
  return width * FormatUnitBytes(f);
}

// Counts rows of blocks for compressed formats, to match the pitch: height 5 gives 2.
uint32_t FormatRows(Format f, uint32_t height) { return IsBlockCompressed(f) ? (height + 3) / 4 : height; }

uint32_t FormatSurfaceSize(Format f, uint32_t width, uint32_t height) {
  return FormatPitch(f, width) * FormatRows(f, height);
}

// Halves the larger side, rounding down, until it reaches 1: 256x64 gives 9 levels, 5x3 gives 3. A
// size of 0 still yields one level.
uint32_t FullMipChainLength(uint32_t width, uint32_t height) {
  uint32_t largest = width > height ? width : height;
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace d3d8
