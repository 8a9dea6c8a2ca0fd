// Centres its geom on the screen once: at its initialisation the geom's local position becomes half
// the first render window's width and height (whole pixels, rounded down) at depth 0; then the
// routine asks to be deleted. Without a render window the geom stays where it is.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class Center : public ZRoutineBase {
 public:
  void OnInit() override;
};
