// A visible wheel of a vehicle: it rolls with the vehicle's speed, spins or locks by the
// acceleration, follows its suspension height within limits and feeds the two tyre emitters (dust
// from the vehicle, debris from the wheel itself). A plain member of its owner (an undercarriage),
// updated once a frame on the main thread and saved inside the owner's record.
//
// Positions are in the owner's frame (x across, y up, z forward); the wheel geom is a child of the
// owner, so its node position is that position. A wheel that was never set up (no geom) turns
// nothing and sets nothing.
#pragma once

#include "engine/shared/zemitterbinding.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;
struct ZEffectTemplate;

enum : s32 { WHEEL_ROLLING = 0, WHEEL_SPINNING = 1, WHEEL_SKIDDING = 2 };

class CWheel {
 public:
  CWheel() = default;
  virtual ~CWheel() = default;
  CWheel(const CWheel&) = delete;
  CWheel& operator=(const CWheel&) = delete;

  // Takes the geom's place in the owner's frame and its radius (the node's half size along z),
  // then binds the tyre emitters. Always true.
  virtual bool Init(ZGEOM* newOwner, ZGEOM* geom, bool spin);
  // Binds dust to "Asphalt_Tire_Dust" from the owner and debris to "Asphalt_Tire_Debris" from the
  // wheel at the ground below it.
  virtual void CreateEmitters(ZGEOM* newOwner, ZGEOM* geom);
  // Rebinds both tyre emitters to a ground's templates.
  void SetEmitterTemplates(const ZEffectTemplate& record);
  // One frame at speed v and acceleration a: the skid state, the turn of the geom, the emitters.
  void Update(float v, float a);
  // The height limits: k radii either side of the current height.
  void SetHeightRange(float k);
  // The height for a suspension height h, within the limits; moves the geom.
  void SetHeight(float h);

  // Spin 200, skid -400, offset -4 (A); spin 250 (B); spin 300 (C); spin 500, skid -500, offset 0 (D).
  void PresetA() { SetPreset(200.0f, -400.0f, -4.0f); }
  void PresetB() { SetPreset(250.0f, -400.0f, -4.0f); }
  void PresetC() { SetPreset(300.0f, -400.0f, -4.0f); }
  void PresetD() { SetPreset(500.0f, -500.0f, 0.0f); }

  // Position, skid state, radius, geom (GeomRef), attach point, spin flag, the five limits, then
  // both emitters' records.
  void Save(ZSaveGame* writer);
  void Load(ZLoadGame* reader);

  ZVec3 position = {0.0f, 0.0f, 0.0f};  // y: the wheel height
  s32 skidState = WHEEL_ROLLING;
  float radius = 0.0f;
  ZGEOM* wheelGeom = nullptr;
  ZVec3 attachPoint = {0.0f, 0.0f, 0.0f};  // the position at height 0
  u8 spinAllowed = 0;
  float spinThreshold = 200.0f;   // acceleration from which a driven wheel spins
  float skidThreshold = -400.0f;  // acceleration at or below which the wheel locks
  float heightOffset = -4.0f;
  float minHeight = -500.0f;
  float maxHeight = 500.0f;
  ZEmitterBinding dust;
  ZEmitterBinding debris;
  ZGEOM* owner = nullptr;

 private:
  void SetPreset(float spin, float skid, float offset) {
    spinThreshold = spin;
    skidThreshold = skid;
    heightOffset = offset;
  }
};

// Clamps a height to [low, high] without asserting an ordered range (high wins).
inline float WheelHeightWithin(float h, float low, float high) {
  if (h < low) h = low;
  return h > high ? high : h;
}
