// The object lighting model: a light's strength by kind and distance, the two slots an object keeps
// and how the light record eases towards new lighting.
#include "engine/drawing/zobjectlighting.h"

#include <gtest/gtest.h>

namespace {

ZLightRecord PointLight(float nearRange, float farRange, float intensity = 2.0f) {
  ZLightRecord light;
  light.kind = 1;
  light.multiplier = intensity;
  light.nearRange = nearRange;
  light.farRange = farRange;
  light.inverse = 1.0f / (farRange - nearRange);
  return light;
}

TEST(ObjectLighting, StrengthByKindAndDistance) {
  // The point lies ahead of the light: the way to the light runs against the light's axis.
  const ZVec3 axis{0, 0, 1}, ahead{0, 0, -1}, side{1, 0, 0}, behind{0, 0, 1};
  ZLightRecord cone = PointLight(0.0f, 100.0f, 1.0f);
  cone.kind = 2;
  cone.cosFallOff = 0.5f;
  cone.cosHotSpot = 1.0f;
  ZLightRecord other = PointLight(0, 100);
  other.kind = 3;
  struct Case {
    const char* what;
    ZLightRecord light;
    ZVec3 toLight;
    float distance, strength;
  } cases[] = {
      {"point at its far distance", PointLight(10, 50), ahead, 50.0f, 0.0f},
      {"point beyond far", PointLight(10, 50), ahead, 60.0f, 0.0f},
      {"point at its near distance: full weight", PointLight(10, 50), ahead, 10.0f, 2.0f},
      {"point between: falls off", PointLight(10, 50), ahead, 30.0f, 1.0f},
      {"cone on its axis", cone, ahead, 50.0f, 0.5f},
      {"cone outside its cone", cone, side, 10.0f, 0.0f},
      {"cone behind the light", cone, behind, 10.0f, 0.0f},
      {"cone past its range", cone, ahead, 150.0f, 0.0f},
      {"other kinds do not light", other, ahead, 10.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(LightStrength(c.light, c.toLight, c.distance, axis), c.strength) << c.what;
}

TEST(ObjectLighting, ColourBytesScaleByIntensityOver510) {
  ZVec3 colour = LightColour(0xFF8000FF, 1.0f);  // red 0x80, green 0x00, blue 0xFF
  EXPECT_FLOAT_EQ(colour.x, 128.0f / 510.0f);
  EXPECT_FLOAT_EQ(colour.y, 0.0f);
  EXPECT_FLOAT_EQ(colour.z, 0.5f);
}

TEST(ObjectLighting, FirstTwoOfEqualLightsKeepTheSlots) {
  ZLightSlots slots;
  slots.Offer(1.0f, {1, 0, 0}, {}, 0);
  slots.Offer(1.0f, {0, 1, 0}, {}, 0);
  slots.Offer(1.0f, {0, 0, 1}, {}, 0);
  slots.Offer(1.0f / 8192.0f, {1, 1, 1}, {}, 0);  // too weak to count
  EXPECT_EQ(slots.slot[0].colour, (ZVec3{1, 0, 0}));
  EXPECT_EQ(slots.slot[1].colour, (ZVec3{0, 1, 0}));
  slots.Offer(2.0f, {0, 0, 1}, {}, 0);  // the first slot is not stronger than the second: it goes
  EXPECT_EQ(slots.slot[0].colour, (ZVec3{0, 0, 1}));
  slots.Offer(1.5f, {1, 1, 0}, {}, 0);  // now the first is stronger: the second goes
  EXPECT_EQ(slots.slot[0].colour, (ZVec3{0, 0, 1}));
  EXPECT_EQ(slots.slot[1].colour, (ZVec3{1, 1, 0}));
}

TEST(ObjectLighting, FreshRecordTakesLightingAtOnceThenEasesByAFifth) {
  float record[28] = {};
  record[3] = -1.0f;
  ZLightSlots slots;
  slots.Offer(1.0f, {1, 1, 1}, {0, 1, 0}, 0);
  ZLightRecordFloats::Update(record, slots, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, {}, false);
  EXPECT_EQ(record[3], 0.0f);
  EXPECT_FLOAT_EQ(record[4], 1.0f);
  EXPECT_FLOAT_EQ(record[20], 0.5f);
  slots.slot[0].colour = {0, 0, 0};
  ZLightRecordFloats::Update(record, slots, {0, 1, 0}, {0, 0, 0}, {}, false);
  EXPECT_FLOAT_EQ(record[4], 0.8f);
  EXPECT_FLOAT_EQ(record[20], 0.4f);
  slots.slot[0].flags = 0x08;  // the light's geom asks to be taken at once
  slots.slot[0].colour = {0.25f, 0.25f, 0.25f};
  ZLightRecordFloats::Update(record, slots, {0, 1, 0}, {0, 0, 0}, {}, false);
  EXPECT_FLOAT_EQ(record[4], 0.25f);
  ZLightRecordFloats::Update(record, slots, {0, 1, 0}, {1, 1, 1}, {}, true);
  EXPECT_FLOAT_EQ(record[20], 1.0f) << "skinned on the device: no easing";
}

TEST(ObjectLighting, BrightnessIsLargestSumPlusSecondAmbientOverThree) {
  ZLightSlots slots;
  slots.Offer(1.0f, {1, 1, 1}, {}, 0);
  EXPECT_FLOAT_EQ(ZLightRecordFloats::Brightness(slots, {0.5f, 0, 0}, {0, 0, 3}), 6.0f * 0.33333334f);
}

}  // namespace
