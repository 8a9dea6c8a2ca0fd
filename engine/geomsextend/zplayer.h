// The player character, the base of the characters a controller steers: the game's hero and the
// engine's test player. It adds the control flag word the control source writes every frame,
// counted control and collision locks (the first lock and the last unlock tell the on-screen
// interface), dragging and carrying of bodies, the hit-animation names, the refresh of the item
// information on the display, a cut-sequence placement kept relative to the ground it started on,
// and the player's console commands. Abstract: the control step and the control hook belong to the
// subclass.
//
// Bodies are referred to by GeomRef and resolved at every use; the console commands keep the
// player's GeomRef too, so a deleted player leaves nothing dangling behind.
//
// Every frame runs in a fixed order: the debug keys and displays, the push step, the control step,
// the animations, the move, the movement's animation, the new placement. The moving half (Move,
// PlaceOnGround, PushObjects, ProbeCollision, the movers and the heavy contacts) is in zplayermove.cpp.
#pragma once

#include <array>
#include <deque>
#include <memory>

#include "engine/drawing/zcollisionbox.h"
#include "engine/geomsextend/zcontrolword.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/geomsextend/zmovement.h"

// What GetAnimInfo fills for an animation: its speed (units per 1/60 s), frame count and root travel.
struct ZPlayerAnimInfo {
  const ZAnimRecord* header = nullptr;
  float speed = 0.0f;
  s32 frameCount = 0;
  ZVec3 travel{};
};

// One record of the item-info queue: an object and a point in its frame.
struct ZPlayerItemInfo {
  u32 ref = 0;
  ZVec3 point{};
};

// The hit zone and whether the hit came from the front, as GetHitZone fills them.
struct ZActorRecord;
struct ZMoveModify;

struct ZPlayerHitZone {
  u8 zone = 0;
  u8 front = 0;
};

class ZCollisionBox;
class ZROOM;

class ZPlayer : public ZLNKWHANDS {
 public:
  static constexpr u32 TypeId = 0x80200014;

  // The control word's bits the player reads (the list and what each means: zcontrolword.h).
  static constexpr u32 ControlForward = ZControl::Forward;
  static constexpr u32 ControlRun = ZControl::Run;
  static constexpr u32 ControlBackwards = ZControl::Backward;
  static constexpr u32 ControlTurnLeft = ZControl::TurnLeft;
  static constexpr u32 ControlTurnRight = ZControl::TurnRight;
  static constexpr u32 ControlInitial = ZControl::Initial;
  static constexpr u32 ControlLocked = ZControl::Locked;
  static constexpr u32 ControlUnnoticed = ZControl::Sneak;
  static constexpr u32 ControlDragging = ZControl::Drag;
  static constexpr u32 ControlCarrying = ZControl::Carry;
  static constexpr u32 ControlDead = ZControl::Dead;
  static constexpr u32 ControlAction = ZControl::Action;

  static constexpr float ImmovableMass = 1.0e38f;
  static constexpr float DefaultHeight = 100.0f;
  static constexpr int MovementSlots = 32;
  // Frames of an animation per 1/60-second step of travel.
  static constexpr float FramesPerStep = 2.4f;
  // The colour of the box drawn around the player's room.
  static constexpr u32 RoomBoxColour = 0xaa8800;
  // Rows of the room display: room names, then dash lines up to this many.
  static constexpr int RoomDisplayRows = 6;
  // The per-frame update runs after the other characters' (which push the player first).
  static constexpr s32 FrameUpdatePriority = 1000;
  // "CheatMove": what the screen-centre pick meets, how far above the hit the player must fit, and
  // the strip buffer of that test.
  static constexpr uword CheatPickMask = 7;
  static constexpr float CheatMoveRaise = 120.0f;
  static constexpr s32 CheatStripBytes = 51200;
  // Surface class bits of the strips that block movement.
  static constexpr u32 MovementClassMask = 0x20;
  // Margin added to the collision radii around a probed segment.
  static constexpr float ProbeMarginXZ = 25.0f;
  static constexpr float ProbeMarginY = 50.0f;

  ZPlayer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZPlayer() override;

  // Geom operations ---------------------------------------------------------------------------------
  // The hands' properties, then an optional sound reference (0 without one) and the end of the
  // group. The node and its parent's lose node flag 0x1; the extra data is made.
  void ReadProperties(DBLK* block) override;
  // The linked object's copy; the node and its parent's lose node flag 0x1.
  void CopyFrom(ZGEOM* other) override;
  // The linked object; with show collision, the collision volume below the reference point.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The hands' record, then the player's fields (held body, flags, placements, counters, mass).
  bool Save(ZSaveGame* writer) override;
  // The same sequence; the collision radii go back to their default and the player is ready.
  bool Load(ZLoadGame* reader) override;
  // Nothing while not ready. The drag, carry, control and item messages; the rest goes on to the
  // hands.
  void* OnMessage(u32 message, uword data) override;
  // Counted: the first start stores the placement relative to the ground and locks control, the
  // last end unlocks and puts the player back relative to that ground.
  void StartCutSequence() override;
  void EndCutSequence() override;
  // Steered by the player, the movements built, the hands' start, the per-frame update at priority
  // 1000, then ready, placed on the ground where it stands and in the scene's "ActionReceiverList".
  void PreInit() override;
  // The hands' post-initialisation, then every movement's Init from index 1 up.
  void PostInit() override;
  // Externally driven: the IK object's update alone. Not ready or hidden: only the push step.
  // Otherwise the debug step, the push step, the control step, the animations, the move and its
  // animation, and the new placement.
  void FrameUpdate() override;

  // IK and character operations ---------------------------------------------------------------------
  // Counted; the first lock and the last unlock reach the on-screen interface ("CUI").
  void LockControl() override;
  void UnlockControl() override;
  // Turning on the spot is not supported for the player: refused with an error line.
  void FaceTowards(const ZVec3& point) override;
  // The position raised by the height (y only), then placed on the ground.
  void PlaceAt(const ZMat3& mat, const ZVec3& pos) override;
  // A reference that does not resolve stores 0. A moving ground's world placement is recorded.
  void SetGroundRef(u32 ref) override;
  // Clearing the flag while it is set stops every animation first.
  void SetNoSneakAnims(bool on) override;
  // Not immediate while the hand holds something: the hand puts it away by a hand action and the
  // new item waits. Otherwise the item is attached in its normal state (null: the hand is emptied).
  void SetOtherHandItem(ZItem* item, bool immediate) override;
  void SetHandItem(ZItem* item, bool immediate) override;
  void GetUprightRootPlacement(ZMat3* mat, ZVec3* pos) override { GetPlacement(mat, pos); }
  bool IsNoticedNear() override { return (m_controlFlags & ControlRun) != 0; }
  bool IsUnnoticedNear() override { return (m_controlFlags & ControlUnnoticed) != 0; }
  bool IsDead() override { return (m_controlFlags & ControlDead) != 0; }
  void OnAction(ZEventBase*) override {}
  // The hands' animations, then every movement's own from the highest index down.
  void FindHandAnims() override;
  // A job that drives the whole body (flag 0x1000) ended: the current movement hears of it.
  void OnAnimEnded(const char* name, u32 flags) override;

  // Player operations -------------------------------------------------------------------------------
  virtual s32 GetSoundRef() { return m_soundRef; }
  virtual void SetSoundRef(s32 ref) { m_soundRef = ref; }
  // Shows or hides the collision volume; the geom's debug display goes with it, as the view draws
  // debug shapes only of geoms whose display is on.
  virtual void SetShowCollision(bool on);
  virtual void DisableCollision();
  virtual void EnableCollision();
  virtual void SetExternallyDriven() { m_externallyDriven = 1; }
  virtual void ClearExternallyDriven() { m_externallyDriven = 0; }
  // Starts dragging the body (null: lets go of the one held).
  virtual void DragStart(ZGEOM* body);
  // Starts carrying the body; nothing is taken while the second hand holds an item.
  virtual void CarryStart(ZGEOM* body);
  // The world placement with the position moved up by the height along the up axis.
  virtual void GetPlacement(ZMat3* mat, ZVec3* pos);
  virtual void GetCollisionPlacement(ZMat3* mat, ZVec3* pos, ZVec3* radii);
  virtual bool IsOnGround() { return m_onGround != 0; }
  virtual void SetOnGround(bool on) { m_onGround = on ? 1 : 0; }
  virtual s32 QueryHook() { return 0; }
  virtual float GetHeight() { return m_height; }
  virtual ZVec3* GetDesiredVelocityRef() { return &m_desiredVelocity; }
  virtual void SetDesiredVelocity(const ZVec3& velocity) { m_desiredVelocity = velocity; }
  virtual void GetDesiredVelocity(ZVec3* out) { *out = m_desiredVelocity; }
  virtual u32 GetControlFlags() { return m_controlFlags; }
  // The pose reads the flag word (sneaking twists the spine less toward a look-at).
  u32 GetPlayerStateFlags() override { return m_controlFlags; }
  virtual u32 GetForwardFlag() { return m_controlFlags & ControlForward; }
  // The hit animation name of the zone and side; null for zones 10 and above.
  virtual const char* HitAnimName(const ZPlayerHitZone& hit);
  virtual void DragEnd(uword) { DragStart(nullptr); }
  virtual void CarryEnd(uword) { DragStart(nullptr); }
  // Speed, frame count and root travel of the record's animation (all 0 without one).
  virtual void GetAnimInfo(ZPlayerAnimInfo* info);
  // Activates the held items, asks the on-screen display ("rOSD") to refresh and drops the oldest
  // record of the item-info queue.
  virtual void UpdateItemInfo();
  // Cancels the hand action and leaves the current movement (cancelling).
  virtual void CancelAction();
  // False while no job drives the root bone; else its current rotation and translation.
  virtual bool GetRootMotion(ZMat3* mat, ZVec3* pos);
  // The movement's animation as this frame's pose, the upper body over it, then the hand action.
  virtual void ApplyMovementAnim(const ZMat3& mat, const ZVec3& pos, const ZMat3& newMat,
                                 const ZVec3& newPos);
  // The upper-body animation at the phase (0 unless walking or running).
  virtual void PlayUpperBodyAnim(float phase);
  // Places the parent with the reference point at the position (the reverse of GetPlacement).
  virtual void SetPlacement(const ZMat3& mat, const ZVec3& pos);
  virtual void UpdateHook() {}
  virtual const ZAnimRecord* GetUpperBodyAnim() { return nullptr; }
  // The control source's per-frame step.
  virtual void UpdateControl() = 0;
  virtual void GetScaleVector(ZVec3* out) { *out = {1.0f, 1.0f, 1.0f}; }
  virtual void NotifyHook(uword, uword, uword) {}
  virtual void ControlHook(uword a, uword b, uword c, uword d) = 0;
  virtual bool IsControlEnabled() { return m_controlEnabled != 0; }

  // Moving (zplayermove.cpp) ------------------------------------------------------------------------
  // The player moves in sub-steps of 2 / the system's frame-rate value against the collision gathered
  // around it, rides the moving ground it stands on, is pushed by movers (MSG_MOVEMODIFY) or stops
  // them, and pushes the characters of the game data's target list.
  static constexpr int MaxHeavyContacts = 4;
  // Characters this heavy or heavier are not pushed; the player keeps clear of them instead.
  static constexpr float HeavyMass = 10000.0f;
  static constexpr u32 CarTypeId = 0x100bbf;
  static constexpr u32 ActorTypeId = 0x2007d0;
  static constexpr u32 GroupTypeId = 0x100001;

  // One frame of movement: chooses the movement, moves it through the frame's sub-steps against the
  // collision and takes up the ground it ended on. Answers the movement's PostMove (false without a
  // movement).
  virtual bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos);
  // Sets the box around the segment from start to end (a point without an end), grown by the radii
  // (the player's without) and a margin; turned by the node's world rotation when one is given.
  virtual void ProbeCollision(ZCollisionBox* box, ZBaseGeom* node, const ZVec3& start, const ZVec3* end,
                              const ZVec3* radii);
  // Sweeps the player from 50 above the placement to 10 below it onto the ground, places it there and
  // updates the IK. In a cut sequence the placement is used as given.
  virtual void PlaceOnGround(const ZMat3& mat, const ZVec3& pos);
  // The nearest living actor's "ground" child in the box at the offset (player space) of the
  // reference point; 0 when there is none.
  virtual u32 CollideWithGround(const ZVec3& offset, const ZVec3& halfExtents);
  // Pushes the touched characters of the target list out of the player's way and notes the heavy
  // ones; every listed character gets its placement for this frame.
  virtual void PushObjects();
  // Keeps the move (velocity x time step from the position) out of the circles (radius + 20) of the
  // heavy characters ahead; the vertical part is kept. A time step of 0 leaves the velocity.
  virtual void ClampToHeavyObjects(const ZVec3& pos, ZVec3* velocity, float timeStep);
  // A mover pushed the player; nothing here (the game's hero takes damage from fast pushes).
  virtual void OnPushedByMover(ZMoveModify* record) { (void)record; }
  // The mover asks how far it may go (strength 1 or less): answered in the record.
  void MoveModifyCarry(ZMoveModify* record);
  // MSG_MOVEMODIFY: pushed by the mover, or stopping it.
  void HandleMoveModify(uword data);

  // The contact record of the player's sweeps.
  ZCollisionBoxGround* GetContactRecord() { return &m_contact; }
  void SetSecondVerticalRadius(float radius) { m_secondVerticalRadius = radius; }
  float GetSecondVerticalRadius() const { return m_secondVerticalRadius; }
  bool IsMoverPending() const { return m_moverPending != 0; }
  // The frame time (seconds) until which pushes arrive in time for the player's move.
  void SetMoverUpdateTime(float seconds) { m_moverUpdateTime = seconds; }
  int GetHeavyContactCount() const { return m_heavyCount; }

 private:
  ZMovement* SelectMovement(const ZMat3& mat, const ZVec3& pos);
  bool RootIsFree();
  // Carries the placement along with the moving ground since it was recorded.
  void RideGround(ZMat3* mat, ZVec3* pos);
  bool MoveThroughSteps(ZMovement* movement, ZCollisionBox* box, ZMat3* mat, ZVec3* pos, ZMat3* newMat,
                        ZVec3* newPos);
  void TakeGroundAfterMove(ZCollisionBox* box);
  void PushedByMover(ZMoveModify* record);
  void StoreMoverMotion(const ZMoveModify& record);
  // Pushes the character of the entry, or notes it as heavy; answers whether it was touched.
  void PushEntry(ZActorRecord* entry, const ZVec3& reach, float low, float high);
  ZVec3 PushedPosition(ZActorRecord* entry, ZGEOM* geom);

  ZCollisionBoxGround m_contact;
  float m_secondVerticalRadius = 100.0f;
  ZActorRecord* m_heavy[MaxHeavyContacts] = {};
  int m_heavyCount = 0;
  ZMat3 m_moverStartMat{};
  ZVec3 m_moverStartPos{};
  ZMat3 m_moverEndMat{};
  ZVec3 m_moverEndPos{};
  ZVec3 m_moverRadii{};
  u8 m_moverPending = 0;
  float m_moverUpdateTime = 0.0f;

 public:
  // Movements ---------------------------------------------------------------------------------------
  // The index of the current movement (0 without one).
  virtual s32 GetMovementIndex();
  // Files the movement (owned from now on) at its own type number; the movement count grows to it.
  // Null or a type outside 1-31 is refused (and deleted).
  virtual void AddMovement(ZMovement* movement);
  // Deletes every movement, runs the five factories (each result filed) and starts standing.
  virtual void CreateMovements();
  // The factories; a failed allocation gives null, which is not filed.
  virtual ZMovement* CreateMovementRun();
  virtual ZMovement* CreateMovementStand();
  virtual ZMovement* CreateMovementClimbLadder();
  virtual ZMovement* CreateMovementClimbOn();
  virtual ZMovement* CreateMovementRootMotion();
  // The movement at the index; null when there is none.
  virtual ZMovement* GetMovement(s32 index);
  // Makes the movement at the index current and returns it; an empty index keeps the current one
  // (and answers it).
  virtual ZMovement* SetMovement(s32 index);
  ZMovement* GetCurrentMovement() const { return m_currentMovement; }
  // The highest index ever filed.
  u32 GetMovementCount() const { return m_movementCount; }

  // The item-info queue, oldest first; whoever fills it decides what its records mean.
  void QueueItemInfo(u32 ref, const ZVec3& point) { m_itemInfo.push_back({ref, point}); }
  const std::deque<ZPlayerItemInfo>& GetItemInfoQueue() const { return m_itemInfo; }
  // The debug box drawn around the player's room; 0 while none is held.
  s32 GetRoomBox() const { return m_roomBox; }
  const ZAnimRecord* GetLastMoveAnim() const { return m_lastMoveAnim; }
  // The frame time (seconds) the move animation last changed; -1000 for the first one.
  float GetAnimSwitchTime() const { return m_animSwitchTime; }
  u32 GetCutSequenceGround() const { return m_cutGround; }
  // The ground's world placement when it was last recorded.
  void GetGroundPlacement(ZMat3* mat, ZVec3* pos) const {
    *mat = m_groundMat;
    *pos = m_groundPos;
  }

  void SetControlFlags(u32 flags) { m_controlFlags = flags; }
  bool IsCollisionEnabled() const { return m_collisionEnabled != 0; }
  bool IsExternallyDriven() const { return m_externallyDriven != 0; }
  bool IsReady() const { return m_ready != 0; }
  void SetReady(bool ready) { m_ready = ready ? 1 : 0; }
  u32 GetHeldBody() const { return m_heldBody; }
  float GetMass() const { return m_mass; }
  // Stores the mass and pushes at once (the game gives its hero a small one so it can push characters).
  void SetMass(float mass) {
    m_mass = mass;
    PushObjects();
  }
  // Copied into the collision box by the movements' ellipsoid sweep.
  const ZVec3& GetSweepBias() const { return m_sweepBias; }
  const ZVec3& GetCollisionRadii() const { return m_radii; }
  void SetCollisionRadii(const ZVec3& radii) { m_radii = radii; }
  s32 GetControlLockCount() const { return m_controlLocks; }
  s32 GetCollisionDisableCount() const { return m_collisionDisables; }
  s32 GetCutSequenceCount() const { return m_cutSequences; }

  // The console command "Goto": three finite numbers "x,y,z" move the parent there keeping its
  // rotation; anything else does nothing. Answers whether the player moved.
  bool Goto(const char* text);
  // The process-wide console floats.
  static float& GodMode();
  static float& CollisionInfo();
  // The console variable "ShowHeroRoom".
  bool IsShowingHeroRoom() const { return m_showHeroRoom != 0; }
  void SetShowingHeroRoom(bool on) { m_showHeroRoom = on ? 1 : 0; }
  bool IsShowingCollision() const { return m_showCollision != 0; }
  // The console command "GiveAll": the player's inventory routine gives it every item.
  void GiveAllItems();

 private:
  // The debug keys and displays, run first in every full update.
  void RunDebugStep();
  // Places the player at the point under the screen centre when it fits there.
  void CheatMove();
  void ToggleDebugDisplay();
  // Prints the parent's rooms and boxes the room that holds it; the other clears both.
  void ShowHeroRoom();
  void HideHeroRoom();
  // Adds the debug box around the room, or moves the one held.
  void BoxHeroRoom(ZROOM* room);
  // Whether the input action is active; false without input actions.
  static bool IsInputActive(const char* name);
  // The hand-item setters' shared step; put away by the hand action when the hand is busy.
  bool PutAwayFirst(s32 hands, bool immediate, s32 oneHandAction, s32 otherAction);
  // Clears node flag 0x1 on the node and on the parent's node.
  void ClearNodeFlag1();
  void RegisterMessages();
  void CreateConsoleCommands();
  void ReleaseConsoleCommands();
  // Sends the message to the geom whose GeomRef the scene value holds; nothing without the value.
  void SendToSceneValue(const char* valueName, const char* message);
  // Lets go of the held body: flags cleared, "MSG_DRAGEND" to it when it still resolves.
  void ReleaseHeldBody();
  void JoinActionReceivers();
  // A movement of the base kind for the type; null when the allocation fails.

  u8 m_ready = 0;
  u32 m_heldBody = 0;
  u32 m_controlFlags = ControlInitial;
  u8 m_onGround = 0;
  ZVec3 m_sweepBias{0.0f, -2.6f, 0.0f};
  ZVec3 m_radii{35.0f, 100.0f, 35.0f};
  ZVec3 m_desiredVelocity{};
  float m_height = DefaultHeight;
  float m_mass = ImmovableMass;
  ZMat3 m_groundMat;
  ZVec3 m_groundPos{};
  float m_spareFloat = 0.0f;
  ZMat3 m_spareMat;
  ZVec3 m_spareVec{};
  u32 m_cutGround = 0;
  ZMat3 m_cutMat;
  ZVec3 m_cutPos{};
  u8 m_externallyDriven = 0;
  u8 m_collisionEnabled = 1;
  u8 m_controlEnabled = 1;
  u8 m_showCollision = 0;
  s32 m_collisionDisables = 0;
  s32 m_controlLocks = 0;
  s32 m_cutSequences = 0;
  s32 m_soundRef = 0;
  u8 m_showHeroRoom = 0;
  s32 m_roomBox = 0;
  const ZAnimRecord* m_lastMoveAnim = nullptr;
  float m_animSwitchTime = 0.0f;
  float m_lastPhase = 0.0f;
  std::deque<ZPlayerItemInfo> m_itemInfo;
  u32 m_msgDragDeadBody = 0;
  u32 m_msgCarryDeadBody = 0;
  u32 m_msgDestroyDrag = 0;
  u32 m_msgEnableControls = 0;
  u32 m_msgDisableControls = 0;
  u32 m_msgDropItem = 0;
  u32 m_msgUseItem = 0;
  u32 m_msgPickupItem = 0;
  u32 m_msgReloadWeapon = 0;
  u32 m_msgPushButton = 0;
  u8 m_commandsJoined = 0;
  ZMovement* m_currentMovement = nullptr;
  u32 m_movementCount = 0;
  std::array<std::unique_ptr<ZMovement>, MovementSlots> m_movements;
};
