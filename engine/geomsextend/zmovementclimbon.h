// Climbing onto an obstacle: taken while the game armed it and the action control bit is set; the
// climbing animation itself drives the body, and its end disarms the state.
#pragma once

#include "engine/geomsextend/zplayer.h"

class ZMovementClimbOn : public ZMovement {
 public:
  explicit ZMovementClimbOn(ZPlayer* owner) : ZMovement(owner, TypeClimbOn) {}

  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override {
    return (ControlFlags() & ControlAction) && m_armed;
  }
  void OnAnimEnded() override { m_armed = false; }
  // The header of the climb-on animation, looked up only.
  void FindAnims() override { m_climbOn = {FindAnim("*Clim*On*")}; }
  float GetAnim(const ZAnimRecord**, const ZMat3&, const ZVec3&, const ZMat3&, const ZVec3&) override {
    return 0.0f;
  }

  // The game arms the state where the player may climb on.
  void SetArmed(bool armed) { m_armed = armed; }
  bool IsArmed() const { return m_armed; }
  const ZMovementAnim& GetClimbOnEntry() const { return m_climbOn; }

 private:
  ZMovementAnim m_climbOn{};
  bool m_armed = false;
};
