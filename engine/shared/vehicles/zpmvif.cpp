#include "engine/shared/vehicles/zpmvif.h"

#include "engine/shared/vehicles/zpmv.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZPmvIf::s_methodDefs[] = {
    {"Hello", ScriptMethod<&ZPmvIf::Hello>},          // 0
    {"SetTarget", ScriptMethod<&ZPmvIf::SetTarget>},  // 1
    {"SetFiring", ScriptMethod<&ZPmvIf::SetFiring>},  // 2
};

ScriptInterfaceMethods& ZPmvIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZPmvIf");
  return methods;
}

ZPmvIf::ZPmvIf(ZGEOM* geom) : ZCarIf(geom) { Methods().Ensure(this); }

ZPmvIf::ZPmvIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) : ZCarIf(stream, buffer) {
  LoadVehicleRef(stream);
  Methods().Ensure(this);
}

void ZPmvIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZCarIf::CallMethod(call);
}

void ZPmvIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZCarIf::RegisterMethods(list);
}

void ZPmvIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZCarIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

void ZPmvIf::Hello(ScriptCall&) { SysCom->SetSource(ZSRC)->Printf("Hello, (PMV)World"); }

void ZPmvIf::SetTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZPmv* v = VehicleAs<ZPmv>();
  if (!v) return;
  v->SetTarget(u32(c.Int(0)));
}

void ZPmvIf::SetFiring(ScriptCall& c) {
  if (!c.Has(1)) return;
  // Firing is the armoured car's own: another geom is a script fault, and the call stops there.
  ZPmv* v = VehicleAs<ZPmv>();
  if (!Z_CHECK(v != nullptr || !BoundVehicle())) return;
  if (v) v->SetFiring(c.Int(0) != 0);
}

void LinkPmvIf() {}
