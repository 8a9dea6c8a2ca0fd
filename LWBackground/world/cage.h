// A cage: on its first frame it tells every enemy character (team 1) of the scene's
// "TrackLinkObjects" list whose bound centre lies in the cage's box (widened by 10 units on every
// side) which cage it is in ("CageSetup", data: the cage geom's GeomRef, no sender), then stops
// its frame updates. Friendlies, the hero and objects without a team record are left alone; a level
// without the list tells nobody.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class Cage : public ZRoutineBase {
 public:
  static constexpr s32 EnemyTeam = 1;

  void OnFrameUpdate() override;
};
