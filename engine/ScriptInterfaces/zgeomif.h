// The script interface "Geom_If": the object through which a script moves, turns and queries one
// scene object, tests boxes and lists and sends named engine messages to other objects. Every
// script attached to a geom gets one for its own geom ("<ThisGeomRef>"). It is the root of the
// per-reference interfaces: the link and actor interfaces derive from it and reach its methods by
// the dispatch's fall-back, at indices after their own.
//
// The own object is the bound geom, resolved on every call; while it resolves to nothing every
// method leaves its default results (0, 0.0, the empty text) and changes nothing. Scene references
// in arguments are integers holding a GeomRef, 0 naming nothing. Positions are world positions in
// engine units, angles degrees.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class ZBaseGeom;

// The record a Geom_If message method sends by address: pointer-width words in argument order, a
// number as its 32-bit payload, a text as the address of its characters, the rest zero. For the send
// the record is registered as ZMsgRecord<ScriptMessageRecord> and each text as
// ZMsgRecord<const char>; a receiver takes either back only through ZMsgRecord<T>::From, as scripts
// may put any number where a receiver expects a text.
struct ScriptMessageRecord {
  static constexpr u32 MaxWords = 8;
  uword words[MaxWords] = {};
};

class ZGeomIf : public ZSceneRefInterface {
 public:
  static constexpr u32 MethodCapacity = 60;
  // Exact class type identifiers the inside tests accept, beside the box primitive's own
  // (ZBoxPrimitive::TypeId).
  static constexpr u32 ListTypeId = 0x800001A;
  static constexpr u32 StdObjTypeId = 0x200002;

  // Bound to the geom (null: to nothing); the class's method array is filled on first use.
  explicit ZGeomIf(ZGEOM* geom);
  // Load constructor: the saved reference count and GeomRef.
  ZGeomIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices 0 to 51 are this class's; past them "NO SUCH METHOD".
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Geom_If"; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  // Position and orientation (zgeomiftransform.cpp).
  void SetContext(ScriptCall& c);
  void WorldToLocalPos(ScriptCall& c);
  void GetWorldPos(ScriptCall& c);
  void SetWorldPos(ScriptCall& c);
  void SetWorldDir(ScriptCall& c);
  void FacePoint(ScriptCall& c);
  void FaceObject(ScriptCall& c);
  void GetDistanceToObject(ScriptCall& c);
  void GetDistanceToPoint(ScriptCall& c);
  void GetAngleToObject(ScriptCall& c);
  void GetAngleToPoint(ScriptCall& c);
  void RotateLocalX(ScriptCall& c);
  void RotateLocalY(ScriptCall& c);
  void RotateLocalZ(ScriptCall& c);
  void RotateAroundAxis(ScriptCall& c);
  void GetSceneRef(ScriptCall& c);
  void Deactivate(ScriptCall& c);
  void Activate(ScriptCall& c);
  void EnableDrawNotify(ScriptCall& c);
  void DisableDrawNotify(ScriptCall& c);
  void GetRelativeHeading(ScriptCall& c);

  // Inside tests (zgeomifinside.cpp).
  void IsInsideList(ScriptCall& c);
  void BoxCheckInside(ScriptCall& c);
  void CheckPointInsideBox(ScriptCall& c);

  // Messages (zgeomifmessages.cpp).
  void MessageToRef(ScriptCall& c);
  void MessageToRefValue(ScriptCall& c);
  void MessageToRefPair(ScriptCall& c);
  void MessageToRefTriple(ScriptCall& c);
  void MessageToRefWord(ScriptCall& c);
  void MessageToRefText(ScriptCall& c);
  void MessageToRefWordText(ScriptCall& c);
  void MessageToRefPairText(ScriptCall& c);
  void PostToRefValue(ScriptCall& c);
  void SendRefMessage0(ScriptCall& c);
  void SendRefMessage1(ScriptCall& c);
  void SendRefMessageText(ScriptCall& c);
  void SendRefMessage2(ScriptCall& c);
  void SendRefMessage3(ScriptCall& c);
  void SendRefMessage4(ScriptCall& c);
  void SendRefMessage5(ScriptCall& c);
  void SendRefMessage8(ScriptCall& c);
  void PostRefMessage1(ScriptCall& c);

  // How a message method lays out its data.
  struct MessageShape;
  // Sends argument 1's message to argument 0's object from the own object, its data built from the
  // arguments after them as the shape says.
  void SendShapedMessage(ScriptCall& c, const MessageShape& shape);
  // Sets the own object's world orientation, keeping its world position.
  static void SetWorldOrientation(ZGEOM* own, const ZMat3& mat);
  // Turns the own object about a world axis by the angle in degrees.
  static void RotateAbout(ZGEOM* own, float degrees, const ZVec3& axis);
  // Turns the own object about the axis its world matrix holds in the row, by argument 0 degrees.
  void RotateAboutOwnAxis(ScriptCall& c, int row);
  // Turns the own object horizontally towards a world point as the facing methods do.
  static void FaceTowards(ZGEOM* own, const ZVec3& point);
};
