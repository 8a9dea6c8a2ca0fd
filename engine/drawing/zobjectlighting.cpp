/*
 * Weighs lights for one object and turns the result into the 28 floats it is lit from.
 * LightStrength gives a light's weight, Offer keeps the two strongest in the slots, and Update
 * eases the record towards those slots and the ambient colours. Brightness reads the same slots
 * but leaves the record alone.
 */
#include "engine/drawing/zobjectlighting.h"

#include <algorithm>

namespace {

void Move(float* at, const ZVec3& to, float share) {
  for (int i = 0; i < 3; ++i) at[i] += share * (to[i] - at[i]);
}

void Copy(float* at, const ZVec3& from) {
  for (int i = 0; i < 3; ++i) at[i] = from[i];
}

float Sum(const ZVec3& v) { return v.x + v.y + v.z; }

}  // namespace

ZVec3 LightColour(u32 colour, float intensity) {
  float scale = intensity / 510.0f;
  return {float((colour >> 16) & 0xFF) * scale, float((colour >> 8) & 0xFF) * scale,
          float(colour & 0xFF) * scale};
}

float LightStrength(const ZLightRecord& light, const ZVec3& toLight, float distance, const ZVec3& axis) {
  switch (light.kind) {
    case 1: {
      if (distance >= light.farRange) return 0.0f;
      float weight = distance <= light.nearRange ? 1.0f : (light.farRange - distance) * light.inverse;
      return weight * light.multiplier;
    }
    case 0:
    case 2: {
      float reach = std::clamp((light.farRange - distance) * light.inverse, 0.0f, 1.0f);
      // A cone light shines along its axis, as the vertex lighting and the light gathering have it:
      // the cone is measured on the way from the light to the point.
      float cone = (-Vec3Dot(axis, toLight) - light.cosFallOff) / (light.cosHotSpot - light.cosFallOff);
      // With cosHotSpot 0.9 and cosFallOff 0.7, a point at cosine 0.8 from the axis gets a cone
      // factor of 0.5.
      return std::clamp(cone, 0.0f, 1.0f) * reach;
    }
    default:
      return 0.0f;
  }
}

void ZLightSlots::Offer(float strength, const ZVec3& colour, const ZVec3& direction, u32 flags) {
  if (!(strength > MinStrength)) return;
  int at = -1;
  // The weaker slot is the one replaced, and its light is dropped rather than moved: with 0.5 and
  // 0.3 held, an offer of 0.6 goes to the second slot.
  if (strength > slot[0].strength && slot[0].strength <= slot[1].strength) {
    at = 0;
  } else if (strength > slot[1].strength) {
    at = 1;
  }
  if (at >= 0) slot[at] = {strength, colour, direction, flags};
}

void ZLightRecordFloats::Update(float* record, const ZLightSlots& slots, const ZVec3& direction,
                                const ZVec3& ambient, const ZVec3& secondAmbient, bool snap) {
  float share = snap || record[3] == -1.0f ? 1.0f : Blend;
  // The marker must be read before this line clears it; later calls then ease the record, a fifth
  // of the way each.
  record[3] = 0.0f;
  for (int i = 0; i < 2; ++i) {
    const ZLightSlots::Slot& s = slots.slot[i];
    // Slot i uses floats 8i to 8i + 2 for direction and 8i + 4 to 8i + 6 for colour, so the marker
    // at float 3 stays untouched.
    float* dirAt = record + 8 * i;
    if (s.flags & SnapFlags) {
      Copy(dirAt, s.direction);
      Copy(dirAt + 4, s.colour);
    } else {
      Move(dirAt, s.direction, share);
      Move(dirAt + 4, s.colour, share);
    }
  }
  Move(record + 16, direction, share);
  Move(record + 20, ambient, share);
  Move(record + 24, secondAmbient, share);
}

float ZLightRecordFloats::Brightness(const ZLightSlots& slots, const ZVec3& ambient,
                                     const ZVec3& secondAmbient) {
  float largest = std::max({Sum(slots.slot[1].colour), Sum(slots.slot[0].colour), Sum(ambient)});
  return (largest + Sum(secondAmbient)) * 0.33333334f;
}
