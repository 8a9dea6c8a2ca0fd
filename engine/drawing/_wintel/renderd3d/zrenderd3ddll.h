// The Direct3D renderer module. It does not draw yet; it shows the main window it will draw into.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ZRenderD3DDll : public ZDllBase {
 public:
  ZRenderD3DDll();
  void Init() override;
};

extern "C" ZDllBase* CreateD3DDll();
