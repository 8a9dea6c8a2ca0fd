// The engine's script-interface module: declares the engine interfaces to the script engine.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ScriptInterfaceModule : public ZDllBase {
public:
  ScriptInterfaceModule();
  ~ScriptInterfaceModule() override;

  void Init() override;
  void Shutdown() override;
};
