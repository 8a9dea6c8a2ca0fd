// The multiplayer game-control interface for king-of-the-hill scripts, script types
// "GameController_If" and "LWMPGameCtrl_if": one shared instance (kind 1) whichever name a script
// asks for. It keeps no state: the match lives in the level's multiplayer controller.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class CLWMPGameControl_if : public ZScriptGlobalInterface<CLWMPGameControl_if> {
 public:
  static constexpr u32 MethodCapacity = 50;

  // The class's method array is filled on first use.
  CLWMPGameControl_if();
  // Load constructor: the saved reference count.
  CLWMPGameControl_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the class's methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "GameController_If"; }

  static ScriptInterfaceMethods& Methods();
};
