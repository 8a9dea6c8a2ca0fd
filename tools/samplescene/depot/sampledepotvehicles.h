// The depot's road traffic: two lanes of road along x, each a spline shape, a car driving the near
// lane and an armoured car the far one. Both start at the road's west end as the level starts, drive
// east and brake to stand before the road gate (SampleDepotGate), their leading axle at the stop
// marker of their lane; each then logs its line. Once the gate's open message comes (also while they
// are still on their way), they drive on through the gate to the road's east end, and each logs
// that. The lines go through "Engine_If"'s debug print, shown while the option ScriptDebugPrint is
// given.
//
// A vehicle is a group of its body (a box mesh, the "Body" the mover steers), four wheels on two
// axles (front wheels are groups holding a "Wheel", back wheels plain objects, as the car's
// undercarriage finds them by name) and, on the armoured car, the box where its cannon turns, which
// is the armoury's rifle. Its script (one compiled file per vehicle) reaches it through "Car_If".
#pragma once

#include <string>
#include <vector>

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotVehicles {
 public:
  // The road along x at the lanes' z, from West to East; the lanes are splines of their own.
  static constexpr float West = -1500, East = 1500;
  static constexpr float NearLaneZ = 540, FarLaneZ = 760;
  // The stop markers lie StopShort before the gate.
  static constexpr float StopShort = 200;

  // The vehicles' names, their scripts' files and the lines they log once they stand at the gate.
  static constexpr const char* CarName = "Car";
  static constexpr const char* ArmouredCarName = "ArmouredCar";
  static constexpr const char* CarScript = "SCRIPTS\\SampleDepotCar.ppo";
  static constexpr const char* ArmouredCarScript = "SCRIPTS\\SampleDepotArmouredCar.ppo";
  static constexpr const char* CarAtGateText = "The car stands at the gate";
  static constexpr const char* ArmouredCarAtGateText = "The armoured car stands at the gate";
  static constexpr const char* CarDrivesOnText = "The car drives on through the gate";
  static constexpr const char* ArmouredCarDrivesOnText = "The armoured car drives on through the gate";
  // Their cruise speeds along the road, in units a second: the armoured car falls behind the car.
  static constexpr float CarCruise = 400, ArmouredCarCruise = 280;

  // Writes the meshes into prims and adds the road, the markers and the vehicles below the parent (the
  // depot's room). weaponTemplate: the armoured car's cannon (a scene index).
  SampleDepotVehicles(SceneWriter& scene, PrimBufferWriter& prims, int parent, int weaponTemplate);
  // Writes what names other objects: call it once the scene holds every object. soundSet: the
  // vehicles' engine and tyre sounds (SampleLevelSound::VehicleSet).
  void Finish(SceneWriter& scene, u32 soundSet) const;
  // The vehicles' objects, which the gate's open message goes to.
  std::vector<int> Objects() const;
  // The compiled scripts, below the project folder; false when one could not be written.
  static bool WriteScripts(const std::string& projectFolder);
  // A straight lane's shape from one point to another on the ground, in four segments whose control
  // points lie at their thirds.
  static std::vector<ZShapeKey> StraightLane(const ZVec3& from, const ZVec3& to);

 private:
  struct Vehicle {
    int object = -1, body = -1, lane = -1, stop = -1;
    const char* script = nullptr;
    bool armoured = false;
  };
  Vehicle AddVehicle(SceneWriter& scene, int parent, const char* name, float laneZ, bool armoured);

  u32 m_carBody = 0, m_armouredBody = 0, m_wheel = 0, m_road = 0;
  int m_weaponTemplate = -1;
  std::vector<Vehicle> m_vehicles;
};
