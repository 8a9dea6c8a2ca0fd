// The Direct3D renderer module. It does not draw yet; it shows the main window it will draw into.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ZCollisionBase;
class ZPrimControlBase;

class ZRenderD3DDll : public ZDllBase {
 public:
  ZRenderD3DDll();
  ~ZRenderD3DDll() override;
  void Init() override;

  // The scene's collision object, owned by the module; none until scenes bring collision data.
  ZCollisionBase* GetCollisionObject() { return m_collision; }
  void SetCollisionObject(ZCollisionBase* collision);
  // The primitive control, owned by the module; none until scenes bring primitives.
  ZPrimControlBase* GetPrimControl() { return m_primControl; }
  void SetPrimControl(ZPrimControlBase* control);

 private:
  ZCollisionBase* m_collision = nullptr;
  ZPrimControlBase* m_primControl = nullptr;
};

extern "C" ZDllBase* CreateD3DDll();
