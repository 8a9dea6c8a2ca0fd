// The Direct3D renderer module. It does not draw yet: it shows the main window it will draw into,
// gives it a render window of the base kind, and makes the scene's collision object.
#pragma once

#include "engine/drawing/zrenderbasedll.h"

class ZRenderD3DDll : public ZRenderBaseDll {
 public:
  ZRenderD3DDll();

  // The options, then the main window is shown.
  void Init() override;
  // A render window of the base kind over the main window.
  ZRenderDraw* CreateRenderWindow(void* window) override;
  ZCollisionBase* CreateCollisionObject() override;
};

extern "C" ZDllBase* CreateD3DDll();
