// The actor: a character that walks to places (through the level's pathfinder when enabled),
// replaces its move animations, snaps to the ground, takes part in sight checks and dies or
// revives. Kept to the least the script interfaces ask of it until the characters are built: the
// operations store what they are given and the walking itself is not done here.
//
// Distances are engine units (centimetres).
#pragma once

#include <vector>

#include "engine/audio/soundengine/zsoundeventlist.h"
#include "engine/geomsextend/zlnkwhands.h"

class ZPathfinder3;

// Where and how the actor walks next.
struct ZActorMoveTarget {
  ZVec3 position{};
  bool hasFaceDirection = false;
  ZVec3 faceDirection{};
};

// A move animation replaced: the move (1 walk, 2 run, n + 3 user n), the move-type id, the
// animation (0: the record is free) and its blend flags.
struct ZMoveAnimOverride {
  s32 move = 0;
  s32 moveTypeId = 0;
  s32 anim = 0;
  u32 flags = 0;
};

class ZActor : public ZLNKWHANDS {
 public:
  static constexpr u32 TypeId = 0x2007D0;
  static constexpr int OverrideCount = 16;
  static constexpr u32 GroundMaskBit = 4;

  ZActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {}
  // No longer listens for sound events.
  ~ZActor() override;

  // Its name text (its parent's name) and the scene's "TrackLinkObjects" list, then the base's;
  // from then on it listens for sound events.
  bool Initialise() override;

  // Hearing. The ears in world space (from a point in the actor's own frame).
  virtual ZVec3 GetEarPosition();
  void SetEarOffset(const ZVec3& offset) { m_earOffset = offset; }
  // The room it stands in (GeomRef): its node's.
  virtual u32 GetCurrentRoom();
  // Geoms (GeomRefs) that bound what it hears; empty: the sound graph decides.
  std::vector<u32>& GetHearingAreas() { return m_hearingAreas; }
  // Whether one of its hearing areas holds the world position, within HearingAreaMargin of its
  // bounds.
  bool HearingAreaHolds(const ZVec3& position);
  static constexpr float HearingAreaMargin = 10.0f;
  // The sound events it heard since it was last served (the list lives for the call).
  virtual void HearSoundEvents(const ZHeardSoundEvents& events) { (void)events; }

  // Move types by name: "Walk" 1, "Run" 2, "User"n n + 3, else 0 (without regard to case).
  static s32 MoveTypeFromName(const char* name);
  // The id of a move-type name; unknown: "WARNING: MoveTypeId %s does not exist" and 0.
  static s32 MoveTypeIdFromName(const char* name);
  // 0x40c for ids 6 to 10, 0x400 otherwise.
  static u32 MoveTypeBlendFlags(s32 id);
  // The animation's offset in the scene's animation data; 0 for null.
  static s32 AnimToOffset(const ZAnimRecord* anim) { return AnimToId(anim); }

  // Walking: the target, the face direction on arrival (null: none), then the request.
  void GetMoveTarget(ZActorMoveTarget* target) const { *target = m_moveTarget; }
  void SetFaceDirection(const ZVec3* direction);
  void CheckPathfinder(ZActorMoveTarget* target, const ZVec3& position);
  void MoveTo(const ZVec3& position, const ZVec3* direction);
  const ZVec3& GetMoveTargetPos() const { return m_moveTarget.position; }
  const ZActorMoveTarget& GetCurrentMoveTarget() const { return m_moveTarget; }
  bool IsFollowingPath() const { return m_followingPath; }
  // The new destination of the running path; more than 600 from the path's end drops the path.
  void SetDestination(const ZVec3& position);
  // Stops following the path and frees it.
  void StopPathFollow(int reason, int a, int b);
  // The level's pathfinder, null when the level has none.
  ZPathfinder3* GetPathfinder() const { return m_pathfinder; }
  void SetPathfinder(ZPathfinder3* pathfinder) { m_pathfinder = pathfinder; }

  // The actor's own placement: world matrix and position.
  void GetTransform(ZMat3* mat, ZVec3* pos) { GetWorldMatPos(mat, pos); }
  void SetTransform(const ZMat3& mat, const ZVec3& pos) { SetRootTM(mat, pos); }
  // Places the actor and stops path following.
  void PlaceAt(const ZMat3& mat, const ZVec3& pos) override;
  // With ground snapping on, moves the position onto the ground below it (a line from 100 above,
  // 250 long); false when nothing lies there.
  bool ShootIntoGround(ZVec3* position, bool force, bool option);

  // Dying: the engine actor ignores the hit and dies; the game's actor uses it.
  virtual void OnDieMessage(const ZVec3& hitPos, const ZVec3& hitDir, s32 value, u32 killerRef);
  virtual void Die();
  void Revive();
  bool IsDead() override { return m_dead; }

  // Move animations: up to 16 overrides; a 17th calls the fatal-error hook.
  void ReplaceMoveAnim(s32 move, s32 moveTypeId, s32 anim, u32 flags);
  const ZMoveAnimOverride* FindMoveAnimOverride(s32 move, s32 moveTypeId) const;
  bool SetMoveType(s32 moveType, bool force);
  s32 GetMoveType() const { return m_moveType; }
  void SetHoldWeaponUBAnim(const ZAnimRecord* anim) { m_holdWeaponAnim = anim; }
  const ZAnimRecord* GetHoldWeaponUBAnim() const { return m_holdWeaponAnim; }

  // Settings of the next path request (one-shot values reset after it) and of the path follower.
  void SetSpeedFactor(float factor) { m_speedFactor = factor; }
  float GetSpeedFactor() const { return m_speedFactor; }
  void SetPathStopDistance(float distance) { m_pathStopDistance = distance; }
  float GetPathStopDistance() const { return m_pathStopDistance; }
  void SetMaxPathLength(float length) { m_maxPathLength = length; }
  float GetMaxPathLength() const { return m_maxPathLength; }
  void SetPathNotifyDistance(float distance) { m_pathNotifyDistance = distance; }
  float GetPathNotifyDistance() const { return m_pathNotifyDistance; }
  void SetPathNotifyOnStride(u8 on) { m_pathNotifyOnStride = on; }
  u8 GetPathNotifyOnStride() const { return m_pathNotifyOnStride; }
  void SetPathStopVolume(u32 ref) { m_pathStopVolume = ref; }
  u32 GetPathStopVolume() const { return m_pathStopVolume; }
  void SetPathOption(u8 on) { m_pathOption = on; }
  u8 GetPathOption() const { return m_pathOption; }
  void SuppressPathOptionOnce() { m_pathOptionSuppressed = true; }
  bool IsPathOptionSuppressed() const { return m_pathOptionSuppressed; }

  // The game takes an actor out of play (it neither looks nor is seen) by clearing the game flag;
  // set at construction.
  virtual bool IsGameFlagSet() { return m_gameFlag != 0; }
  void SetGameFlag(bool on) { m_gameFlag = on ? 1 : 0; }

  // Sight checks and visibility.
  void SetSightTarget(bool on) { m_sightTarget = on; }
  bool IsSightTarget() const { return m_sightTarget; }
  void SetSightTargetValue(float value) { m_sightTargetValue = value; }
  float GetSightTargetValue() const { return m_sightTargetValue; }
  void SetDetectable(u8 on) { m_detectable = on; }
  u8 IsDetectable() const { return m_detectable; }
  void SetLookAtRef(u32 ref) { m_lookAtRef = ref; }
  u32 GetLookAtRef() const { return m_lookAtRef; }
  void SetMoveAnimLock(u8 on) { m_moveAnimLock = on; }
  u8 GetMoveAnimLock() const { return m_moveAnimLock; }

  // Sound properties of the scene.
  s32 GetSoundSet() const { return m_soundSet; }
  s32 GetSpeechParam() const { return m_speechParam; }
  void SetSoundProperties(s32 soundSet, s32 speechParam) {
    m_soundSet = soundSet, m_speechParam = speechParam;
  }

  // Fields the script interfaces write or read directly.
  u8 pathfinderEnabled = 0;
  float pathLookAhead = 100.0f;
  u8 groundSnapping = 1;
  u32 groundProbeMask = 0;
  u8 groundProbeOption = 0;
  u8 actorCollision = 1;
  // The radius of its circle for the actor collision routine: pushes shrink it, it grows back.
  float collisionRadius = 30.0f;
  zstring actorName;
  ZVec3 initialPos{};
  ZVec3 initialDir{};
  u32 trackLinkObjectsRef = 0;

 private:
  ZActorMoveTarget m_moveTarget;
  bool m_followingPath = false;
  ZPathfinder3* m_pathfinder = nullptr;
  bool m_dead = false;
  u8 m_gameFlag = 1;
  ZMoveAnimOverride m_overrides[OverrideCount];
  s32 m_moveType = 0;
  const ZAnimRecord* m_holdWeaponAnim = nullptr;
  float m_speedFactor = 1.0f;
  float m_pathStopDistance = 0.0f;
  float m_maxPathLength = 0.0f;
  float m_pathNotifyDistance = 0.0f;
  u8 m_pathNotifyOnStride = 0;
  u32 m_pathStopVolume = 0;
  u8 m_pathOption = 0;
  bool m_pathOptionSuppressed = false;
  bool m_sightTarget = false;
  float m_sightTargetValue = 100.0f;
  u8 m_detectable = 1;
  u32 m_lookAtRef = 0;
  u8 m_moveAnimLock = 0;
  s32 m_soundSet = 0;
  s32 m_speechParam = 0;
  ZVec3 m_earOffset{};
  std::vector<u32> m_hearingAreas;
};
