// Makes a car's body ride on its wheels. Each frame the car hands in where it should be on its path
// (origin, heading, speed, acceleration, steering, driving sign); the undercarriage answers with the
// body's world matrix and position. Inside, every wheel has a damper whose wheel mass rests on the
// ground below it; the body's height is the mean of the body masses, and its pitch and roll follow
// the height differences front to back and left to right at no more than 60 degrees a second.
// It also turns and steers the visible wheels and drives their tyre emitters and the exhausts.
//
// A plain member of the car, run on the main thread inside the car's frame. Wheels are the car's
// direct children named "*FrontLeft_01*" .. "*BackRight_02*" (even slots left, odd right); an axle
// has 2 or 4 of them or set-up fails. The dampers are integrated in fixed 5 ms steps, at most ten a
// frame; a longer backlog is dropped. Each frame only one front and one back damper probe the
// ground; the others keep the ground they measured last.
//
// Set-up, placing and the frame: cundercarriagecar.cpp; the body, the effects and the record:
// cundercarriagecarbody.cpp.
#pragma once

#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/vehicles/csteerwheel.h"
#include "engine/shared/zemitterbinding.h"
#include "engine/zstdlib/zmat3.h"

class ZGEOM;

class CUnderCarriageCar {
 public:
  static constexpr int MaxAxleWheels = 4;
  static constexpr int MaxExhausts = 2;

  CUnderCarriageCar() = default;
  CUnderCarriageCar(const CUnderCarriageCar&) = delete;
  CUnderCarriageCar& operator=(const CUnderCarriageCar&) = delete;

  // Finds the wheels and exhausts among the car's children, sets the parameters of the type (0 to
  // 3) with the suspension parameter and places the dampers. False, logged, without a car or when an
  // axle does not have 2 or 4 wheels; the undercarriage is then not to be used.
  bool Setup(ZGEOM* carGeom, s32 type, float parameter, u32 exhaustTemplate, bool keepUpdatingFlag);
  // Puts the body at the position and heading at once, the car's geom with it; nothing without a
  // car.
  void Place(const ZVec3& pos, const ZVec3& heading);
  // One frame; writes the body's world matrix and position. Without a car nothing moves and the
  // body's transform as it stands is written.
  void Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& heading, float speed,
              float acceleration, float steer, float sign);
  void GetBodyTransform(ZMat3* outMat, ZVec3* outPos) const {
    *outMat = matrix;
    *outPos = position;
  }
  // Kicks the dampers near the point (car's frame) and settles again.
  void Impact(float strength, const ZVec3& point);
  // Between the body frame and the world.
  void BodyToWorld(ZVec3* point) const { *point = matrix.LocalToParent(*point) + position; }
  void WorldToBody(ZVec3* point) const { *point = matrix.ParentToLocal(*point - position); }
  // The record in the car's; always true. Settle-until is not kept.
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
  float steerAngle = 0.0f;
  float sign = 1.0f;
  float bottomedOut = 0.0f;
  ZTime settleUntil = 0;
  ZGEOM* car = nullptr;
  u32 frontCount = 0;
  u32 backCount = 0;
  float loadScale = 400.0f;
  float yawScale = 1.0471976f;
  float step = 0.005f;
  float frontAxle = 0.0f;  // F: from the origin forward to the front axle
  float backAxle = 0.0f;   // B: from the origin back to the back axle
  float track = 0.0f;
  float wheelbase = 0.0f;
  ZVec3 boxSize = {0.0f, 0.0f, 0.0f};
  u8 keepUpdating = 0;
  CDamper frontDampers[MaxAxleWheels];
  CDamper backDampers[MaxAxleWheels];
  CSteerWheel frontWheels[MaxAxleWheels];
  CWheel backWheels[MaxAxleWheels];
  ZEmitterBinding exhausts[MaxExhausts];
  u32 exhaustCount = 0;

 private:
  // Set-up.
  bool FindWheels(u32 exhaustTemplate);
  void AttachChild(ZGEOM* child, bool filled[2][MaxAxleWheels], u32 exhaustTemplate);
  bool MeasureAxles();
  void SetTypeParameters(s32 type, float parameter);
  void PlaceDampers();
  // The frame.
  void UpdateSettling(ZMat3* outMat, ZVec3* outPos);
  void TakeFrameInput(const ZVec3& origin, const ZVec3& newHeading, float newSpeed, float newAcceleration,
                      float steer, float newSign);
  void ProbeGround();
  void SetLoadFactors();
  void FollowCar();
  void Simulate();
  // True when the body had drifted away and was placed afresh.
  bool SimulationStep();
  void SetWheelHeights();
  void TurnWheels();
  void UpdateTyreEffects();
  void UpdateExhausts();
  void CorrectDampers();
  // The body (cundercarriagecarbody.cpp): height from the body masses, pitch and roll targets, and
  // with turn set the rate-limited turn toward them; then the matrix. With mayReplace, a body far
  // above its path is placed afresh instead, and the answer is true.
  bool ComputeBody(bool turn, bool mayReplace);
  float MeanBodyHeight() const;
  void ComputeTargets();
  void BuildMatrix();
  // Every damper in turn (front first), with its wheel's attach point in the car's frame.
  template <class F>
  void ForEachDamper(F&& f);
  u32 DamperCount() const { return frontCount + backCount; }
};
