// Where a screenshot of the menus shows the focus: the pixels in the focus colour (255, 200, 40),
// which the focus pulse fades to no less than about half.
#pragma once

#include "tests/common/programrun.h"

struct FocusMark {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;

  // The bounds of the picture's pixels in the focus colour; none found when it has none.
  static FocusMark In(const TgaPicture& picture);
  static bool Coloured(TgaPicture::Rgb c);
  bool Found() const { return right >= 0; }
  int Columns() const { return right - left + 1; }
};
