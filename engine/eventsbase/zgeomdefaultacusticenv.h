// Marks a geom as carrying the scene's default acoustic environment: it logs itself when its
// properties are read and deletes its geom when the scene starts.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_DefaultAcusticEnv : public ZRoutineBase {
 public:
  // The environment number, read and not used.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Deletes the owner, and this routine with it.
  void OnStart() override;
};
