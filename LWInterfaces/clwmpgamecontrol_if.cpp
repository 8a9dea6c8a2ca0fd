#include "LWInterfaces/clwmpgamecontrol_if.h"

#include "engine/system/zsyscom.h"

ScriptInterfaceMethods& CLWMPGameControl_if::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("CLWMPGameControl_if");
  return methods;
}

CLWMPGameControl_if::CLWMPGameControl_if() { Methods().Ensure(this); }

CLWMPGameControl_if::CLWMPGameControl_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void CLWMPGameControl_if::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void CLWMPGameControl_if::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, nullptr, 0);
}
