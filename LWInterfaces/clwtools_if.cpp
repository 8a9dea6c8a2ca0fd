#include "LWInterfaces/clwtools_if.h"

#include "engine/system/zsyscom.h"

ScriptInterfaceMethods& CLWTools_if::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("CLWTools_if");
  return methods;
}

CLWTools_if::CLWTools_if() { Methods().Ensure(this); }

CLWTools_if::CLWTools_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*) : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void CLWTools_if::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void CLWTools_if::RegisterMethods(OpaqueMethodList_t* list) { Methods().Register(list, this, nullptr, 0); }

void CLWTools_if::ClearSceneCaches() {
  m_formationControllerRef = 0;
  m_trackedObjectsRef = 0;
  m_flagCount = 0;
  for (u32& ref : m_flagRefs) ref = 0;
}

bool CLWTools_if::AddFlagRef(u32 ref) {
  if (m_flagCount >= FlagCacheSize) return false;
  m_flagRefs[m_flagCount++] = ref;
  return true;
}
