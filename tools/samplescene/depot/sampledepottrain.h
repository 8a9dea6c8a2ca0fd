// The depot's train: a locomotive and two wagons on a track along the yard's north edge, beyond the
// tank and the flak gun. The track comes in through a tunnel mouth in the west wall and leaves
// through one in the east wall; its markers lie behind those walls, so the train waits out of sight
// behind the west wall, runs east through the yard at its speed in full view of the hero at his
// start, and once its last wagon has gone behind the east wall waits WaitSeconds again before it
// comes back out of the west wall, for as long as the level runs. The train group's routine moves
// the cars (no script); they are neither solid nor lit by the lamps, as the vehicles are not.
#pragma once

#include <vector>

class PrimBufferWriter;
class SceneWriter;

class SampleDepotTrain {
 public:
  static constexpr const char* TrainName = "Train";
  static constexpr const char* LocomotiveName = "Locomotive";
  static constexpr const char* WagonName = "Wagon";  // both wagons
  static constexpr int Wagons = 2;
  // The track's line (z) and its markers' x, a car's length beyond each wall, so that the whole train
  // stands behind the wall at either end.
  static constexpr float TrackZ = 1850;
  static constexpr float CarLength = 360;
  static constexpr float StartX = -2000 - CarLength, EndX = 2000 + CarLength;
  // Speed (km/h, 1000 units a second) and the wait behind the walls before each run.
  static constexpr float Kmh = 36, UnitsPerSecond = 1000;
  static constexpr float WaitSeconds = 6;

  // Writes the meshes into prims and adds the track, the markers, the cars and the train's group
  // below the parent (the depot's room).
  SampleDepotTrain(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_train = -1, m_start = -1, m_end = -1;
  std::vector<int> m_cars;  // the locomotive, then the wagons
};
