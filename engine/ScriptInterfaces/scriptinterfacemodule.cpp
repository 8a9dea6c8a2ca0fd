#include "engine/ScriptInterfaces/scriptinterfacemodule.h"

ScriptInterfaceModule::ScriptInterfaceModule() {}

ScriptInterfaceModule::~ScriptInterfaceModule() {}

void ScriptInterfaceModule::Init() {}

void ScriptInterfaceModule::Shutdown() {}
