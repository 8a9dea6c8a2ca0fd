// The game's toolbox for level scripts, script type "LWTools_If": one shared instance (kind 1) that
// every script reaches by the type name. Besides its methods it keeps caches that belong to the
// running scene: the formation controller, the scene object "TrackLinkObjects" and the flags found
// so far. They are kept as GeomRefs and resolved again (class-checked) on use, so a cache never
// names a deleted object; the project interface clears them whenever a scene begins.
//
// Every method writes its default results first and leaves them when an object it needs is missing
// or of the wrong class (with the warning the method names). Messages that carry two words to a
// receiver that may be a script go as a ScriptEventRecord under the script-given name; walks that
// send take the receivers' GeomRefs first and resolve each one just before its send, so a receiver
// that deletes members of the walked list makes the walk neither skip nor repeat one.
//
// The class over two files:
//   clwtools_if.cpp       object, method table, machine guns, cover, formations, characters, HUD
//   clwtools_iflevel.cpp  level controller, flags, messages, scene, geometry, specialist targets,
//                         inventory
#pragma once

#include <vector>

#include "engine/ScriptInterfaces/scriptinterface.h"

class EntityTracker;
class FormationControl;
class LWCoverList;
class ZLIST;

class CLWTools_if : public ZScriptGlobalInterface<CLWTools_if> {
 public:
  static constexpr u32 MethodCapacity = 53;
  static constexpr u32 FlagCacheSize = 4;

  // The class's method array is filled on first use.
  CLWTools_if();
  // Load constructor: the saved reference count; the caches start empty.
  CLWTools_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the class's methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "LWTools_If"; }

  // Forgets every per-scene cache: no formation controller, no tracked objects, no flags.
  void ClearSceneCaches();

  u32 GetFormationControllerRef() const { return m_formationControllerRef; }
  void SetFormationControllerRef(u32 ref) { m_formationControllerRef = ref; }
  u32 GetTrackedObjectsRef() const { return m_trackedObjectsRef; }
  void SetTrackedObjectsRef(u32 ref) { m_trackedObjectsRef = ref; }
  u32 GetFlagCount() const { return m_flagCount; }
  // Flag i of the cache; 0 at or past the count.
  u32 GetFlagRef(u32 i) const { return i < m_flagCount ? m_flagRefs[i] : 0; }
  // Adds a flag while the cache has room; false when it is full.
  bool AddFlagRef(u32 ref);

  // Clears the cached controller, then finds the routine of the geom published as
  // "ObjectFormationControl" (its first routine) and caches its geom. Null, with "WARNING: Unable to
  // find FormationController", without that geom; null when its first routine is no
  // FormationControl.
  FormationControl* LocateFormationController();

  static ScriptInterfaceMethods& Methods();

  // Words of the 12-value cover record.
  static constexpr u32 CoverRecordSize = 12;

 private:
  static const ScriptMethodDef s_methodDefs[];

  // Machine guns and reservations (clwtools_if.cpp).
  void IsFreeFor(ScriptCall& c);
  // Nothing when the actor is missing or answers no weapon item.
  void FireWeapon(ScriptCall& c);
  void FindFreeMachineGun(ScriptCall& c);
  void ReserveMachineGun(ScriptCall& c);
  void CanMachineGunAim(ScriptCall& c);
  // Cover: each leaves the default record without a cover list, a requester or a spot.
  void FindCoverNear(ScriptCall& c);
  void FindCoverThreat(ScriptCall& c);
  void FindCoverNearLeader(ScriptCall& c);
  void ReserveCover(ScriptCall& c);
  // Formations: "WARNING: Unable to locate formation base" and nothing without a controller.
  void AddFormationMember(ScriptCall& c);
  void RemoveFormationMember(ScriptCall& c);
  void ResetFormationMember(ScriptCall& c);
  void SendFormationEvent_rr(ScriptCall& c);
  // Characters and groups.
  void IsDead(ScriptCall& c);
  void IsDeadOrWounded(ScriptCall& c);
  void IsWounded(ScriptCall& c);
  void GetActorTeam(ScriptCall& c);
  void AliveInList(ScriptCall& c);
  void AliveInGroup(ScriptCall& c);
  void AliveInGroupAny(ScriptCall& c);
  void GetInactiveFromGroup(ScriptCall& c);
  void GetSneaking(ScriptCall& c);
  void CheckSpline(ScriptCall& c);
  void ToInt(ScriptCall& c);
  void UseItem(ScriptCall& c);
  void CountTeamOneAlive(ScriptCall& c);
  // HUD: player 1's, or the hero's own; nothing (-1 for the queries) without one.
  void ShowNotice(ScriptCall& c);
  void GetCharismaLevel(ScriptCall& c);
  void GetFollowerCount(ScriptCall& c);
  void ShowHint(ScriptCall& c);
  void HideHint(ScriptCall& c);

  // Level controller and mission variables (clwtools_iflevel.cpp).
  void SendLevelControllerMessage(ScriptCall& c);
  void GetMissionVar(ScriptCall& c);
  void SetMissionVar(ScriptCall& c);
  void GetLevelName(ScriptCall& c);
  void GetDifficultyLevel(ScriptCall& c);
  void GetSewerController(ScriptCall& c);
  // Flags.
  void IsFlagRaised(ScriptCall& c);
  // Messages to characters and objects.
  void SendMessageToTeamNear(ScriptCall& c);
  void SendCommandZip(ScriptCall& c);
  void SendMessageInBox(ScriptCall& c);
  // Scene and objects.
  void PauseScene(ScriptCall& c);
  void IsDrawn(ScriptCall& c);
  void GetActiveRagdollCount(ScriptCall& c);
  void GetFreeRagdollCount(ScriptCall& c);
  // Geometry and numbers.
  void GetGrandparentOffsetPos(ScriptCall& c);
  void GetMiddlePosDir(ScriptCall& c);
  void RotateVector(ScriptCall& c);
  void Distance(ScriptCall& c);
  void GetOptionFloat(ScriptCall& c);
  // Specialist targets and the hero's inventory.
  void SetSpecialistTarget(ScriptCall& c);
  void IsSpecialistTarget(ScriptCall& c);
  void GetHeroInventoryItem(ScriptCall& c);

  // The cached formation controller, else the one LocateFormationController finds; null (warned)
  // when there is none.
  FormationControl* FormationController();
  // The scene object "TrackLinkObjects" (a list), cached by GeomRef; null when the scene has none.
  ZLIST* TrackedObjects();
  // Its "EntityTracker" routine; null when none.
  EntityTracker* TrackerOfTrackedObjects();

  u32 m_formationControllerRef = 0;
  u32 m_trackedObjectsRef = 0;
  u32 m_flagCount = 0;
  u32 m_flagRefs[FlagCacheSize] = {};
};
