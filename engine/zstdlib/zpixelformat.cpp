/*
 * Repacks a colour channel by channel, passing each value through an 8-bit intermediate. FromMasks
 * must have filled both layouts before Pack runs.
 */
#include "engine/zstdlib/zpixelformat.h"

namespace {

int LowestBit(u32 mask) { return __builtin_ctz(mask); }
int HighestBit(u32 mask) { return 31 - __builtin_clz(mask); }

// Shift left by n, right by -n: masks wider than 8 bits have a negative loss.
u32 ShiftBy(u32 value, int n) { return n >= 0 ? value << n : value >> -n; }

}  // namespace

void ZPixelFormat::FromMasks(Layout& layout, u32 red, u32 green, u32 blue, u32 alpha) {
  const u32 masks[Channels] = {red, green, blue, alpha};
  for (int c = 0; c < Channels; ++c) {
    u32 mask = masks[c];
    layout.mask[c] = mask;
    // The bit builtins are undefined for zero, hence the separate case for an absent channel.
    layout.shift[c] = mask ? LowestBit(mask) : 0;
    layout.loss[c] = mask ? 8 - (HighestBit(mask) - LowestBit(mask) + 1) : 8;
  }
}

u32 ZPixelFormat::Pack(u32 colour, bool invertAlpha) const {
  u32 result = 0;
  for (int c = 0; c < Channels; ++c) {
    // Low bits are filled with zeros: a full 5-bit channel, 31 with loss 3, becomes 248, not 255.
    u32 value = ShiftBy((colour & source.mask[c]) >> source.shift[c], source.loss[c]);
    if (c == Alpha && invertAlpha) value = 255 - value;
    result += ShiftBy(ShiftBy(value, -destination.loss[c]), destination.shift[c]) & destination.mask[c];
  }
  return result;
}
