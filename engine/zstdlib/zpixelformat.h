// Conversion of a colour between two channel layouts given by bit masks (red, green, blue, alpha).
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZPixelFormat {
 public:
  enum Channel { Red, Green, Blue, Alpha, Channels };

  struct Layout {
    u32 mask[Channels];
    int shift[Channels];  // trailing zero bits of the mask
    int loss[Channels];   // 8 minus the width of the mask; 8 for an absent channel
  };

  static void FromMasks(Layout& layout, u32 red, u32 green, u32 blue, u32 alpha);

  // Converts a colour from the source layout to the destination layout; with invertAlpha the
  // alpha value is replaced by 255 minus it.
  u32 Pack(u32 colour, bool invertAlpha) const;

  Layout source{};
  Layout destination{};
};
