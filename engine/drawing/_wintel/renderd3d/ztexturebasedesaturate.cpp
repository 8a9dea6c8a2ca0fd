// Desaturation of textures: 32-bit texels channel by channel, and DXT blocks through their two
// endpoint colours, with the index bits kept as they are.
#include <cstring>
#include <utility>

#include "engine/drawing/_wintel/renderd3d/zdxtdecode.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr float ByteToUnit = 0.003921569f;

// An amount outside 0 to 1 can push the result past either end of the unit range, so it is clamped
// before the cast to int.
int Channel(float luminance, int value, float amount) {
  float x = luminance + (float(value) * ByteToUnit - luminance) * amount;
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  return int(255.0f * x);
}

// Goes from 5-6-5 bits to 8 per channel and back, dropping the low bits: 154, 27, 27 packs to
// 0x98C3.
u16 DesaturatedColour(u16 colour, float amount) {
  ZColourRGB rgb;
  DXTExpandColour(colour, rgb.red, rgb.green, rgb.blue);
  Desaturate(rgb, amount);
  return u16((rgb.red & 0xF8) << 8 | (rgb.green & 0xFC) << 3 | rgb.blue >> 3);
}

// Desaturates the 8-byte colour block at block.
void DesaturateColourBlock(u8* block, float amount) {
  u16 c0, c1;
  memcpy(&c0, block, 2);
  memcpy(&c1, block + 2, 2);
  u16 n0 = DesaturatedColour(c0, amount);
  u16 n1 = DesaturatedColour(c1, amount);
  // In DXT1 the order of the endpoints selects the block's mode, and rounding can reverse two
  // close colours, so the old order is restored.
  bool swap = (c0 >= c1) ? n0 < n1 : n0 > n1;
  if (swap) std::swap(n0, n1);
  memcpy(block, &n0, 2);
  memcpy(block + 2, &n1, 2);
  if (n0 == n1) memset(block + 4, 0, 4);
}

}  // namespace

// The luminance is taken before any channel is overwritten. Pure red 255, 0, 0 has luminance
// 0.2125, so amount 0 gives 54, 54, 54 and amount 0.5 gives 154, 27, 27.
void Desaturate(ZColourRGB& colour, float amount) {
  float luminance = 0.2125f * float(colour.red) * ByteToUnit + 0.7154f * float(colour.green) * ByteToUnit +
                    0.0721f * float(colour.blue) * ByteToUnit;
  colour.red = Channel(luminance, colour.red, amount);
  colour.green = Channel(luminance, colour.green, amount);
  colour.blue = Channel(luminance, colour.blue, amount);
}

void ZTextureBase::Desaturate(float amount) {
  (void)amount;
  Z_CHECK(!"a texture of this format cannot be desaturated");
}

void ZTextureRGBA::Desaturate(float amount) {
  for (ZTextureLevel& level : m_levels) {
    // Steps over whole texels only; the fourth byte, alpha, is not written.
    for (size_t at = 0; at + 4 <= level.data.size(); at += 4) {
      ZColourRGB rgb{level.data[at], level.data[at + 1], level.data[at + 2]};
      ::Desaturate(rgb, amount);
      level.data[at] = u8(rgb.red);
      level.data[at + 1] = u8(rgb.green);
      level.data[at + 2] = u8(rgb.blue);
    }
  }
}

void ZTextureDXT::Desaturate(float amount) {
  // The colour block is the last 8 bytes: offset 0 in DXT1, offset 8 in DXT3, after the alpha
  // bits.
  size_t colourAt = m_blockBytes - 8;
  for (ZTextureLevel& level : m_levels)
    for (size_t at = 0; at + m_blockBytes <= level.data.size(); at += m_blockBytes)
      DesaturateColourBlock(level.data.data() + at + colourAt, amount);
}
