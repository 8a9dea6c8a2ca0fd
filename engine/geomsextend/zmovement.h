// A movement: one locomotion state of a player character (standing, running, climbing, following
// the root motion of a full-body animation). The player owns one of each kind in its movement list,
// indexed by the movement's type number, and drives the current one every frame. This base class
// holds what every movement shares: its owner, its type, its animation phase (the one value every
// movement saves) and the sub-step the player is moving through.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZPlayer;
class ZCollisionBox;
class ZSaveGame;
class ZLoadGame;
struct ZAnimRecord;
struct ZPlayerAnimInfo;

class ZMovement {
 public:
  // Type numbers, which are also the indices in the player's movement list.
  static constexpr s32 TypeRootMotion = 1;
  static constexpr s32 TypeStand = 2;
  static constexpr s32 TypeRun = 3;
  static constexpr s32 TypeClimbOn = 4;
  static constexpr s32 TypeClimbLadder = 5;

  ZMovement(ZPlayer* owner, s32 type) : m_owner(owner), m_type(type) {}
  virtual ~ZMovement() = default;
  ZMovement(const ZMovement&) = delete;
  ZMovement& operator=(const ZMovement&) = delete;

  virtual void Init() {}
  // Whether the movement may be left (cancel: the player cancels its action).
  virtual bool Leave(bool) { return true; }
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
  virtual bool Save(ZSaveGame* writer);
  virtual bool Load(ZLoadGame* reader);
  // The velocity and turn the control flags ask for; none for the base.
  virtual void ChooseMotion(const ZMat3&, const ZVec3&, ZVec3* velocity, float* rotation);
  // The base keeps the player where it is: the new placement is the current one.
  virtual void Integrate(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity);
  // The base lets every move through.
  virtual bool Collide(const ZMat3&, const ZVec3&, const ZMat3&, ZVec3*, const ZVec3&) { return true; }
  virtual void MeasureAnim(ZPlayerAnimInfo* entry);
  virtual const ZAnimRecord* FindAnim(const char* pattern);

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
  // The step length, or the system's frame time when no step is set.
  float GetFrameTime() const;

 protected:
  float m_phase = 0.0f;

 private:
  ZPlayer* m_owner;
  ZCollisionBox* m_box = nullptr;
  s32 m_type;
  float m_stepTime = 0.0f;
  float m_stepLength = 0.0f;
};
