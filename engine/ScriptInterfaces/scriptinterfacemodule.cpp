#include "engine/ScriptInterfaces/scriptinterfacemodule.h"

#include "engine/Skein_Shared/skeinhostdataexchange.h"

ScriptInterfaceModule::ScriptInterfaceModule() {}

ScriptInterfaceModule::~ScriptInterfaceModule() {}

void ScriptInterfaceModule::Init() {}

void ScriptInterfaceModule::Shutdown() {}

void ScriptInterfaceModule::AddInterfaceValue(u32 geomRef, const char* typeName, const char* valueName,
                                              SkeinHostDataExchange_t* exchange) {
  if (exchange) exchange->AddReference(valueName, geomRef, typeName);
}
