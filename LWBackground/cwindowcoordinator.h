// The window coordinator of a level: opens the level's in-game windows (the map, the options) one
// at a time and switches the play modes with them. One coordinator is a member of each level's
// controller, which hands out its address through the message "Msg_GetPtrToWindowCoordinator".
//
// All its fields are zero when it is made; this much of it is what the level controller needs.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CWindowCoordinator {
 public:
  CWindowCoordinator() = default;
  CWindowCoordinator(const CWindowCoordinator&) = delete;
  CWindowCoordinator& operator=(const CWindowCoordinator&) = delete;

  // The GeomRef of the window open through the coordinator; 0 while none is.
  u32 GetOpenWindow() const { return m_openWindow; }

 private:
  u32 m_openWindow = 0;
};
