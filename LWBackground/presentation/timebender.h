// Slow motion on a message: "SetTimeMultiplier" carries a percentage in its data word, and the
// engine's time multiplier becomes that fraction. Values outside 1..200 restore normal speed, so a
// stray 0 never freezes the game. The multiplier stays until the next message or until a film
// resets it. Nothing is saved.
#pragma once

#include <cstdint>

#include "engine/geomsbase/zroutinebase.h"

class TimeBender : public ZRoutineBase {
 public:
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;

  // The multiplier a percentage gives: n x 0.01 for 1 <= n <= 200, else 1.0.
  static float MultiplierFor(std::intptr_t percent);

 private:
  u16 m_setMultiplier = 0;
};
