/*
 * Turns blocks of 4x4 texels into plain pixels. DecodeDxt walks the blocks and has DecodeBlock
 * expand each into a 16-texel scratch array, then copies out the texels that lie inside the image.
 * Colours are decoded first and alpha is laid over them, for the formats that carry a separate
 * alpha half.
 */
#include "platform/d3d8/dxtdecoder.h"

#include "platform/d3d8/formatinfo.h"

namespace d3d8 {

namespace {

struct Bgra {
  uint8_t b, g, r, a;
};

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Repeats the top bits in the freed low bits so that full range maps to full range: 31 becomes 248
// | 7 = 255, and 16 becomes 128 | 4 = 132.
Bgra Expand565(uint16_t c) {
  uint8_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return Bgra{uint8_t(b << 3 | b >> 2), uint8_t(g << 2 | g >> 4), uint8_t(r << 3 | r >> 2), 255};
}

// Weighted average, rounded down: 255 and 0 with weights 2 and 1 give 170. The result is opaque.
Bgra Mix(Bgra x, Bgra y, int wx, int wy) {
  int d = wx + wy;
  return Bgra{uint8_t((x.b * wx + y.b * wy) / d), uint8_t((x.g * wx + y.g * wy) / d),
              uint8_t((x.r * wx + y.r * wy) / d), 255};
}

// The four colours of a colour block; three-colour mode only where DXT1 allows it.
void ColourPalette(const uint8_t* block, bool allowThreeColour, Bgra palette[4]) {
  uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  palette[0] = Expand565(c0);
  palette[1] = Expand565(c1);
  // The order of the two raw 16-bit endpoints selects the mode, so equal endpoints mean three
  // colours where that is allowed.
  if (c0 > c1 || !allowThreeColour) {
    palette[2] = Mix(palette[0], palette[1], 2, 1);
    palette[3] = Mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1);
    palette[3] = Bgra{0, 0, 0, 0};
  }
}

void DecodeColours(const uint8_t* block, bool allowThreeColour, Bgra out[16]) {
  Bgra palette[4];
  ColourPalette(block, allowThreeColour, palette);
  uint32_t indices = Read32(block + 4);
  // Two bits per texel, the first texel lowest: texel 5 uses bits 10 and 11.
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const uint8_t* block, Bgra out[16]) {
  for (int i = 0; i < 16; ++i) {
    // Even texels take the low nibble: texel 5 is the high nibble of byte 2. Multiplying by 17
    // spreads 0..15 over 0..255.
    uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
    out[i].a = uint8_t(nibble * 17);
  }
}

void DecodeInterpolatedAlpha(const uint8_t* block, Bgra out[16]) {
  uint8_t a[8];
  a[0] = block[0];
  a[1] = block[1];
  // Endpoint order again selects the mode. 210 and 0 give six steps between them, 180 down to 30;
  // 0 and 100 give four, 20 to 80, plus fixed 0 and 255.
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
    a[6] = 0;
    a[7] = 255;
  }
  uint64_t bits = 0;
  // Gathered into one 48-bit number because the 3-bit indices cross byte borders, as texel 5 does
  // at bits 15 to 17.
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i].a = a[(bits >> (3 * i)) & 7];
}

void DecodeBlock(Format format, const uint8_t* block, Bgra out[16]) {
  if (format == Format::Dxt1) {
    DecodeColours(block, true, out);
    return;
  }
  // The colour half follows 8 bytes of alpha. It must be decoded first, since it writes whole
  // texels with alpha 255, which the alpha step then replaces.
  DecodeColours(block + 8, false, out);
  if (format == Format::Dxt2 || format == Format::Dxt3)
    DecodeExplicitAlpha(block, out);
  else
    DecodeInterpolatedAlpha(block, out);
}

}  // namespace

bool DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* pixels) {
  if (!IsBlockCompressed(format)) return false;
  uint32_t blockBytes = FormatUnitBytes(format);
  // Rounded up, so a width of 5 takes two blocks.
  uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
  Bgra texels[16];
  for (uint32_t by = 0; by < blocksHigh; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      DecodeBlock(format, blocks + (size_t(by) * blocksWide + bx) * blockBytes, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Blocks on the right and bottom edges can reach past the image; those texels are dropped,
        // as writing them would spill into the next row or past the buffer.
        if (x >= width || y >= height) continue;
        uint8_t* p = pixels + (size_t(y) * width + x) * 4;
        p[0] = texels[i].b;
        p[1] = texels[i].g;
        p[2] = texels[i].r;
        p[3] = texels[i].a;
      }
    }
  }
  return true;
}

}  // namespace d3d8
