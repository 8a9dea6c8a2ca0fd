// The Direct3D renderer module. It does not draw yet; it shows the main window it will draw into.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ZCollisionBase;

class ZRenderD3DDll : public ZDllBase {
 public:
  ZRenderD3DDll();
  ~ZRenderD3DDll() override;
  void Init() override;

  // The scene's collision object, owned by the module; none until scenes bring collision data.
  ZCollisionBase* GetCollisionObject() { return m_collision; }
  void SetCollisionObject(ZCollisionBase* collision);

 private:
  ZCollisionBase* m_collision = nullptr;
};

extern "C" ZDllBase* CreateD3DDll();
