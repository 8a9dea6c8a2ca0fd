// The hero standing: no motion, an idle animation that now and then gives way to a fidget (a
// weighted random pick each time the running idle wraps), the sneaking, swimming and close-combat
// stances, and a swim stroke every 0.5 to 1 s while the hero treads water. It always wants control
// and always lets go, so the ground locomotion takes over at the next poll.
#pragma once

#include <memory>

#include "engine/geomsextend/zanimpicker.h"
#include "engine/geomsextend/zplayer.h"

class ZLWHeroMovementStand : public ZMovement {
 public:
  // The entries, in the order they are looked up.
  enum Anim { Pose, Idle, FidgetLeft, FidgetRight, SneakIdle, SwimIdle, CloseCombatIdle, AnimCount };
  static constexpr u32 FlagSwimming = ZControl::NoFootsteps;
  static constexpr u32 FlagCloseCombat = ZControl::Busy;
  // A stroke follows the last one after this much time and up to as much again at random.
  static constexpr float StrokeInterval = 0.5f;

  explicit ZLWHeroMovementStand(ZPlayer* owner) : ZMovement(owner, TypeStand) {}

  // Looks the entries up (measuring all but the sneak idle) and fills the pickers anew.
  void FindAnims() override;
  // The stance's picker picks at the phase and advances it; the idle set's tick runs last.
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  const ZMovementAnim& GetEntry(Anim anim) const { return m_anims[anim]; }
  // The time (seconds) of the next swim stroke.
  float GetNextStroke() const { return m_nextStroke; }

 private:
  ZAnimPickerRandom* PickerFor(u32 flags);
  // While swimming: a foot effect when the stroke is due, and the next one planned.
  void Stroke();

  ZMovementAnim m_anims[AnimCount] = {};
  std::unique_ptr<ZAnimPickerRandom> m_idleSet = std::make_unique<ZAnimPickerRandom>();
  // Never filled for the hero: a dragging hero shows no idle of its own.
  std::unique_ptr<ZAnimPickerRandom> m_dragSet = std::make_unique<ZAnimPickerRandom>();
  std::unique_ptr<ZAnimPickerRandom> m_sneakSet = std::make_unique<ZAnimPickerRandom>();
  std::unique_ptr<ZAnimPickerRandom> m_swimSet = std::make_unique<ZAnimPickerRandom>();
  std::unique_ptr<ZAnimPickerRandom> m_closeCombatSet = std::make_unique<ZAnimPickerRandom>();
  // 0 at first, so the first swimming frame strokes at once.
  float m_nextStroke = 0.0f;
};
