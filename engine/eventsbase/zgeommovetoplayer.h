// Routines that place a geom relative to the player. MoveToPlayer hangs its geom into the player
// object's group when the scene starts, keeping its local placement (now relative to that group),
// so that it travels with the player, and then removes itself; without a player it only removes
// itself. MoveTo takes level data and does nothing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_MoveToPlayer : public ZRoutineBase {
 public:
  // No properties.
  void ReadProperties(DBREAD* reader) override { (void)reader; }
  // Joins the player's group, then removes itself.
  void OnStart() override;
};

class ZGEOM_MoveTo : public ZRoutineBase {
 public:
  // No properties.
  void ReadProperties(DBREAD* reader) override { (void)reader; }
};
