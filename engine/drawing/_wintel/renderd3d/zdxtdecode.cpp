/*
 * Unpacks one block at a time. DecodeColours reads two 5:6:5 endpoints and sixteen 2-bit indices,
 * and ColourTable builds the four colours they select from; the two public decoders differ in
 * where alpha comes from. Fields are copied in the machine's own byte order, so the code relies on
 * a little-endian processor.
 */
#include "engine/drawing/_wintel/renderd3d/zdxtdecode.h"

#include <cstring>

namespace {

uint32_t Pack(int red, int green, int blue, int alpha) {
  return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

// Builds the four-entry table of a colour block; opaque gives the colour entries alpha 255.
void ColourTable(uint16_t c0, uint16_t c1, uint32_t alpha, uint32_t table[4]) {
  int r0, g0, b0, r1, g1, b1;
  DXTExpandColour(c0, r0, g0, b0);
  DXTExpandColour(c1, r1, g1, b1);
  table[0] = Pack(r0, g0, b0, 0) | alpha << 24;
  table[1] = Pack(r1, g1, b1, 0) | alpha << 24;
  // Reds of 240 and 0 give blends of 160 and 80 here; the other branch gives the midpoint, 120.
  if (c1 < c0) {
    table[2] = Pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 0) | alpha << 24;
    table[3] = Pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 0) | alpha << 24;
  } else {
    table[2] = Pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 0) | alpha << 24;
    table[3] = 0;
  }
}

void DecodeColours(const uint8_t* block, uint32_t alpha, uint32_t* texels) {
  uint16_t c0, c1;
  uint32_t indices;
  memcpy(&c0, block, 2);
  memcpy(&c1, block + 2, 2);
  memcpy(&indices, block + 4, 4);
  uint32_t table[4];
  ColourTable(c0, c1, alpha, table);
  for (int i = 0; i < 16; ++i) texels[i] = table[(indices >> (2 * i)) & 3];
}

}  // namespace

void DXTExpandColour(uint16_t colour, int& red, int& green, int& blue) {
  red = (colour >> 8) & 0xF8;
  green = (colour >> 3) & 0xFC;
  blue = (colour & 0x1F) << 3;
}

void DXT1DecodeBlock(const uint8_t* block, uint32_t* texels) { DecodeColours(block, 0xFF, texels); }

void DXT3DecodeBlock(const uint8_t* block, uint32_t* texels) {
  uint64_t alphas;
  memcpy(&alphas, block, 8);
  // Colours are decoded with alpha 0, then the stored nibble fills the upper half of the alpha
  // byte, so 15 becomes 0xF0 rather than 0xFF.
  DecodeColours(block + 8, 0, texels);
  for (int i = 0; i < 16; ++i)
    texels[i] = (texels[i] & 0x00FFFFFF) | uint32_t((alphas >> (4 * i)) & 0xF) << 28;
}
