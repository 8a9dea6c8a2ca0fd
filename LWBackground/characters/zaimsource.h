// Where a hero's view and aim come from, as the characters see it. The characters stand on a floor
// below the cameras, so they own this interface and the camera floor's aiming helper (ZCamHelper)
// implements it; the hero finds the implementation among its routines. Angles are radians: yaw in
// the horizontal plane wrapped into [-pi, pi], pitch positive upwards.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
struct ZVec3;

class ZAimSource {
 public:
  // The message a hero sends itself to find its helper: the helper writes its address into the
  // ZMsgRecord<ZCamHelper*> slot sent.
  static constexpr const char* RefMessageName = "GetRefObjectCamHelper";

  // The frame's two steps, the transition first.
  virtual void UpdateTransition() = 0;
  virtual void Update() = 0;

  virtual bool IsPrecisionAim() = 0;
  // The aim style of the weapon in hand.
  virtual s32 GetAimMode() = 0;
  // The unit direction the view aims along.
  virtual const ZVec3& GetAimDirection() const = 0;
  // The point the weapon aims at; false (out unchanged) when there is none.
  virtual bool GetAimTargetPos(ZVec3* out) = 0;
  // Casts the aim's line from start along vector; writes where it stopped and answers what it met.
  virtual u32 TraceRay(ZVec3* end, const ZVec3& start, const ZVec3& vector, u32 mask, u32 flagA,
                       u32 flagB) = 0;

  // Turning the view to an object and back.
  virtual void BeginLookAt(ZGEOM* object) = 0;
  virtual void EndLookAt() = 0;
  // Puts the view straight behind the hero again (after the hero was moved).
  virtual void ResetView() = 0;

  // The shown view's angles and the target angles it follows.
  virtual float GetViewYaw() = 0;
  virtual float GetViewPitch() = 0;
  virtual void SetViewYawPitch(float yaw, float pitch) = 0;
  virtual float GetTargetYaw() = 0;
  virtual float GetTargetPitch() = 0;
  virtual void SetTargetYawPitch(float yaw, float pitch) = 0;

 protected:
  ~ZAimSource() = default;
};
