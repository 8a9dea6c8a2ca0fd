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

 private:
  static const ScriptMethodDef s_methodDefs[];

  // Outside a multiplayer scene (no controller) or for a team id outside 3-6 a method writes
  // nothing and answers zeros.
  void GetTeamInfo(ScriptCall& c);
  void GetTimeSettings(ScriptCall& c);
  void SetGameOver(ScriptCall& c);
  void SetTeamOnHill(ScriptCall& c);
  // A negative time leaves its value alone; both timer modes are always written.
  void SetTimes(ScriptCall& c);
  // A point limit not negative sets point mode, then a kill limit not negative kill mode.
  void SetLimit(ScriptCall& c);
  void IsHero(ScriptCall& c);
  // Points to the killer's player score when it is a hero, and to its team's points.
  void AddKillPoints(ScriptCall& c);
  // a, b, c to a hero's three counters; b + c to its team's kills and a to the team's counter.
  void AddStats(ScriptCall& c);
};
