/*
 * Lets compiled scripts drive the helicopter through a table of named methods. A call is first
 * offered to this class's own table and passes to the spline mover's interface when it isn't taken
 * there. The handlers that take arguments check their count, then resolve the craft and forward to
 * it, so a short call or a craft that is gone changes nothing. Handlers with a result write one
 * even without a craft.
 */
#include "engine/shared/vehicles/zheliif.h"

#include "engine/shared/vehicles/zheli.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZHeliIf::s_methodDefs[] = {
    {"PlaceOnSpline", ScriptMethod<&ZHeliIf::PlaceOnSpline>},                // 0
    {"SetHeightTarget", ScriptMethod<&ZHeliIf::SetHeightTarget>},            // 1
    {"SetHeightPullParams", ScriptMethod<&ZHeliIf::SetHeightPullParams>},    // 2
    {"SetHoverPullParams", ScriptMethod<&ZHeliIf::SetHoverPullParams>},      // 3
    {"SetHoverRange", ScriptMethod<&ZHeliIf::SetHoverRange>},                // 4
    {"SetRollPullParams", ScriptMethod<&ZHeliIf::SetRollPullParams>},        // 5
    {"SetPitchPullParams", ScriptMethod<&ZHeliIf::SetPitchPullParams>},      // 6
    {"SetRollPitchTargets", ScriptMethod<&ZHeliIf::SetRollPitchTargets>},    // 7
    {"SetFacingTurnParams", ScriptMethod<&ZHeliIf::SetFacingTurnParams>},    // 8
    {"SetLookAtTarget", ScriptMethod<&ZHeliIf::SetLookAtTarget>},            // 9
    {"SetAttackMode", ScriptMethod<&ZHeliIf::SetAttackMode>},                // 10
    {"SetTarget", ScriptMethod<&ZHeliIf::SetTarget>},                        // 11
    {"SetRotorPitch", ScriptMethod<&ZHeliIf::SetRotorPitch>},                // 12
    {"StartRotor", ScriptMethod<&ZHeliIf::StartRotor>},                      // 13
    {"StopRotor", ScriptMethod<&ZHeliIf::StopRotor>},                        // 14
    {"GetHeightAboveGround", ScriptMethod<&ZHeliIf::GetHeightAboveGround>},  // 15
};

// One table serves all instances; as a function-local static it is built on the first call,
// whatever order other statics start in.
ScriptInterfaceMethods& ZHeliIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZHeliIf");
  return methods;
}

ZHeliIf::ZHeliIf(ZGEOM* geom) : ZMoveOnSplineIf(geom) { Methods().Ensure(this); }

// Reads in the order Save writes: the base part, then the vehicle reference. Change both together
// or saved games misread.
ZHeliIf::ZHeliIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) : ZMoveOnSplineIf(stream, buffer) {
  LoadVehicleRef(stream);
  Methods().Ensure(this);
}

void ZHeliIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZMoveOnSplineIf::CallMethod(call);
}

void ZHeliIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZMoveOnSplineIf::RegisterMethods(list);
}

void ZHeliIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZMoveOnSplineIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

// Also zeroes the velocity and the roll and pitch targets, so targets set before this call are
// lost.
void ZHeliIf::PlaceOnSpline(ScriptCall&) {
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->PlaceOnSpline();
}

void ZHeliIf::SetHeightTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->SetHeightTarget(c.Float(0));
}

void ZHeliIf::SetHeightPullParams(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->HeightPull().SetParams(c.Float(0), 0.0f, c.Float(1));
}

void ZHeliIf::SetHoverPullParams(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  for (int i = 0; i < 3; ++i) v->HoverPull(i).SetParams(c.Float(0), 0.0f, c.Float(1));
}

// The vector fills three argument slots, hence Has(3). An axis reads its new range only when its
// current pull ends; a range of 0 then sends it back to offset 0.
void ZHeliIf::SetHoverRange(ScriptCall& c) {
  if (!c.Has(3)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->HoverRange() = c.Vector(0);
}

// Only the first argument reaches the pull, whose speed limits are fixed here; the second is just
// stored, in slot 1. Pitch uses slot 2 and facing slot 0.
void ZHeliIf::SetRollPullParams(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->RollPull().SetParams(c.Float(0), MinTurnSpeed, MaxTiltSpeed);
  v->ScriptValue(1) = c.Float(1);
}

void ZHeliIf::SetPitchPullParams(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->PitchPull().SetParams(c.Float(0), MinTurnSpeed, MaxTiltSpeed);
  v->ScriptValue(2) = c.Float(1);
}

void ZHeliIf::SetRollPitchTargets(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->SetRollPitchTargets(c.Float(0), c.Float(1));
}

void ZHeliIf::SetFacingTurnParams(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->FacingTurn().SetParams(c.Float(0), MinTurnSpeed, MaxFacingSpeed);
  v->ScriptValue(0) = c.Float(1);
}

// Stored as given and resolved at each use; while it doesn't resolve, the nose follows the
// direction of travel.
void ZHeliIf::SetLookAtTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->LookAtTarget() = u32(c.Int(0));
}

void ZHeliIf::SetAttackMode(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->SetAttackMode(c.Int(0) != 0);
}

void ZHeliIf::SetTarget(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->SetTarget(u32(c.Int(0)));
}

// The pitch becomes base + speed x the second argument: base 100, 0.5 and speed 30 give 115.
void ZHeliIf::SetRotorPitch(ScriptCall& c) {
  if (!c.Has(2)) return;
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->SetRotorPitch(c.Int(0), c.Float(1));
}

void ZHeliIf::StartRotor(ScriptCall& c) {
  ZHeli* v = VehicleAs<ZHeli>();
  c.SetInt(0, v ? s32(v->StartRotor()) : 0);
}

void ZHeliIf::StopRotor(ScriptCall&) {
  ZHeli* v = VehicleAs<ZHeli>();
  if (!v) return;
  v->StopRotor();
}

// Probes at once and refreshes the height the flight uses. 0 can mean no craft or one on the
// ground; 1500 means nothing within reach.
void ZHeliIf::GetHeightAboveGround(ScriptCall& c) {
  ZHeli* v = VehicleAs<ZHeli>();
  c.SetFloat(0, v ? v->GetHeightAboveGround() : 0.0f);
}

void LinkHeliIf() {}
