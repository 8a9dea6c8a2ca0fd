// Names its group as the scene's "rMarkGroup", the group whose objects the texture marking works on.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGROUP_MarkTextureObjGroup : public ZRoutineBase {
 public:
  // Stores the group's GeomRef as a reference value.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
