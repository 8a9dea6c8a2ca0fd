#include "tools/samplescene/depot/sampledepottrain.h"

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/trainwriter.h"

namespace {

using Train = SampleDepotTrain;

// A car's half width and height; it is centred on its origin along the track (its z) and across it,
// standing on the rails, so that its bound box is as long as the car.
constexpr float CarHalfWidth = 75, CarHalfHeight = 80, RailHeight = 6, Gauge = 55;
// The tunnel mouths: how far they reach either side of the track and how high.
constexpr float MouthHalf = 130, MouthHeight = 230;

// The running gear, a dark block under the body along the whole car.
void AddRunningGear(SampleMesh& car) {
  car.Box({0, RailHeight, 0}, {CarHalfWidth - 15, 12, Train::CarLength / 2}, 0xFF202020);
}

u32 WriteLocomotive(PrimBufferWriter& prims) {
  SampleMesh car;
  AddRunningGear(car);
  const float floor = RailHeight + 24, half = Train::CarLength / 2;
  car.Box({0, floor, 40}, {CarHalfWidth - 10, CarHalfHeight - 25, half - 40}, 0xFFE0A020);  // the hood
  car.Box({0, floor, -half + 60}, {CarHalfWidth, CarHalfHeight, 60}, 0xFF704020);           // the cab
  car.Box({0, floor + 2 * (CarHalfHeight - 25), half - 60}, {12, 15, 12}, 0xFF303030);      // the stack
  car.Box({0, floor + 30, half - 4}, {30, 12, 4}, 0xFFFFF0C0);                              // the lamp
  return car.Write(prims, 0);
}

u32 WriteWagon(PrimBufferWriter& prims) {
  SampleMesh car;
  AddRunningGear(car);
  car.Box({0, RailHeight + 24, 0}, {CarHalfWidth, CarHalfHeight - 5, Train::CarLength / 2 - 10}, 0xFF9A3A28);
  return car.Write(prims, 0);
}

// The rails and their bed from wall to wall, and a dark tunnel mouth on each wall where they meet it.
u32 WriteTrack(PrimBufferWriter& prims) {
  const float h = SampleDepotNames::HalfYard, z = Train::TrackZ;
  SampleMesh track;
  track.Quad({-h, 1, z - 2 * Gauge}, {2 * h, 0, 0}, {0, 0, 4 * Gauge}, 0xFF4A4038, 40, 1);
  for (float side : {-Gauge, Gauge}) track.Box({0, 1, z + side}, {h, RailHeight / 2, 4}, 0xFF707478);
  track.Quad({-h + 1, 0, z - MouthHalf}, {0, 0, 2 * MouthHalf}, {0, MouthHeight, 0}, 0xFF080808);
  track.Quad({h - 1, 0, z + MouthHalf}, {0, 0, -2 * MouthHalf}, {0, MouthHeight, 0}, 0xFF080808);
  return track.Write(prims, 0);
}

int AddMarker(SceneWriter& scene, int parent, const char* name, float x) {
  const int marker = scene.Add(name, GEOMTYPE_ZGROUP, parent);
  scene[marker].position = {x, 0, Train::TrackZ};
  scene[marker].opensLevel = false;
  return marker;
}

// A car of the train, at its place while the train waits behind the west wall: the routine turns it
// along the track as the level starts.
int AddCar(SceneWriter& scene, int train, const std::string& name, u32 mesh, int place) {
  const int car = scene.Add(name, GEOMTYPE_ZSTDOBJ, train);
  scene[car].primitive = mesh;
  scene[car].position = {Train::StartX - float(place) * Train::CarLength, 0, Train::TrackZ};
  scene[car].nodeFlags = ZBaseGeom::Dynamic;
  return car;
}

}  // namespace

SampleDepotTrain::SampleDepotTrain(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  scene[scene.Add("Track", GEOMTYPE_ZSTDOBJ, parent)].primitive = WriteTrack(prims);
  m_start = AddMarker(scene, parent, "TrainStart", StartX);
  m_end = AddMarker(scene, parent, "TrainEnd", EndX);
  m_train = scene.Add(TrainName, GEOMTYPE_ZGROUP, parent);
  scene[m_train].routines = {{TrainWriter::Routine, 0.0f}};
  m_cars.push_back(AddCar(scene, m_train, LocomotiveName, WriteLocomotive(prims), 0));
  const u32 wagon = WriteWagon(prims);
  for (int i = 1; i <= Wagons; ++i) m_cars.push_back(AddCar(scene, m_train, WagonName, wagon, i));
}

void SampleDepotTrain::Finish(SceneWriter& scene) const {
  TrainWriter::Train written;
  written.locomotive = scene.GeomRef(m_cars.front());
  for (size_t i = 1; i < m_cars.size(); ++i) written.wagons.push_back(scene.GeomRef(m_cars[i]));
  written.start = scene.GeomRef(m_start);
  written.end = scene.GeomRef(m_end);
  written.kmh = Kmh;
  written.waitSeconds = WaitSeconds;
  scene[m_train].properties = TrainWriter::Properties(written);
}
