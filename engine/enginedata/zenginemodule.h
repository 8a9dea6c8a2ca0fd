// The engine module: the module object that creates the engine database for the scene named by the
// options and installs it in the system interface.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ZEngineModule : public ZDllBase {
 public:
  // The system's shutdown sweep over its module list must not delete the engine module.
  bool GetDllFlag() override { return false; }
  void Init() override;
  void Shutdown() override;
};

extern "C" ZDllBase* CreateEngineModule();
// The module's Init: makes the database for the start-up scene and installs it (null when it could
// not be made).
void CreateEngineDataBase();
