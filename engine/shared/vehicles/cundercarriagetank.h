// Makes a tank's hull ride on its road wheels and animates its tracks. Each frame the tank hands in
// where it stands on its path (origin, heading, speed, acceleration, driving sign); the undercarriage
// answers with the hull's world matrix and position. Every road wheel has a damper whose wheel mass
// rests on the ground below it; the hull's height is the mean of the body masses raised by 25, and
// its pitch and roll follow the height differences front to back and left to right, within 30
// degrees and at no more than 60 degrees a second. Each side's wheels turn, and its belt's texture
// scrolls, with that side's track speed: the forward speed plus or minus half the track width times
// the yaw rate.
//
// A plain member of the tank, run on the main thread inside the tank's frame. Road wheels are the
// tank's direct children "*FrontLeft_01*" .. "*FrontRight_04*" and "*BackLeft_01*" ..
// "*BackRight_04*" (even slots left, odd right); each group needs at least one wheel or set-up
// refuses the undercarriage. The dampers are integrated in fixed 5 ms steps, at most ten a frame; a
// longer backlog is dropped. Each frame only one front and one back damper probe the ground.
//
// A belt scrolls through the texture entry of its primitive's first textured record (its v offset):
// two belts drawn with one texture share that offset. The belts are GeomRefs resolved at each use;
// a belt that is missing or has no texture does not scroll.
#pragma once

#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/vehicles/cwheel.h"
#include "engine/shared/zemitterbinding.h"
#include "engine/zstdlib/zmat3.h"

class ZGEOM;

class CUnderCarriageTank {
 public:
  static constexpr int MaxGroupWheels = 8;
  static constexpr int MaxExhausts = 2;
  static constexpr float MaxTilt = 0.5235988f;                 // 30 degrees
  static constexpr float BeltScrollPerUnit = 0.000076923076f;  // 1/13000 of the texture per unit
  static constexpr float HullRaise = 25.0f;

  // Toward the target by at most the step; on it once it would pass it or come within 2^-13.
  static float TurnToward(float angle, float target, float maxStep);

  CUnderCarriageTank() = default;
  CUnderCarriageTank(const CUnderCarriageTank&) = delete;
  CUnderCarriageTank& operator=(const CUnderCarriageTank&) = delete;

  // Finds the road wheels, belts and exhausts among the tank's children, sets the tank parameters
  // with the suspension parameter and places the dampers. False, logged with the tank's name, when a
  // wheel group has no wheel; the undercarriage is then not ready and does nothing.
  bool Setup(ZGEOM* tankGeom, float parameter, u32 exhaustTemplate, bool keepUpdatingFlag);
  // Puts the hull at the position and heading at once, the tank's geom with it.
  void Place(const ZVec3& pos, const ZVec3& newHeading);
  // One frame; writes the hull's world matrix and position. Nothing before a successful set-up.
  void Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& newHeading, float newSpeed,
              float newAcceleration, float newSign);
  void GetBodyTransform(ZMat3* outMat, ZVec3* outPos) const {
    *outMat = matrix;
    *outPos = position;
  }
  // Kicks the dampers near the point (tank's frame) and settles again for 7 s.
  void Impact(float strength, const ZVec3& point);
  // Between the hull frame and the world.
  void BodyToWorld(ZVec3* point) const { *point = matrix.LocalToParent(*point) + position; }
  void WorldToBody(ZVec3* point) const { *point = matrix.ParentToLocal(*point - position); }
  // The record in the tank's; always true. Track speeds, settle-until and bottomed out are not kept.
  bool Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);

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
  float sign = 0.0f;
  float leftTrackSpeed = 0.0f;
  float rightTrackSpeed = 0.0f;
  u8 ready = 0;
  ZTime settleUntil = 0;
  ZGEOM* tank = nullptr;
  u32 frontCount = 0;
  u32 backCount = 0;
  CDamper frontDampers[MaxGroupWheels];
  CDamper backDampers[MaxGroupWheels];
  CWheel frontWheels[MaxGroupWheels];
  CWheel backWheels[MaxGroupWheels];
  u32 leftBelt = 0;  // GeomRefs
  u32 rightBelt = 0;
  float loadScale = 400.0f;
  float yawScale = 2.0943952f;
  float step = 0.005f;
  float track = 0.0f;
  float length = 0.0f;
  ZVec3 boxSize = {0.0f, 0.0f, 0.0f};
  u8 keepUpdating = 0;
  ZEmitterBinding exhausts[MaxExhausts];
  u32 exhaustCount = 0;
  float rightBeltOffset = 0.0f;
  float leftBeltOffset = 0.0f;
  float bottomedOut = 0.0f;

 private:
  // Set-up.
  void FindChildren(u32 exhaustTemplate);
  void AttachChild(ZGEOM* child, bool filled[2][MaxGroupWheels], u32 exhaustTemplate);
  void AttachExhaust(ZGEOM* child, u32 exhaustTemplate);
  bool CheckGroups();
  void MeasureAndTune(float parameter);
  void PlaceDampers();
  // The frame.
  void UpdateSettling(ZMat3* outMat, ZVec3* outPos);
  void TakeFrameInput(const ZVec3& origin, const ZVec3& newHeading, float newSpeed, float newAcceleration,
                      float newSign);
  void ProbeGround();
  void SetLoadFactors();
  void FollowTank();
  void Simulate();
  void SetWheelHeights();
  void TurnWheels();
  void ScrollBelts();
  void UpdateTyreEffects();
  void UpdateExhausts();
  void CorrectDampers();
  // The hull: height, pitch and roll turned toward their targets, then the matrix.
  void ComputeHull();
  void ComputeTargets();
  void BuildMatrix();
  // The wheels of a group that count, at most its dampers.
  static u32 GroupSize(u32 count) { return count < MaxGroupWheels ? count : MaxGroupWheels; }
  // Every damper in turn (front first) with its wheel and its index in the group.
  template <class F>
  void ForEachDamper(F&& f) {
    for (u32 i = 0; i < GroupSize(frontCount); ++i) f(frontDampers[i], frontWheels[i], i);
    for (u32 i = 0; i < GroupSize(backCount); ++i) f(backDampers[i], backWheels[i], i);
  }
  template <class F>
  void ForEachWheel(F&& f) {
    for (u32 i = 0; i < GroupSize(frontCount); ++i) f(frontWheels[i], i);
    for (u32 i = 0; i < GroupSize(backCount); ++i) f(backWheels[i], i);
  }
};
