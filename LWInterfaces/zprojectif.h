// The game's project-interface module: declares the game's script interfaces at module place 1 of
// the script engine and creates their objects through its factory by type name.
#pragma once

#include <span>

#include "engine/ScriptInterfaces/scriptinterfacefactory.h"
#include "engine/zstdlib/zdllbase.h"

// The game's script interface types in declaration order. The names are those of the script type
// library compiled scripts are checked against: the spelling stays as declared ("Pmv_If"); the
// factory matches any spelling without regard to case.
std::span<const ScriptInterfaceType> GameInterfaceTypes();

// The game's factory: the game's types, declared with no bound handle type.
class LWScriptFactory : public ScriptInterfaceFactory {
 public:
  LWScriptFactory() : ScriptInterfaceFactory(GameInterfaceTypes()) {}

  void RegisterTypes(ZScriptDll* engine) { ScriptInterfaceFactory::RegisterTypes(engine, nullptr); }
};

class ZProjectIf : public ZDllBase {
 public:
  // Module place of the game's interfaces in the script engine.
  static constexpr int ModulePlace = 1;

  ZProjectIf();
  ~ZProjectIf() override;

  // Start and Stop are the module's Init and Shutdown.
  void Init() override { Start(); }
  void Shutdown() override { Stop(); }
  // Attaches at place 1 and, on the first start, declares the types; nothing without a script
  // engine.
  virtual void Start();
  // Leaves place 1 when it holds it.
  virtual void Stop();

  LWScriptFactory* GetFactory() { return &m_factory; }

 private:
  LWScriptFactory m_factory;
  bool m_started = false;
};

extern ZProjectIf* ProjectInterfacePtr;
