// The renderer module's collision object over the scene's compiled strip tree. The queries on the
// triangle strips of the scene's meshes are yet to come; until then it answers as the collision
// base does.
#pragma once

#include "engine/drawing/zcollisionbase.h"

class ZStripColiTreeCompiled : public ZCollisionBase {
 public:
  // The value goes to the collision base; the renderer module passes 0.
  explicit ZStripColiTreeCompiled(int value) : ZCollisionBase(value) {}
};
