// The hero's aiming helper: the per-player view and aim controller attached to each hero. It turns
// the player's look and move input into a view yaw and pitch, a pivot and view matrix the game
// camera orbits, and an aim direction and target for the weapons.
//
// It stands here in its least form: the operations the hero and the other game classes call are
// declared and do nothing (queries answer their neutral value), and the class is not registered,
// so no scene makes one and the hero finds none and skips it. Tests attach a subclass.
//
// The hero finds its helper among its own routines, class-checked, whenever it uses it: no pointer
// to it is kept across frames. Asked "GetRefObjectCamHelper" with the address of a ZCamHelper*
// slot inside a ZMsgRecord scope, a helper writes its own address there.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZCamHelper : public ZRoutineBase {
 public:
  // The message a hero sends itself to find its helper.
  static constexpr const char* RefMessageName = "GetRefObjectCamHelper";

  // Per-frame steps the hero runs, the transition first.
  virtual void UpdateTransition() {}
  virtual void Update() {}
  // Precision (zoomed) aim, driven by the player's precision button.
  virtual void SetPrecisionAim(bool on) { (void)on; }
  virtual bool IsPrecisionAim() { return false; }
  // 0 free view, 2 aiming view.
  virtual s32 GetAimMode() { return 0; }
  // The point the aim ray ends at this frame; false (and nothing written) when there is none.
  virtual bool GetAimTargetPos(ZVec3* out) { return (void)out, false; }
  // The look-at transition toward a point, and the return from it.
  virtual void BeginLookAt(const ZVec3& point) { (void)point; }
  virtual void EndLookAt() {}
  virtual bool IsLookingAt() { return false; }
  // The view angles (radians, yaw wrapped into [-pi, pi], pitch positive upwards) and the target
  // angles the view follows.
  virtual float GetViewYaw() { return 0.0f; }
  virtual float GetViewPitch() { return 0.0f; }
  virtual void SetViewYawPitch(float yaw, float pitch) { (void)yaw, (void)pitch; }
  virtual float GetTargetYaw() { return 0.0f; }
  virtual float GetTargetPitch() { return 0.0f; }
  virtual void SetTargetYawPitch(float yaw, float pitch) { (void)yaw, (void)pitch; }
};
