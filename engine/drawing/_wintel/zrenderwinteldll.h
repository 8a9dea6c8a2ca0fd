// The layer of the renderer module between the drawing core's module base and the device module:
// what every renderer module of this platform needs whatever its graphics interface. It makes the
// scene's collision object (a ZStripColiTreeCompiled, owned by the module base, made on first
// request) and has every render window release its views.
#pragma once

#include "engine/drawing/zrenderbasedll.h"

class ZRenderWintelDll : public ZRenderBaseDll {
 public:
  // The collision object, made on first use; null when it cannot be made (the next call tries
  // again).
  ZCollisionBase* CreateCollisionObject() override;
  // Every render window of the system interface's list, first to last, releases its views.
  void ReleaseRenderViews() override;
};
