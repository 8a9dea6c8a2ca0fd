/*
 * Grows one bounding box around the pixels of a picture that pass the colour test.
 */
#include "tests/common/focusmark.h"

#include <algorithm>

bool FocusMark::Coloured(TgaPicture::Rgb c) {
  // For (255, 200, 40), green must lie between 153 and 229 and blue below 102.
  return c.r > 120 && c.g > c.r * 6 / 10 && c.g < c.r * 9 / 10 && c.b < c.r * 4 / 10;
}

FocusMark FocusMark::In(const TgaPicture& picture) {
  FocusMark m;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (!Coloured(picture.At(x, y))) continue;
      m.left = std::min(m.left, x), m.right = std::max(m.right, x);
      m.top = std::min(m.top, y), m.bottom = std::max(m.bottom, y);
    }
  return m;
}
