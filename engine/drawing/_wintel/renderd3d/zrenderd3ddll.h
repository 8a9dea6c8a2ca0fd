// The Direct3D renderer module. It does not draw yet; it shows the main window it will draw into.
#pragma once

#include "engine/drawing/zrenderbasedll.h"

class ZRenderD3DDll : public ZRenderBaseDll {
 public:
  ZRenderD3DDll();
  ~ZRenderD3DDll() override;

  void Init() override;
  // A render window of the base kind over the main window.
  ZRenderDraw* CreateRenderWindow(void* window) override;
};

extern "C" ZDllBase* CreateD3DDll();
