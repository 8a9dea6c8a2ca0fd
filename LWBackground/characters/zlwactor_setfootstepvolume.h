// A routine level designers attach to a game actor to make its steps and cloth sounds louder or
// quieter: its one property is the percentage of their volume (100 leaves them as they are, 50
// halves them), handed to the actor when the properties are read. It receives no events and keeps
// nothing of its own.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLWActor_SetFootstepVolume : public ZRoutineBase {
 public:
  // Reads the percentage and gives it to the owner actor.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
