// A front wheel that steers: a steering geom (a child of the owner) that turns about the up axis
// and carries the rolling wheel (its child matching "*wh*") inside it. The steering follows its
// target at 60 degrees a second and takes a new target only once it has reached the old one.
// A plain member of its owner, saved inside the owner's record; the steer angle and target are not
// saved.
#pragma once

#include "engine/shared/vehicles/cwheel.h"

class CSteerWheel {
 public:
  CSteerWheel() = default;
  virtual ~CSteerWheel() = default;
  CSteerWheel(const CSteerWheel&) = delete;
  CSteerWheel& operator=(const CSteerWheel&) = delete;

  // Takes the steering geom's place in the owner's frame and sets up the wheel inside it; false,
  // logged, when the steering geom holds no "*wh*" child (the inner wheel stays unset).
  virtual bool Init(ZGEOM* owner, ZGEOM* geom, bool spin);
  // As the wheel's, on the steering geom, with the inner wheel's radius and offset.
  void SetHeightRange(float k);
  void SetHeight(float h);
  // Turns the steering geom to the angle, held within 45 degrees either way.
  void SetSteer(float angle);
  // One frame toward the target t (taken once the previous target is reached).
  void UpdateSteer(float t);

  // Position, steering geom (GeomRef), attach point, limits, then the inner wheel's record.
  void Save(ZSaveGame* writer);
  void Load(ZLoadGame* reader);

  ZVec3 position = {0.0f, 0.0f, 0.0f};
  float steerAngle = 0.0f;
  float steerTarget = 0.0f;
  ZGEOM* steerGeom = nullptr;
  ZVec3 attachPoint = {0.0f, 0.0f, 0.0f};
  float minHeight = -500.0f;
  float maxHeight = 500.0f;
  CWheel wheel;
};
