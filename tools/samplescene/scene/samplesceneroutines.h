// The hall's moving parts, each run by a routine the scene data attaches: a ceiling fan turned by a
// key-framed matrix-and-position animation, a ticker strip whose texture scrolls, a beacon (a bulb
// and its light) that a time-out switches off, and a revolving door that turns while the camera
// stands in the check-inside volume in front of it. The camera gets the main camera control, whose
// free camera (K) flies it there.
#pragma once

#include "engine/zstdlib/ztypes.h"

class PrimBufferWriter;
class SceneWriter;

class SampleSceneRoutines {
 public:
  // The object paths the tests look for.
  static constexpr const char* FanPath = "Hall\\Fan";
  static constexpr const char* TickerPath = "Hall\\Ticker";
  static constexpr const char* BeaconPath = "Hall\\Beacon";
  static constexpr const char* BeaconLightPath = "Hall\\Beacon\\Light";
  static constexpr const char* BeaconBulbPath = "Hall\\Beacon\\Bulb";
  static constexpr const char* DoorPath = "Hall\\Revolver";
  static constexpr const char* DoorZonePath = "Hall\\RevolverZone";
  // The beacon goes out after this many seconds of game time.
  static constexpr float BeaconSeconds = 2.0f;

  // Writes the meshes and the beacon's light into prims and adds the objects below the hall; camera
  // is the index of the scene's camera, which the volume watches and the control flies.
  SampleSceneRoutines(SceneWriter& scene, PrimBufferWriter& prims, int camera);
  // Writes what names other objects of the scene or places in its name data (the camera values, the fan's
  // keys, the volume's tracked camera and door): call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_hall, m_camera, m_fan, m_door, m_zone;
  u32 m_startMessage, m_stopMessage;
};
