// The engine's script-interfaces module: it makes the engine's interface types and script events
// known to the script engine. It owns the interface factory and the nine event-argument factories;
// Init attaches it to the script engine as module place 0 (the game's project module takes place
// 1), registers the types and the eighteen engine events and the console command "ScriptEvent";
// Shutdown deletes the global interface instances, removes the command and detaches it. The system interface
// makes it right after the script engine and deletes it before.
#pragma once

#include <functional>
#include <memory>

#include "engine/ScriptInterfaces/eventargs.h"
#include "engine/ScriptInterfaces/scriptinterfacefactory.h"
#include "engine/zstdlib/zdllbase.h"

class SkeinHostDataExchange_t;
class ZScriptEventCommand;

class ScriptInterfaceModule : public ZDllBase {
 public:
  // Module place of the engine's interfaces in the script engine.
  static constexpr int ModulePlace = 0;

  ScriptInterfaceModule();
  // Runs the Shutdown steps again (nothing further after a Shutdown), takes its event factories out
  // of the script engine, then frees the factories.
  ~ScriptInterfaceModule() override;

  // The system releases this module itself, not in its sweep over the module list.
  bool GetDllFlag() override { return false; }
  // Attaches to the script engine (ScriptEngine) at place 0 and registers the interface types, the
  // engine events and the console command; nothing without a script engine.
  void Init() override;
  // The global interfaces' instances and the console command go; the module leaves place 0 when it
  // holds it.
  void Shutdown() override;
  // Scene pops change nothing here: interfaces resolve their references on every call.
  void PopScene() override {}

  // Adds to the exchange a reference entry called valueName of the interface type holding the value
  // (a GeomRef); nothing for a null exchange.
  virtual void AddReferenceValue(u32 value, const char* typeName, const char* valueName,
                                 SkeinHostDataExchange_t* exchange);
  // The same; the geom code gives a script its "<ThisGeomRef>" of type "Geom_If" through it.
  virtual void AddScriptReference(u32 value, const char* typeName, const char* valueName,
                                  SkeinHostDataExchange_t* exchange);

  ScriptInterfaceFactory* GetInterfaceFactory() { return &m_factory; }

 private:
  using EventVisitor = std::function<void(const char* name, ScriptEventArgsFactory_t* factory)>;
  // The engine events with their factories, in registration order.
  void ForEachEvent(const EventVisitor& visit);
  void RegisterEvents();
  void UnregisterEvents();

  ScriptInterfaceFactory m_factory{EngineInterfaceTypes()};
  EventArgsProjectileHit m_projectileHit;
  EventArgsNone m_none;
  EventArgsAnimId m_animId;
  EventArgsValues m_values;
  EventArgsInt m_int;
  EventArgsSceneRef m_sceneRef;
  EventArgsString m_string;
  EventArgsBool m_bool;
  EventArgsVehicleTarget m_vehicleTarget;
  std::unique_ptr<ZScriptEventCommand> m_eventCommand;
};

// The program's export: a new, not yet initialised module; null when it cannot be allocated.
extern "C" ScriptInterfaceModule* CreateScriptInterfaces();
