// A level object the camera helper can be sent to look at, as the cameras see it: it names the
// point the camera looks from. The cameras own this interface so that they never name the level's
// objects; the flagpole's routine (EnemyFlag) implements it, and the helper finds that routine on
// the object by its name.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLookAtPoint {
 public:
  // The routine's name on the object looked at.
  static constexpr const char* RoutineName = "EnemyFlag";

  // The GeomRef of the geom the camera looks from, along its z axis; 0 when there is none.
  virtual u32 GetCameraPosition() const = 0;

 protected:
  ~ZLookAtPoint() = default;
};
