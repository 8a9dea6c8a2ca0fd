// The vehicle script interfaces called as the interpreter calls them, on fixture vehicles: the
// index space of each class, the methods whose answers depend on the vehicle, and a vehicle that
// is gone or of another class.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/geomsbase/zshape.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/zcarif.h"
#include "engine/shared/vehicles/zheli.h"
#include "engine/shared/vehicles/zheliif.h"
#include "engine/shared/vehicles/zmoveonsplineif.h"
#include "engine/shared/vehicles/zpmvif.h"
#include "engine/shared/vehicles/ztank.h"
#include "engine/shared/vehicles/ztankif.h"
#include "engine/shared/vehicles/zvehicleif.h"
#include "tests/script/scripttestsupport.h"
#include "tests/vehicles/cartestsupport.h"
#include "tests/vehicles/movertestsupport.h"

namespace {

using Made = std::function<OpaqueType_t*(ZGEOM*)>;

// Hides the interface class behind one function type, so that a table row can name the class to
// build. The caller owns the new object.
template <class I>
Made Maker() {
  return [](ZGEOM* geom) { return new I(geom); };
}

class VehicleIfTest : public CarTestBase {
 protected:
  // A sound names its wave and a set names its sounds by id, so they are added in that order, and
  // the module takes the bank once it is complete.
  VehicleIfTest() {
    u32 hum = bank.AddWave("TruckHum", 0x201, 3.0f);
    running = bank.AddSound("TruckRunning", hum, 1.0f, 100.0f, 1);
    truckSet = bank.AddSet("Truck", 0, {running});
    module.SetBank(bank);
  }
  ~VehicleIfTest() override {
    for (OpaqueType_t* object : made) object->Release();
  }
  // emplace_back returns the stored element, so one expression both records the object for release
  // and hands it to the test.
  OpaqueType_t* Bind(const Made& make, ZGEOM* geom) { return made.emplace_back(make(geom)); }
  template <class I>
  I* Bind(ZGEOM* geom) {
    return static_cast<I*>(Bind(Maker<I>(), geom));
  }
  // A started spline mover with a body and the truck's sound set, its children added first.
  ZMoveOnSpline* Mover(std::initializer_list<const char*> children = {}) {
    auto* mover = static_cast<ZMoveOnSpline*>(Add("Truck", "ZMoveOnSpline"));
    Add("Body", "ZSTDOBJ", mover)->GetNode()->SetBox({0, 0, 0}, {100, 80, 200});
    for (const char* child : children)
      Add(child, "ZSTDOBJ", mover)->GetNode()->SetBox({0, 0, 0}, {10, 10, 10});
    // The order of the writes has to match the order in which the mover reads: a group, two geom
    // references left at 0, the sound set, and a group again. All of it is read before PreInit and
    // PostInit run.
    Properties properties;
    properties.WriteGroup();  // the group's section
    properties.WriteGeomRef(0);
    properties.WriteGeomRef(0);
    properties.WriteSndRef(truckSet);
    properties.WriteGroup();
    DBLK block = properties.Read();
    mover->ReadProperties(&block);
    mover->PreInit();
    mover->PostInit();
    return mover;
  }

  // Counts fatal errors instead of letting them end the run, so a test can go on and assert how
  // many there were.
  ScopedFatalHook fatal{ScopedFatalHook::Count};
  std::vector<OpaqueType_t*> made;
  u32 running = 0, truckSet = 0;
};

// Every class reaches the spline mover's method 0 at the index after its own and its bases' own
// methods.
struct SpeedIndexCase {
  const char* label;
  const char* vehicleClass;
  Made make;
  // The sum of the own-method counts checked further down: 4 for a vehicle, 10 + 4 = 14 for a car,
  // 3 + 10 + 4 = 17 for the armoured car and 11 + 4 = 15 for the tank. The helicopter's own 16
  // leave no room for the vehicle's 4, so its interface goes straight on to the mover's.
  u16 index;
};

class SpeedIndexTest : public VehicleIfTest, public ::testing::WithParamInterface<SpeedIndexCase> {};

TEST_P(SpeedIndexTest, SetSpeedParamsIsReachedThroughTheBaseClasses) {
  auto* vehicle = static_cast<ZMoveOnSpline*>(Add("Vehicle", GetParam().vehicleClass));
  OpaqueType_t* object = Bind(GetParam().make, vehicle);
  NativeCall call("SetSpeedParams", GetParam().index);
  call.Float(300.0f).Float(100.0f).Float(100.0f).Float(77.0f).On(object, 0);
  // The index is lowered by each class's own count on the way down, for the armoured car 17 - 3 -
  // 10 - 4 = 0.
  EXPECT_EQ(call.IndexAfterCall(), 0);
  EXPECT_FLOAT_EQ(vehicle->GetCurveSpeed(), 77.0f);
  EXPECT_EQ(fatal.calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, SpeedIndexTest,
                         ::testing::Values(SpeedIndexCase{"Mover", "ZMoveOnSpline", Maker<ZMoveOnSplineIf>(),
                                                          0},
                                           SpeedIndexCase{"Vehicle", "ZVehicle", Maker<ZVehicleIf>(), 4},
                                           SpeedIndexCase{"Car", "ZCar", Maker<ZCarIf>(), 14},
                                           SpeedIndexCase{"Pmv", "ZPmv", Maker<ZPmvIf>(), 17},
                                           SpeedIndexCase{"Tank", "ZTank", Maker<ZTankIf>(), 15},
                                           SpeedIndexCase{"Heli", "ZHeli", Maker<ZHeliIf>(), 16}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(VehicleIfTest, EachClassFillsItsOwnTableOnceAndNamesItsType) {
  struct {
    Made make;
    const char* vehicleClass;
    ScriptInterfaceMethods& methods;
    u32 count;
    const char* typeName;
  } classes[] = {
      {Maker<ZMoveOnSplineIf>(), "ZMoveOnSpline", ZMoveOnSplineIf::Methods(), 32, "MoveOnSpline_if"},
      {Maker<ZVehicleIf>(), "ZVehicle", ZVehicleIf::Methods(), 4, "Vehicle_If"},
      {Maker<ZCarIf>(), "ZCar", ZCarIf::Methods(), 10, "Car_If"},
      {Maker<ZPmvIf>(), "ZPmv", ZPmvIf::Methods(), 3, "PMV_if"},
      {Maker<ZTankIf>(), "ZTank", ZTankIf::Methods(), 11, "Tank_if"},
      {Maker<ZHeliIf>(), "ZHeli", ZHeliIf::Methods(), 16, "Heli_if"},
  };
  for (auto& c : classes) {
    ZGEOM* vehicle = Add("Vehicle", c.vehicleClass);
    OpaqueType_t* first = Bind(c.make, vehicle);
    // A second object of the class must not add its methods again, or the count would double.
    Bind(c.make, vehicle);
    EXPECT_EQ(c.methods.GetCount(), c.count) << c.typeName;
    EXPECT_STREQ(first->GetTypeName(), c.typeName);
  }
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(VehicleIfTest, PastTheMoverMethodsComeTheGeomMethodsAndPastThemNone) {
  ZGEOM* vehicle = Add("Vehicle", "ZVehicle");
  auto* object = Bind<ZVehicleIf>(vehicle);
  // A vehicle's 4 and the mover's 32 make 36, so this index is the geom interface's first; with
  // its 52 methods, 88 is the first index that nothing answers.
  NativeCall context("SetContext", 36);
  context.Int(s32(Ref(vehicle))).On(object, 0);
  EXPECT_EQ(context.IndexAfterCall(), 0) << "the geom interface's method 0";
  EXPECT_EQ(fatal.calls(), 0);
  log.Clear();
  NativeCall beyond("Beyond", u16(36 + 52));
  beyond.On(object, 0);
  EXPECT_TRUE(log.Contains("RAISE_EXCEPTION NO SUCH METHOD"));
  EXPECT_EQ(fatal.calls(), 1);
}

TEST_F(VehicleIfTest, GetSplineValWarnsWithoutAGeomAndAnswersMinusOneForOneThatIsGone) {
  ZCar* car = MakeCar<RecordingCar>("RecordingCar", road);
  auto* object = Bind<ZVehicleIf>(car);
  log.Clear();
  NativeCall none("GetSplineVal", 6);
  none.Int(0).Float(0.01f).On(object);
  EXPECT_TRUE(log.Contains("WARNING: GetSplineVal called with no geom"));
  EXPECT_EQ(none.Result().GetFloat(), 0.0f);
  ZGEOM* gone = Add("Gone", "ZSTDOBJ");
  // The reference is taken while the geom still exists; afterwards it is a number that leads to no
  // geom, which is answered differently from the 0 above.
  s32 goneRef = s32(Ref(gone));
  gone->GetNode()->Delete();
  NativeCall missing("GetSplineVal", 6);
  EXPECT_EQ(missing.Int(goneRef).Float(0.01f).On(object).Result().GetFloat(), -1.0f);

  // A destination of 0.5 tells the two cases apart: a reference of 0 leaves it, while a geom that
  // is gone sends the car to 0.
  car->GetPath()->SetDestination(0.5f, true);
  NativeCall idle("MoveToGeom", 7);
  idle.Int(0).Float(0.01f).Int(1).On(object, 0);
  EXPECT_FLOAT_EQ(car->GetPath()->GetDestination(), 0.5f) << "a reference of 0 does nothing";
  NativeCall toGone("MoveToGeom", 7);
  toGone.Int(goneRef).Float(0.01f).Int(1).On(object, 0);
  EXPECT_EQ(car->GetPath()->GetDestination(), 0.0f);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(VehicleIfTest, TheRunningLoopStartsOnceUntilItIsStopped) {
  ZMoveOnSpline* mover = Mover();
  auto* object = Bind<ZMoveOnSplineIf>(mover);
  NativeCall first("StartRunningSound", 20), again("StartRunningSound", 20);
  // The second call gives back the id of the loop already playing, so a script may ask for it
  // repeatedly without stacking sounds.
  s32 id = first.On(object).IntResult();
  ASSERT_NE(id, 0);
  EXPECT_EQ(again.On(object).IntResult(), id);
  NativeCall("StopRunningSound", 22).On(object, 0);
  // A stopped loop is still there while it fades, so the restart is expected to give a new id and
  // not the fading sound's.
  ZSoundObject* stopped = module.sound->GetSoundObject(u32(id));
  ASSERT_NE(stopped, nullptr);
  EXPECT_TRUE(stopped->fading);
  NativeCall restart("StartRunningSound", 20);
  s32 next = restart.On(object).IntResult();
  EXPECT_NE(next, 0);
  EXPECT_NE(next, id);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(VehicleIfTest, AGroundBoxIsHandedOutOnceInTwentySeconds) {
  ZMoveOnSpline* mover = Mover({"Ground_Box_1"});
  auto* object = Bind<ZMoveOnSplineIf>(mover);
  auto take = [&] { return NativeCall("GetFreeGroundBox", 16).On(object).IntResult(); };
  s32 box = take();
  EXPECT_NE(box, 0);
  EXPECT_EQ(take(), 0) << "held";
  // This lands 16 ticks before the hold ends, and the next frame 16 ticks after it. The refused
  // calls do not renew the hold, or the last one would be refused as well.
  Frame(ZMoveOnSpline::GroundBoxReserveTicks - 16);
  EXPECT_EQ(take(), 0);
  Frame(32);
  EXPECT_EQ(take(), box);
}

TEST_F(VehicleIfTest, MethodTwentySixSendsTheTargetEventWithTheVehicleAndTheValue) {
  ZGEOM* vehicle = Add("Vehicle", "ZVehicle");
  auto* receiver = static_cast<ScriptEventGeom*>(Add("Guard", "ScriptEventGeom"));
  auto* object = Bind<ZVehicleIf>(vehicle);
  // The 4 steps over the vehicle's own methods to the mover's 26 and 27. The script passes the
  // receiver and a value; the vehicle's reference is put in as the event's first word.
  NativeCall seen("SendTargetForVehicle", 4 + 26);
  seen.Int(s32(Ref(receiver))).Int(9).On(object, 0);
  NativeCall unseen("SendNotTargetForVehicle", 4 + 27);
  unseen.Int(s32(Ref(receiver))).Int(4).On(object, 0);
  ASSERT_EQ(receiver->events.size(), 2u);
  EXPECT_EQ(receiver->events[0].name, "TargetForVehicle");
  EXPECT_EQ(receiver->events[0].first, Ref(vehicle));
  EXPECT_EQ(receiver->events[0].second, 9u);
  EXPECT_EQ(receiver->events[1].name, "NotTargetForVehicle");
  EXPECT_EQ(receiver->events[1].second, 4u);
}

TEST_F(VehicleIfTest, AScrambleVolumeOfZeroKeepsTheVolumeButStoresTheRest) {
  auto* car = static_cast<ZCar*>(Add("Car", "ZCar"));
  auto* object = Bind<ZCarIf>(car);
  NativeCall loud("SetScrambleSound", 9);
  // The volume is given in decibels and stored as a gain: -20 becomes 10^(-20 / 20) = 0.1. By that
  // formula 0 would be a gain of 1, but here it means leave the volume alone.
  loud.Float(-20.0f).Float(2.0f).Int(3).On(object, 0);
  EXPECT_NEAR(car->GetScrambleVolume(), 0.1f, 1e-6f);
  NativeCall keep("SetScrambleSound", 9);
  keep.Float(0.0f).Float(5.0f).Int(6).On(object, 0);
  EXPECT_NEAR(car->GetScrambleVolume(), 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(car->GetScrambleDistance(), 5.0f);
  EXPECT_EQ(car->GetScrambleMax(), 6u);
}

TEST_F(VehicleIfTest, TheTanksCannonTargetNeverAims) {
  auto* tank = static_cast<ZTank*>(Add("Tank", "ZTank"));
  ZGEOM* target = Add("Bunker", "ZSTDOBJ");
  // Aiming is switched on first, so the false at the end shows that the script call turns it off.
  tank->SetCannonTarget(0, true);
  auto* object = Bind<ZTankIf>(tank);
  NativeCall aim("SetCannonTarget", 2);
  aim.Int(s32(Ref(target))).On(object, 0);
  EXPECT_EQ(tank->GetCannonTarget(), Ref(target));
  EXPECT_FALSE(tank->GetCannonAims());
}

TEST_F(VehicleIfTest, TheArmouredCarGreetsAndReachesTheCarMethodsAfterItsOwn) {
  ZCar* pmv = BuildCar("RecordingPmv", road, "Pmv");
  auto* object = Bind<ZPmvIf>(pmv);
  log.Clear();
  NativeCall("Hello", 0).On(object, 0);
  EXPECT_TRUE(log.Contains("Hello, (PMV)World"));
  // Taken before the call as the measure: a negative dot product with the new heading means the
  // car has turned by more than 90 degrees.
  ZVec3 forward = pmv->GetHeading();
  NativeCall place("PlaceOnSpline", 3);
  place.Int(0).On(object, 0);
  EXPECT_EQ(place.IndexAfterCall(), 0);
  EXPECT_LT(Vec3Dot(pmv->GetHeading(), forward), 0.0f) << "placed facing backward";
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(VehicleIfTest, AVehicleThatIsGoneOrOfAnotherClassIsNotCalled) {
  auto* car = static_cast<ZCar*>(Add("Car", "ZCar"));
  car->SetSkidPitch(5);
  auto* asCar = Bind<ZCarIf>(car);
  // The armoured car's interface on a plain car: its own methods are refused, but those from index
  // 3 on belong to the car, which this vehicle is.
  auto* asPmv = Bind<ZPmvIf>(car);
  NativeCall firing("SetFiring", 2);
  firing.Int(1).On(asPmv, 0);
  EXPECT_EQ(fatal.calls(), 1) << "firing is the armoured car's";
  NativeCall pitch("SetSkidPitch", 3 + 8);
  pitch.Int(40).On(asPmv, 0);
  EXPECT_EQ(car->GetSkidPitch(), 40u) << "the car levels still answer";

  auto* tank = static_cast<ZTank*>(Add("Tank", "ZTank"));
  auto* tankAsHeli = Bind<ZHeliIf>(tank);
  NativeCall rotor("StartRotor", 13);
  EXPECT_EQ(rotor.On(tankAsHeli).IntResult(), 0);

  car->GetNode()->Delete();
  NativeCall start("PlayStartSound", 2);
  EXPECT_EQ(start.On(asCar).IntResult(), 0);
  // Past the car's 10 and the vehicle's 4 comes the mover's method 12; it too answers 0 for a
  // deleted car.
  NativeCall length("GetPathLength", 10 + 4 + 12);
  EXPECT_EQ(length.On(asCar).Result().GetFloat(), 0.0f);
  EXPECT_EQ(fatal.calls(), 1);
}

TEST_F(VehicleIfTest, AMissingArgumentCallsTheFatalHookAndChangesNothing) {
  auto* car = static_cast<ZCar*>(Add("Car", "ZCar"));
  // Known values to compare with: the call below lacks its third argument, and a distance of 9
  // would show that it had stored before reading all of them.
  car->SetScrambleSound(-20.0f, 2.0f, 3);
  auto* object = Bind<ZCarIf>(car);
  NativeCall shortCall("SetScrambleSound", 9);
  shortCall.Float(0.0f).Float(9.0f).On(object, 0);
  EXPECT_EQ(fatal.calls(), 1);
  EXPECT_FLOAT_EQ(car->GetScrambleDistance(), 2.0f);
  EXPECT_EQ(car->GetScrambleMax(), 3u);
  auto* mover = static_cast<ZMoveOnSpline*>(Add("Truck", "ZMoveOnSpline"));
  auto* moverIf = Bind<ZMoveOnSplineIf>(mover);
  NativeCall anim("StartMatPosAnim", 24);
  // Here an argument has no string form, which counts as the second fatal call and leaves no child
  // animated.
  anim.Int(5).Float(0.0f).Float(10.0f).Float(1.0f).On(moverIf, 0);
  EXPECT_TRUE(log.Contains("RAISE_EXCEPTION No CStr Rep"));
  EXPECT_EQ(fatal.calls(), 2);
  EXPECT_EQ(mover->GetAnimatedChild(), nullptr);
}

TEST_F(VehicleIfTest, TheHelicoptersFlightSettingsReachItsPulls) {
  auto* heli = static_cast<ZHeli*>(Add("Heli", "ZHeli"));
  auto* object = Bind<ZHeliIf>(heli);
  NativeCall("SetHeightTarget", 1).Float(900.0f).On(object, 0);
  EXPECT_FLOAT_EQ(heli->GetHeightTarget(), 900.0f);
  NativeCall("SetRollPullParams", 5).Float(0.5f).Float(3.0f).On(object, 0);
  // The first value goes to the pull and the second to a script value of the helicopter; the speed
  // limits come from the interface's constants.
  EXPECT_FLOAT_EQ(heli->RollPull().GetDefaultAcc(), 0.5f);
  EXPECT_FLOAT_EQ(heli->RollPull().GetMinSpeed(), ZHeliIf::MinTurnSpeed);
  EXPECT_FLOAT_EQ(heli->RollPull().GetMaxSpeed(), ZHeliIf::MaxTiltSpeed);
  EXPECT_FLOAT_EQ(heli->ScriptValue(1), 3.0f);
  NativeCall("SetHoverPullParams", 3).Float(40.0f).Float(90.0f).On(object, 0);
  // The second value, 90, becomes the maximum speed on all three axes.
  for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(heli->HoverPull(axis).GetMaxSpeed(), 90.0f);
  NativeCall("SetFacingTurnParams", 8).Float(0.25f).Float(7.0f).On(object, 0);
  EXPECT_FLOAT_EQ(heli->ScriptValue(0), 7.0f);
  NativeCall("SetRollPitchTargets", 7).Float(0.1f).Float(0.2f).On(object, 0);
  EXPECT_FLOAT_EQ(heli->GetRollTarget(), 0.1f);
  EXPECT_FLOAT_EQ(heli->GetPitchTarget(), 0.2f);
  NativeCall("SetHoverRange", 4).Float(1.0f).Float(2.0f).Float(3.0f).On(object, 0);
  EXPECT_FLOAT_EQ(heli->HoverRange().y, 2.0f);
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace
