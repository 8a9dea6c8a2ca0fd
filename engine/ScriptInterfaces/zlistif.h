// The script interface "List_If": a list object of the scene (ZLIST) used as a set of places or
// members: a random member, members by index, and messages, script events, visibility and activity
// broadcast to every member. It stands alone (no geom methods, no fall-back): its 12 methods are all
// there is, and any other index is "NO SUCH METHOD".
//
// The bound list is resolved on every call. A reference that does not resolve to a list, or a list
// without a member table, is an empty list: queries answer 0 and broadcasts reach no one. Members
// are GeomRef integers in table order; a member that no longer resolves is skipped.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class ZLIST;

class ZListIf : public ZSceneRefInterface {
 public:
  static constexpr u32 MethodCapacity = 50;

  // Bound to the geom (null: to nothing); the class's method array is filled on first use.
  explicit ZListIf(ZGEOM* geom);
  // Load constructor: the saved reference count and GeomRef.
  ZListIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "List_If"; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void GetRndLocation(ScriptCall& c);
  void GetRndLocationEx(ScriptCall& c);
  void GetCount(ScriptCall& c);
  void GetAt(ScriptCall& c);
  void SendMessageToAll(ScriptCall& c);
  void SendMessageWithValue(ScriptCall& c);
  void PostScriptEvent(ScriptCall& c);
  void HideAll(ScriptCall& c);
  void ShowAll(ScriptCall& c);
  void SetAllActive(ScriptCall& c);
  void SendMessageWithValues(ScriptCall& c);

  // The bound geom when it is a list; null otherwise.
  ZLIST* GetList() const;
  // The list's member count (0 without a list).
  int MemberCount() const;
  // A member index from the system random generator; count must be above 0.
  static int RandomIndex(int count);
  // The message of argument 0 from the list to every member, with the data.
  void SendToAll(ScriptCall& c, uword data);
  // Runs the step for every member that resolves to a geom.
  template <class Step>
  void ForEachMemberGeom(Step step);
};
