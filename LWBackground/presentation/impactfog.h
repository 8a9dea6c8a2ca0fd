// Starts a fog burst at its geom's world position when activated, handed to the level's fog
// controller; without one it does nothing. Nothing is saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ImpactFog : public ZRoutineBase {
 public:
  // Speed, decay time, strength (floats), colour (three numbers 0..255).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;

 private:
  float m_speed = 0.0f;
  float m_decay = 0.0f;
  float m_strength = 0.0f;
  float m_colour[3] = {};
  u16 m_activate = 0;
};
