// The game's project-interface module: declares the game's script interfaces.
#pragma once

#include "engine/zstdlib/zdllbase.h"

class ZProjectIf : public ZDllBase {
 public:
  ZProjectIf();
  ~ZProjectIf() override;

  // Start and Stop are the module's Init and Shutdown.
  void Init() override { Start(); }
  void Shutdown() override { Stop(); }
  virtual void Start();
  virtual void Stop();
};

extern ZProjectIf* ProjectInterfacePtr;
