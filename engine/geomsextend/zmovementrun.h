// Running, walking, sneaking, dragging, strafing, turning and leaning on the ground. The control flags
// choose an animation entry and a direction; the entry's speed gives the velocity its length, and the
// distance actually travelled drives the animation's phase (and so the footsteps). The run state
// stays current for a short linger after the last movement input, so that a tap does not flicker
// between run and stand.
#pragma once

#include <memory>

#include "engine/geomsextend/zanimpicker.h"
#include "engine/geomsextend/zplayer.h"

class ZMovementRun : public ZMovement {
 public:
  // The entries, in the order they are looked up.
  enum Anim {
    RunForward,
    RunStrafeLeft,
    RunStrafeRight,
    RunBackward,
    RunStairsUp,
    RunStairsDown,
    RunStop,
    WalkForward,
    WalkBackward,
    WalkLeft,
    WalkRight,
    WalkStairsUp,
    WalkStairsDown,
    TurnLeft,
    TurnRight,
    LeanForward,
    LeanBackward,
    LeanOutLeft,
    LeanOutRight,
    LeanOutLeftShoot,
    LeanOutRightShoot,
    SneakForward,
    SneakBackward,
    SneakLeft,
    SneakRight,
    SneakTurnLeft,
    SneakTurnRight,
    DragForward,
    DragBackward,
    DragLeft,
    DragRight,
    AnimCount
  };
  // The keys of the direction sets.
  static constexpr s32 KeyForward = 1;
  static constexpr s32 KeyBackward = 2;
  static constexpr s32 KeyLeft = 3;
  static constexpr s32 KeyRight = 4;
  // Movement input: walk, run, strafe and turn.
  static constexpr u32 MovementInput = 0x7b;
  // How long the run state stays after the last movement input (1/1024 s).
  static constexpr ZTime Linger = 102;
  // 5 degrees per tick.
  static constexpr float TurnPerTick = 0.08726647f;

  explicit ZMovementRun(ZPlayer* owner, s32 type = TypeRun) : ZMovement(owner, type) {}

  // With movement input: the linger starts over and the answer is yes; without: whether it lasts.
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& desired) override;
  // Forgets the current entry, then integrates and collides.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  void FindAnims() override;
  // The current entry's header; its phase advances by the distance travelled over its stride.
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  // The drag set while dragging; the sneak set while sneaking (unless the character has no sneak
  // animations); else the walk set.
  virtual ZAnimPicker* GetAnimSet();

  const ZMovementAnim& GetEntry(Anim anim) const { return m_anims[anim]; }
  const ZMovementAnim* GetCurrentEntry() const { return m_current; }
  ZTime GetLingerTime() const { return m_linger; }

 protected:
  // The engine's walk set, whatever the control flags say.
  ZAnimPicker* GetWalkSet() const { return m_walkSet.get(); }
  // Chooses the entry as the current one.
  void Choose(Anim anim) { m_current = &m_anims[anim]; }
  // Chooses the set's entry of the key (keeping the current one when the set has none).
  void ChooseFromSet(ZAnimPicker* set, s32 key);
  // Lets the phase follow the displacement over the entry's stride (with its footsteps).
  void AdvancePhaseByDistance(const ZMovementAnim& entry, const ZMat3& mat, const ZVec3& displacement);

  ZMovementAnim* m_current = nullptr;

 private:
  void ChooseLean(u32 flags, const ZMat3& mat, ZVec3* velocity);

  ZMovementAnim m_anims[AnimCount] = {};
  ZTime m_linger = 0;
  std::unique_ptr<ZAnimPicker> m_walkSet = std::make_unique<ZAnimPicker>();
  std::unique_ptr<ZAnimPicker> m_sneakSet = std::make_unique<ZAnimPicker>();
  std::unique_ptr<ZAnimPicker> m_dragSet = std::make_unique<ZAnimPicker>();
};
