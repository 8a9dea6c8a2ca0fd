// A lens-flare element on a picture: on every "LensFlare_Update" of its controller it heads for an
// alpha of strength x the light's visibility x 254, fading at 2000 per second (hidden at 0), and
// stands on the line from the view centre through the light, at the axis factor's share of the way
// (1 on the light, -1 mirrored through the centre). Nothing is saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class LensFlare : public ZRoutineBase {
 public:
  static constexpr s32 FullAlpha = 254;
  static constexpr float AlphaPerSecond = 2000.0f;

  // Axis factor, size factor, strength, colour red, green, blue (0..255).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;

  s32 GetAlpha() const { return m_current; }
  s32 GetTarget() const { return m_target; }

 private:
  void FadeStep();

  float m_axis = 0.0f;
  float m_size = 1.0f;
  float m_strength = 1.0f;
  s32 m_colour[3] = {255, 255, 255};
  s32 m_current = 0;
  s32 m_target = 0;
  u16 m_update = 0;
};
