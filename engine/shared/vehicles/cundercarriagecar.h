// Makes a car's body ride on its wheels. Each frame the car hands in where it should be on its path
// (origin, heading, speed, acceleration, steering, driving sign); the undercarriage answers with the
// body's world matrix and position. Inside, every wheel has a damper whose wheel mass rests on the
// ground below it; the body's height is the mean of the body masses, and its pitch and roll follow
// the height differences front to back and left to right at no more than 60 degrees a second.
// It also turns and steers the visible wheels and drives their tyre emitters and the exhausts.
//
// A plain member of the car, run on the main thread inside the car's frame. Wheels are the car's
// direct children named "*FrontLeft_01*" .. "*BackRight_02*" (even slots left, odd right); an axle
// has the first pair ("_01") or both, or set-up fails. The dampers are integrated in fixed 5 ms steps, at
// most ten a frame; a longer backlog is dropped. Each frame only one front and one back damper probe the
// ground; the others keep the ground they measured last.
//
// Set-up, placing and the frame: cundercarriagecar.cpp; the body, the effects and the record:
// cundercarriagecarbody.cpp. The frame's order, placing, settling and the body matrix are the
// shared undercarriage's (cundercarriagebase.h).
#pragma once

#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/vehicles/csteerwheel.h"
#include "engine/shared/vehicles/cundercarriagebase.h"

class ZGEOM;

class CUnderCarriageCar : public CUnderCarriageBase {
 public:
  static constexpr int MaxAxleWheels = 4;

  CUnderCarriageCar() : CUnderCarriageBase(1.0f, 1.0471976f) {}

  // Finds the wheels and exhausts among the car's children, sets the parameters of the type (0 to
  // 3) with the suspension parameter and places the dampers. False, logged, without a car or when an
  // axle is not the first pair of wheels or both pairs; the undercarriage is then not to be used.
  bool Setup(ZGEOM* carGeom, s32 type, float parameter, u32 exhaustTemplate, bool keepUpdatingFlag);
  // Puts the body at the position and heading at once, the car's geom with it; nothing without a
  // car.
  void Place(const ZVec3& pos, const ZVec3& heading);
  // One frame; writes the body's world matrix and position. Without a car nothing moves and the
  // body's transform as it stands is written.
  void Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& heading, float speed,
              float acceleration, float steer, float sign);
  // The record in the car's; always true. Settle-until is not kept.
  bool Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);

  float steerAngle = 0.0f;
  ZGEOM* car = nullptr;
  u32 frontCount = 0;
  u32 backCount = 0;
  float frontAxle = 0.0f;  // F: from the origin forward to the front axle
  float backAxle = 0.0f;   // B: from the origin back to the back axle
  float wheelbase = 0.0f;
  CDamper frontDampers[MaxAxleWheels];
  CDamper backDampers[MaxAxleWheels];
  CSteerWheel frontWheels[MaxAxleWheels];
  CWheel backWheels[MaxAxleWheels];

 protected:
  ZGEOM* BodyGeom() const override { return car; }
  u32 DamperCount() const override { return FrontDampers() + BackDampers(); }
  CDamper& DamperAt(u32 index) override {
    return index < FrontDampers() ? frontDampers[index] : backDampers[index - FrontDampers()];
  }
  const ZVec3& AttachPointAt(u32 index) const override {
    return index < FrontDampers() ? frontWheels[index].attachPoint
                                  : backWheels[index - FrontDampers()].attachPoint;
  }
  // The frame.
  void ProbeGround() override;
  void SetLoadFactors() override;
  void Simulate() override;
  void SetWheelHeights() override;
  void TurnWheels() override;
  void UpdateTyreEffects() override;
  void CorrectDampers() override;
  void SettlePose() override { ComputeBody(true, false); }
  void SetWheelHeightRanges() override;

 private:
  // Set-up.
  // False, logged, when an axle is not the first pair of slots or both pairs.
  bool FindWheels(u32 exhaustTemplate);
  void AttachChild(ZGEOM* child, bool filled[2][MaxAxleWheels], u32 exhaustTemplate);
  void MeasureAxles();
  void SetTypeParameters(s32 type, float parameter);
  // True when the body had drifted away and was placed afresh.
  bool SimulationStep();
  // The body (cundercarriagecarbody.cpp): height from the body masses, pitch and roll targets, and
  // with turn set the rate-limited turn toward them; then the matrix. With mayReplace, a body far
  // above its path is placed afresh instead, and the answer is true.
  bool ComputeBody(bool turn, bool mayReplace);
  float MeanBodyHeight() const;
  void ComputeTargets();
  // The dampers of each axle that count.
  u32 FrontDampers() const { return frontCount < MaxAxleWheels ? frontCount : MaxAxleWheels; }
  u32 BackDampers() const { return backCount < MaxAxleWheels ? backCount : MaxAxleWheels; }
};
