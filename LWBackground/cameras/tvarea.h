// The TV area of the broadcast: the 4:3 picture kept inside the screen. Its horizontal margin is the
// camera's Force-4:3 margin; a rectangle in TV fractions (origin top left) maps to a camera view
// rectangle that is squeezed into the area horizontally and turned bottom-up vertically.
#pragma once

#include "engine/camera/zcamera.h"

struct TVArea {
  float margin = 0.0f;
  float scale = 1.0f;  // 1 - 2 margin: the area's width as a share of the screen

  // The area as the render window and the global values lay it out now.
  static TVArea Current();
  // {x scale + margin, 1 - y - h, w scale, h}.
  ZViewRect Map(const ZViewRect& tv) const;
  // The whole TV area as a camera view rectangle.
  ZViewRect Full() const { return Map({0.0f, 0.0f, 1.0f, 1.0f}); }
  // Sets the camera's view rectangle to the mapped rectangle.
  void Place(ZCAMERA* camera, const ZViewRect& tv) const;
};
