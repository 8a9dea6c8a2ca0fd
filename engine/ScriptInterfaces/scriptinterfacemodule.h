// The engine's script-interface module: declares the engine interfaces to the script engine.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class SkeinHostDataExchange_t;

class ScriptInterfaceModule : public ZDllBase {
 public:
  ScriptInterfaceModule();
  ~ScriptInterfaceModule() override;

  void Init() override;
  void Shutdown() override;

  // Binds the named value of the interface type to the geom in the values handed to its script.
  virtual void AddInterfaceValue(u32 geomRef, const char* typeName, const char* valueName,
                                 SkeinHostDataExchange_t* exchange);
};
