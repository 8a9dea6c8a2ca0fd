// The script interface "Engine_If": the engine's global services to scripts. Time-stamped debug
// printing, the engine clock in seconds, the system's random generator, the program-wide value
// store (GlobalCom, whose values outlive every scene) and message ids by name.
//
// One global instance is shared by every script and keeps no state of its own. Without a system
// interface or an engine database the clock and random draws answer 0 and message ids are 0.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class CSharedCom;

class ZScriptEngineInterface_t : public ZScriptGlobalInterface<ZScriptEngineInterface_t> {
 public:
  static constexpr u32 MethodCapacity = 50;
  // The class's method array is filled on first use.
  ZScriptEngineInterface_t();
  // Load constructor: the saved reference count.
  ZScriptEngineInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the 19 methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Engine_If"; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void ScriptPrint(ScriptCall& c);
  void GetEngineTime(ScriptCall& c);
  void GetRandom(ScriptCall& c);
  void GetRandomSigned(ScriptCall& c);
  void GetGlobalInt(ScriptCall& c);
  void GetGlobalFloat(ScriptCall& c);
  void GetGlobalString(ScriptCall& c);
  void SetGlobalInt(ScriptCall& c);
  void SetGlobalString(ScriptCall& c);
  void SetGlobalFloat(ScriptCall& c);
  void GetMessageId(ScriptCall& c);
  void ToInt(ScriptCall& c);
  void ForwardToScriptEngine(ScriptCall& c);
  void Unsupported(ScriptCall& c);
  void Unimplemented(ScriptCall& c);
  void ZeroFirstArgument(ScriptCall& c);

  // The program-wide value store of the engine database; null without one.
  static CSharedCom* Globals();
  // The print text of a value: a number formatted by the script host, an object's text. Another
  // kind raises "Not yet supported" and answers false.
  static bool FormatValue(ScriptValue_t& value, char* buffer, size_t capacity);
};
