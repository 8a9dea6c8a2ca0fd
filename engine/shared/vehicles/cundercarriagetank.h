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
//
// The frame's order, placing, settling and the hull matrix are the shared undercarriage's
// (cundercarriagebase.h).
#pragma once

#include "engine/shared/vehicles/cdamper.h"
#include "engine/shared/vehicles/cundercarriagebase.h"
#include "engine/shared/vehicles/cwheel.h"

class ZGEOM;

class CUnderCarriageTank : public CUnderCarriageBase {
 public:
  static constexpr int MaxGroupWheels = 8;
  static constexpr float MaxTilt = 0.5235988f;                 // 30 degrees
  static constexpr float BeltScrollPerUnit = 0.000076923076f;  // 1/13000 of the texture per unit
  static constexpr float HullRaise = 25.0f;

  CUnderCarriageTank() : CUnderCarriageBase(0.0f, 2.0943952f) {}

  // Finds the road wheels, belts and exhausts among the tank's children, sets the tank parameters
  // with the suspension parameter and places the dampers. False, logged with the tank's name, when a
  // wheel group has no wheel; the undercarriage is then not ready and does nothing.
  bool Setup(ZGEOM* tankGeom, float parameter, u32 exhaustTemplate, bool keepUpdatingFlag);
  // Puts the hull at the position and heading at once, the tank's geom with it.
  void Place(const ZVec3& pos, const ZVec3& newHeading);
  // One frame; writes the hull's world matrix and position. Nothing before a successful set-up.
  void Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& newHeading, float newSpeed,
              float newAcceleration, float newSign);
  // The record in the tank's; always true. Track speeds, settle-until and bottomed out are not kept.
  bool Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);

  float leftTrackSpeed = 0.0f;
  float rightTrackSpeed = 0.0f;
  u8 ready = 0;
  ZGEOM* tank = nullptr;
  u32 frontCount = 0;
  u32 backCount = 0;
  CDamper frontDampers[MaxGroupWheels];
  CDamper backDampers[MaxGroupWheels];
  CWheel frontWheels[MaxGroupWheels];
  CWheel backWheels[MaxGroupWheels];
  u32 leftBelt = 0;  // GeomRefs
  u32 rightBelt = 0;
  float length = 0.0f;
  float rightBeltOffset = 0.0f;
  float leftBeltOffset = 0.0f;

 protected:
  ZGEOM* BodyGeom() const override { return tank; }
  u32 DamperCount() const override { return GroupSize(frontCount) + GroupSize(backCount); }
  CDamper& DamperAt(u32 index) override {
    const u32 front = GroupSize(frontCount);
    return index < front ? frontDampers[index] : backDampers[index - front];
  }
  const ZVec3& AttachPointAt(u32 index) const override {
    const u32 front = GroupSize(frontCount);
    return index < front ? frontWheels[index].attachPoint : backWheels[index - front].attachPoint;
  }
  // The frame.
  void ProbeGround() override;
  void SetLoadFactors() override;
  void Simulate() override;
  void SetWheelHeights() override;
  // The wheels turn, and the belts scroll, with their side's track speed.
  void TurnWheels() override;
  void UpdateTyreEffects() override;
  void CorrectDampers() override;
  void SettlePose() override { ComputeHull(); }
  void SetWheelHeightRanges() override;

 private:
  // Set-up.
  void FindChildren(u32 exhaustTemplate);
  void AttachChild(ZGEOM* child, bool filled[2][MaxGroupWheels], u32 exhaustTemplate);
  bool CheckGroups();
  void MeasureAndTune(float parameter);
  void ScrollBelts();
  // The hull: height, pitch and roll turned toward their targets, then the matrix.
  void ComputeHull();
  void ComputeTargets();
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
