// Decoding of DXT1/DXT3 blocks into 32-bit texels with red in bits 16-23, green 8-15, blue 0-7 and
// alpha 24-31. Endpoint colours expand without replicating their high bits. A block whose colour 1
// is below colour 0 uses four colours; otherwise three and a transparent black.
#pragma once

#include <cstdint>

// Decodes the 8-byte DXT1 block at block into 16 texels, row-major.
void DXT1DecodeBlock(const uint8_t* block, uint32_t* texels);

// Decodes the 16-byte DXT3 block (4-bit alphas, then a colour block) into 16 texels, row-major.
void DXT3DecodeBlock(const uint8_t* block, uint32_t* texels);

// Expands a 5:6:5 colour to red (c >> 8) & 0xF8, green (c >> 3) & 0xFC, blue (c & 0x1F) << 3.
void DXTExpandColour(uint16_t colour, int& red, int& green, int& blue);
