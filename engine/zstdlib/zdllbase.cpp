/*
 * Owns a copy of the module's name but never closes the handle.
 */
#include "engine/zstdlib/zdllbase.h"

#include <dlfcn.h>

#include "engine/zstdlib/zmalloc.h"

ZDllBase::~ZDllBase() {
  if (m_name) EngineFree(m_name);
}

void ZDllBase::SetModule(const char* name, void* moduleHandle) {
  if (m_name) EngineFree(m_name);
  m_name = EngineStrDup(name);
  m_module = moduleHandle;
}

void* ZDllBase::GetProcAddress(const char* functionName) {
  // On glibc a null handle means RTLD_DEFAULT, which would search the whole program.
  if (!m_module) return nullptr;
  return dlsym(m_module, functionName);
}
