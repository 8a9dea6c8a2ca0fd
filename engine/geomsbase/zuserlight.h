// The user light: a light that makes its own primitive from its properties (type, colour, ranges
// and angles) instead of carrying one from the scene.
#pragma once

#include "engine/geomsbase/zlight.h"

class ZUSERLIGHT : public ZLIGHT {
 public:
  // Light types of the properties.
  enum : s32 { Omni = 0, Spot = 1, SpotSquare = 2, Environment = 3 };

  using ZLIGHT::ZLIGHT;

  // A cube around the light of its far range; false without a primitive.
  bool GetBounds() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // Reads the properties and makes the primitive of the type; the environment type is refused
  // through the fatal-error hook, other unknown types get no primitive.
  void ReadProperties(DBLK* block) override;

  s32 GetType() const { return m_type; }

 private:
  void MakePrimitive();

  s32 m_type = Omni;
  u32 m_colour = 0;
  u32 m_backColour = 0;
  float m_multiplier = 0.0f;
  float m_nearRange = 0.0f;
  float m_farRange = 0.0f;
  float m_hotSpotAngle = 0.0f;  // degrees
  float m_fallOffAngle = 0.0f;  // degrees
  float m_aspect = 0.0f;
};
