// The Direct3D render window. It adopts the program's window, places and shows it, takes the
// window's messages into the key and mouse records and clips the cursor; its device is not made
// yet, so the window is never ready to draw and the frame draws nothing.
#pragma once

#include "engine/drawing/_wintel/zrenderwintel.h"

class ZRenderD3D : public ZRenderWintel {
 public:
  // May throw ZExceptionRender (see ZRenderWintel).
  ZRenderD3D(void* instance, PWindow* parentWindow) : ZRenderWintel(instance, parentWindow) {}

  // Keeps the window, sets it up under the system's window title ("Direct3D" without one), then
  // makes the device.
  virtual void AttachWindow(PWindow* window);
  void OnPaint(u32 value) override { (void)value; }
  // The new client size; in full screen the configured resolution.
  void OnResize(int width, int height) override;
  void InitDevice() override {}
};
