// The script interface "PMV_if": an armoured car's cannon target and fire, and a greeting for
// checking a script's binding. Its 3 methods are followed by the car interface's (3 to 12), the
// vehicle interface's (13 to 16), the mover interface's (17 to 48) and the geom interface's (49 on).
// Binding and saving: zmoveonsplineif.h.
#pragma once

#include "engine/shared/vehicles/zcarif.h"

class ZPmv;

class ZPmvIf : public ZCarIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the vehicle (null: nothing); it answers while the geom is a ZPmv.
  explicit ZPmvIf(ZGEOM* geom);
  // Load constructor: the levels below, then this level's saved GeomRef.
  ZPmvIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "PMV_if"; }
  // The levels below, then the vehicle's GeomRef once more.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void Hello(ScriptCall& c);
  void SetTarget(ScriptCall& c);
  void SetFiring(ScriptCall& c);
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkPmvIf();
