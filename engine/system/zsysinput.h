// The input system: keyboard, mouse and game controllers.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSysInput {
public:
  ZSysInput();
  virtual ~ZSysInput();

  virtual void Update() {}
  virtual void ReleaseDevices() {}
};

extern ZSysInput* SysInput;
