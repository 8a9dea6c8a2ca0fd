// The script interface "Tank_if": placing and driving a tank, its turret weapons and its sounds.
// Its 11 methods are followed by the vehicle interface's (11 to 14), the mover interface's (15 to
// 46) and the geom interface's (47 on). Binding and saving: zmoveonsplineif.h.
#pragma once

#include "engine/shared/vehicles/zvehicleif.h"

class ZTank;

class ZTankIf : public ZVehicleIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the vehicle (null: nothing); it answers while the geom is a ZTank.
  explicit ZTankIf(ZGEOM* geom);
  // Load constructor: the levels below, then this level's saved GeomRef.
  ZTankIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Tank_if"; }
  // The levels below, then the vehicle's GeomRef once more.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void PlaceOnSpline(ScriptCall& c);
  void SetMachineGunTarget(ScriptCall& c);
  void SetCannonTarget(ScriptCall& c);
  void SetMachineGunFire(ScriptCall& c);
  void SetCannonFire(ScriptCall& c);
  void NoOperation(ScriptCall& c);
  void TurnToGeom(ScriptCall& c);
  void DriveTo(ScriptCall& c);
  void PlayStartSound(ScriptCall& c);
  void PlayStopSound(ScriptCall& c);
  void PlaySpeedSound(ScriptCall& c);
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkTankIf();
