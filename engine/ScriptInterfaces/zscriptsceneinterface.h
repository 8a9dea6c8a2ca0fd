// The script interface "Scene_If": the running scene as a whole. Scripts read and write the scene's
// named values, queue scene pushes and pops, find objects by name, path or location, ask for names,
// parents and owners, measure distances, read world positions, facings and bone positions, place
// one object onto another, hide, show, activate and deactivate objects, switch them between static
// and dynamic, re-parent them and send them named engine messages.
//
// One global instance is shared by every script and keeps no state of its own: scene values live in
// the engine database's scene store (as long as the loaded scene), scene changes in its queue,
// carried out at the end of the frame. Every method names its objects by scene reference, resolved
// anew on each call; a reference that names no object leaves the method's default results.
//
// Scene values and requests: zscriptsceneinterface.cpp. Objects: zscriptsceneinterfaceobjects.cpp.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class CCom;
class ZROOM;

class ZScriptSceneInterface_t : public ZScriptGlobalInterface<ZScriptSceneInterface_t> {
 public:
  static constexpr u32 MethodCapacity = 50;
  static constexpr u32 InactiveFlag = 0x400;

  // The class's method array is filled on first use.
  ZScriptSceneInterface_t();
  // Load constructor: the saved reference count.
  ZScriptSceneInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the 43 methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Scene_If"; }

  static ScriptInterfaceMethods& Methods();
  // The engine database's scene store; null without a database.
  static CCom* SceneValues();

 private:
  static const ScriptMethodDef s_methodDefs[];

  // Scene values (zscriptsceneinterface.cpp).
  void AddSceneInt(ScriptCall& c);
  void GetSceneInt(ScriptCall& c);
  void GetSceneString(ScriptCall& c);
  void GetSceneFloat(ScriptCall& c);
  void GetSceneBool(ScriptCall& c);
  void SetSceneInt(ScriptCall& c);
  void SetSceneString(ScriptCall& c);
  void SetSceneFloat(ScriptCall& c);
  void SetSceneBool(ScriptCall& c);
  void ExchangeSceneBool(ScriptCall& c);
  // Scene requests.
  void QueuePushScene(ScriptCall& c);
  void QueuePopScene(ScriptCall& c);
  // Finding objects and their names.
  void FindTrackLinkObject(ScriptCall& c);
  void GetObjectParent(ScriptCall& c);
  void GetObjectOwner(ScriptCall& c);
  void GetObjectName(ScriptCall& c);
  void GetObjectParentName(ScriptCall& c);
  void GetObjectPathName(ScriptCall& c);
  void FindObject(ScriptCall& c);
  void FindLocation(ScriptCall& c);
  void RefToInt(ScriptCall& c);

  // Positions and placement (zscriptsceneinterfaceobjects.cpp).
  void getDistanceBetweenObjects(ScriptCall& c);
  void GetDistanceToPoint(ScriptCall& c);
  void SetPosDirFromObject(ScriptCall& c);
  void SetPosDirFromObjectPivot(ScriptCall& c);
  void GetObjectPos(ScriptCall& c);
  void GetObjectRelPos(ScriptCall& c);
  void GetLinkPos(ScriptCall& c);
  void GetObjectFacing(ScriptCall& c);
  // Visibility, activity and the scene tree.
  void HideObject(ScriptCall& c);
  void HideRecursive(ScriptCall& c);
  void UnhideObject(ScriptCall& c);
  void UnhideRecursive(ScriptCall& c);
  void MakeObjectActive(ScriptCall& c);
  void MakeObjectInactive(ScriptCall& c);
  void GetObjectActive(ScriptCall& c);
  void SendMessageToObject(ScriptCall& c);
  void FindBestRoom(ScriptCall& c);
  void AttachToGroup(ScriptCall& c);
  void MakeObjectDynamic(ScriptCall& c);
  void MakeObjectStatic(ScriptCall& c);

  // The geom of argument i's reference (raw payload); null when it names none.
  static ZGEOM* GeomArgument(ScriptCall& c, u32 i);
  // Stores the boolean under the name and answers the one stored before (false when absent).
  static bool ExchangeBool(const char* name, bool value);
  // The text of the geom's name for scripts: "<NONAME>" for no geom or no name.
  static void SetNameResult(ScriptCall& c, ZGEOM* geom);
  // Hides or shows argument 0's object (or its whole subtree); the method names the report.
  static void SetObjectHidden(ScriptCall& c, bool hidden, bool recursive, const char* method);

  // The last facing answered, given again for an object that does not resolve.
  static inline ZVec3 s_lastFacing{};
};
