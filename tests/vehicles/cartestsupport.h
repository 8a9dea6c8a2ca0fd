// Shared set-up of the car and armoured-car tests: a flat floor at height 0, straight and bent
// roads on it, the sound module with a car's sound set, the game data, and cars of 2 + 2 wheels
// built as the level would give them (a "Body" child, wheel children, properties), started and put
// on a road. The car classes used note the sound-set entries they play.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zshape.h"
#include "engine/shared/vehicles/zcar.h"
#include "engine/shared/vehicles/zpmv.h"
#include "tests/audio/soundscenetest.h"
#include "tests/vehicles/vehicletestsupport.h"
#include "tools/scenewriter/soundbankwriter.h"

class RecordingCar : public ZCar {
 public:
  using ZCar::ZCar;
  u32 PlaySound(u32 entry) override;
  // The entries played and the sound ids they got, in order.
  std::vector<u32> played, ids;
};

class RecordingPmv : public ZPmv {
 public:
  using ZPmv::ZPmv;
  u32 PlaySound(u32 entry) override;
  std::vector<u32> played;
};

// Ticks of one car frame: 1/64 s.
constexpr ZTime CarFrameTicks = 16;

class CarTestBase : public VehicleTest {
 protected:
  CarTestBase();
  ~CarTestBase() override;

  // A road through the points (control points at the thirds), its primitive in the scene's buffer.
  ZSHAPE* Road(std::initializer_list<ZVec3> points, const char* name = "Road");
  // A car of the class with a body and 2 + 2 wheels, read from its properties, started and placed
  // forward on the road a twentieth of its length from the start.
  template <class T>
  T* MakeCar(const char* className, ZSHAPE* road, const char* name = "Car") {
    return static_cast<T*>(BuildCar(className, road, name));
  }
  // The same with an armoured car's weapon template and, when given, a "Cannon_PosBox" child there.
  ZCar* BuildCar(const char* className, ZSHAPE* road, const char* name, u32 weaponTemplate = 0,
                 const ZVec3* cannonBox = nullptr);
  // One frame: the clock, the body marked drawn (unless hidden), the car's frame.
  void Run(ZCar* car, int frames = 1, bool drawn = true);
  // Cruise at the speed toward the road's end.
  static void Drive(ZCar* car, float speed, float acceleration = 300.0f);
  // The entry's plays among the car's.
  static int Plays(const std::vector<u32>& played, u32 entry);

  ZGameData gameData;
  TestSoundModule module;
  SoundBankWriter bank;
  u32 set = 0;
  // The set's entries.
  u32 turn = 0, speedUp = 0, speedUpLow = 0, air = 0, horn = 0, scramble = 0, spinning = 0, skid = 0,
      brake = 0, start = 0;
  ZSHAPE* road = nullptr;
  WheelLayout layout;
};
