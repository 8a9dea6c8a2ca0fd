// The engine's own DXT1/DXT3 block encoder. Texels are 32-bit words with red in bits 0-7, green
// 8-15, blue 16-23 and alpha 24-31; a block is the 4 x 4 texels at (x, y) of an array whose rows
// are `pitch` texels apart. The encoder picks the colour channel of greatest variance, searches its
// two endpoints on the 5:6:5 grid around the block's range, fixes the texel indices from that
// channel and fits the other two channels to them. Written blocks always satisfy colour 0 >=
// colour 1 in four-colour mode and colour 0 <= colour 1 in three-colour mode.
#pragma once

#include <cstdint>

// Writes the 8-byte DXT1 colour block of the block at (x, y) to out (two little-endian words:
// colours, then 2-bit indices row-major); threeColour selects the mode with a transparent entry
// that texels with alpha below 128 take. Answers 0.
int DXTCompressBlock(bool threeColour, int pitch, int x, int y, const uint32_t* texels, void* out);

// Writes the 16-byte DXT3 block: 4-bit explicit alphas (texel 0 in the lowest bits), then the
// colour block of DXTCompressBlock with the same arguments. Answers 0.
int DXT3CompressBlock(bool threeColour, int pitch, int x, int y, const uint32_t* texels, void* out);
