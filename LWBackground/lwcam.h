// The follow-camera base of the game cameras: a base camera routine on a ZCAMERA that orbits a
// pivot at a distance. It stands here in its least form: it answers the distance it keeps and the
// position of its camera, and does not move the camera yet; the class is not registered.
#pragma once

#include "engine/camera/zcamerabasecamera.h"
#include "engine/zstdlib/zvec3.h"

class LWCam : public ZCAMERA_BaseCamera {
 public:
  static constexpr float DefaultDistance = 500.0f;

  // The distance from the pivot the camera keeps.
  virtual float GetDistance() { return m_distance; }
  // Where the camera is this frame: its geom's world position, the origin while detached.
  virtual ZVec3 GetPosition();

 protected:
  float m_distance = DefaultDistance;
};
