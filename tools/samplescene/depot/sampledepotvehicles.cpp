#include "tools/samplescene/depot/sampledepotvehicles.h"

#include <tuple>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zshape.h"
#include "engine/shared/vehicles/zcar.h"
#include "engine/shared/vehicles/zpmv.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/samplescene/depot/sampledepotgate.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;

// Where a vehicle's wheels stand in its frame (z forward, x across), and their size.
constexpr float AxleFront = 120, AxleBack = 110, Track = 85, WheelRadius = 30;
// The body stands on the axles' height and is this large.
constexpr ZVec3 BodyHalf = {90, 45, 190};
constexpr ZVec3 CannonAt = {0, 115, 30};

constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;

// Method indices of "Car_If" (its own ten, then the vehicle's four, then the spline mover's).
constexpr u16 DriveToMethod = 1;
constexpr u16 MoverMethods = 14;
constexpr u16 SetSpeedParamsMethod = MoverMethods + 0;
constexpr u16 GetSplineValMethod = MoverMethods + 2;
constexpr u16 GetSplinePosMethod = MoverMethods + 4;

// How the vehicles drive: acceleration and deceleration in units a second squared, the speed in
// sharp curves, the step of the search for the stop marker's place along the lane, and how often
// the script looks whether the vehicle has arrived.
constexpr float Acceleration = 200, Deceleration = 250, CurveSpeed = 200, StopSearchStep = 0.001f;
constexpr float LookInterval = 0.25f;

// A vehicle's script: sets its speeds (cruising at the speed given), drives to the place along its
// lane nearest the stop marker and brakes there, logs its line once it has arrived, and drives on to
// the lane's end once the gate's open message has come (also while it is still on its way).
class VehicleScript : public SampleScriptBuilder {
 public:
  VehicleScript(const char* imageName, float cruise, const char* arrivedText, const char* drivesOnText)
      : SampleScriptBuilder(imageName) {
    m_car = OwnInterface("Car_If");
    m_stop = Imported("Stop");
    m_stopAt = m_s.DataWord();
    m_gateOpen = m_s.DataWord();
    Label main = m_s.NewLabel(), opened = m_s.NewLabel(), driveOn = m_s.NewLabel();
    m_s.DeclareEvent(SampleDepotGate::OpenMessage, {});
    EnterMain(main, {{SampleDepotGate::OpenMessage, opened}});
    m_s.Bind(main);
    for (float value : {cruise, Acceleration, Deceleration, CurveSpeed}) m_s.Op(PUSHF).F32(value);
    CallOn(m_car, "SetSpeedParams", SetSpeedParamsMethod, CallWord(0, 4));
    Load(m_stop);
    m_s.Op(PUSHF).F32(StopSearchStep);
    CallOn(m_car, "GetSplineVal", GetSplineValMethod, CallWord(1, 2));
    m_s.Op(STOREF).U16(u16(m_stopAt));
    DriveTo(m_stopAt);
    Label look = m_s.Here();
    Sleep(LookInterval);
    Load(m_gateOpen);
    JumpIfTrue(driveOn);
    CallOn(m_car, "GetSplinePos", GetSplinePosMethod, CallWord(1, 0));
    m_s.Op(LOADF).U16(u16(m_stopAt));
    m_s.Op(GEF);
    JumpIfFalse(look);
    Print(arrivedText);
    Label wait = m_s.Here();
    Sleep(LookInterval);
    Load(m_gateOpen);
    JumpIfFalse(wait);
    m_s.Bind(driveOn);
    m_s.Op(PUSHF).F32(1.0f);  // the lane's east end
    m_s.Op(STOREF).U16(u16(m_stopAt));
    DriveTo(m_stopAt);
    Print(drivesOnText);
    Idle();
    // The gate's open message: the main loop drives on at its next look.
    m_s.Bind(opened);
    PushInt(1);
    Store(m_gateOpen);
    m_s.Op(YIELD);
  }

 private:
  // Drives to the lane's parameter the slot holds and brakes to stand there.
  void DriveTo(u32 slot) {
    m_s.Op(LOADF).U16(u16(slot));
    PushInt(1);
    CallOn(m_car, "DriveTo", DriveToMethod, CallWord(0, 2));
  }

  u32 m_car = 0, m_stop = 0, m_stopAt = 0, m_gateOpen = 0;
};

u32 WriteBody(PrimBufferWriter& prims, u32 colour, bool turret) {
  SampleMesh body;
  body.Box({0, 0, 0}, BodyHalf, colour);
  // The cab (or the turret) on the roof, toward the front.
  body.Box({0, 2 * BodyHalf.y, 30}, {70, turret ? 15.0f : 25.0f, turret ? 50.0f : 70.0f}, colour - 0x202020);
  if (turret) body.Box({0, 2 * BodyHalf.y + 10, 110}, {6, 6, 60}, 0xFF303030);  // the cannon's barrel
  return body.Write(prims, 0);
}

u32 WriteWheel(PrimBufferWriter& prims) {
  SampleMesh wheel;
  wheel.Box({0, -WheelRadius, 0}, {12, WheelRadius, WheelRadius}, 0xFF202020);
  return wheel.Write(prims, 0);
}

// The vehicle's section chain: the group's (empty), the spline mover's (its lane, no seers, its sound
// set), the vehicle's (characters in its way are warned), the car's (its undercarriage's parameter
// set and suspension) and, for the armoured car, its cannon.
std::vector<u8> VehicleProperties(u32 lane, bool armoured, u32 weaponTemplate, u32 soundSet) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(lane);
    w.WriteGeomRef(0);
    w.WriteSndRef(soundSet);
    w.WriteGroup();
    w.WriteGroup();
    w.WriteLong(1);
    w.WriteFloat(0.0f);
    w.WriteGroup();
    if (!armoured) return;
    w.WriteGeomRef(weaponTemplate);
    w.WriteGroup();
  });
}

}  // namespace

SampleDepotVehicles::SampleDepotVehicles(SceneWriter& scene, PrimBufferWriter& prims, int parent,
                                         int weaponTemplate)
    : m_weaponTemplate(weaponTemplate) {
  m_carBody = WriteBody(prims, 0xFFC04030, false);
  m_armouredBody = WriteBody(prims, 0xFF506040, true);
  m_wheel = WriteWheel(prims);
  SampleMesh road;
  road.Quad({West, 1, NearLaneZ - 120}, {East - West, 0, 0}, {0, 0, FarLaneZ - NearLaneZ + 240}, 0xFF383838);
  m_road = road.Write(prims, 0);

  scene[scene.Add("Road", GEOMTYPE_ZSTDOBJ, parent)].primitive = m_road;
  for (auto [name, z, armoured] :
       {std::tuple{CarName, NearLaneZ, false}, {ArmouredCarName, FarLaneZ, true}}) {
    Vehicle vehicle = AddVehicle(scene, parent, name, z, armoured);
    const int lane = vehicle.lane;
    scene[lane].primitive = prims.Shape(StraightLane({West, 0, z}, {East, 0, z}));
    m_vehicles.push_back(vehicle);
  }
}

SampleDepotVehicles::Vehicle SampleDepotVehicles::AddVehicle(SceneWriter& scene, int parent, const char* name,
                                                             float laneZ, bool armoured) {
  Vehicle v;
  v.armoured = armoured;
  v.script = armoured ? ArmouredCarScript : CarScript;
  const std::string base = name;
  v.lane = scene.Add(base + "Lane", GEOMTYPE_ZSHAPE, parent);
  scene[v.lane].nodeFlags = ZBaseGeom::Hidden;
  // The shape's section chain: the geom's and its own, both empty.
  scene[v.lane].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGroup();
  });
  v.stop = scene.Add(base + "Stop", GEOMTYPE_ZGROUP, parent);
  scene[v.stop].position = {SampleDepotGate::GateX - StopShort, 0, laneZ};
  scene[v.stop].opensLevel = false;

  v.object = scene.Add(name, armoured ? ZPmv::TypeId : ZCar::TypeId, parent);
  scene[v.object].position = {West, 0, laneZ};
  scene[v.object].nodeFlags = MovingNodeFlags;
  v.body = scene.Add("Body", GEOMTYPE_ZSTDOBJ, v.object);
  scene[v.body].primitive = armoured ? m_armouredBody : m_carBody;
  for (const char* slot : {"FrontLeft_01", "FrontRight_01", "BackLeft_01", "BackRight_01"}) {
    const std::string wheelName = base + "_" + slot;
    const bool front = wheelName.find("Front") != std::string::npos;
    const bool left = wheelName.find("Left") != std::string::npos;
    const int wheel = scene.Add(wheelName, front ? GEOMTYPE_ZGROUP : GEOMTYPE_ZSTDOBJ, v.object);
    scene[wheel].position = {left ? -Track : Track, 0, front ? AxleFront : -AxleBack};
    const int shown = front ? scene.Add("Wheel", GEOMTYPE_ZSTDOBJ, wheel) : wheel;
    scene[shown].primitive = m_wheel;
  }
  if (armoured) {
    const int cannon = scene.Add(base + "_Cannon_PosBox", GEOMTYPE_ZSTDOBJ, v.object);
    scene[cannon].position = CannonAt;
    scene[cannon].nodeFlags = ZBaseGeom::Hidden;
  }
  return v;
}

void SampleDepotVehicles::Finish(SceneWriter& scene, u32 soundSet) const {
  for (const Vehicle& v : m_vehicles) {
    scene[v.object].properties =
        VehicleProperties(scene.GeomRef(v.lane), v.armoured, scene.GeomRef(m_weaponTemplate), soundSet);
    scene[v.object].script = SampleScriptBlock(v.script, {{"Stop", scene.GeomRef(v.stop)}});
  }
}

std::vector<int> SampleDepotVehicles::Objects() const {
  std::vector<int> objects;
  for (const Vehicle& v : m_vehicles) objects.push_back(v.object);
  return objects;
}

std::vector<ZShapeKey> SampleDepotVehicles::StraightLane(const ZVec3& from, const ZVec3& to) {
  constexpr int Keys = 5;
  const ZVec3 step = (to - from) * (1.0f / (Keys - 1));
  std::vector<ZShapeKey> keys;
  for (int i = 0; i < Keys; ++i) {
    const ZVec3 at = from + step * float(i);
    const ZVec3 third = i + 1 < Keys ? step * (1.0f / 3.0f) : ZVec3{0, 0, 0};
    keys.push_back({at, at + third, at + third * 2.0f});
  }
  return keys;
}

bool SampleDepotVehicles::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(
             projectFolder, CarScript,
             VehicleScript("SampleDepotCar", CarCruise, CarAtGateText, CarDrivesOnText).File()) &&
         WriteSampleScript(projectFolder, ArmouredCarScript,
                           VehicleScript("SampleDepotArmouredCar", ArmouredCarCruise, ArmouredCarAtGateText,
                                         ArmouredCarDrivesOnText)
                               .File());
}
