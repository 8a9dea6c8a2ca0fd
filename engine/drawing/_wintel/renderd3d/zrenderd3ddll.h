// The Direct3D renderer module. It does not draw yet: it shows the main window, gives it the
// Direct3D render window (which places it and takes its messages) and makes the scene's collision
// object through the Windows module layer.
#pragma once

#include "engine/drawing/_wintel/zrenderwinteldll.h"

class ZRenderD3DDll : public ZRenderWintelDll {
 public:
  ZRenderD3DDll();

  // The options, then the main window is shown.
  void Init() override;
  // The Direct3D render window over the main window. A window that cannot be set up is a fatal
  // error naming why.
  ZRenderDraw* CreateRenderWindow(void* window) override;
};

extern "C" ZDllBase* CreateD3DDll();
