// The script interface "Car_If": placing a car on its path, driving it to a parameter and its
// one-shot sounds. Its 10 methods are followed by the vehicle interface's (10 to 13), the mover
// interface's (14 to 45) and the geom interface's (46 on). Binding and saving: zmoveonsplineif.h.
#pragma once

#include "engine/shared/vehicles/zvehicleif.h"

class ZCar;

class ZCarIf : public ZVehicleIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the vehicle (null: nothing); it answers while the geom is a ZCar.
  explicit ZCarIf(ZGEOM* geom);
  // Load constructor: the levels below, then this level's saved GeomRef.
  ZCarIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Car_If"; }
  // The levels below, then the vehicle's GeomRef once more.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void PlaceOnSpline(ScriptCall& c);
  void DriveTo(ScriptCall& c);
  void PlayStartSound(ScriptCall& c);
  void PlayStopSound(ScriptCall& c);
  void PlaySpeedSound(ScriptCall& c);
  void PlayAirSound(ScriptCall& c);
  void PlayGearSound(ScriptCall& c);
  void EmptyHook(ScriptCall& c);
  void SetSkidPitch(ScriptCall& c);
  void SetScrambleSound(ScriptCall& c);
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkCarIf();
