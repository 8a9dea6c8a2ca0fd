/*
 * Fits TV rectangles between the side margins: a margin of 0.125 gives a scale of 0.75, and x 0.5
 * stays 0.5.
 */
#include "LWBackground/tvarea.h"

TVArea TVArea::Current() {
  const float margin = Force43Margin();
  return {margin, 1.0f - 2.0f * margin};
}

ZViewRect TVArea::Map(const ZViewRect& tv) const {
  // A y of 0.1 with a height of 0.2 becomes 0.7 from the bottom.
  return {tv.x * scale + margin, 1.0f - tv.y - tv.h, tv.w * scale, tv.h};
}

void TVArea::Place(ZCAMERA* camera, const ZViewRect& tv) const {
  const ZViewRect rect = Map(tv);
  camera->SetViewRect(rect.x, rect.y, rect.w, rect.h);
}
