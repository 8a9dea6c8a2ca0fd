// The script interface "LWActor_If": how the script of a game character drives it. One object per
// character (kind 2). Its own methods come first, then the engine's actor, link and geom
// interfaces' at the indices after them.
//
// The own level keeps the character's GeomRef and resolves it on every call; it must still be a
// ZLWActor. A reference that names no geom, or one of another class, leaves the own methods with
// their default results while the engine levels answer as they do.
#pragma once

#include "engine/ScriptInterfaces/zactorif.h"

class ZLWActor;

class ZLWActorIf : public ZActorIf {
 public:
  static constexpr u32 MethodCapacity = 105;

  // Bound to the character (null: nothing); the own level binds it only when it is a ZLWActor.
  explicit ZLWActorIf(ZGEOM* geom);
  // Load constructor: the actor part, then the character's GeomRef.
  ZLWActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "LWActor_If"; }
  // The actor part, then the character's GeomRef as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound character; null when its reference names no geom or no ZLWActor.
  ZLWActor* GetCharacter() const;
  u32 GetCharacterRef() const { return m_characterRef; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  // One entry point per row of s_methodDefs, in its order (row 32 shares PostMessageToRef).
  void CheckPosition(ScriptCall& c);
  void GetPathLengthToPos(ScriptCall& c);
  void GetPathLengthToRef(ScriptCall& c);
  void SetPathfinderLinks(ScriptCall& c);
  void PullWeapon(ScriptCall& c);
  void IsWeaponRefInHand(ScriptCall& c);
  void HolsterWeapon(ScriptCall& c);
  void ReachForRef(ScriptCall& c);
  void PointHandAtRef(ScriptCall& c);
  void DrawLineToRef(ScriptCall& c);
  void DrawLineToPos(ScriptCall& c);
  void DrawBoxAtRef(ScriptCall& c);
  void DrawBoxAtPos(ScriptCall& c);
  void GetTeam(ScriptCall& c);
  void SetTeam(ScriptCall& c);
  void SetTeamKey(ScriptCall& c);
  void FirePrimaryWeapon(ScriptCall& c);
  void FireSecondaryWeapon(ScriptCall& c);
  void NoOperationA(ScriptCall& c);
  void GetPrimaryWeaponMode(ScriptCall& c);
  void ReleaseWeapons(ScriptCall& c);
  void SetAnimVariant(ScriptCall& c);
  void SetHitPoints(ScriptCall& c);
  void GetHitPoints(ScriptCall& c);
  void GetHitpointMultiplier(ScriptCall& c);
  void SetCloseCombatValue(ScriptCall& c);
  void GetCloseCombatValue(ScriptCall& c);
  void CheckVisibleTo(ScriptCall& c);
  void CanSee(ScriptCall& c);
  void SetPostureCheck(ScriptCall& c);
  void GetGroupRef(ScriptCall& c);
  void PostMessageToRef(ScriptCall& c);
  void SendMessageToTeamInRadius(ScriptCall& c);
  void SendMessageToSquad(ScriptCall& c);
  void FindTarget(ScriptCall& c);
  void EnableSight(ScriptCall& c);
  void DisableSight(ScriptCall& c);
  void SetCloseCombatStance(ScriptCall& c);
  void SetStateFlag4(ScriptCall& c);
  void StartCloseCombat(ScriptCall& c);
  void PushGoal(ScriptCall& c);
  void PushGoalQuiet(ScriptCall& c);
  void PushGoalIfHigher(ScriptCall& c);
  void PopGoalAndActivate(ScriptCall& c);
  void PopGoal(ScriptCall& c);
  void PopGoalsAbove(ScriptCall& c);
  void PopGoalsAtOrAbove(ScriptCall& c);
  void RemoveGoalsInRange(ScriptCall& c);
  void RemoveGoalsBetween(ScriptCall& c);
  void FindGoal(ScriptCall& c);
  void ActivateTopGoal(ScriptCall& c);
  void SetMaxHitPoints(ScriptCall& c);
  void GetMaxHitPoints(ScriptCall& c);
  void BeamToRef(ScriptCall& c);
  void LocalToWorldPos(ScriptCall& c);
  void ChangeMeshToRef(ScriptCall& c);
  void WalkRunToPosDir(ScriptCall& c);
  void GetSeenObject(ScriptCall& c);
  void StartRagdoll(ScriptCall& c);
  void StopRagdoll(ScriptCall& c);
  void StopRagdollPlayAnim(ScriptCall& c);
  void GetPelvisOrientation(ScriptCall& c);
  void SetSquadStatus(ScriptCall& c);
  void GetSquadStatus(ScriptCall& c);
  void GetBoxSidePos(ScriptCall& c);
  void FindWalkableBeside(ScriptCall& c);
  void GetPosAwayFrom(ScriptCall& c);
  void IsReachBlocked(ScriptCall& c);
  void ClearHitPosition(ScriptCall& c);
  void SetSpecialAnim(ScriptCall& c);
  void SetTracked(ScriptCall& c);
  void SpeakEnum(ScriptCall& c);
  void SpeakEnumDirect(ScriptCall& c);
  void SpeakEnumDuration(ScriptCall& c);
  void PlaySoundOnScreen(ScriptCall& c);
  void SetProximityFactor(ScriptCall& c);
  void SetProximityTarget(ScriptCall& c);
  void ClearProximityTarget(ScriptCall& c);
  void NextObjectiveBit(ScriptCall& c);
  void IsTargetFlagClear(ScriptCall& c);
  void CompleteTarget(ScriptCall& c);
  void SetLevelBit(ScriptCall& c);
  void AwardCharisma(ScriptCall& c);
  void ReplaceSpecialAnim(ScriptCall& c);
  void SetFirstAidTarget(ScriptCall& c);
  void FindNearbyMarkedSewer(ScriptCall& c);
  void GetPosNearPoint(ScriptCall& c);
  void GetGroundPosNearPoint(ScriptCall& c);
  void SetMarkedTarget(ScriptCall& c);
  void CountAliveSquadMembers(ScriptCall& c);
  void FindStrongerSquadMember(ScriptCall& c);
  void SetWounded(ScriptCall& c);
  void DropItem(ScriptCall& c);
  void GetWeaponHandling(ScriptCall& c);
  void IsPrimaryWeaponCategory2(ScriptCall& c);
  void EnableTargetManager(ScriptCall& c);
  void SetFollowHero(ScriptCall& c);
  void GetCoverSpotPose(ScriptCall& c);
  void GetOffsetPose(ScriptCall& c);
  void NoOperationB(ScriptCall& c);
  void IsSpecialAnimFinished(ScriptCall& c);
  void GetHandStateFlag(ScriptCall& c);
  void SetHandValues(ScriptCall& c);

  // The bound character, or null after one "ERROR:" line naming the method.
  ZLWActor* Bound(const char* method) const;
  void PushGoalWith(ScriptCall& c, bool notify, const char* method);

  static constexpr u32 GroupTypeId = 0x100001;
  u32 m_characterRef = 0;
};
