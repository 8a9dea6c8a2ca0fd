#include "LWBackground/zosdedgeline.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"

void ZOSDEdgeLine::Layout(ZViewBase* view, ZCAMERA* camera) {
  // The line is placed before the icon layout so that the quads show it in this same draw.
  float width = 0.0f, height = 0.0f;
  LayoutSize(view, &width, &height);
  if (width > 0.0f) Place(int(width), int(height));
  ZOSDIcon::Layout(view, camera);
  SetColour(Colour, All);
}

void ZOSDEdgeLine::Place(int w, int h) {
  switch (m_side) {
    case 0:
      SetPosition(0, 0, All), SetSize(w, 1);
      break;
    case 1:
      SetPosition(0, h - 1, All), SetSize(w, 1);
      break;
    case 2:
      SetPosition(0, 0, All), SetSize(1, h);
      break;
    case 3:
      SetPosition(w - 1, 0, All), SetSize(1, h);
      break;
    default:
      break;
  }
}
