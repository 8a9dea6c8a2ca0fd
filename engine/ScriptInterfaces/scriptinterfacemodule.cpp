/*
 * Connects the engine's interface types, script events and console command to the script engine
 * and takes them out again. Init attaches the module first and then registers the types, the
 * events and the command. Shutdown undoes this except for the events, which stay registered until
 * the destructor runs.
 */
#include "engine/ScriptInterfaces/scriptinterfacemodule.h"

#include <new>

#include "engine/ScriptInterfaces/zscripteventcommand.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/skeinhostdataexchange.h"
#include "engine/system/zsysinterface.h"

extern "C" ScriptInterfaceModule* CreateScriptInterfaces() {
  return new (std::nothrow) ScriptInterfaceModule();
}

ScriptInterfaceModule::ScriptInterfaceModule() = default;

// The qualified call names the Shutdown that runs, since a derived class's part is already gone by
// now.
ScriptInterfaceModule::~ScriptInterfaceModule() {
  ScriptInterfaceModule::Shutdown();
  UnregisterEvents();
}

void ScriptInterfaceModule::Init() {
  ZDllBase::Init();
  if (!ScriptEngine) return;
  ScriptEngine->AttachModule(ModulePlace, this);
  m_factory.RegisterTypes(ScriptEngine);
  RegisterEvents();
  // The test on m_eventCommand keeps a repeated Init from adding a second command; Shutdown clears
  // the pointer, so a later Init makes a new one.
  if (SysInterface && !m_eventCommand) {
    m_eventCommand = std::make_unique<ZScriptEventCommand>();
    SysInterface->RegisterConsoleCommand(m_eventCommand.get());
  }
}

// One table serves registration and removal, so a name is removed with the same factory it was
// added with. Several names share a factory: ObjectVisible and ObjectNotVisible both use m_int.
void ScriptInterfaceModule::ForEachEvent(const EventVisitor& visit) {
  const struct {
    const char* name;
    ScriptEventArgsFactory_t* factory;
  } events[] = {
      {"se_projectileHit", &m_projectileHit},
      {"LNKANIMEND", &m_animId},
      {"ObjectVisible", &m_int},
      {"ObjectNotVisible", &m_int},
      {"CheckInsideEnter", &m_none},
      {"CheckInsideLeave", &m_none},
      {"PATHERROR", &m_bool},
      {"PATHFINISHED", &m_none},
      {"PATHCANCELED", &m_bool},
      {"PATHREQUEST", &m_none},
      {"PATHNOTIFY", &m_none},
      {"Activate", &m_none},
      {"Deactivate", &m_none},
      {"NewInitialPosDir", &m_none},
      {"ReloadDone", &m_none},
      {"Reload", &m_none},
      {"TargetForVehicle", &m_vehicleTarget},
      {"NotTargetForVehicle", &m_vehicleTarget},
  };
  for (const auto& event : events) visit(event.name, event.factory);
}

void ScriptInterfaceModule::RegisterEvents() {
  ForEachEvent([](const char* name, ScriptEventArgsFactory_t* factory) {
    ScriptEngine->RegisterEvent(name, factory);
  });
}

// The factories are members: the script engine must not keep them past the module.
void ScriptInterfaceModule::UnregisterEvents() {
  if (!ScriptEngine) return;
  ForEachEvent([](const char* name, ScriptEventArgsFactory_t* factory) {
    ScriptEngine->UnregisterEvent(name, factory);
  });
}

void ScriptInterfaceModule::Shutdown() {
  // The system interface was given a raw pointer, so the command is taken out before reset frees
  // it.
  if (m_eventCommand && SysInterface) SysInterface->UnregisterConsoleCommand(m_eventCommand.get());
  m_eventCommand.reset();
  m_factory.ShutdownTypes();
  // If another module holds the place by now, it is left attached.
  if (ScriptEngine && ScriptEngine->GetModule(ModulePlace) == this) ScriptEngine->DetachModule(ModulePlace);
}

void ScriptInterfaceModule::AddReferenceValue(u32 value, const char* typeName, const char* valueName,
                                              SkeinHostDataExchange_t* exchange) {
  if (exchange) exchange->AddReference(valueName, value, typeName);
}

void ScriptInterfaceModule::AddScriptReference(u32 value, const char* typeName, const char* valueName,
                                               SkeinHostDataExchange_t* exchange) {
  AddReferenceValue(value, typeName, valueName, exchange);
}
