// The input system: keyboard, mouse and game controllers.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSysInput {
 public:
  ZSysInput();
  virtual ~ZSysInput();

  virtual void Update() {}
  virtual void ReleaseDevices() {}
  // The window gained or lost focus (and the engine started): take or give back the devices.
  virtual void AcquireAll() {}
  virtual void UnacquireAll() {}
};

extern ZSysInput* SysInput;
