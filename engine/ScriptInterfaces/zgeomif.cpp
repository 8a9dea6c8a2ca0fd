/*
 * Publishes the geom methods to compiled scripts as a table of 52 rows and routes each script call
 * to its handler by row index. Both constructors ready one method table shared by the whole class,
 * RegisterMethods supplies the rows, and CallMethod then dispatches through it. Handlers may serve
 * several rows: indices 26 to 29 all run MessageToRefPair, which copies raw argument payloads, so
 * each row must stay even where name and handler repeat.
 */
#include "engine/ScriptInterfaces/zgeomif.h"

#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZGeomIf::s_methodDefs[] = {
    {"SetContext", ScriptMethod<&ZGeomIf::SetContext>},                      // 0
    {"WorldToLocalPos", ScriptMethod<&ZGeomIf::WorldToLocalPos>},            // 1
    {"GetWorldPos", ScriptMethod<&ZGeomIf::GetWorldPos>},                    // 2
    {"SetWorldPos", ScriptMethod<&ZGeomIf::SetWorldPos>},                    // 3
    {"SetWorldDir", ScriptMethod<&ZGeomIf::SetWorldDir>},                    // 4
    {"FacePoint", ScriptMethod<&ZGeomIf::FacePoint>},                        // 5
    {"Script_FaceObject", ScriptMethod<&ZGeomIf::FaceObject>},               // 6
    {"Script_IsInsideList", ScriptMethod<&ZGeomIf::IsInsideList>},           // 7
    {"BoxCheckInside", ScriptMethod<&ZGeomIf::BoxCheckInside>},              // 8
    {"CheckPointInsideBox", ScriptMethod<&ZGeomIf::CheckPointInsideBox>},    // 9
    {"GetDistanceToObject", ScriptMethod<&ZGeomIf::GetDistanceToObject>},    // 10
    {"GetDistanceToPoint", ScriptMethod<&ZGeomIf::GetDistanceToPoint>},      // 11
    {"GetAngleToObject", ScriptMethod<&ZGeomIf::GetAngleToObject>},          // 12
    {"GetAngleToPoint", ScriptMethod<&ZGeomIf::GetAngleToPoint>},            // 13
    {"RotateLocalX", ScriptMethod<&ZGeomIf::RotateLocalX>},                  // 14
    {"RotateLocalY", ScriptMethod<&ZGeomIf::RotateLocalY>},                  // 15
    {"RotateLocalZ", ScriptMethod<&ZGeomIf::RotateLocalZ>},                  // 16
    {"RotateAroundAxis", ScriptMethod<&ZGeomIf::RotateAroundAxis>},          // 17
    {"GetSceneRef", ScriptMethod<&ZGeomIf::GetSceneRef>},                    // 18
    {"Deactivate", ScriptMethod<&ZGeomIf::Deactivate>},                      // 19
    {"Activate", ScriptMethod<&ZGeomIf::Activate>},                          // 20
    {"EnableDrawNotify", ScriptMethod<&ZGeomIf::EnableDrawNotify>},          // 21
    {"DisableDrawNotify", ScriptMethod<&ZGeomIf::DisableDrawNotify>},        // 22
    {"MessageToRef", ScriptMethod<&ZGeomIf::MessageToRef>},                  // 23
    {"MessageToRefValue", ScriptMethod<&ZGeomIf::MessageToRefValue>},        // 24
    {"MessageToRefValue", ScriptMethod<&ZGeomIf::MessageToRefValue>},        // 25
    {"MessageToRefPair", ScriptMethod<&ZGeomIf::MessageToRefPair>},          // 26
    {"MessageToRefPair", ScriptMethod<&ZGeomIf::MessageToRefPair>},          // 27
    {"MessageToRefPair", ScriptMethod<&ZGeomIf::MessageToRefPair>},          // 28
    {"MessageToRefPairB", ScriptMethod<&ZGeomIf::MessageToRefPair>},         // 29
    {"MessageToRefTriple", ScriptMethod<&ZGeomIf::MessageToRefTriple>},      // 30
    {"MessageToRefWord", ScriptMethod<&ZGeomIf::MessageToRefWord>},          // 31
    {"MessageToRefTripleB", ScriptMethod<&ZGeomIf::MessageToRefTriple>},     // 32
    {"MessageToRefText", ScriptMethod<&ZGeomIf::MessageToRefText>},          // 33
    {"MessageToRefWordText", ScriptMethod<&ZGeomIf::MessageToRefWordText>},  // 34
    {"MessageToRefPairText", ScriptMethod<&ZGeomIf::MessageToRefPairText>},  // 35
    {"PostToRefValue", ScriptMethod<&ZGeomIf::PostToRefValue>},              // 36
    {"SendRefMessage0", ScriptMethod<&ZGeomIf::SendRefMessage0>},            // 37
    {"SendRefMessage1", ScriptMethod<&ZGeomIf::SendRefMessage1>},            // 38
    {"SendRefMessage1", ScriptMethod<&ZGeomIf::SendRefMessage1>},            // 39
    {"SendRefMessageText", ScriptMethod<&ZGeomIf::SendRefMessageText>},      // 40
    {"SendRefMessage2", ScriptMethod<&ZGeomIf::SendRefMessage2>},            // 41
    {"SendRefMessage2", ScriptMethod<&ZGeomIf::SendRefMessage2>},            // 42
    {"SendRefMessage2", ScriptMethod<&ZGeomIf::SendRefMessage2>},            // 43
    {"SendRefMessage3", ScriptMethod<&ZGeomIf::SendRefMessage3>},            // 44
    {"SendRefMessage4", ScriptMethod<&ZGeomIf::SendRefMessage4>},            // 45
    {"SendRefMessage5", ScriptMethod<&ZGeomIf::SendRefMessage5>},            // 46
    {"SendRefMessage5B", ScriptMethod<&ZGeomIf::SendRefMessage5>},           // 47
    {"SendRefMessage4B", ScriptMethod<&ZGeomIf::SendRefMessage4>},           // 48
    {"SendRefMessage8", ScriptMethod<&ZGeomIf::SendRefMessage8>},            // 49
    {"PostRefMessage1", ScriptMethod<&ZGeomIf::PostRefMessage1>},            // 50
    {"GetRelativeHeading", ScriptMethod<&ZGeomIf::GetRelativeHeading>},      // 51
};

// The table is a function-local static, built on the first call, so it doesn't depend on the
// initialisation order of other source files. It is returned by reference because all instances
// share it. Its capacity of 60 leaves room for 8 rows beyond the present 52.
ScriptInterfaceMethods& ZGeomIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZGeomIf");
  return methods;
}

// Ensure runs here so that the table is ready before a script can call the new object. While this
// constructor runs, virtual calls on the object resolve to this class's overrides, even when a
// link or actor interface is being built, so this table can't receive a derived class's rows.
ZGeomIf::ZGeomIf(ZGEOM* geom) : ZSceneRefInterface(geom) { Methods().Ensure(this); }

// The base reads the saved state; this class adds nothing to the stream.
ZGeomIf::ZGeomIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZSceneRefInterface(stream, buffer) {
  // A loaded object may be the first of its class, so it can't rely on the other constructor
  // having run.
  Methods().Ensure(this);
}

// Derived interfaces end their fall-back here, so an index not handled by now is reported. Index
// 51 runs GetRelativeHeading, while 52 has no row although the capacity is 60.
void ZGeomIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

// The count comes from the array itself, so an appended row needs no second edit while the total
// stays within MethodCapacity. std::size works only after the definition above, since the header
// declares the array without a bound.
void ZGeomIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}
