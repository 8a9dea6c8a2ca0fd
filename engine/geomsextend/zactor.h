// The actor: the engine's computer-controlled character. A linked object with hands that asks the
// level's pathfinder for paths and shapes them, keeps a move type (its locomotion animations), hears
// AI sound events, dies and comes back, stands in the game data's target list and saves its state.
// The game's AI characters derive from it.
//
// The actor geom sits under a parent group that stands for the whole character: its placement is
// the parent's world placement (its own where it moves itself, ZLNKOBJ::PlacementCarrier), or the
// target entry's while the actor is in the target list and the entry was placed (SetTransform,
// GetTransform). It enters the game data's actor list when it is made and leaves both
// lists when it goes. Path events reach the actor's script as messages it sends itself: PATHFINISHED,
// PATHCANCELED, PATHCANCELEDLOCKEDDOOR, PATHERROR, PATHNOTIFY and PATHREQUEST.
//
// The actor owns its path (a ZPfPath), its reference table, its debug-line table and its two console
// variables; move-type records, animation headers and the pathfinder are borrowed. Distances are
// engine units (centimetres). Main thread only.
//
// Files: zactor.cpp (construction, lifecycle, update, messages, target list, move types, sound
// events, dying), zactorpath.cpp (path requests and path events), zactorsave.cpp (saved games).
#pragma once

#include "engine/audio/soundengine/zsoundeventlist.h"
#include "engine/drawing/zmovetyperecord.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/zstdlib/zstring.h"

class CConsoleCommandFloat;
class DoorRecord;
struct ZColiLine;
class ZMaterialDesc;
class REFTAB;
class ZItem;
class ZPathfinder3;
struct PathResponseData;
struct ZPfPath;
struct ZSoundObject;

// A move animation replaced: the move type (1 Walk, 2 Run, n + 3 User n), the column, the animation
// offset (0: the record is free) and the extra word.
struct ZMoveAnimOverride {
  s32 moveType = 0;
  s32 column = 0;
  ZMoveAnimEntry entry{0, 0};
};

// What a heard AI sound event delivers (24 bytes in the saved form of the message).
struct ZHeardSoundRecord {
  ZVec3 position;
  float loudness;  // the distance x 0.01
  u32 source;      // GeomRef
  u32 value;
};

class ZActor : public ZLNKWHANDS {
 public:
  static constexpr u32 TypeId = 0x2007D0;
  static constexpr int MoveTypeCount = 5;
  static constexpr int OverrideCount = 16;
  static constexpr int UpdateSlotCount = 8;
  static constexpr u32 GroundMaskBit = 4;
  // Move types.
  enum : s32 { MOVE_NONE = 0, MOVE_WALK = 1, MOVE_RUN = 2, MOVE_USER0 = 3, MOVE_USER1 = 4 };
  // Move-animation columns used by the actor itself.
  enum : s32 {
    COLUMN_STAND = 1,
    COLUMN_STOP = 3,
    COLUMN_STOPLEFTLEG = 4,
    COLUMN_STOPRIGHTLEG = 5,
    COLUMN_FORWARD = 8,
    COLUMN_BACKWARD = 12,
  };
  // Locomotion state on a pathway, and waiting for one.
  static constexpr s32 StateOnPathway = 10;
  static constexpr s32 StateWaitingForPathway = 11;
  static constexpr float DefaultSpeed = 10.0f;
  static constexpr float DefaultStride = 100.0f;
  static constexpr float DefaultLookAhead = 100.0f;
  static constexpr float DefaultCollisionRadius = 30.0f;
  // The pending-request marker while RequestPath is inside the pathfinder's call.
  static constexpr s32 RequestInProgress = 0x12345678;

  // Members at their first values, the next update slot, the actor's messages and console variables;
  // enters the game data's actor list.
  ZActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Leaves the actor and target lists; the path, the tables and the console variables go.
  ~ZActor() override;

  // Geom operations -------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  // Fails for a saved path whose vertices the bytes do not hold.
  bool Load(ZLoadGame* reader) override;
  // The base's; back into the target list when it was in it; the hero reference.
  void PostLoad() override;
  // Refused: a warning and the fatal-error hook; should the hook return, SetTransform.
  void SetRootTM(const ZMat3& mat, const ZVec3& pos) override;
  // The root motion of an animation moves the actor through SetTransform.
  void SetOwnRootTM(const ZMat3& mat, const ZVec3& pos) override { SetTransform(mat, pos); }
  // Shown while activated: snaps to the ground.
  void SetHidden(bool on) override;
  // When the scene is reset: speed factor, activation count, move target, initial placement, move
  // type Walk.
  virtual void Reset();
  // The base's, then Reset.
  void PreInit() override;
  // After the scene is loaded, the base's, then: pathfinder, track-link list, hero, target list,
  // display name; it listens for sound events from then on.
  void PostInit() override;
  // The per-frame update (thinned for hidden actors and those out of view).
  void FrameUpdate() override;
  void* OnMessage(u32 message, uword data) override;
  // The activate and deactivate messages, reference table, sound set, speech parameter and two
  // move-type record ids.
  void ReadProperties(DBLK* block) override;
  // Refused while on a pathway; an animation with root travel stops the walk first.
  ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                        float speed) override;
  void PlaceAt(const ZMat3& mat, const ZVec3& pos) override;
  bool CanPlayMovingAnim(const ZAnimRecord* header, float from, float to, const ZMat3& mat, const ZVec3& pos,
                         float unused1, float unused2) override;
  // Only while not following.
  bool UpdateTurn() override;
  bool IsDead() override { return !IsAlive(); }

  // Actor operations, in their order ----------------------------------------------------------------
  // While in the target list the entry's placement, else the carrier's world placement. An entry
  // not yet placed follows the carrier: a character made by code is listed before it is put in its
  // place.
  virtual void SetTransform(const ZMat3& mat, const ZVec3& pos);
  virtual void GetTransform(ZMat3* mat, ZVec3* pos);
  virtual void SetHeroRef(u32 ref) { m_heroRef = ref; }
  // Answers the previous value.
  virtual s32 SetAlive(s32 alive);
  virtual s32 IsAlive() { return m_alive; }
  // Puts the actor's placement on the ground below it.
  virtual void SnapToGround();
  // Activation count up; the first shows a node that is not hidden.
  virtual void AddRef();
  // Activation count down; the last hides a node that is not hidden.
  virtual void Release();
  virtual s32 AnimToOffset(const ZAnimRecord* anim) { return AnimToId(anim); }
  virtual s32 FindAnimOffset(const char* name) { return AnimToOffset(FindAnim(name)); }
  virtual const ZAnimRecord* OffsetToAnim(s32 offset) { return AnimFromId(offset); }
  // Files the record under its first word; a move type outside 0-4 is refused with "ERROR: ...".
  virtual void SetMoveTypeEntry(const ZMoveTypeRecord* record);
  // The column's {offset, extra} of the current move type, the overrides first; null when none.
  virtual const ZMoveAnimEntry* GetMoveTypeAnim(s32 column);
  // True without change when current and not forced; false without a record (or outside 0-4).
  // Otherwise recomputes the stop distances and speeds.
  virtual bool SetMoveType(s32 index, bool force);
  virtual s32 GetMoveType() { return m_moveType; }
  // An override equal to the record's own entry clears the override; a 17th is refused with
  // "ERROR: ..." and the fatal-error hook.
  virtual void SetMoveAnimOverride(s32 moveType, s32 column, s32 offset, s32 extra);
  virtual s32 GetMoveAnim() { return m_column; }
  // The upper-body hold animation becomes "UB_Hold_Rifle".
  virtual const ZAnimRecord* SetMoveTypeUB();
  // "Walk" 1, "Run" 2, "User"n n + 3, else 0 (without regard to case).
  static s32 MoveTypeFromName(const char* name);
  // The column of a name; unknown: "WARNING: MoveTypeId %s does not exist" and 0.
  static s32 MoveTypeIdFromName(const char* name);
  // 0x40c for columns 6 to 10, 0x400 otherwise.
  static u32 GetMoveAnimFlags(s32 column);
  virtual void SetPathfinder(ZPathfinder3* pathfinder) { m_pathfinder = pathfinder; }
  virtual ZPathfinder3* GetPathfinder() { return m_pathfinder; }
  virtual void SetPathfinderEnabled(bool on) { m_pathfindingEnabled = on ? 1 : 0; }
  // Opens or closes the pathfinder's links inside the box geom.
  virtual void SetPathfinderLinks(u32 boxRef, bool state);
  // Stores both and sends itself "NewInitialPosDir".
  virtual void SetInitialPosDir(const ZVec3& position, const ZVec3& direction);
  // Asks for a path from start to goal (see zactorpath.cpp).
  virtual void RequestPath(const ZVec3& start, const ZVec3& goal);
  // The handler of "PathResponse": takes the response over (it is freed here) and the path in it.
  virtual void FindPath(PathResponseData* response);
  // Null clears it; else the direction made horizontal and unit.
  virtual void SetFaceDirection(const ZVec3* direction);
  virtual ZVec3* GetFaceDirection() { return &m_faceDirection; }
  virtual ZVec3* GetMoveTargetPosition() { return &m_moveTargetPosition; }
  // The first door ahead on the path becomes the next door (each door is met once).
  virtual void FindNextDoor();
  // The next climb of the path; the pathway being crossed while on one. Answers its vertex (0: none).
  virtual s32 FindNextPathway();
  // Path options, consumed by the next accepted path.
  virtual void SetStopShort(float distance) { m_stopShort = distance; }
  virtual void SetMaxPathLength(float length) { m_maxPathLength = length; }
  virtual void SetNotifyDistance(float distance) { m_notifyDistance = distance; }
  virtual void SetNotifyOnStep(u8 on) { m_notifyOnStep = on; }
  // Follows a moving destination; re-plans when it moved more than 600 from the path's end.
  virtual void SetDestination(const ZVec3* destination);
  virtual void SetTargetArea(u32 ref) { m_targetArea = ref; }
  virtual u32 GetTargetArea() { return m_targetArea; }
  virtual void SkipAreaCutOnce() { m_skipAreaCutOnce = 1; }
  virtual void SetNoGoalPoint(u8 on) { m_noGoalPoint = on; }
  // With ground probing on, moves the position onto the ground below it: a line from 100 above 250
  // long, the same from a random place 10 aside, then one 5000 long. Answers the GeomRef of the
  // ground hit (the position unchanged and the probe failed when nothing lies there). With findRoom
  // the room above the ground becomes the actor's, and when the ground's surface material is known
  // it gives the footsteps' ground material and particle source and its GeomRef is the answer.
  // Nothing in a cut sequence, or out of view unless forced.
  virtual u32 ShootIntoGround(ZVec3* position, bool force, bool findRoom);
  virtual void SetSpeedFactor(float factor) { m_speedFactor = factor; }
  // Stops following: the path goes, the event follows from FinishPathFollow.
  virtual void StopPathFollow(s32 reason, s32 value, bool keepRequest);
  virtual void FinishPathFollow(bool snap);
  // Where a walk starts from.
  virtual void GetMoveTarget(ZVec3* out);
  virtual void MoveTo(const ZVec3& goal, const ZVec3* faceDirection);
  // Walks straight to the position without a path.
  virtual void SetMoveTarget(const ZVec3& position, const ZVec3& direction);
  virtual void UpdateDestination(s32 value);
  virtual void NotifyPathFinished(s32 value);
  virtual void NotifyPathCanceled(s32 value);
  virtual void NotifyPathCanceledLockedDoor(s32 value);
  virtual void NotifyPathError(s32 value);
  virtual void NotifyPathPoint();
  // Enters (once) or leaves the game data's target list.
  virtual void SetTargetable(bool on);
  // The placement carrier's world placement, the target entry left alone (the push step places
  // the character with it).
  void PlaceCarrier(const ZMat3& mat, const ZVec3& pos);
  // A target entry never placed takes the carrier's placement, where the character stands now.
  void FollowCarrierUntilPlaced();
  virtual void SetPushMass(float mass) { m_target.pushMass = mass; }
  // Turns the heard AI sound events into messages to itself.
  virtual void HandleSoundEvent(const ZHeardSoundEvents& events);
  // The room that holds the actor (refreshed every update; the current one before the first).
  virtual u32 GetRoomRef();
  // Once while alive: leaves the target list, stops walking, sends "InventoryOwnerDied"; 1. Else 0.
  virtual s32 Die();
  // Die in the shape of the game's hit handler.
  virtual void OnDieMessage(const ZVec3& hitPos, const ZVec3& hitDir, s32 value, u32 killerRef);
  // Alive again and back in the target list.
  virtual void Revive();
  virtual bool IsWounded() { return false; }
  virtual s32 GetHitPoints() { return 0; }
  virtual u32 GetTrackLinkList() { return m_trackLinkList; }
  virtual void SetMoveAnimsLocked(u8 on) { m_moveAnimsLocked = on; }
  virtual s32 GetSoundSet() { return m_soundSet; }
  virtual s32 GetSpeechParam() { return m_speechParam; }
  // The geoms of the data block's reference table (they bound what it hears); null when none.
  virtual REFTAB* GetRefTable() { return m_refTable; }
  virtual void SetLookAtRef(u32 ref) { m_lookAtRef = ref; }
  virtual bool IsGameFlagSet() { return m_gameFlag != 0; }
  virtual void SetGameFlag(bool on) { m_gameFlag = on ? 1 : 0; }
  // The upper-body hold animation while the first hand holds a long gun and the actor walks.
  virtual const ZAnimRecord* GetUpperBodyHoldAnim(ZItem* first, ZItem* second);
  virtual void SetUpperBodyHoldAnim(const ZAnimRecord* anim) { m_upperBodyAnim = anim; }

  // Not virtual ------------------------------------------------------------------------------------
  // Follows a path the caller made (owned from now on).
  void FollowPath(ZPfPath* path, bool groundProbingOff);
  // The volume of the step and cloth sounds in percent of the sound set's: 100 (the default) leaves
  // them as they are, 50 halves them.
  void SetMoveSoundPercent(s32 percent) { m_moveSoundPercent = percent; }
  s32 GetMoveSoundPercent() const { return m_moveSoundPercent; }
  // Makes the column the move animation (nothing when it is current and not forced): its duration,
  // start offset and phase. False, the column recorded as missing, when the move type has no usable
  // animation for it (none, no frames or no frame rate).
  bool SetMoveAnim(s32 column, bool force);
  // Poses the move animation at the phase (blended with a walking turn).
  void ApplyMoveAnim();
  // The step and cloth sounds of the walk cycle, near the hero only: the feet at their frames, the
  // clothes at frame 0 and their own frame while the linked object's cloth sound is on and the actor
  // has a sound set.
  void PlayMoveSounds();
  // Whether a shape of the box geom holds the world point within the margin of its bounds.
  static bool AreaHolds(ZGEOM* area, const ZVec3& point, float margin);

  // Fields the script interfaces, the locomotion and the tests read and write.
  s32 GetUpdateSlot() const { return m_updateSlot; }
  s32 GetActivationCount() const { return m_activationCount; }
  float GetLastUpdateTime() const { return m_lastUpdateTime; }
  float GetSpeedFactor() const { return m_speedFactor; }
  float GetStopShort() const { return m_stopShort; }
  float GetMaxPathLength() const { return m_maxPathLength; }
  float GetNotifyDistance() const { return m_notifyDistance; }
  u8 GetNotifyOnStep() const { return m_notifyOnStep; }
  u8 GetNoGoalPoint() const { return m_noGoalPoint; }
  bool IsSkippingAreaCutOnce() const { return m_skipAreaCutOnce != 0; }
  bool IsPathCutAtArea() const { return m_pathCutAtArea != 0; }
  bool IsFaceDirectionSet() const { return m_faceDirectionSet != 0; }
  bool IsFollowing() const { return m_following != 0; }
  ZPfPath* GetPath() const { return m_path; }
  s32 GetPendingRequest() const { return m_pendingRequest; }
  s32 GetStopReason() const { return m_stopReason; }
  s32 GetStopValue() const { return m_stopValue; }
  float GetPathDistance() const { return m_pathDistance; }
  void SetPathDistance(float distance) { m_pathDistance = distance; }
  s32 GetLocomotionState() const { return m_locomotionState; }
  void SetLocomotionState(s32 state) { m_locomotionState = state; }
  float GetPhase() const { return m_phase; }
  void SetPhase(float phase) { m_phase = phase; }
  bool IsDestinationSet() const { return m_destinationSet != 0; }
  const ZVec3& GetDestination() const { return m_destination; }
  bool IsPathfinderEnabled() const { return m_pathfindingEnabled != 0; }
  void SetLookAheadDistance(float distance) { m_lookAhead = distance; }
  float GetLookAheadDistance() const { return m_lookAhead; }
  bool IsGroundProbing() const { return m_groundProbing != 0; }
  void SetGroundProbing(bool on) { m_groundProbing = on ? 1 : 0; }
  u32 GetProbeMask() const { return m_probeMask; }
  void SetProbeMask(u32 mask) { m_probeMask = mask; }
  void SetProbeOption(u8 on) { m_probeOption = on; }
  u8 GetProbeOption() const { return m_probeOption; }
  const ZVec3& GetInitialPosition() const { return m_initialPosition; }
  const ZVec3& GetInitialDirection() const { return m_initialDirection; }
  const zstring& GetDisplayName() const { return m_displayName; }
  void SetDisplayName(const char* name) { m_displayName = name ? name : ""; }
  u8 IsCollisionEnabled() const { return m_collisionEnabled; }
  void SetCollisionEnabled(u8 on) { m_collisionEnabled = on; }
  float GetCollisionRadius() const { return m_collisionRadius; }
  void SetCollisionRadius(float radius) { m_collisionRadius = radius; }
  u8 GetMoveAnimsLocked() const { return m_moveAnimsLocked; }
  u32 GetLookAtRef() const { return m_lookAtRef; }
  u32 GetHeroRef() const { return m_heroRef; }
  const ZAnimRecord* GetUpperBodyHoldAnimSet() const { return m_upperBodyAnim; }
  bool IsOverrideInUse() const { return m_overrideInUse != 0; }
  bool IsInTargetList() const { return m_inTargetList != 0; }
  const ZActorRecord& GetTargetEntry() const { return m_target; }
  float GetForwardSpeed() const { return m_forwardSpeed; }
  // Logs the actor's AI state in one line: name, life, locomotion state, destination, path request
  // and the reason it last stopped.
  void DumpAI();
  float GetForwardStride() const { return m_forwardStride; }
  float GetBackwardSpeed() const { return m_backwardSpeed; }
  // Index 0-2: Stop, StopLeftLeg, StopRightLeg; 3: their maximum.
  float GetStopDistance(int index) const { return m_stopDistances[index]; }
  const ZMoveAnimOverride* GetOverrides() const { return m_overrides; }
  // The view state the camera messages set (true until the first "CAM_LEAVECAMERA").
  bool IsInView() const { return m_inView; }
  // Rewinds the process-wide update-slot and thinning counters (a new run of actors).
  static void ResetUpdateCounters();

 protected:
  // One locomotion step in view and out of view (zactorwalk.cpp); the distance left to the steering
  // point.
  virtual float UpdatePathFollow();
  virtual float UpdatePathFollowCheap();
  // Moves the steering point on (about one look-ahead ahead of the body) and the body by the step
  // towards it; the distance left.
  float SteerAlongPath(ZVec3* moved, const ZVec3& position, float step);
  // Out of view: the body runs one look-ahead behind the steering point on the path.
  float AdvanceAlongPath(ZVec3* moved, const ZVec3& position, float step);
  // Tells the destination once the steering point nears the path's end, and ends the walk past it:
  // cut short at the target area, else finished with the given value.
  void EndWalkAtPathEnd(s32 finishedValue);
  // Turns the facing towards the wanted direction at the rate, the turn rate accelerating.
  void TurnTowards(ZVec3* out, const ZVec3& facing, const ZVec3& wanted, float rate);
  // Doors within 100 ahead open or cancel the walk; a climb reached is reserved and started.
  void UpdateDoorsAndPathways(float remaining);
  // Whether a thinned frame lets the actor update.
  bool TakesThisFrame();

 private:
  struct Messages {
    u16 canPenetrate, pathResponse, pathRequest, pathFinished, pathCanceled, pathCanceledLockedDoor;
    u16 pathError, pathOpenDoor, isOpen, pathNotify, camEnter, camLeave;
  };
  void RegisterMessages();
  void CreateConsoleVariables();
  void ReleaseConsoleVariables();
  void FindHero();
  // Update steps.
  void UpdateInCutSequenceOrDead();
  void NotifyPathPointWhenDue(float covered);
  void UpdateLookAt();
  void AddUpperBodyPose();
  // Message handlers.
  void OnCanPenetrate(uword data);
  void SendHeard(u16 message, const ZHeardSoundEvent& event);
  // Move-type helpers.
  const ZMoveTypeRecord* CurrentRecord() const;
  const ZAnimRecord* ColumnAnim(s32 column);
  ZMoveAnimOverride* FindOverride(s32 moveType, s32 column);
  void ComputeStopDistances();
  float ColumnSpeed(s32 column, float* stride);
  // Path helpers (zactorpath.cpp).
  bool RefusedByLength(ZPfPath* path);
  bool CutShort(ZPfPath* path);
  bool CutAtTargetArea(ZPfPath* path);
  void AcceptPath(ZPfPath* path);
  void ReleasePath();
  // After a load: the move target direction, which the saved record does not hold.
  void RestoreMoveTargetDirection();
  void SendPathEvent(u16 message, uword value);
  void DrawPathLine(const ZVec3& from, const ZVec3& to, u32 colour);
  // Whether "TLO_Show_Path" is on.
  static bool IsShowingPath();
  void RemovePathLines();
  void StartFollowing();
  // The target list.
  void LeaveTargetList();
  // Locomotion steps (zactorwalk.cpp).
  void AnimationDrivenStep(ZVec3* position, ZMat3* mat, ZVec3* facing);
  float StepLength(float dt) const;
  void RunLocomotionState(float dt, float remaining, const ZVec3& position, ZVec3* moved, ZVec3* facing);
  void StartWalking(float remaining);
  void WalkOn(float dt, float remaining, ZVec3* facing);
  void Arrive(const ZVec3& position, ZVec3* moved, ZVec3* facing);
  void FinishWalk(ZVec3* moved, ZVec3* facing);
  void TurnOnTheSpot(float dt, ZVec3* moved, ZVec3* facing);
  void TurnRoundWhileWalking(float dt, ZVec3* facing);
  void CrossPathway(float dt, ZVec3* moved, ZVec3* facing);
  void EndPathwayCrossing(ZVec3* moved, s32 nextState);
  void FollowGround(float step, float remaining, ZVec3* moved);
  void ChooseWalkingColumn();
  void EmitStepParticles(float step);
  // A started step or cloth sound: a random pitch offset, the volume scaled to the move-sound percent.
  void AdjustMoveSound(ZSoundObject* record);
  void PlaceFacing(const ZVec3& facing, const ZVec3& position);
  void FitLookAheadToCorner(s32 vertex);
  void OpenDoorAhead();
  void StartPathwayWhenReached(float remaining);
  void ReleasePathway();
  void AdvanceCheap(float dt, float remaining, const ZVec3& position, ZVec3* moved, ZVec3* facing);
  bool HasColumn(s32 column) { return GetMoveTypeAnim(column) != nullptr; }
  // The usable animation of the column: null for none, no frames or no frame rate.
  const ZAnimRecord* UsableColumnAnim(s32 column);
  void ProbeLine(ZVec3* position, const ZVec3& start, float length, ZColiLine* line, bool* hit);
  // The surface material of the ground geom's primitive; null when the scene has none for it.
  static ZMaterialDesc* SurfaceOf(ZGEOM* ground);

  zstring m_displayName;
  u32 m_heroRef = 0;
  u8 m_gameFlag = 1;
  const ZMoveTypeRecord* m_moveTypes[MoveTypeCount] = {};
  s32 m_moveType = 0;
  ZMoveAnimOverride m_overrides[OverrideCount];
  ZPathfinder3* m_pathfinder = nullptr;
  CConsoleCommandFloat* m_scriptPlotCommand = nullptr;
  CConsoleCommandFloat* m_pathLinesCommand = nullptr;
  u16 m_activateMessage = 0;
  u16 m_deactivateMessage = 0;
  s32 m_soundSet = 0;
  s32 m_speechParam = 0;
  REFTAB* m_refTable = nullptr;
  s32 m_updateSlot = 0;
  u8 m_inTargetList = 0;
  ZActorRecord m_target;
  float m_collisionRadius = DefaultCollisionRadius;
  s32 m_activationCount = 0;
  float m_lastUpdateTime = 0.0f;
  u32 m_lookAtRef = 0;
  s32 m_locomotionState = 0;
  s32 m_column = 0;
  s32 m_previousColumn = 0;
  s32 m_missingColumn = 0;
  s32 m_alive = 1;
  ZVec3 m_moveTargetPosition{};
  ZVec3 m_moveTargetDirection{0.0f, 0.0f, 1.0f};
  float m_lookAhead = DefaultLookAhead;
  ZVec3 m_heading{};
  float m_speedFactor = 1.0f;
  float m_gameValueB = 0.0f;
  u8 m_pathfindingEnabled = 0;
  s32 m_pendingRequest = 0;
  ZPfPath* m_path = nullptr;
  u8 m_faceDirectionSet = 0;
  ZVec3 m_faceDirection{};
  ZVec3 m_turnStartHeading{};
  float m_stopShort = 0.0f;
  float m_maxPathLength = 0.0f;
  float m_notifyDistance = 0.0f;
  u8 m_notifyOnStep = 0;
  u32 m_targetArea = 0;
  u8 m_skipAreaCutOnce = 0;
  u8 m_noGoalPoint = 0;
  u8 m_pathCutAtArea = 0;
  float m_nextDoorDistance = 0.0f;
  DoorRecord* m_nextDoor = nullptr;
  u8 m_doorForceLock = 0;
  u8 m_doorForceOpen = 0;
  s32 m_pathwayNumber = 0;
  u16 m_pathwayPoint = 0;
  u16 m_pathwayKind = 0;
  float m_pathwayStartDistance = 0.0f;
  ZVec3 m_pathwayStart{};
  ZVec3 m_pathwayEnd{};
  ZVec3 m_pathwayDirection{};
  float m_stepParticleDistance = 0.0f;
  float m_lastStepPhase = 0.0f;
  u8 m_groundProbing = 1;
  u32 m_probeMask = 1;
  u8 m_probeFailed = 0;
  u8 m_probeOption = 0;
  u8 m_alwaysReprobe = 0;
  float m_groundHeightFrom = 0.0f;
  float m_groundHeightTo = 0.0f;
  float m_nextProbeDistance = 0.0f;
  float m_stopDistances[4] = {};
  float m_pathDistance = 0.0f;
  u8 m_following = 0;
  s32 m_stopReason = 0;
  s32 m_stopValue = 0;
  u8 m_nearEndReported = 0;
  s32 m_lockedDoor = 0;
  u32 m_room = 0;
  u32 m_trackLinkList = 0;
  REFTAB* m_debugLines = nullptr;
  ZVec3 m_destination{};
  u8 m_destinationSet = 0;
  const ZAnimRecord* m_upperBodyAnim = nullptr;
  u8 m_overrideInUse = 0;
  u8 m_walkBackwards = 0;
  float m_phase = 0.0f;
  float m_animDuration = 0.0f;
  float m_forwardSpeed = DefaultSpeed;
  float m_forwardStride = DefaultStride;
  float m_backwardSpeed = DefaultSpeed;
  float m_startOffsetTime = 0.0f;
  float m_turnRate = 0.0f;
  u8 m_moveAnimsLocked = 0;
  u8 m_collisionEnabled = 1;
  s32 m_moveSoundPercent = 100;
  ZVec3 m_initialPosition{};
  ZVec3 m_initialDirection{};
  bool m_inView = true;
  Messages m_msg{};
};
