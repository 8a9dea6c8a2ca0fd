// Height-to-bump conversion: du is the grey step from the pixel above, dv from the pixel to the
// left (the first row and column compare with themselves, so they read 0); the luminance is the
// alpha of the pixel above-left.
#include "engine/drawing/_wintel/renderd3d/zbumpconvert.h"

#include <cstring>

namespace {

int Grey(uint32_t pixel) {
  return (int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF)) / 3;
}

struct BumpTexel {
  int du, dv, l;
};

BumpTexel BumpAt(const uint32_t* pixels, int width, int x, int y) {
  int above = y > 0 ? y - 1 : y;
  int left = x > 0 ? x - 1 : x;
  int grey = Grey(pixels[y * width + x]);
  return {Grey(pixels[above * width + x]) - grey, Grey(pixels[y * width + left]) - grey,
          int(pixels[above * width + left] >> 24)};
}

void WriteTexel(uint8_t* out, const BumpTexel& t, d3d8::Format format) {
  switch (format) {
    case d3d8::Format::V8U8:
      out[0] = uint8_t(t.du);
      out[1] = uint8_t(t.dv);
      break;
    case d3d8::Format::L6V5U5: {
      uint16_t word = uint16_t(((t.du >> 3) & 31) | ((t.dv >> 3) & 31) << 5 | (t.l / 4) << 10);
      std::memcpy(out, &word, sizeof word);
      break;
    }
    case d3d8::Format::X8L8V8U8:
      out[0] = uint8_t(t.du);
      out[1] = uint8_t(t.dv);
      out[2] = uint8_t(t.l);
      out[3] = 0;
      break;
    default:
      break;
  }
}

int TexelSize(d3d8::Format format) {
  switch (format) {
    case d3d8::Format::V8U8:
    case d3d8::Format::L6V5U5:
      return 2;
    case d3d8::Format::X8L8V8U8:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

void ConvertHeightToBump(void* output, const uint32_t* pixels, int width, int height, d3d8::Format format) {
  int size = TexelSize(format);
  if (size == 0) return;
  auto* out = static_cast<uint8_t*>(output);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      WriteTexel(out + (size_t(y) * width + x) * size, BumpAt(pixels, width, x, y), format);
}
