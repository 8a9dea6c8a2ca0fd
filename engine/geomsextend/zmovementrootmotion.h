// Following the root motion of an animation that drives the whole body: never chosen by the
// selection, the player runs it directly while such an animation plays, and it moves the player by
// the animation's own travel, collided as any move.
#pragma once

#include "engine/geomsextend/zplayer.h"

class ZMovementRootMotion : public ZMovement {
 public:
  explicit ZMovementRootMotion(ZPlayer* owner) : ZMovement(owner, TypeRootMotion) {}

  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override { return false; }
  // The step's share of the root motion; the velocity is what it travelled per tick.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override {
    RootMotionStep(mat, pos, newMat, newPos);
    const float ticks = GetFrameTime() * TicksPerSecond;
    if (ticks != 0.0f) *velocity = (*newPos - pos) * (1.0f / ticks);
    return Collide(mat, pos, *newMat, newPos, *velocity);
  }
  float GetAnim(const ZAnimRecord**, const ZMat3&, const ZVec3&, const ZMat3&, const ZVec3&) override {
    return 0.0f;
  }
  bool IsGuided() override { return true; }
};
