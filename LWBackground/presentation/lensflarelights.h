// The list of flare-casting lights: at its start it hands itself to the lens-flare controller of
// view 0, in multiplayer to those of all four views (see lensflarecontrol.h).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class LensFlareLights : public ZRoutineBase {
 public:
  // Sends "LensFlare_SetLights" with the list to the controller of view 0, or in multiplayer to
  // those of all four views.
  void OnStart() override;
};
