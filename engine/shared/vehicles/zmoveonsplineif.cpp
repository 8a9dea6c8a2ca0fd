/*
 * Turns calls from compiled scripts into calls on a spline mover. A call reaches CallMethod, is
 * matched against the method table and lands in a handler, which checks the argument count,
 * resolves the mover and forwards the converted arguments; calls the table does not take go on to
 * the geom interface. The handlers share one piece of state, the vehicle's reference, and hold no
 * mover pointer between calls. Constructors and Save keep to one record order, the geom part first
 * and the reference after it.
 */
#include "engine/shared/vehicles/zmoveonsplineif.h"

#include <algorithm>

#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/zmoveonspline.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZMoveOnSplineIf::s_methodDefs[] = {
    {"SetSpeedParams", ScriptMethod<&ZMoveOnSplineIf::SetSpeedParams>},                    // 0
    {"InitAt", ScriptMethod<&ZMoveOnSplineIf::InitAt>},                                    // 1
    {"GetSplineVal", ScriptMethod<&ZMoveOnSplineIf::GetSplineVal>},                        // 2
    {"MoveToGeom", ScriptMethod<&ZMoveOnSplineIf::MoveToGeom>},                            // 3
    {"GetSplinePos", ScriptMethod<&ZMoveOnSplineIf::GetSplinePos>},                        // 4
    {"GetPathRef", ScriptMethod<&ZMoveOnSplineIf::GetPathRef>},                            // 5
    {"ParamAtDistance", ScriptMethod<&ZMoveOnSplineIf::ParamAtDistance>},                  // 6
    {"MoveDistance", ScriptMethod<&ZMoveOnSplineIf::MoveDistance>},                        // 7
    {"SetDestination", ScriptMethod<&ZMoveOnSplineIf::SetDestination>},                    // 8
    {"SetPath", ScriptMethod<&ZMoveOnSplineIf::SetPath>},                                  // 9
    {"SetNextPath", ScriptMethod<&ZMoveOnSplineIf::SetNextPath>},                          // 10
    {"SetHidden", ScriptMethod<&ZMoveOnSplineIf::SetHidden>},                              // 11
    {"GetPathLength", ScriptMethod<&ZMoveOnSplineIf::GetPathLength>},                      // 12
    {"Demolish", ScriptMethod<&ZMoveOnSplineIf::Demolish>},                                // 13
    {"Respawn", ScriptMethod<&ZMoveOnSplineIf::Respawn>},                                  // 14
    {"GetRandomExitBox", ScriptMethod<&ZMoveOnSplineIf::GetRandomExitBox>},                // 15
    {"GetFreeGroundBox", ScriptMethod<&ZMoveOnSplineIf::GetFreeGroundBox>},                // 16
    {"GetSoundSet", ScriptMethod<&ZMoveOnSplineIf::GetSoundSet>},                          // 17
    {"SetRunningPitch", ScriptMethod<&ZMoveOnSplineIf::SetRunningPitch>},                  // 18
    {"SetRollingPitch", ScriptMethod<&ZMoveOnSplineIf::SetRollingPitch>},                  // 19
    {"StartRunningSound", ScriptMethod<&ZMoveOnSplineIf::StartRunningSound>},              // 20
    {"StartRollingSound", ScriptMethod<&ZMoveOnSplineIf::StartRollingSound>},              // 21
    {"StopRunningSound", ScriptMethod<&ZMoveOnSplineIf::StopRunningSound>},                // 22
    {"StopRollingSound", ScriptMethod<&ZMoveOnSplineIf::StopRollingSound>},                // 23
    {"StartMatPosAnim", ScriptMethod<&ZMoveOnSplineIf::StartMatPosAnim>},                  // 24
    {"UndercarriageHit", ScriptMethod<&ZMoveOnSplineIf::UndercarriageHit>},                // 25
    {"SendTargetForVehicle", ScriptMethod<&ZMoveOnSplineIf::SendTargetForVehicle>},        // 26
    {"SendNotTargetForVehicle", ScriptMethod<&ZMoveOnSplineIf::SendNotTargetForVehicle>},  // 27
    {"GetBestSeer", ScriptMethod<&ZMoveOnSplineIf::GetBestSeer>},                          // 28
    {"IsVisibleTo", ScriptMethod<&ZMoveOnSplineIf::IsVisibleTo>},                          // 29
    {"IsAheadOnPath", ScriptMethod<&ZMoveOnSplineIf::IsAheadOnPath>},                      // 30
    {"SetVisibilityValue", ScriptMethod<&ZMoveOnSplineIf::SetVisibilityValue>},            // 31
};

// The table object is a function-local static, so it is built on first use and shared by all
// instances, whatever order other static objects are set up in. MethodCapacity (50) has to stay at
// or above the number of rows in s_methodDefs, now 32.
ScriptInterfaceMethods& ZMoveOnSplineIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZMoveOnSplineIf");
  return methods;
}

// Keeps a reference instead of the pointer, so that a vehicle deleted later resolves to null and
// does not dangle.
ZMoveOnSplineIf::ZMoveOnSplineIf(ZGEOM* geom) : ZGeomIf(geom), m_vehicleRef(ZGEOM::RefOf(geom)) {
  // While this constructor runs, a virtual call on this reaches this level's overrides even if a
  // derived interface is being built, because the derived part does not exist yet.
  Methods().Ensure(this);
}

// The base is constructed before the member, so the geom part is read from the stream first and
// the reference next. That is the order in which Save writes them.
ZMoveOnSplineIf::ZMoveOnSplineIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZGeomIf(stream, buffer), m_vehicleRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

// This level's methods are tried first and the geom interface gets the call only when Dispatch
// returns false.
void ZMoveOnSplineIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZGeomIf::CallMethod(call);
}

// Own methods are registered before the inherited ones, the same order in which CallMethod looks
// for them.
void ZMoveOnSplineIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZGeomIf::RegisterMethods(list);
}

// The order must match the load constructor: swapping the two steps would make a load take geom
// data for the reference.
void ZMoveOnSplineIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZGeomIf::Save(stream, buffer);
  SaveVehicleRef(stream);
}

ZGEOM* ZMoveOnSplineIf::BoundVehicle() const { return ZGEOM::GeomOf(m_vehicleRef); }

// The cast gives null both for a vehicle that is gone and for a geom that is no spline mover, so
// handlers need a single null test.
ZMoveOnSpline* ZMoveOnSplineIf::Mover() const { return VehicleAs<ZMoveOnSpline>(); }

// Each method reads its arguments only once the mover resolves, and stops when one is missing (the
// fatal-error hook has been called by then and returned).

void ZMoveOnSplineIf::SetSpeedParams(ScriptCall& c) {
  if (!c.Has(4)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetSpeedParams(c.Float(0), c.Float(1), c.Float(2), c.Float(3));
}

// The parameter goes on as the script gave it. The mover's Respawn, in contrast, clamps its
// parameter before its own InitAt.
void ZMoveOnSplineIf::InitAt(ScriptCall& c) {
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->InitAt(c.Float(0));
}

void ZMoveOnSplineIf::GetSplineVal(ScriptCall& c) {
  // The default result is set before the first check, so each early return below still leaves the
  // script a defined value.
  c.SetFloat(0, 0.0f);
  if (!c.Has(2)) return;
  ZMoveOnSpline* mover = Mover();
  if (!mover) return;
  // Script integers are signed; the cast gives back the unsigned reference with the same bits. 0
  // stands for no geom.
  u32 ref = u32(c.Int(0));
  if (ref == 0) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: GetSplineVal called with no geom");
    return;
  }
  c.SetFloat(0, mover->ParamNearestToGeom(ref, c.Float(1)));
}

// Combines GetSplineVal and SetDestination in one call: the geom is turned into the nearest spline
// parameter, which becomes the destination. A reference of 0 leaves the current destination alone,
// here without a warning.
void ZMoveOnSplineIf::MoveToGeom(ScriptCall& c) {
  if (!c.Has(3)) return;
  ZMoveOnSpline* mover = Mover();
  if (!mover) return;
  u32 ref = u32(c.Int(0));
  if (ref == 0) return;
  float destination = mover->ParamNearestToGeom(ref, c.Float(1));
  mover->SetDestination(destination, c.Int(2) != 0);
}

void ZMoveOnSplineIf::GetSplinePos(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetFloat(0, mover ? mover->GetSplinePos() : 0.0f);
}

void ZMoveOnSplineIf::GetPathRef(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetPathRef()) : 0);
}

void ZMoveOnSplineIf::ParamAtDistance(ScriptCall& c) {
  c.SetFloat(0, 0.0f);
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) c.SetFloat(0, mover->ParamAtDistance(c.Float(0)));
}

// Moves the destination by a distance measured from the current position, not from the previous
// destination. The path is tested as well as the mover because its direction is read below.
void ZMoveOnSplineIf::MoveDistance(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZMoveOnSpline* mover = Mover();
  if (!mover || !mover->GetPath()) return;
  float distance = c.Float(0);
  float destination = mover->GetSplinePos();
  // A spline without length gives no parameter step: the mover stays where it is.
  float length = mover->GetPathLength();
  // The distance becomes a fraction of the path length, signed by the direction. From 0.25, a
  // distance of 50 on a path of length 200 gives 0.5 with direction 1 and 0.0 with direction -1.
  // The sum is not clamped here: 0.9 plus 0.25 is handed on as 1.15.
  if (length > 0.0f) destination += distance / length * mover->GetPath()->GetDirection();
  mover->SetDestination(destination, true);
}

void ZMoveOnSplineIf::SetDestination(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetDestination(c.Float(0), c.Int(1) != 0);
}

void ZMoveOnSplineIf::SetPath(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetPath(u32(c.Int(0)), c.Float(1));
}

void ZMoveOnSplineIf::SetNextPath(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetNextPath(u32(c.Int(0)), c.Float(1));
}

void ZMoveOnSplineIf::SetHidden(ScriptCall& c) {
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetHidden(c.Int(0) != 0);
}

void ZMoveOnSplineIf::GetPathLength(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetFloat(0, mover ? mover->GetPathLength() : 0.0f);
}

// Demolish reports to the seers, whose scripts may remove the mover before it returns, so nothing
// here may use the pointer after the call.
void ZMoveOnSplineIf::Demolish(ScriptCall&) {
  if (ZMoveOnSpline* mover = Mover()) mover->Demolish();
}

void ZMoveOnSplineIf::Respawn(ScriptCall& c) {
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->Respawn(c.Float(0));
}

void ZMoveOnSplineIf::GetRandomExitBox(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetRandomExitBox()) : 0);
}

void ZMoveOnSplineIf::GetFreeGroundBox(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetFreeGroundBox()) : 0);
}

// The mover returns 0 here when no sound module is loaded, even if it has a sound set.
void ZMoveOnSplineIf::GetSoundSet(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetSoundSet()) : 0);
}

void ZMoveOnSplineIf::SetRunningPitch(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetRunningPitch(c.Int(0), c.Float(1));
}

void ZMoveOnSplineIf::SetRollingPitch(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->SetRollingPitch(c.Int(0), c.Float(1));
}

// Returns the id of the running loop, starting it only if none is held. A second call therefore
// gives the same id, until StopRunningSound clears it and the next call plays a new one.
void ZMoveOnSplineIf::StartRunningSound(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetRunningSound()) : 0);
}

void ZMoveOnSplineIf::StartRollingSound(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetRollingSound()) : 0);
}

void ZMoveOnSplineIf::StopRunningSound(ScriptCall&) {
  if (ZMoveOnSpline* mover = Mover()) mover->StopRunningSound();
}

void ZMoveOnSplineIf::StopRollingSound(ScriptCall&) {
  if (ZMoveOnSpline* mover = Mover()) mover->StopRollingSound();
}

// The script passes name, first frame, last frame and speed. Looping is fixed to false, so the
// animation ends by itself and the mover then sends itself its done message.
void ZMoveOnSplineIf::StartMatPosAnim(ScriptCall& c) {
  if (!c.Has(4)) return;
  ZMoveOnSpline* mover = Mover();
  if (!mover) return;
  const char* name = c.Text(0);
  // A missing name ends the call before the mover's animation fields are touched; the mover itself
  // would store the new frames before finding that it has no child to play.
  if (!name) return;
  mover->StartMatPosAnim(name, c.Float(1), c.Float(2), false, c.Float(3));
}

// Four arguments are needed although two values are passed on: the vector starting at index 1
// takes up arguments 1 to 3.
void ZMoveOnSplineIf::UndercarriageHit(ScriptCall& c) {
  if (!c.Has(4)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->UndercarriageHit(c.Float(0), c.Vector(1));
}

void ZMoveOnSplineIf::SendTargetForVehicle(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->OnSeen(u32(c.Int(0)), c.Int(1));
}

void ZMoveOnSplineIf::SendNotTargetForVehicle(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (ZMoveOnSpline* mover = Mover()) mover->OnUnseen(u32(c.Int(0)), c.Int(1));
}

void ZMoveOnSplineIf::GetBestSeer(ScriptCall& c) {
  ZMoveOnSpline* mover = Mover();
  c.SetInt(0, mover ? s32(mover->GetBestSeer()) : 0);
}

void ZMoveOnSplineIf::IsVisibleTo(ScriptCall& c) {
  // Set first so that a missing argument or an unresolved mover reads as not visible.
  c.SetBool(0, false);
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) c.SetBool(0, mover->IsVisibleTo(u32(c.Int(0))));
}

void ZMoveOnSplineIf::IsAheadOnPath(ScriptCall& c) {
  c.SetBool(0, false);
  if (!c.Has(1)) return;
  if (ZMoveOnSpline* mover = Mover()) c.SetBool(0, mover->IsAheadOnPath(c.Float(0)));
}

void ZMoveOnSplineIf::SetVisibilityValue(ScriptCall& c) {
  if (!c.Has(1)) return;
  // Any nonzero value becomes 1, so the mover receives only 0 or 1 from scripts.
  if (ZMoveOnSpline* mover = Mover()) mover->SetVisibilityValue(c.Int(0) != 0 ? 1 : 0);
}

// The body can be empty because the reference to this symbol is what counts: it makes the linker
// take this object file, and the static objects in it, out of a static library.
void LinkMoveOnSplineIf() {}
