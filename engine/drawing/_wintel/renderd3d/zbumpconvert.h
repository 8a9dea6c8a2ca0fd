// Height-to-bump conversion. A bump texture is stored like a colour texture whose grey value is a
// height; when the adapter has a bump format each level becomes per-pixel signed slopes (and, where
// the format has one, a luminance from the alpha channel). Input pixels are 32-bit words with red
// in bits 16-23, green 8-15, blue 0-7 and alpha 24-31, rows top to bottom; output rows follow each
// other without padding.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8types.h"

// Writes width x height bump texels of `format` (V8U8: 2 bytes, L6V5U5: one 16-bit word, X8L8V8U8:
// 4 bytes per texel) to output from pixels; any other format writes nothing.
void ConvertHeightToBump(void* output, const uint32_t* pixels, int width, int height, d3d8::Format format);
