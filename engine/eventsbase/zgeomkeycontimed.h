// The key-controlled routine: a tester flies its geom with the arrow keys (debug keys, so nothing
// moves while the debug setting is off). Plain arrows move along local z and turn about y; with Ctrl
// they move along local y and x; with Shift they turn about x and z. Q and W slow and speed the
// moves, E and R the turns; the two speeds are shared by every instance.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_KeyConTimed : public ZRoutineBase {
 public:
  void OnFrameUpdate() override;

  // The speeds every instance flies with (turn 3.0, move 1.5 at start).
  static float s_turnSpeed;
  static float s_moveSpeed;

 private:
  // Q, W, E and R change the speeds by the factor.
  static void AdjustSpeeds(float factor);
};
