// Rooms: tree groups that stand for one room of the level, kept to what the scene nodes use until
// rooms keep their lists.
#pragma once

#include "engine/geomsbase/ztreegroup.h"

class ZROOM : public ZTreeGroup {
 public:
  ZROOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZTreeGroup(info, name, node) {}

  virtual void RemoveDynamicMember(ZBaseGeom* node) { (void)node; }
};
