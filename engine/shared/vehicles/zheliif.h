// The script interface "Heli_if": a helicopter's flight settings (height, hover, roll, pitch and
// facing pulls), its look-at and attack targets and its rotor sound. Its 16 methods are followed by
// the mover interface's (16 to 47) and the geom interface's (48 on). Binding and saving:
// zmoveonsplineif.h.
#pragma once

#include "engine/shared/vehicles/zmoveonsplineif.h"

class ZHeli;

class ZHeliIf : public ZMoveOnSplineIf {
 public:
  static constexpr u32 MethodCapacity = 50;
  // The roll, pitch and facing pulls' speed limits: 2 degrees a second up to 60 degrees or a full
  // turn a second, in radians.
  static constexpr float MinTurnSpeed = 0.034906585f;
  static constexpr float MaxTiltSpeed = 1.0471976f;
  static constexpr float MaxFacingSpeed = 6.2831855f;

  // Bound to the vehicle (null: nothing); it answers while the geom is a ZHeli.
  explicit ZHeliIf(ZGEOM* geom);
  // Load constructor: the levels below, then this level's saved GeomRef.
  ZHeliIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Heli_if"; }
  // The levels below, then the vehicle's GeomRef once more.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void PlaceOnSpline(ScriptCall& c);
  void SetHeightTarget(ScriptCall& c);
  void SetHeightPullParams(ScriptCall& c);
  void SetHoverPullParams(ScriptCall& c);
  void SetHoverRange(ScriptCall& c);
  void SetRollPullParams(ScriptCall& c);
  void SetPitchPullParams(ScriptCall& c);
  void SetRollPitchTargets(ScriptCall& c);
  void SetFacingTurnParams(ScriptCall& c);
  void SetLookAtTarget(ScriptCall& c);
  void SetAttackMode(ScriptCall& c);
  void SetTarget(ScriptCall& c);
  void SetRotorPitch(ScriptCall& c);
  void StartRotor(ScriptCall& c);
  void StopRotor(ScriptCall& c);
  void GetHeightAboveGround(ScriptCall& c);
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkHeliIf();
