// A movement: one locomotion state of a player character (standing, running, climbing, following
// the root motion of a full-body animation). The player owns one of each kind in its movement list,
// indexed by the movement's type number, and drives the current one every frame: it asks which one
// wants control (TryEnter, highest type first), lets the current one turn the control flags into a
// velocity and a turn (ChooseMotion), integrates and collides the result (Move), and asks it which
// animation to show at which phase (GetAnim), which also plays the footsteps.
//
// Units: world units; the movements' own speeds are distances per tick of 1/60 s (a frame of t
// seconds is t x 60 ticks); turns in radians per tick; phases are fractions 0..1 of a cycle. The
// character faces along -r0 of its matrix; r1 is its up and r2 its left.
//
// The kinds live in files of their own: zmovementstand, zmovementrun, zmovementclimbladder,
// zmovementclimbon and zmovementrootmotion.
#pragma once

#include "engine/geomsextend/zcontrolword.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZPlayer;
class ZCollisionBox;
class ZSaveGame;
class ZLoadGame;
struct ZAnimRecord;
struct ZCollisionBoxGround;
struct ZPlayerAnimInfo;

// An animation a movement uses: its header (null when not found), speed per tick, frame count and
// root travel over one cycle, as the player measures it.
using ZMovementAnim = ZPlayerAnimInfo;

class ZMovement {
 public:
  // Type numbers, which are also the indices in the player's movement list.
  static constexpr s32 TypeRootMotion = 1;
  static constexpr s32 TypeStand = 2;
  static constexpr s32 TypeRun = 3;
  static constexpr s32 TypeClimbOn = 4;
  static constexpr s32 TypeClimbLadder = 5;

  // The control word's bits the movements read (the list and what each means: zcontrolword.h).
  static constexpr u32 ControlWalk = ZControl::Forward;
  static constexpr u32 ControlRun = ZControl::Run;
  static constexpr u32 ControlBackward = ZControl::Backward;
  static constexpr u32 ControlStrafeLeft = ZControl::StrafeLeft;
  static constexpr u32 ControlStrafeRight = ZControl::StrafeRight;
  static constexpr u32 ControlTurnLeft = ZControl::TurnLeft;
  static constexpr u32 ControlTurnRight = ZControl::TurnRight;
  static constexpr u32 ControlSneak = ZControl::Sneak;
  static constexpr u32 ControlDrag = ZControl::Drag;
  static constexpr u32 ControlLeanLeft = ZControl::LeanLeft;
  static constexpr u32 ControlLeanRight = ZControl::LeanRight;
  static constexpr u32 ControlLeanMirror = ZControl::LeanMirror;
  static constexpr u32 ControlLeanShoot = ZControl::LeanShoot;
  static constexpr u32 ControlAction = ZControl::Action;
  static constexpr u32 ControlOnLadder = ZControl::OnLadder;
  static constexpr u32 ControlNoFootsteps = ZControl::NoFootsteps;
  static constexpr u32 ControlWalkOrRun = ControlWalk | ControlRun;

  static constexpr float TicksPerSecond = 60.0f;
  // A phase step this long or longer is a jump (a teleport, a new animation): no footstep.
  static constexpr float LongestStep = 0.5f;
  // Footstep pitches are drawn from +-25 cents.
  static constexpr float PitchRangeCents = 50.0f;

  ZMovement(ZPlayer* owner, s32 type) : m_owner(owner), m_type(type) {}
  virtual ~ZMovement() = default;
  ZMovement(const ZMovement&) = delete;
  ZMovement& operator=(const ZMovement&) = delete;

  virtual void Init() {}
  // Whether the movement may be left (cancel: the player cancels its action).
  virtual bool Leave(bool cancel) { return (void)cancel, true; }
  // Whether the movement wants control this frame.
  virtual bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) { return true; }
  virtual void Enter() {}
  // Integrate, then Collide; the answer is Collide's.
  virtual bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity);
  virtual void PostMove() {}
  virtual void OnAnimEnded() {}
  virtual void FindAnims() {}
  // The animation to show and its phase; the base leaves the header as it is.
  virtual float GetAnim(const ZAnimRecord**, const ZMat3&, const ZVec3&, const ZMat3&, const ZVec3&) {
    return m_phase;
  }
  virtual bool SuppressesSecondaryAnim() { return false; }
  virtual bool IsGuided() { return false; }
  // The animation's start offset in seconds (0 without a header or a frame rate).
  virtual float GetAnimStartOffset(const ZAnimRecord* anim);
  // The phase; a movement that saves more writes it after.
  virtual bool Save(ZSaveGame* writer);
  // The phase, then FindAnims; false when the phase is damaged.
  virtual bool Load(ZLoadGame* reader);
  // The velocity (units per tick, length not yet set) and turn (radians per tick about y) the control
  // flags ask for; none for the base.
  virtual void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation);
  // Turns the matrix by ChooseMotion's turn, keeps the vertical velocity of the last step, adds the
  // sweep bias and the motion, lets the player clamp it against heavy characters and moves the
  // position by it.
  virtual void Integrate(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity);
  // Plays the footstep of the foot whose contact lies between the two phases.
  virtual void PlayFootsteps(float from, float to);
  // Pushes the new position off the other players, sweeps it against the gathered collision, takes
  // the ground's material and sets the player on the ground or not; answers the sweep's result.
  virtual bool Collide(const ZMat3& mat, const ZVec3& pos, const ZMat3& newMat, ZVec3* newPos,
                       const ZVec3& velocity);
  // False with the player's collision off; else the ellipsoid sweep of the collision box from pos to
  // *newPos (moved to the first contact), filling the contact record.
  virtual bool SweepCollision(ZCollisionBoxGround* contact, const ZMat3& mat, const ZVec3& pos,
                              const ZMat3& newMat, ZVec3* newPos, ZVec3* velocity);
  // The share of this frame's root motion of the full-body animation that the current step covers;
  // false (placement unchanged) when no animation drives the root.
  virtual bool RootMotionStep(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos);
  virtual void MeasureAnim(ZMovementAnim* entry);
  virtual const ZAnimRecord* FindAnim(const char* pattern);
  // A movement may correct the position and collision radii after the sweep; none does here.
  virtual bool AdjustPosition(ZVec3* position, ZVec3* contact, const ZVec3& newPos, const ZVec3& radii) {
    (void)position, (void)contact, (void)newPos, (void)radii;
    return false;
  }

  ZPlayer* GetOwner() const { return m_owner; }
  s32 GetType() const { return m_type; }
  float GetPhase() const { return m_phase; }
  void SetPhase(float phase) { m_phase = phase; }
  ZCollisionBox* GetCollisionBox() const { return m_box; }
  void SetCollisionBox(ZCollisionBox* box) { m_box = box; }
  // The sub-step the player moves through; both are 0 outside a move.
  void SetStep(float time, float length) {
    m_stepTime = time;
    m_stepLength = length;
  }
  float GetStepTime() const { return m_stepTime; }
  float GetStepLength() const { return m_stepLength; }
  // The step length, or the system's frame time when no step is set.
  float GetFrameTime() const;

 protected:
  u32 ControlFlags() const;
  // Reads the phase and looks the animations up again; false for a damaged phase (not finite),
  // which is read as 0.
  bool ReadPhase(ZLoadGame* reader);
  // Looks the pattern up and measures it into the entry.
  void LookUp(ZMovementAnim* entry, const char* pattern);
  // Which foot's contact lies between the phases a and b: 1 right, 0 left, -1 none. The right foot
  // lands at 0.25, the left at 0.75.
  static int FootBetween(float a, float b);
  // The footstep of the foot (1 right), with its pitch varied.
  void PlayFootstepWithPitch(int foot);
  // Rebuilds the matrix around its first row with (0, 1, 0) as the up row.
  static void UprightAround(ZMat3* mat);

  float m_phase = 0.0f;

 private:
  // Moves the new position out of every other player's bound.
  void PushApartFromPlayers(ZVec3* newPos);
  // The ground material and particle source of the floor the sweep stands on.
  void TakeGroundMaterial();

  ZPlayer* m_owner;
  ZCollisionBox* m_box = nullptr;
  s32 m_type;
  float m_stepTime = 0.0f;
  float m_stepLength = 0.0f;
};
