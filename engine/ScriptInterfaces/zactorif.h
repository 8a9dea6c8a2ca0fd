// The script interface "Actor_If": how a script commands one actor: where it walks and how fast,
// how its path requests are shaped, where it is placed, which animations replace its moves,
// whether it snaps to the ground and takes part in sight checks and actor collision, and how it
// dies or revives. Its 53 methods are followed by the link interface's (53 to 64) and the geom
// interface's (65 to 116).
//
// The bound geom must be an actor: binding anything else fails a check and binds no actor. The
// actor is kept by reference and resolved on every call; while it resolves to nothing every method
// leaves its default results. Path settings given in metres are stored in engine units (x 100).
#pragma once

#include "engine/ScriptInterfaces/zlinkif.h"

class ZActor;

class ZActorIf : public ZLinkIf {
 public:
  static constexpr u32 MethodCapacity = 53;
  static constexpr float MinSpeedFactor = 0.1f;
  static constexpr float MaxSpeedFactor = 10.0f;
  static constexpr float MetresToUnits = 100.0f;

  // Bound to the actor (null: nothing); a geom that is not an actor fails the check.
  explicit ZActorIf(ZGEOM* geom);
  // Load constructor: the link part, then the actor's saved GeomRef.
  ZActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Actor_If"; }
  // The link part, then the actor's GeomRef as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound actor; null when it no longer resolves.
  ZActor* GetActor() const;
  // A random point of a box geom's horizontal rectangle at the position's height: the position
  // moved along the matrix's x and z rows by up to the box node's half-size.
  static ZVec3 PickBoxPoint(ZGEOM* box, const ZMat3& mat, const ZVec3& pos);
  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void EnablePathfinder(ScriptCall& c);
  void SetPathLookAhead(ScriptCall& c);
  void Die(ScriptCall& c);
  void Revive(ScriptCall& c);
  void Unimplemented(ScriptCall& c);
  void ReplaceMove(ScriptCall& c);
  void SetHoldWeaponUBAnim(ScriptCall& c);
  void SetMoveType(ScriptCall& c);
  void MoveTo(ScriptCall& c);
  void MoveToDir(ScriptCall& c);
  void MoveToSpeed(ScriptCall& c);
  void MoveToDirSpeed(ScriptCall& c);
  void MoveToSceneLocation(ScriptCall& c);
  void MoveToSceneLocationOnGround(ScriptCall& c);
  void BeamToRef(ScriptCall& c);
  void BeamActorToRef(ScriptCall& c);
  void BeamTo(ScriptCall& c);
  void SetSpeedFactor(ScriptCall& c);
  void SetPathStopDistance(ScriptCall& c);
  void SetMaxPathLength(ScriptCall& c);
  void SetPathNotifyDistance(ScriptCall& c);
  void SetPathNotifyOnStride(ScriptCall& c);
  void SetPathStopVolume(ScriptCall& c);
  void SuppressPathOptionOnce(ScriptCall& c);
  void SetPathOption(ScriptCall& c);
  void StopMoving(ScriptCall& c);
  void SetShootIntoGround(ScriptCall& c);
  void SetGroundMaskBit(ScriptCall& c);
  void SetGroundProbeOption(ScriptCall& c);
  void GetInitialRefPos(ScriptCall& c);
  void GetInitialPosDir(ScriptCall& c);
  void SetSightTargetValue(ScriptCall& c);
  void AddSightTarget(ScriptCall& c);
  void RemoveSightTarget(ScriptCall& c);
  void SetLookAtRef(ScriptCall& c);
  void LookAt(ScriptCall& c);
  void SetDestination(ScriptCall& c);
  void SnapToWalkable(ScriptCall& c);
  void BeamToMoveTarget(ScriptCall& c);
  void GetNearestWalkable(ScriptCall& c);
  void GetSoundSet(ScriptCall& c);
  void GetSpeechParam(ScriptCall& c);
  void EnableMoveSounds(ScriptCall& c);
  void SetVisRange(ScriptCall& c);
  void SetVisLightMultiplier(ScriptCall& c);
  void SetDetectable(ScriptCall& c);
  void MoveIntoGroupStatic(ScriptCall& c);
  void MoveIntoGroupDynamic(ScriptCall& c);
  void SetRoom(ScriptCall& c);
  void SetMoveAnimLock(ScriptCall& c);
  void SetActorName(ScriptCall& c);
  void EnableActorCollision(ScriptCall& c);
  void NoOperation(ScriptCall&) {}

  // The name messages give the actor: its parent's, "<NONAME>" when it has none.
  static const char* ActorName(ZActor* actor);
  // Walks to the position after setting the speed factor; direction null: none.
  static void WalkTo(ZActor* actor, const ZVec3& position, const ZVec3* direction, float speed);
  // The destination of a walk to a scene geom (a box: a random point of it); false, reported with
  // the method's name, when the reference names none.
  bool SceneLocation(ScriptCall& c, const char* method, ZMat3* mat, ZVec3* pos);
  // Walks to the location facing against the first row of its matrix.
  static void WalkToLocation(ZActor* actor, const ZMat3& mat, const ZVec3& pos);
  // Sends the visibility message of the name with the argument to the "TrackLinkObjects" list.
  void SendVisMessage(ScriptCall& c, const char* message);
  // The actor's parent group, moved below argument 0's group and placed at argument 1's geom;
  // answers the group that held it. Null arguments leave everything as it was.
  bool Regroup(ScriptCall& c, ZActor* actor, ZGEOM** group, ZGEOM** location);

  u32 m_actorRef = 0;
};
