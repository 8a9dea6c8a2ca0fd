// The hero's game camera: the routine on a player's main camera ("MainCamera", "MainCamera2" to
// "MainCamera4") that orbits the aiming helper's pivot behind the hero. Its short name is
// "LWCamera1"; the hero finds it by that name on its camera and checks its class.
//
// It stands here in its least form: the operations the hero and the action control map call are
// declared and do nothing, and the class is not registered. Tests attach a subclass under that
// short name.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class LWCamera1 : public ZRoutineBase {
 public:
  static constexpr const char* ShortName = "LWCamera1";

  // Zooming by the player's zoom actions, held and stepped.
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}
  virtual void ZoomInStep() {}
  virtual void ZoomOutStep() {}
  // The test camera's next target.
  virtual void NextTestCamTarget() {}
};
