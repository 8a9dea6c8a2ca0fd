/*
 * Forwards script calls on a tank interface to the ZTank behind it. RegisterMethods hands the
 * table below to the shared method object, and CallMethod looks a call up there before passing it
 * down to the vehicle interface. The methods that take arguments check the count first, then ask
 * for the vehicle as a ZTank, and do nothing if either is absent. The sound methods take no
 * arguments and write their result to slot 0, with 0 when there is no tank.
 */
#include "engine/shared/vehicles/ztankif.h"

#include "engine/shared/vehicles/ztank.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZTankIf::s_methodDefs[] = {
    {"PlaceOnSpline", ScriptMethod<&ZTankIf::PlaceOnSpline>},              // 0
    {"SetMachineGunTarget", ScriptMethod<&ZTankIf::SetMachineGunTarget>},  // 1
    {"SetCannonTarget", ScriptMethod<&ZTankIf::SetCannonTarget>},          // 2
    {"SetMachineGunFire", ScriptMethod<&ZTankIf::SetMachineGunFire>},      // 3
    {"SetCannonFire", ScriptMethod<&ZTankIf::SetCannonFire>},              // 4
    {"NoOperation", ScriptMethod<&ZTankIf::NoOperation>},                  // 5
    {"TurnToGeom", ScriptMethod<&ZTankIf::TurnToGeom>},                    // 6
    {"DriveTo", ScriptMethod<&ZTankIf::DriveTo>},                          // 7
    {"PlayStartSound", ScriptMethod<&ZTankIf::PlayStartSound>},            // 8
    {"PlayStopSound", ScriptMethod<&ZTankIf::PlayStopSound>},              // 9
    {"PlaySpeedSound", ScriptMethod<&ZTankIf::PlaySpeedSound>},            // 10
};

// Built on the first call and shared by every ZTankIf, so both constructors and the registration
// work on the same object.
ScriptInterfaceMethods& ZTankIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZTankIf");
  return methods;
}

ZTankIf::ZTankIf(ZGEOM* geom) : ZVehicleIf(geom) { Methods().Ensure(this); }

ZTankIf::ZTankIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) : ZVehicleIf(stream, buffer) {
  // The base constructor has read its part by now; this read mirrors the last step of Save, so the
  // two must keep the same order.
  LoadVehicleRef(stream);
  Methods().Ensure(this);
}

void ZTankIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZVehicleIf::CallMethod(call);
}

void ZTankIf::RegisterMethods(OpaqueMethodList_t* list) {
  // The tank's own rows go in before the vehicle interface's, which gives them indices 0 to 10;
  // swapping the two calls would shift every index.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZVehicleIf::RegisterMethods(list);
}

void ZTankIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZVehicleIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

void ZTankIf::PlaceOnSpline(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  v->PlaceOnSpline(c.Int(0) != 0);
}

void ZTankIf::SetMachineGunTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  v->SetMachineGunTarget(u32(c.Int(0)));
}

void ZTankIf::SetCannonTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  // The false is stored as m_cannonAims = 0, which UpdateCannon passes on to OperateWeapon.
  v->SetCannonTarget(u32(c.Int(0)), false);
}

void ZTankIf::SetMachineGunFire(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  // The tank keeps the fire flag at 0 while its machine gun target is unusable, so a script has to
  // set the target first.
  v->SetMachineGunFire(c.Int(0) != 0);
}

void ZTankIf::SetCannonFire(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  v->SetCannonFire(c.Int(0) != 0);
}

// Does nothing but fill index 5, so the rows after it keep their indices.
void ZTankIf::NoOperation(ScriptCall&) {}

void ZTankIf::TurnToGeom(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  v->TurnToGeom(u32(c.Int(0)));
}

void ZTankIf::DriveTo(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZTank* v = VehicleAs<ZTank>();
  if (!v) return;
  v->DriveTo(c.Float(0), c.Int(1) != 0);
}

void ZTankIf::PlayStartSound(ScriptCall& c) {
  ZTank* v = VehicleAs<ZTank>();
  c.SetInt(0, v ? s32(v->PlayStartSound()) : 0);
}

void ZTankIf::PlayStopSound(ScriptCall& c) {
  ZTank* v = VehicleAs<ZTank>();
  c.SetInt(0, v ? s32(v->PlayStopSound()) : 0);
}

void ZTankIf::PlaySpeedSound(ScriptCall& c) {
  ZTank* v = VehicleAs<ZTank>();
  c.SetInt(0, v ? s32(v->PlaySpeedSound()) : 0);
}

void LinkTankIf() {}
