// The game's toolbox for level scripts, script type "LWTools_If": one shared instance (kind 1) that
// every script reaches by the type name. Besides its methods it keeps caches that belong to the
// running scene: the formation controller, the scene object "TrackLinkObjects" and the flags found
// so far. They are kept as GeomRefs and resolved again (class-checked) on use, so a cache never
// names a deleted object; the project interface clears them whenever a scene begins.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class CLWTools_if : public ZScriptGlobalInterface<CLWTools_if> {
 public:
  static constexpr u32 MethodCapacity = 53;
  static constexpr u32 FlagCacheSize = 4;

  // The class's method array is filled on first use.
  CLWTools_if();
  // Load constructor: the saved reference count; the caches start empty.
  CLWTools_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the class's methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "LWTools_If"; }

  // Forgets every per-scene cache: no formation controller, no tracked objects, no flags.
  void ClearSceneCaches();

  u32 GetFormationControllerRef() const { return m_formationControllerRef; }
  void SetFormationControllerRef(u32 ref) { m_formationControllerRef = ref; }
  u32 GetTrackedObjectsRef() const { return m_trackedObjectsRef; }
  void SetTrackedObjectsRef(u32 ref) { m_trackedObjectsRef = ref; }
  u32 GetFlagCount() const { return m_flagCount; }
  // Flag i of the cache; 0 at or past the count.
  u32 GetFlagRef(u32 i) const { return i < m_flagCount ? m_flagRefs[i] : 0; }
  // Adds a flag while the cache has room; false when it is full.
  bool AddFlagRef(u32 ref);

  static ScriptInterfaceMethods& Methods();

 private:
  u32 m_formationControllerRef = 0;
  u32 m_trackedObjectsRef = 0;
  u32 m_flagCount = 0;
  u32 m_flagRefs[FlagCacheSize] = {};
};
