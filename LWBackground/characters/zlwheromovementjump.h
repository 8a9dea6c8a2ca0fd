// The hero's jump (index 9): taken on the jump input while on the ground and out of the water. The
// ground motion at the take-off is kept as the jump's velocity, the take-off lifts the hero two
// frames later (the airborne bit set), and the landing starts once the hero is near the ground
// again, no sooner than 0.2 s after the take-off, with its foot effects, footsteps and a splash in
// water. A jump that drops more than 100 below its take-off gives way to the fall. The timeline is in
// frames of the chosen animation ("Jump", or "Leap_Forward" when moving): held at 27 in the air, 27
// to 30 landing.
#pragma once

#include "LWBackground/zlwheromovement.h"

class ZLWHeroMovementJump : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 9;
  static constexpr u32 FlagJump = ZControl::Action;
  static constexpr float TakeOffFrames = 2.0f;
  static constexpr float AirborneFrame = 27.0f;
  static constexpr float LastFrame = 30.0f;
  static constexpr float FrameSeconds = 0.04f;
  // Ticks (1/1024 s) that must pass after the take-off before a landing.
  static constexpr ZTime EarliestLanding = 205;
  static constexpr float LiftPerTick = 15.0f;
  static constexpr float JumpScale = 1.1f;
  // Below the take-off by more than this the fall takes over.
  static constexpr float FallOver = 100.0f;
  // The second foot's landing step starts this much later (seconds).
  static constexpr float SecondFootDelay = 0.075f;

  explicit ZLWHeroMovementJump(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  bool Leave(bool cancel) override;
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  bool IsBusy() const { return m_busy; }
  bool IsLanding() const { return m_landing; }
  bool IsTakeOffPending() const { return m_takeOffPending; }
  const ZVec3& GetJumpVelocity() const { return m_jumpVelocity; }
  const ZMovementAnim* GetChosen() const { return m_chosen; }

 private:
  void Land();

  ZMovementAnim m_jump{}, m_leap{};
  const ZMovementAnim* m_chosen = &m_jump;
  bool m_busy = false;
  bool m_takeOffPending = false;
  bool m_landing = false;
  ZTime m_takeOffTime = 0;
  ZTime m_landingTime = 0;
  ZTime m_releaseTime = 0;
  float m_takeOffHeight = 0.0f;
  ZVec3 m_jumpVelocity{};
};
