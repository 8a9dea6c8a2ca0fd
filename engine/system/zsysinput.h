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

  // Bit 0: game-pad mode (option "GamepadMode"), the alternate controller layout.
  u32 GetModeWord() const { return m_mode; }
  void SetModeWord(u32 mode) { m_mode = mode; }

 protected:
  u32 m_mode = 0;
};

extern ZSysInput* SysInput;
