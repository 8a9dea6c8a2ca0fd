#include "engine/system/zsysinterface.h"

ZSysInterface* SysInterface = nullptr;
ZScriptDll* ScriptEngine = nullptr;
ScriptInterfaceModule* ScriptInterfaces = nullptr;

ZSysInterface::ZSysInterface() { SysInterface = this; }

ZSysInterface::~ZSysInterface() {
  if (SysInterface == this) SysInterface = nullptr;
}

bool ZSysInterface::GetOption(const char*, zstring*) { return false; }

ZSysInterfacePack::ZSysInterfacePack() {}
