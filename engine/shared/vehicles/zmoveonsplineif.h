// The script interface "MoveOnSpline_if": how a level script drives one spline mover (speeds, path,
// destination, sounds, wreck and respawn, sight reports). It is the root of the vehicle interfaces;
// "Vehicle_If", "Car_If", "PMV_if", "Tank_if" and "Heli_if" derive from it and reach its 32 methods
// by the dispatch's fall-back, after their own. Past its methods come the geom interface's.
//
// The vehicle is kept as a GeomRef apart from the geom interface's own (which SetContext moves) and
// resolved on every call; each level answers only while it resolves to a geom of the level's class.
// A vehicle that is gone or of another class leaves every method with its default results (0, 0.0).
//
// The saved record is the geom interface's, then the vehicle's GeomRef once per interface level
// (the record's layout is what stored games hold); loading keeps the last one read.
#pragma once

#include "engine/ScriptInterfaces/zgeomif.h"

class ZMoveOnSpline;

class ZMoveOnSplineIf : public ZGeomIf {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the vehicle (null: nothing).
  explicit ZMoveOnSplineIf(ZGEOM* geom);
  // Load constructor: the geom part, then this level's saved GeomRef.
  ZMoveOnSplineIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "MoveOnSpline_if"; }
  // The geom part, then the vehicle's GeomRef.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound vehicle's reference, whether it resolves or not.
  u32 GetVehicleRef() const { return m_vehicleRef; }
  static ScriptInterfaceMethods& Methods();

 protected:
  // The bound vehicle when it resolves to a geom of class V; null otherwise.
  template <class V>
  V* VehicleAs() const {
    return dynamic_cast<V*>(BoundVehicle());
  }
  // The geom the vehicle reference names now, of whatever class; null for none.
  ZGEOM* BoundVehicle() const;
  // Each derived level's save: the levels below, then the vehicle's GeomRef once more.
  void SaveVehicleRef(SerialInfo_t* stream) const { SaveRef(stream, m_vehicleRef); }
  // Each derived level's load: one more saved GeomRef, which becomes the binding.
  void LoadVehicleRef(SerialInfo_t* stream) { m_vehicleRef = LoadRef(stream); }

 private:
  static const ScriptMethodDef s_methodDefs[];

  ZMoveOnSpline* Mover() const;

  void SetSpeedParams(ScriptCall& c);
  void InitAt(ScriptCall& c);
  void GetSplineVal(ScriptCall& c);
  void MoveToGeom(ScriptCall& c);
  void GetSplinePos(ScriptCall& c);
  void GetPathRef(ScriptCall& c);
  void ParamAtDistance(ScriptCall& c);
  void MoveDistance(ScriptCall& c);
  void SetDestination(ScriptCall& c);
  void SetPath(ScriptCall& c);
  void SetNextPath(ScriptCall& c);
  void SetHidden(ScriptCall& c);
  void GetPathLength(ScriptCall& c);
  void Demolish(ScriptCall& c);
  void Respawn(ScriptCall& c);
  void GetRandomExitBox(ScriptCall& c);
  void GetFreeGroundBox(ScriptCall& c);
  void GetSoundSet(ScriptCall& c);
  void SetRunningPitch(ScriptCall& c);
  void SetRollingPitch(ScriptCall& c);
  void StartRunningSound(ScriptCall& c);
  void StartRollingSound(ScriptCall& c);
  void StopRunningSound(ScriptCall& c);
  void StopRollingSound(ScriptCall& c);
  void StartMatPosAnim(ScriptCall& c);
  void UndercarriageHit(ScriptCall& c);
  void SendTargetForVehicle(ScriptCall& c);
  void SendNotTargetForVehicle(ScriptCall& c);
  void GetBestSeer(ScriptCall& c);
  void IsVisibleTo(ScriptCall& c);
  void IsAheadOnPath(ScriptCall& c);
  void SetVisibilityValue(ScriptCall& c);

  u32 m_vehicleRef = 0;
};

// Keeps the interface in the program; called where the game declares its interfaces.
void LinkMoveOnSplineIf();
