// What the car's and the tank's undercarriage share: the body's pose and how its matrix is built (the
// level frame of the heading, rolled about its forward axis, then pitched about its side axis, each
// tilt turned toward its target by no more than 60 degrees a second), the frame's input and the
// order of its steps, placing, the settling after set-up, placing or an impact, the dampers that
// follow the attach points of the body's wheels, and the exhausts.
//
// A derived class names its geom and its dampers with their wheels' attach points, and provides the
// steps of a frame; the base runs them in their order. A plain member of its vehicle, run on the
// main thread inside the vehicle's frame.
#pragma once

#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/zemitterbinding.h"
#include "engine/zstdlib/zmat3.h"

class ZGEOM;

class CUnderCarriageBase {
 public:
  static constexpr int MaxExhausts = 2;
  static constexpr float TiltRate = 1.0471976f;  // 60 degrees a second
  static constexpr ZTime SettleTicks = 7168;     // 7 s

  // Toward the target by at most the step; on it once it would pass it or come within 2^-13.
  static float TurnToward(float angle, float target, float maxStep);

  CUnderCarriageBase(const CUnderCarriageBase&) = delete;
  CUnderCarriageBase& operator=(const CUnderCarriageBase&) = delete;

  void GetBodyTransform(ZMat3* outMat, ZVec3* outPos) const {
    *outMat = matrix;
    *outPos = position;
  }
  // Between the body frame and the world.
  void BodyToWorld(ZVec3* point) const { *point = matrix.LocalToParent(*point) + position; }
  void WorldToBody(ZVec3* point) const { *point = matrix.ParentToLocal(*point - position); }
  // Kicks the dampers near the point (the geom's frame) and settles again for 7 s.
  void Impact(float strength, const ZVec3& point);

  ZVec3 position = {0.0f, 0.0f, 0.0f};
  ZMat3 matrix = {};
  float pitch = 0.0f;
  float targetPitch = 0.0f;
  float roll = 0.0f;
  float targetRoll = 0.0f;
  u32 nextFrontProbe = 0;
  u32 nextBackProbe = 1;
  float simulationTime = 0.0f;  // seconds of game time simulated so far
  ZVec3 heading = {0.0f, 0.0f, 0.0f};
  ZVec3 previousHeading = {0.0f, 0.0f, 0.0f};
  float probeHeight = 0.0f;
  float speed = 0.0f;
  float acceleration = 0.0f;
  float yawChange = 0.0f;
  float yawRate = 0.0f;
  float sign;
  float bottomedOut = 0.0f;
  ZTime settleUntil = 0;
  float loadScale = 400.0f;
  float yawScale;
  float step = 0.005f;
  float track = 0.0f;
  ZVec3 boxSize = {0.0f, 0.0f, 0.0f};
  u8 keepUpdating = 0;
  ZEmitterBinding exhausts[MaxExhausts];
  u32 exhaustCount = 0;

 protected:
  CUnderCarriageBase(float startSign, float startYawScale) : sign(startSign), yawScale(startYawScale) {}
  virtual ~CUnderCarriageBase() = default;

  // The geom the body moves; null before set-up.
  virtual ZGEOM* BodyGeom() const = 0;
  // The dampers in their order (front first), and the attach point of each one's wheel in the
  // geom's frame.
  virtual u32 DamperCount() const = 0;
  virtual CDamper& DamperAt(u32 index) = 0;
  virtual const ZVec3& AttachPointAt(u32 index) const = 0;
  // The steps of a frame, in the order RunFrame takes them.
  virtual void ProbeGround() = 0;
  virtual void SetLoadFactors() = 0;
  virtual void Simulate() = 0;
  virtual void SetWheelHeights() = 0;
  virtual void TurnWheels() = 0;
  virtual void UpdateTyreEffects() = 0;
  virtual void CorrectDampers() = 0;
  // Placing: the pose worked out at once from the dampers, and the wheels' height range.
  virtual void SettlePose() = 0;
  virtual void SetWheelHeightRanges() = 0;

  // The game time 7 s from now.
  static ZTime SettleEnd();
  // Of two height differences, the one of larger magnitude (the first on a tie).
  static float Larger(float a, float b);
  // The angle whose tangent is rise over run, within the largest tilt either way; 0 without a run.
  static float TiltOf(float rise, float run, float maxTilt);

  // The body at the position and heading at once, the geom with it.
  void PlaceBody(const ZVec3& pos, const ZVec3& newHeading);
  // The frame's path values; the probes start the raise above the origin.
  void TakeFrameInput(const ZVec3& origin, const ZVec3& newHeading, float newSpeed, float newAcceleration,
                      float newSign, float probeRaise);
  // The steps of a frame after its input; writes the body's transform.
  void RunFrame(ZMat3* outMat, ZVec3* outPos);
  // A vehicle that keeps updating settles on its own for a while after set-up, placing or an impact
  // and then simply stays where its geom is.
  void UpdateSettling(ZMat3* outMat, ZVec3* outPos);
  void PlaceDampers();
  void FollowBody();
  // Roll and pitch toward their targets by the frame's share of TiltRate.
  void TurnTilts();
  void BuildMatrix();
  // The child becomes the next exhaust; past MaxExhausts it is logged and left out.
  void AttachExhaust(ZGEOM* child, u32 exhaustTemplate);
  void UpdateExhausts();
};
