// Two inert routines that level data attaches with a list of geoms, kept so that such levels load:
// ZGEOM_BoundDeactivator reads its list and stays attached doing nothing; ZGEOM_BoundDeactivateRegister
// reads its list and leaves its geom right after the geom's Init.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_BoundDeactivator : public ZRoutineBase {
 public:
  // Reads the geom reference table and drops it.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};

class ZGEOM_BoundDeactivateRegister : public ZRoutineBase {
 public:
  // Reads the geom reference table, drops it and asks to be removed after the next event.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
