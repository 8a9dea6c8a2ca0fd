// Publishes its geom as an integer scene value under the geom's name followed by an optional
// suffix ("Door" and "_A" give "Door_A"), then leaves the geom.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_RegisterSceneValName : public ZRoutineBase {
 public:
  // The optional suffix; stores the value and asks to be removed after the next event.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
