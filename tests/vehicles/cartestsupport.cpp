/*
 * Builds a small drivable scene and the cars on it for vehicle tests. The fixture's constructor
 * fills a sound bank, hands it to the sound module, lays a floor, attaches the volume tree and
 * makes a straight road. BuildCar then assembles a car's geoms, feeds it hand-written properties
 * and starts it on a road. Drive sets the cruise, Run moves clock and car together, and Plays
 * counts entries in the lists the recording classes fill. The global GameData points into the
 * fixture, so it is valid only during the fixture's life.
 */
#include "tests/vehicles/cartestsupport.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "tools/scenewriter/primbufferwriter.h"

ZGEOM_CLASSINFO(RecordingCar, "ZCar", 0x2F7D11, 0);
ZGEOM_CLASSINFO(RecordingPmv, "ZPmv", 0x2F7D12, 0);

// The entry is noted before the base class plays it and the id after, so played[i] and ids[i]
// belong to the same call.
u32 RecordingCar::PlaySound(u32 entry) {
  played.push_back(entry);
  ids.push_back(ZCar::PlaySound(entry));
  return ids.back();
}

u32 RecordingPmv::PlaySound(u32 entry) {
  played.push_back(entry);
  return ZPmv::PlaySound(entry);
}

namespace {

constexpr float RoadLength = 20000.0f;

}  // namespace

CarTestBase::CarTestBase() : module(system) {
  GameData = &gameData;
  u32 hum = bank.AddWave("Hum", 0x201, 3.0f);
  u32 shot = bank.AddWave("Shot", 0x100, 0.5f);
  // Joined to names by index, so both arrays must keep the same order. Index 6 (spinning) is the
  // one entry on the "Hum" wave.
  u32* entries[] = {&turn, &speedUp, &speedUpLow, &air, &horn, &scramble, &spinning, &skid, &brake, &start};
  const char* names[] = {"CarTurn",   "CarEngine_SpeedUp", "CarEngine_SpeedUp_Low", "CarAir",
                         "CarHorn",   "CarScramble",       "CarSpinning",           "CarSkid",
                         "Car_Break", "CarStart"};
  std::vector<u32> all;
  for (size_t i = 0; i < std::size(names); ++i) {
    *entries[i] = bank.AddSound(names[i], i == 6 ? hum : shot, 1.0f, 100.0f, i == 6 ? 1 : 0);
    all.push_back(*entries[i]);
  }
  set = bank.AddSet("Car", 0, all);
  module.SetBank(bank);
  Floor(0.0f, 3);
  // As AttachScene, with room in the buffer for the roads.
  primWriter.Install(&renderer, primWriter.Size() + 0x4000);
  objects.AttachTo(collision);
  volumes = VolumeOctreeBlock(volumeSpecs);
  collision->AttachVolumeOctree(volumes.data(), s32(volumes.size()));
  road = Road({{0, 0, 0},
               {0, 0, RoadLength / 4},
               {0, 0, RoadLength / 2},
               {0, 0, RoadLength * 3 / 4},
               {0, 0, RoadLength}});
}

// The pointer goes to a member that is about to be destroyed, so it is cleared here.
CarTestBase::~CarTestBase() { GameData = nullptr; }

ZSHAPE* CarTestBase::Road(std::initializer_list<ZVec3> points, const char* name) {
  std::vector<ZVec3> at(points);
  std::vector<ZShapeKey> keys(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    // A third of the way to the next point. From z 0 to 5000 the controls land near 1667 and 3333.
    // The last point has no successor, so its controls coincide with it.
    ZVec3 third = ((i + 1 < at.size() ? at[i + 1] : at[i]) - at[i]) * (1.0f / 3.0f);
    keys[i] = {at[i], at[i] + third, at[i] + third * 2.0f};
  }
  auto* shape = static_cast<ZSHAPE*>(Add(name, "ZSHAPE"));
  shape->GetNode()->SetPrimitive(AppendShape(materials, keys.data(), int(keys.size())));
  Properties properties;
  properties.WriteGroup();
  DBLK block = properties.Read();
  shape->ReadProperties(&block);
  return shape;
}

ZCar* CarTestBase::BuildCar(const char* className, ZSHAPE* onRoad, const char* name, u32 weaponTemplate,
                            const ZVec3* cannonBox) {
  auto* car = static_cast<ZCar*>(Add(name, className));
  ZGEOM* body = Add("Body", "ZSTDOBJ", car);
  body->GetNode()->SetBox({0, 0, 0}, {100, 60, 200});
  if (cannonBox) Add("Pmv_Cannon_PosBox", "ZSTDOBJ", car)->SetPos(*cannonBox);
  for (const char* slot : {"FrontLeft_01", "FrontRight_01", "BackLeft_01", "BackRight_01"})
    AddWheel(car, slot, layout);
  // The writes below must keep the order in which ReadProperties consumes them.
  Properties properties;
  properties.WriteGroup();  // the group's section
  properties.WriteGeomRef(0);
  properties.WriteGeomRef(0);
  properties.WriteSndRef(set);
  properties.WriteGroup();  // the vehicle's section
  properties.WriteGroup();
  properties.WriteLong(1);      // undercarriage type
  properties.WriteFloat(0.0f);  // suspension parameter
  properties.WriteGroup();
  properties.WriteGeomRef(weaponTemplate);  // read by armoured cars only
  properties.WriteGroup();
  DBLK block = properties.Read();
  car->ReadProperties(&block);
  car->PreInit();
  car->PostInit();
  // The path is set before InitAt and PlaceOnSpline, which need a road to work on. On the default
  // road 0.05 is 1000 of 20000 units.
  car->SetPath(Ref(onRoad), 0.0f);
  car->InitAt(0.05f);
  car->PlaceOnSpline(true);
  return car;
}

void CarTestBase::Run(ZCar* car, int frames, bool drawn) {
  for (int i = 0; i < frames; ++i) {
    // The clock moves before the car's update, and the draw flag is set anew for each frame, so
    // hidden and drawn runs can follow each other.
    Frame(CarFrameTicks);
    ZBaseGeom* body = car->GetBody()->GetNode();
    if (drawn)
      body->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
    else
      body->ModifyFlags(0, ZBaseGeom::HasDrawEntry);
    car->FrameUpdate();
  }
}

void CarTestBase::Drive(ZCar* car, float speed, float acceleration) {
  car->SetSpeedParams(speed, acceleration, 100000.0f, speed);
  car->DriveForwardTo(1.0f, false);
}

int CarTestBase::Plays(const std::vector<u32>& played, u32 entry) {
  return int(std::count(played.begin(), played.end(), entry));
}
