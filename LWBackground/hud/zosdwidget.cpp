/*
 * Measures the pixel area for widget layout, preferring a viewport with positive width and height,
 * then the render window, and leaving both outputs zero otherwise.
 */
#include "LWBackground/zosdwidget.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"

void ZOSDWidget::LayoutSize(ZViewBase* view, float* width, float* height) {
  *width = *height = 0.0f;
  if (!view) return;
  const ZViewport& port = view->GetViewport();
  if (port.right > port.left && port.bottom > port.top) {
    *width = float(port.right - port.left);
    *height = float(port.bottom - port.top);
  } else if (ZRenderDraw* window = view->GetRenderWindow()) {
    *width = float(window->GetWidth());
    *height = float(window->GetHeight());
  }
}
