// The Direct3D renderer module. It does not draw yet; it shows the main window it will draw into.
#pragma once

#include "engine/drawing/zrenderbasedll.h"

class ZPrimControlBase;

class ZRenderD3DDll : public ZRenderBaseDll {
 public:
  ZRenderD3DDll();
  ~ZRenderD3DDll() override;

  void Init() override;
  // A render window of the base kind over the main window.
  ZRenderDraw* CreateRenderWindow(void* window) override;

  // The primitive control, owned by the module; none until scenes bring primitives.
  ZPrimControlBase* GetPrimControl() { return m_primControl; }
  void SetPrimControl(ZPrimControlBase* control);

 private:
  ZPrimControlBase* m_primControl = nullptr;
};

extern "C" ZDllBase* CreateD3DDll();
