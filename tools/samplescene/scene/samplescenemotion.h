// The hall's restless pieces, against its back wall behind the camera's first view (the free camera,
// K, turned about shows them): a lantern on a swing (DiscoMove) that sways along the wall and bobs,
// its face always to the camera, a sign that jitters and flickers in size (Noise), and a drone that a
// tester flies with the arrow keys once the debug keys are on (KeyConTimed).
#pragma once

#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleSceneMotion {
 public:
  static constexpr const char* LanternName = "Lantern";
  static constexpr const char* SignName = "Sign";
  static constexpr const char* DroneName = "Drone";
  static constexpr ZVec3 LanternAt = {-250, 200, -370};
  static constexpr ZVec3 SignAt = {0, 220, -390};
  static constexpr ZVec3 DroneAt = {250, 200, -370};
  // How far the lantern sways along the wall (x) and bobs (y), at most, from its place.
  static constexpr ZVec3 LanternSway = {60, 20, 0};
  // How far the sign jitters on each axis, at most, from its place (always towards +).
  static constexpr ZVec3 SignJitter = {3, 3, 0};

  // Writes the meshes into prims and adds the pieces below the hall.
  SampleSceneMotion(SceneWriter& scene, PrimBufferWriter& prims, int hall);
  // Writes the properties, which name the camera the lantern faces: call once the scene holds every
  // object.
  void Finish(SceneWriter& scene, int camera) const;

 private:
  int m_lantern = -1, m_sign = -1;
};
