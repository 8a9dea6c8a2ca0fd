// Hides the direct children of its group as the level loads.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGROUP_HideGroupObjects : public ZRoutineBase {
 public:
  // Hides every direct child node of the group, in child order.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
