// The base of the item-state routines: the routine on a state geom of an item template
// (registered as "ItemState..."). It registers its geom in the template's state table, answers
// "MSG_ITEMGETANIMNAME" (writing its animation name into the value store and scheduling its own
// activation on the item named there) and "MSG_ITEMSETSTATE" (copying its geom into the item). What
// the template and the item need of it beyond those messages is here.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZItemStateRoutine : public ZRoutineBase {
 public:
  // Whether its geom is the one that stands for the item (placement, drawing); not in the base.
  virtual bool IsMainStateGeom() { return false; }
};
