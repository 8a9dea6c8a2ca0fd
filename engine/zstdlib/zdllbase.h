// Base of the engine's module objects (renderer, sound, script engine, script interfaces). All
// modules are linked into the program; a module handle is only kept for modules that could live in
// a library of their own.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZDllBase {
 public:
  ZDllBase() = default;
  ZDllBase(const ZDllBase&) = delete;
  ZDllBase& operator=(const ZDllBase&) = delete;
  virtual ~ZDllBase();

  virtual bool GetDllFlag() { return true; }
  virtual void ModuleHookA() {}
  virtual void Init() {}
  virtual void Shutdown() {}
  virtual void PushScene(const char* sceneName) { (void)sceneName; }
  virtual void PopScene() {}
  virtual void ModuleHookB() {}
  virtual void ModuleHookC() {}
  virtual void ModuleHookD() {}
  virtual void ModuleHookE() {}
  // Has every render window release its views; the renderer module does it, others have none.
  virtual void ReleaseRenderViews() {}
  virtual void SetModule(const char* name, void* moduleHandle);
  virtual void* GetProcAddress(const char* functionName);

  const char* GetModuleName() const { return m_name; }
  void* GetModuleHandle() const { return m_module; }
  void ClearModuleHandle() { m_module = nullptr; }

 private:
  char* m_name = nullptr;
  void* m_module = nullptr;
};
