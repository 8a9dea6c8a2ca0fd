/*
 * Makes the engine module, whose Init installs a new engine database in the system interface and
 * whose Shutdown takes it out again; without that interface both do nothing.
 */
#include "engine/enginedata/zenginemodule.h"

#include <new>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"

extern "C" ZDllBase* CreateEngineModule() { return new (std::nothrow) ZEngineModule(); }

void CreateEngineDataBase() {
  if (!SysInterface) return;
  SysInterface->SetEngine(new (std::nothrow) ZEngineDataBase(SysInterface->GetDefaultScene()));
}

void ZEngineModule::Init() { CreateEngineDataBase(); }

void ZEngineModule::Shutdown() {
  if (SysInterface) SysInterface->SetEngine(nullptr);
}
