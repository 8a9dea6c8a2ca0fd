/*
 * Passes script calls on to a ZVehicle. A call is looked up in this level's method table first and
 * goes to the spline mover interface when it is not found there. Each handler checks its argument
 * count, resolves the vehicle anew and does nothing if either is missing, so a script may outlive
 * its vehicle. Saving and loading both run the level below first and must keep the same order.
 */
#include "engine/shared/vehicles/zvehicleif.h"

#include "engine/shared/vehicles/zvehicle.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZVehicleIf::s_methodDefs[] = {
    {"DriveForwardTo", ScriptMethod<&ZVehicleIf::DriveForwardTo>},    // 0
    {"DriveBackwardTo", ScriptMethod<&ZVehicleIf::DriveBackwardTo>},  // 1
    {"SetScriptValue", ScriptMethod<&ZVehicleIf::SetScriptValue>},    // 2
    {"SetForwardStops", ScriptMethod<&ZVehicleIf::SetForwardStops>},  // 3
};

ScriptInterfaceMethods& ZVehicleIf::Methods() {
  // Built at the first call, so it is ready for whichever constructor comes first.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZVehicleIf");
  return methods;
}

ZVehicleIf::ZVehicleIf(ZGEOM* geom) : ZMoveOnSplineIf(geom) { Methods().Ensure(this); }

ZVehicleIf::ZVehicleIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZMoveOnSplineIf(stream, buffer) {
  // Must follow the base constructor, which reads its own part of the stream first, as Save writes
  // it.
  LoadVehicleRef(stream);
  Methods().Ensure(this);
}

void ZVehicleIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZMoveOnSplineIf::CallMethod(call);
}

void ZVehicleIf::RegisterMethods(OpaqueMethodList_t* list) {
  // This level registers before the base, which gives its rows the lowest indices.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZMoveOnSplineIf::RegisterMethods(list);
}

void ZVehicleIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZMoveOnSplineIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

void ZVehicleIf::DriveForwardTo(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZVehicle* v = VehicleAs<ZVehicle>();
  if (!v) return;
  // Scripts pass the flag as an integer; anything but 0 is true.
  v->DriveForwardTo(c.Float(0), c.Int(1) != 0);
}

void ZVehicleIf::DriveBackwardTo(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZVehicle* v = VehicleAs<ZVehicle>();
  if (!v) return;
  v->DriveBackwardTo(c.Float(0), c.Int(1) != 0);
}

void ZVehicleIf::SetScriptValue(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZVehicle* v = VehicleAs<ZVehicle>();
  if (!v) return;
  v->SetScriptValue(c.Int(0));
}

void ZVehicleIf::SetForwardStops(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZVehicle* v = VehicleAs<ZVehicle>();
  if (!v) return;
  v->SetForwardStops(c.Int(0) != 0);
}

// Empty on purpose: a call to it makes the linker take in this object file.
void LinkVehicleIf() {}
