// The fixed lighting model of drawn objects: how strongly one light reaches an object, the two
// strongest lights an object keeps, and the record the device lights it from, eased over frames.
#pragma once

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/zvec3.h"

// Colour bytes of an A8R8G8B8 word as (red, green, blue) floats: byte x intensity / 510.
ZVec3 LightColour(u32 colour, float intensity);

// How strongly the light reaches a point distance away along toLight (unit, point to light); axis
// is the light's forward direction, the way it shines. 0 for a point light at or beyond its far distance and
// for kinds that do not light objects.
float LightStrength(const ZLightRecord& light, const ZVec3& toLight, float distance, const ZVec3& axis);

// The two strongest lights of an object.
struct ZLightSlots {
  static constexpr float MinStrength = 1.0f / 8192.0f;
  struct Slot {
    float strength = 0.0f;
    ZVec3 colour{};
    ZVec3 direction{};
    u32 flags = 0;
  } slot[2];

  // A light stronger than MinStrength takes the first slot when it beats it and the first slot is
  // not stronger than the second, else the second when it beats that.
  void Offer(float strength, const ZVec3& colour, const ZVec3& direction, u32 flags);
};

// The light record of a skinned geom entry (28 floats).
struct ZLightRecordFloats {
  static constexpr float Blend = 0.2f;  // share of a change taken per frame
  static constexpr u32 SnapFlags = 0x02 | 0x08;

  // The record takes the slots, ambient colours and group direction: at once when fresh (marker
  // -1) or when snap is set, else eased by Blend; a slot whose light's flags have a SnapFlags bit
  // is copied.
  static void Update(float* record, const ZLightSlots& slots, const ZVec3& direction, const ZVec3& ambient,
                     const ZVec3& secondAmbient, bool snap);
  // The brightness a geom is told: the largest component sum of the two lights and the ambient,
  // plus the second ambient's, over three.
  static float Brightness(const ZLightSlots& slots, const ZVec3& ambient, const ZVec3& secondAmbient);
};
