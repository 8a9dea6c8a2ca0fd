// The script interface "Vehicle_If": a spline mover that drives forward or backward, keeps a script
// value and may hand its temporary stops on to its script. Its 4 methods are followed by the mover
// interface's (4 to 35) and the geom interface's (36 on). Binding and saving: zmoveonsplineif.h.
#pragma once

#include "engine/shared/vehicles/zmoveonsplineif.h"

class ZVehicle;

class ZVehicleIf : public ZMoveOnSplineIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the vehicle (null: nothing); it answers while the geom is a ZVehicle.
  explicit ZVehicleIf(ZGEOM* geom);
  // Load constructor: the levels below, then this level's saved GeomRef.
  ZVehicleIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Vehicle_If"; }
  // The levels below, then the vehicle's GeomRef once more.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void DriveForwardTo(ScriptCall& c);
  void DriveBackwardTo(ScriptCall& c);
  void SetScriptValue(ScriptCall& c);
  void SetForwardStops(ScriptCall& c);
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkVehicleIf();
