// The game's AI character. It stands here in its least form, on the engine's actor: what the
// squads ask of a member (its position, whether it sees a target) and nothing more yet.
#pragma once

#include "engine/geomsextend/zactor.h"

class ZLWActor : public ZActor {
 public:
  ZLWActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZActor(info, name, node) {}

  // Whether the actor sees the target geom now; a character without sight sees nothing.
  virtual bool CanSee(ZGEOM* target) { return (void)target, false; }
};
