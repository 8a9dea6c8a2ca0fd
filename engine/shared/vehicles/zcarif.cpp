/*
 * Turns script calls into calls on the car bound to the interface. A call enters through
 * CallMethod, where the shared method table picks the handler, and what the table does not take
 * goes down to the vehicle interface. A handler with arguments first checks that enough were
 * passed; then it fetches the vehicle as a ZCar, converts the script values and forwards them.
 * When the vehicle is no ZCar, the five sound starters answer 0 and the other handlers do nothing.
 */
#include "engine/shared/vehicles/zcarif.h"

#include "engine/shared/vehicles/zcar.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZCarIf::s_methodDefs[] = {
    {"PlaceOnSpline", ScriptMethod<&ZCarIf::PlaceOnSpline>},        // 0
    {"DriveTo", ScriptMethod<&ZCarIf::DriveTo>},                    // 1
    {"PlayStartSound", ScriptMethod<&ZCarIf::PlayStartSound>},      // 2
    {"PlayStopSound", ScriptMethod<&ZCarIf::PlayStopSound>},        // 3
    {"PlaySpeedSound", ScriptMethod<&ZCarIf::PlaySpeedSound>},      // 4
    {"PlayAirSound", ScriptMethod<&ZCarIf::PlayAirSound>},          // 5
    {"PlayGearSound", ScriptMethod<&ZCarIf::PlayGearSound>},        // 6
    {"EmptyHook", ScriptMethod<&ZCarIf::EmptyHook>},                // 7
    {"SetSkidPitch", ScriptMethod<&ZCarIf::SetSkidPitch>},          // 8
    {"SetScrambleSound", ScriptMethod<&ZCarIf::SetScrambleSound>},  // 9
};

ScriptInterfaceMethods& ZCarIf::Methods() {
  // Built on first use and shared by all instances, so it is there for whichever constructor or
  // call comes first.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZCarIf");
  return methods;
}

ZCarIf::ZCarIf(ZGEOM* geom) : ZVehicleIf(geom) { Methods().Ensure(this); }

ZCarIf::ZCarIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) : ZVehicleIf(stream, buffer) {
  // Save writes this reference after the base's data, so it can only be read once the base
  // constructor has taken its part of the stream.
  LoadVehicleRef(stream);
  Methods().Ensure(this);
}

void ZCarIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZVehicleIf::CallMethod(call);
}

void ZCarIf::RegisterMethods(OpaqueMethodList_t* list) {
  // This level's rows go in before the vehicle interface's; swapping the two calls would shift the
  // indices that compiled scripts use.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZVehicleIf::RegisterMethods(list);
}

void ZCarIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZVehicleIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

void ZCarIf::PlaceOnSpline(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZCar* v = VehicleAs<ZCar>();
  if (!v) return;
  v->PlaceOnSpline(c.Int(0) != 0);
}

void ZCarIf::DriveTo(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZCar* v = VehicleAs<ZCar>();
  if (!v) return;
  v->DriveTo(c.Float(0), c.Int(1) != 0);
}

void ZCarIf::PlayStartSound(ScriptCall& c) {
  ZCar* v = VehicleAs<ZCar>();
  c.SetInt(0, v ? s32(v->PlayStartSound()) : 0);
}

void ZCarIf::PlayStopSound(ScriptCall& c) {
  ZCar* v = VehicleAs<ZCar>();
  c.SetInt(0, v ? s32(v->PlayStopSound()) : 0);
}

void ZCarIf::PlaySpeedSound(ScriptCall& c) {
  ZCar* v = VehicleAs<ZCar>();
  c.SetInt(0, v ? s32(v->PlaySpeedSound()) : 0);
}

void ZCarIf::PlayAirSound(ScriptCall& c) {
  ZCar* v = VehicleAs<ZCar>();
  c.SetInt(0, v ? s32(v->PlayAirSound()) : 0);
}

void ZCarIf::PlayGearSound(ScriptCall& c) {
  ZCar* v = VehicleAs<ZCar>();
  c.SetInt(0, v ? s32(v->PlayGearSound()) : 0);
}

void ZCarIf::EmptyHook(ScriptCall&) {
  ZCar* v = VehicleAs<ZCar>();
  if (!v) return;
  v->EmptyHook();
}

void ZCarIf::SetSkidPitch(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZCar* v = VehicleAs<ZCar>();
  if (!v) return;
  v->SetSkidPitch(c.Int(0));
}

void ZCarIf::SetScrambleSound(ScriptCall& c) {
  if (!c.Has(3)) return;
  ZCar* v = VehicleAs<ZCar>();
  if (!v) return;
  // The third value is taken as unsigned, so a script's -1 arrives as 4294967295.
  v->SetScrambleSound(c.Float(0), c.Float(1), u32(c.Int(2)));
}

void LinkCarIf() {}
