// Car undercarriages on a plain group with wheel children over a floor written by the scene
// writer: finding the wheels, settling, the fixed steps, load factors, pitch and roll, keeping
// still, the effects and the record.
#include "engine/shared/vehicles/cundercarriagecar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "tests/vehicles/vehicletestsupport.h"

namespace {

// Slots alternate left and right, so in both damper arrays an even index is a left wheel and an
// odd one a right wheel. The tests below rely on this.
const std::vector<const char*> TwoByTwo = {"FrontLeft_01", "FrontRight_01", "BackLeft_01", "BackRight_01"};
const std::vector<const char*> FourByFour = {"FrontLeft_01", "FrontRight_01", "FrontLeft_02", "FrontRight_02",
                                             "BackLeft_01",  "BackRight_01",  "BackLeft_02",  "BackRight_02"};
const ZVec3 Ahead = {0.0f, 0.0f, 1.0f};
// 60 degrees a second, the limit on how fast the body may roll or pitch. It also scales the yaw
// rate when a turn's load is worked out.
constexpr float Tilt = 1.0471976f;  // radians a second
// 45 degrees, the largest roll or pitch of the body.
constexpr float Quarter = 0.7853982f;

class CarTest : public VehicleTest {
 protected:
  // A flat floor at 0 (material 3) and a car of the slots on it.
  void Build(const std::vector<const char*>& slots = TwoByTwo, const WheelLayout& layout = {}) {
    Floor(0.0f, 3);
    AttachScene();
    car = Car(slots, layout);
    // The car's origin stands above the floor, so its wheels probe down onto it.
    car->SetPos({0.0f, 30.0f, 0.0f});
  }
  bool SetUpCarriage(bool keepUpdating = false, s32 type = 1) {
    return carriage.Setup(car, type, 0.0f, 0, keepUpdating);
  }
  void BuildAndPlace(const std::vector<const char*>& slots = TwoByTwo) {
    Build(slots);
    // A failed assertion leaves only this helper, not the test that called it, so later failures
    // in the same test may merely follow from this one.
    ASSERT_TRUE(SetUpCarriage());
    carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  }
  // One frame of the ticks with the car's input.
  void Drive(ZTime ticks, float speed = 0.0f, float acceleration = 0.0f, const ZVec3& heading = Ahead,
             float steer = 0.0f, float sign = 1.0f) {
    // The clock must move first: the update runs as many fixed steps as the time since the last
    // simulated moment allows.
    Frame(ticks);
    carriage.Update(&outMat, &outPos, {0.0f, 0.0f, 0.0f}, heading, speed, acceleration, steer, sign);
  }
  // The simulation time is kept in seconds, and a second has 1024 ticks, so a 5 ms step is 5.12
  // ticks.
  float SimulatedTicks() const { return carriage.simulationTime * 1024.0f; }

  ZGROUP* car = nullptr;
  CUnderCarriageCar carriage;
  ZMat3 outMat;
  ZVec3 outPos;
};

// Finding the wheels ---------------------------------------------------------------------------

struct AxleCase {
  const char* name;
  std::vector<const char*> slots;
  float front, back, track, wheelbase;
};

class AxleTest : public CarTest, public ::testing::WithParamInterface<AxleCase> {};

TEST_P(AxleTest, AxlesComeFromWheelsZeroAndTwo) {
  const AxleCase& row = GetParam();
  Build(row.slots);
  ASSERT_TRUE(SetUpCarriage());
  EXPECT_EQ(carriage.frontAxle, row.front);
  EXPECT_EQ(carriage.backAxle, row.back);
  EXPECT_EQ(carriage.track, row.track);
  EXPECT_EQ(carriage.wheelbase, row.wheelbase);
  // Half sizes, with 20 added to the track and the wheelbase: 160 and 230 give 90 and 125. The
  // height does not depend on the wheels.
  EXPECT_EQ(carriage.boxSize, (ZVec3{(row.track + 20.0f) / 2.0f, 50.0f, (row.wheelbase + 20.0f) / 2.0f}));
  EXPECT_EQ(carriage.frontCount + carriage.backCount, row.slots.size());
  // Every damper rests on the floor below its wheel.
  for (u32 i = 0; i < carriage.frontCount; ++i) {
    EXPECT_EQ(carriage.frontDampers[i].GetWheelHeight(), 0.0f);
    EXPECT_EQ(carriage.frontDampers[i].GetBodyHeight(), 72.0f);
    EXPECT_EQ(carriage.frontDampers[i].position.x, carriage.frontWheels[i].attachPoint.x);
  }
}

// With a second pair at both ends the axles move out to 150 and 140, but the wheelbase stays at
// 230. That is the distance between the first pairs, 120 + 110, and not the sum of the new axles.
INSTANTIATE_TEST_SUITE_P(
    Rows, AxleTest,
    ::testing::Values(AxleCase{"TwoByTwo", TwoByTwo, 120.0f, 110.0f, 160.0f, 230.0f},
                      AxleCase{"FourByFour", FourByFour, 150.0f, 140.0f, 160.0f, 230.0f}),
    [](const ::testing::TestParamInfo<AxleCase>& info) { return std::string(info.param.name); });

struct BadAxleCase {
  const char* name;
  std::vector<const char*> slots;
  bool bareFront;  // one more front slot, "FrontRight_02", without its wheel child
  const char* error;
};

class BadAxleTest : public CarTest, public ::testing::WithParamInterface<BadAxleCase> {};

// Setup has to refuse a car whose axles cannot be measured. The log names the end at fault, so the
// message is checked along with the result.
TEST_P(BadAxleTest, SetupFailsAndSaysWhichAxle) {
  const BadAxleCase& row = GetParam();
  Build(row.slots);
  // The slot exists but has no wheel in it, so the setup must go by wheels that work and not by
  // slots found.
  if (row.bareFront) AddGroup("Car_FrontRight_02", car);
  EXPECT_FALSE(SetUpCarriage());
  EXPECT_TRUE(log.Contains(row.error)) << log.text();
}

// Three wheels fail as well as one does, since an axle needs its wheels in pairs. In the first row
// the back is in order and in the second the front, so the message must tell the ends apart.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadAxleTest,
    ::testing::Values(BadAxleCase{"ThreeFront",
                                  {"FrontLeft_01", "FrontRight_01", "FrontLeft_02", "BackLeft_01",
                                   "BackRight_01"},
                                  false,
                                  "ERROR! Car : Has NO Front Wheels"},
                      BadAxleCase{"OneBack",
                                  {"FrontLeft_01", "FrontRight_01", "BackLeft_01"},
                                  false,
                                  "ERROR! Car : Has NO Back Wheels"},
                      // A front wheel that cannot be set up does not count: one is left.
                      BadAxleCase{"FrontWithoutWheel",
                                  {"FrontLeft_01", "BackLeft_01", "BackRight_01"},
                                  true,
                                  "ERROR! Car : Has NO Front Wheels"},
                      // Two wheels that are not the first pair have no track.
                      BadAxleCase{"TwoLeftFront",
                                  {"FrontLeft_01", "FrontLeft_02", "BackLeft_01", "BackRight_01"},
                                  false,
                                  "ERROR! Car : Has NO Front Wheels"},
                      BadAxleCase{"SecondBackPairAlone",
                                  {"FrontLeft_01", "FrontRight_01", "BackLeft_02", "BackRight_02"},
                                  false,
                                  "ERROR! Car : Has NO Back Wheels"}),
    [](const ::testing::TestParamInfo<BadAxleCase>& info) { return std::string(info.param.name); });

TEST_F(CarTest, ASecondWheelForATakenSlotAndAThirdExhaustAreLeftOut) {
  Build();
  AddTemplate("Car_Default_Exhaust");
  WheelLayout wide;
  // The spare stands far out at 300, so the attach point at 80 checked below shows which of the
  // two wheels was kept.
  wide.x = 300.0f;
  AddWheel(car, "BackRight_01_Spare", wide);
  for (const char* name : {"Car_Exhaust_L", "Car_Exhaust_R", "Car_Exhaust_C"}) Add(name, "ZSTDOBJ", car);
  ASSERT_TRUE(SetUpCarriage());
  // Surplus wheels and exhausts cost a warning and do not make the setup fail.
  EXPECT_EQ(carriage.backCount, 2u);
  EXPECT_EQ(carriage.backWheels[1].attachPoint.x, 80.0f) << "the first wheel keeps its place";
  EXPECT_EQ(carriage.backWheels[1].wheelGeom->GetShownName(), std::string("Car_BackRight_01"));
  EXPECT_TRUE(log.Contains("WARNING: Car : Wheel Car_BackRight_01_Spare skipped, its place is taken"));
  EXPECT_EQ(carriage.exhaustCount, 2u);
  EXPECT_TRUE(log.Contains("WARNING: Car : Exhaust Car_Exhaust_C ignored, two are in use"));
  const ZEmitterBinding& exhaust = carriage.exhausts[1];
  EXPECT_TRUE(exhaust.IsBound());
  EXPECT_STREQ(exhaust.owner->GetShownName(), "Car_Exhaust_R");
  // Exhausts blow straight backwards, against the car's forward z axis.
  EXPECT_EQ(exhaust.direction, (ZVec3{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(exhaust.baseSpeed, 50.0f);
  EXPECT_EQ(exhaust.speedRange, 50.0f);
  EXPECT_EQ(exhaust.emissionProbability, 0.9f);
}

// Settling and the fixed steps ------------------------------------------------------------------

TEST_F(CarTest, ACarOnAFlatFloorSettlesWithALevelBody) {
  BuildAndPlace();
  EXPECT_EQ(carriage.position.y, 72.0f);
  // 100 frames of 20 ticks are nearly two seconds, time enough for a small imbalance between the
  // dampers to tilt the body.
  for (int i = 0; i < 100; ++i) Drive(20);
  EXPECT_NEAR(outPos.y, 72.0f, 1e-2f);
  EXPECT_NEAR(carriage.roll, 0.0f, 1e-4f);
  EXPECT_NEAR(carriage.pitch, 0.0f, 1e-4f);
  EXPECT_NEAR(outMat.YAxis().y, 1.0f, 1e-6f);
  EXPECT_NEAR(outMat.ZAxis().z, 1.0f, 1e-6f);
  // The wheels stand on the floor: body 72 up, wheel centres radius - 4 up.
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(carriage.frontWheels[i].steerGeom->GetNode()->GetPos().y, -46.0f, 1e-2f);
  // The heights are relative to the body: the wheel centre stands 26 above the floor and the body
  // 72, which gives -46. Front wheels are placed through their steering geom, back wheels
  // directly.
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(carriage.backWheels[i].wheelGeom->GetNode()->GetPos().y, -46.0f, 1e-2f);
  EXPECT_EQ(carriage.bottomedOut, 0.0f);
}

struct StepCase {
  const char* name;
  ZTime ticks;
  int steps;
  bool catchesUp;  // the simulation time jumps to now
};

// Counts the fixed steps of one frame from outside, through the distance the bodies fall.
class StepTest : public CarTest, public ::testing::WithParamInterface<StepCase> {};

// Under a huge gravity every body mass falls the largest step (1.5) each 5 ms step.
TEST_P(StepTest, AFrameRunsTheWhole5MillisecondStepsDueAndAtMostTen) {
  const StepCase& row = GetParam();
  BuildAndPlace();
  // Changed after placing, so the bodies still start from the usual 72.
  for (CDamper& damper : carriage.frontDampers) damper.gravity = -1e9f;
  for (CDamper& damper : carriage.backDampers) damper.gravity = -1e9f;
  float before = SimulatedTicks();
  Drive(row.ticks);
  // Thirty ticks hold 5.86 steps, so five run and the body falls 7.5, to 64.5.
  EXPECT_FLOAT_EQ(carriage.frontDampers[0].GetBodyHeight(), 72.0f - 1.5f * float(row.steps));
  EXPECT_FLOAT_EQ(carriage.position.y, 72.0f - 1.5f * float(row.steps));
  // Normally the clock of the simulation advances by the steps taken, and the remainder stays
  // owed. Once ten steps have run it jumps to the present, so a slow frame cannot pile up work for
  // the frames after it.
  float expected = row.catchesUp ? float(system->GetEngineTime()) : before + float(row.steps) * 5.12f;
  EXPECT_NEAR(SimulatedTicks(), expected, 1e-2f);
}

// The limit lies between 51 and 52 ticks: 51 hold 9.96 steps and 52 hold 10.16. At 103 ticks
// twenty steps would be due, and the ten that do not run are dropped.
INSTANTIATE_TEST_SUITE_P(Rows, StepTest,
                         ::testing::Values(StepCase{"FourMillisecondsRunNone", 4, 0, false},
                                           StepCase{"SixTicksRunOne", 6, 1, false},
                                           StepCase{"ThirtyTicksRunFive", 30, 5, false},
                                           StepCase{"FiftyOneTicksRunNine", 51, 9, false},
                                           StepCase{"FiftyTwoTicksRunTenAndCatchUp", 52, 10, true},
                                           StepCase{"AHundredMillisecondsRunTen", 103, 10, true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CarTest, StepsLeftOverAreTakenByLaterFrames) {
  BuildAndPlace();
  float start = SimulatedTicks();
  Drive(4);
  Drive(4);
  // Neither frame is long enough alone, as 4 is less than 5.12. The second one completes a step
  // and leaves 2.88 ticks for later.
  EXPECT_NEAR(SimulatedTicks(), start + 5.12f, 1e-2f) << "8 ticks hold one step";
}

TEST_F(CarTest, EachFrameOneFrontAndOneBackDamperProbeInTurn) {
  BuildAndPlace();
  // Probes made during an update start at height 350, those from placing the car do not. The start
  // height therefore tells which dampers have probed since.
  auto probing = [](CDamper* dampers) {
    std::vector<int> found;
    for (int i = 0; i < 2; ++i)
      if (dampers[i].probe.start.y == 350.0f) found.push_back(i);
    return found;
  };
  Drive(20);
  // Front and back begin with opposite turns, so the first frame probes the right front and the
  // left back wheel.
  EXPECT_EQ(probing(carriage.frontDampers), std::vector<int>{1});
  EXPECT_EQ(probing(carriage.backDampers), std::vector<int>{0});
  Drive(20);
  EXPECT_EQ(probing(carriage.frontDampers), (std::vector<int>{0, 1})) << "front 0 probed now";
  // The counters are moved on before the probe, so after a frame they name the damper that has
  // just probed.
  EXPECT_EQ(carriage.nextFrontProbe, 0u);
  EXPECT_EQ(carriage.nextBackProbe, 1u);
}

// Loads, pitch and roll ------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  float speed, acceleration, sign;
  float front, back;
};

class LoadTest : public CarTest, public ::testing::WithParamInterface<LoadCase> {};

// The extra load is the acceleration / 400, at most 20: braking at 800 adds 2 and makes 3, while
// 10000 would add 25 and stops at 21. A sign of -1 swaps the ends, and a standing car gets no
// extra load.
TEST_P(LoadTest, BrakingLoadsTheFrontAndSpeedingUpTheBack) {
  const LoadCase& row = GetParam();
  BuildAndPlace();
  Drive(20, row.speed, row.acceleration, Ahead, 0.0f, row.sign);
  // Loads are written to four places at each end, including the two that have no wheel on this
  // car.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(carriage.frontDampers[i].loadFactor, row.front) << i;
    EXPECT_EQ(carriage.backDampers[i].loadFactor, row.back) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadTest,
    ::testing::Values(LoadCase{"HardBrakingAtMost21", 100.0f, -10000.0f, 1.0f, 21.0f, 1.0f},
                      LoadCase{"Braking", 100.0f, -800.0f, 1.0f, 3.0f, 1.0f},
                      LoadCase{"SpeedingUp", 100.0f, 800.0f, 1.0f, 1.0f, 3.0f},
                      LoadCase{"SpeedingUpBackwards", 100.0f, 800.0f, -1.0f, 3.0f, 1.0f},
                      LoadCase{"Standing", 0.0f, -10000.0f, 1.0f, 1.0f, 1.0f}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(CarTest, ATurnLoadsTheOuterSideByAtMostThree) {
  BuildAndPlace();
  Drive(20, 100.0f);
  // A tenth of a radian in a tenth of a second to the right (x grows): 1 radian a second; the
  // left side is the outer one.
  Drive(102, 100.0f, 0.0f, {std::sin(0.1f), 0.0f, std::cos(0.1f)});
  // 102 ticks are slightly less than a tenth of a second, which makes the rate a little more than
  // 1.
  EXPECT_NEAR(carriage.yawRate, 1.0039f, 1e-3f);
  // The outer side gains the yaw rate divided by 60 degrees a second, here about 0.96.
  float extra = carriage.yawRate / Tilt;
  for (int i = 0; i < 4; i += 2) {
    EXPECT_NEAR(carriage.frontDampers[i].loadFactor, 1.0f + extra, 1e-5f);
    EXPECT_NEAR(carriage.backDampers[i].loadFactor, 1.0f + extra, 1e-5f);
    EXPECT_EQ(carriage.frontDampers[i + 1].loadFactor, 1.0f);
  }
  // Turning back to the left while reversing loads the left side again; a sharp turn adds no more
  // than 3.
  Drive(10, 100.0f, 0.0f, Ahead, 0.0f, -1.0f);
  // The same tenth of a radian now takes only 10 ticks, a rate of about -10.2. Divided by Tilt
  // that would add 9.8, so the limit of 3 applies and the factor is 4.
  EXPECT_LT(carriage.yawRate, -9.0f);
  EXPECT_EQ(carriage.frontDampers[0].loadFactor, 4.0f);
  EXPECT_EQ(carriage.backDampers[0].loadFactor, 4.0f);
  EXPECT_EQ(carriage.frontDampers[1].loadFactor, 1.0f);
  // Forwards the same turn loads the right side.
  Drive(20, 100.0f, 0.0f, {std::sin(0.1f), 0.0f, std::cos(0.1f)});
  // The frame before only turns the heading right again, so that this one has something to turn
  // back from. With the sign at +1 the left turn now presses on the right side.
  Drive(10, 100.0f, 0.0f, Ahead);
  EXPECT_EQ(carriage.frontDampers[1].loadFactor, 4.0f);
  EXPECT_EQ(carriage.backDampers[1].loadFactor, 4.0f);
  EXPECT_EQ(carriage.backDampers[0].loadFactor, 1.0f);
}

TEST_F(CarTest, APausedFrameHasNoYawRate) {
  BuildAndPlace();
  Drive(20, 100.0f);
  Drive(0, 100.0f, -800.0f, {1.0f, 0.0f, 0.0f});
  // The change of heading is still recorded, a full quarter turn. Only the rate is held at 0,
  // because there is no time to divide by.
  EXPECT_NEAR(carriage.yawChange, 1.5707964f, 1e-5f);
  EXPECT_EQ(carriage.yawRate, 0.0f);
  // Just the braking share, 1 + 800 / 400. Left and right are equal, so the turn added nothing.
  EXPECT_EQ(carriage.frontDampers[0].loadFactor, 3.0f);
  EXPECT_EQ(carriage.frontDampers[1].loadFactor, 3.0f);
  EXPECT_TRUE(std::isfinite(outMat.ZAxis().x));
}

TEST_F(CarTest, RollAndPitchTurnAtMost60DegreesASecondAndStayWithin45) {
  BuildAndPlace();
  // The right side lifted far: the roll's target is held at 45 degrees.
  for (int i : {1}) {
    // Index 1 is the right side at both ends, so the lift asks for roll alone.
    carriage.frontDampers[i].SetBodyHeight(400.0f);
    carriage.backDampers[i].SetBodyHeight(400.0f);
  }
  float roll = carriage.roll;
  // The highest roll seen. Without it the limits in the loop would also hold for a body that never
  // moved.
  float most = 0.0f;
  for (int i = 0; i < 60; ++i) {
    Drive(103);
    // A frame of 103 ticks allows about 0.105 radians. The bound is on the change from one frame
    // to the next, in both directions.
    EXPECT_LE(std::fabs(carriage.roll - roll), 103.0f / 1024.0f * Tilt + 1e-5f) << i;
    EXPECT_LE(std::fabs(carriage.roll), Quarter);
    EXPECT_LE(std::fabs(carriage.pitch), Quarter);
    EXPECT_LE(std::fabs(carriage.targetRoll), Quarter);
    most = std::max(most, carriage.roll);
    roll = carriage.roll;
  }
  EXPECT_GT(most, 0.1f) << "the body did roll toward the lifted side";
  EXPECT_NEAR(carriage.roll, 0.0f, 1e-3f) << "and came back once the dampers settled";
}

TEST_F(CarTest, BrakingLowersTheNose) {
  BuildAndPlace();
  // The load of 8000 / 400 = 20 extra on the front squeezes its springs. The pitch follows at a
  // limited rate, so it is given several frames.
  for (int i = 0; i < 20; ++i) Drive(20, 100.0f, -8000.0f);
  EXPECT_GT(carriage.pitch, 0.0f);
  EXPECT_LT(outMat.ZAxis().y, 0.0f) << "the forward axis points down";
  EXPECT_LT(carriage.frontDampers[0].GetBodyHeight(), carriage.backDampers[0].GetBodyHeight());
}

TEST_F(CarTest, ALiftedRightSideRaisesTheRightAxis) {
  BuildAndPlace();
  carriage.frontDampers[1].SetBodyHeight(100.0f);
  carriage.backDampers[1].SetBodyHeight(100.0f);
  // Five ticks are less than one step, so the dampers do not move and the lifted heights reach the
  // roll unchanged.
  Drive(5);
  EXPECT_GT(carriage.roll, 0.0f);
  EXPECT_GT(outMat.XAxis().y, 0.0f) << "the right axis points up";
}

TEST_F(CarTest, WithoutATrackOrWheelbaseTheTargetsAreLevel) {
  WheelLayout narrow;
  // Left and right wheels share the same x, so the track is 0. The setup accepts this, and the
  // roll angle, which needs the track as its base, must then come out as level and not as a
  // division by zero.
  narrow.x = 0.0f;
  Build(TwoByTwo, narrow);
  ASSERT_TRUE(SetUpCarriage());
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  EXPECT_EQ(carriage.track, 0.0f);
  // A height difference is there, so a target of 0 comes from the missing track and not from level
  // dampers.
  carriage.frontDampers[1].SetBodyHeight(100.0f);
  Drive(20);
  EXPECT_EQ(carriage.targetRoll, 0.0f);
  EXPECT_EQ(carriage.roll, 0.0f);
  EXPECT_TRUE(std::isfinite(outMat.YAxis().y));
}

// Keeping still, correcting, effects ------------------------------------------------------------

TEST_F(CarTest, WithKeepUpdatingItSettlesSevenSecondsThenCopiesTheCar) {
  Build();
  ASSERT_TRUE(SetUpCarriage(true));
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  // Gives the body some movement to settle from.
  carriage.frontDampers[0].Kick(3.0f);
  // Seven seconds of 1024 ticks each.
  ZTime end = system->GetEngineTime() + 7168;
  // Stops while the next frame would still lie inside the settling time, so the checks in the loop
  // do not meet the change of mode.
  while (system->GetEngineTime() + 20 < end) {
    Drive(20, 500.0f);
    ZMat3 mat;
    ZVec3 pos;
    carriage.GetBodyTransform(&mat, &pos);
    // While settling, the update hands out the simulated body transform, even though the car
    // passes in a speed of 500.
    EXPECT_EQ(outPos, pos);
  }
  EXPECT_EQ(carriage.speed, 0.0f) << "the car's input is not taken";
  EXPECT_NEAR(car->GetNode()->GetPos().y, outPos.y, 1e-4f) << "the car follows the body";
  Drive(20);
  // Moved by hand after the settling time. From now on the car leads and the carriage hands its
  // position back, which reverses the direction of the copying.
  car->SetPos({500.0f, 10.0f, 0.0f});
  float simulated = SimulatedTicks();
  Drive(20);
  EXPECT_EQ(outPos, (ZVec3{500.0f, 10.0f, 0.0f}));
  EXPECT_EQ(SimulatedTicks(), simulated) << "nothing is simulated any more";
  // An impact settles it again.
  carriage.Impact(2.0f, carriage.frontWheels[0].attachPoint);
  Drive(20);
  // The impact has started a new settling period, so steps run again although nobody placed the
  // car anew.
  EXPECT_GT(SimulatedTicks(), simulated);
}

TEST_F(CarTest, AnImpactKicksTheNearDampersMost) {
  BuildAndPlace();
  carriage.Impact(2.0f, carriage.frontWheels[0].attachPoint);
  // A damper right at the impact gets the whole kick, 2 * 10.
  EXPECT_EQ(carriage.frontDampers[0].GetWheelHeight(), 20.0f);
  // Farther away the kick shrinks with 100 / distance. Across the diagonal of 160 by 230 that is
  // about 0.36, so the far wheel rises by roughly 7.1.
  float far = 100.0f / Vec3Distance(carriage.frontWheels[0].attachPoint, carriage.backWheels[1].attachPoint);
  EXPECT_FLOAT_EQ(carriage.backDampers[1].GetWheelHeight(), 20.0f * far);
}

TEST_F(CarTest, ADamperTurnedInsideOutStartsAgainAtItsWheel) {
  BuildAndPlace();
  for (CDamper* damper : {&carriage.frontDampers[0], &carriage.backDampers[1]}) {
    // The wheel is put far above its body at 72, with its floor raised as well, so the damper is
    // upside down and cannot right itself by falling.
    damper->wheel.SetRest(300.0f);
    damper->wheel.SetFloor(300.0f);
  }
  // Too short for a step, so the correction has to come from the update itself and not from the
  // springs.
  Drive(4);
  for (CDamper* damper : {&carriage.frontDampers[0], &carriage.backDampers[1]}) {
    EXPECT_GE(damper->GetBodyHeight(), damper->GetWheelHeight());
    // The raised floor of 300 is gone: starting again also looks for the ground anew.
    EXPECT_EQ(damper->wheel.GetFloor(), 0.0f);
  }
  const std::string text = log.text();
  size_t first = text.find("Correcting Back Damper");
  ASSERT_NE(first, std::string::npos);
  // Both dampers were corrected, but the message is written for the back one only, hence exactly
  // one occurrence.
  EXPECT_EQ(text.find("Correcting Back Damper", first + 1), std::string::npos) << "the back damper alone";
}

TEST_F(CarTest, ABodyFarAboveItsPathIsPlacedAgain) {
  BuildAndPlace();
  // Front and back are raised alike, so the dampers are not inside out and the car stays level.
  // Only the height above the path point, which Drive gives as 0, is wrong.
  for (CDamper& damper : carriage.frontDampers) damper.SetBodyHeight(9000.0f);
  for (CDamper& damper : carriage.backDampers) damper.SetBodyHeight(9000.0f);
  Drive(20);
  EXPECT_TRUE(log.Contains("WARNING CAR too high above it's spline: Correcting error"));
  // The car is back at its resting height within the same frame. The tolerance leaves room for
  // small movement in that frame.
  EXPECT_NEAR(outPos.y, 72.0f, 2.0f);
}

struct EffectCase {
  const char* name;
  float speed, acceleration, sign;
  float dust, debris, probability, debrisSpeed;
  float directionZ;  // of (0, 1, z) before it is normalised
  float exhaust;
};

class EffectTest : public CarTest, public ::testing::WithParamInterface<EffectCase> {};

// The grip is judged at the back, yet the values go to the front tyres too, which is why a front
// wheel is among those checked.
TEST_P(EffectTest, TheBackWheelsGripSetsEveryTyresEmitters) {
  const EffectCase& row = GetParam();
  Build();
  Add("Car_Exhaust", "ZSTDOBJ", car);
  ASSERT_TRUE(SetUpCarriage());
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  Drive(20, row.speed, row.acceleration, Ahead, 0.0f, row.sign);
  // Debris flies up and to one side at 45 degrees, so after normalising z is about 0.707 either
  // way.
  ZVec3 direction = {0.0f, 1.0f, row.directionZ};
  direction.Normalize();
  for (CWheel* wheel : {&carriage.frontWheels[1].wheel, &carriage.backWheels[0], &carriage.backWheels[1]}) {
    EXPECT_FLOAT_EQ(wheel->dust.emissionInterval, row.dust);
    EXPECT_FLOAT_EQ(wheel->debris.emissionInterval, row.debris);
    EXPECT_EQ(wheel->debris.emissionProbability, row.probability);
    EXPECT_FLOAT_EQ(wheel->debris.baseSpeed, row.debrisSpeed);
    EXPECT_NEAR(wheel->debris.direction.z, direction.z, 1e-6f);
  }
  EXPECT_FLOAT_EQ(carriage.exhausts[0].emissionInterval, row.exhaust);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EffectTest,
    ::testing::Values(
        EffectCase{"Rolling", 50.0f, 0.0f, 1.0f, 2.0f, 1.4f, 0.4f, 15.0f, -1.0f, 0.05f},
        EffectCase{"RollingBackwards", 50.0f, 0.0f, -1.0f, 2.0f, 1.4f, 0.4f, 15.0f, 1.0f, 0.05f},
        EffectCase{"Slow", 20.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.4f, 6.0f, -1.0f, 0.05f},
        EffectCase{"Skidding", 200.0f, -400.0f, 1.0f, 0.03f, 0.03f, 1.0f, 200.0f, 1.0f, 0.025f},
        EffectCase{"Spinning", 200.0f, 250.0f, 1.0f, 0.03f, 0.03f, 1.0f, 450.0f, -1.0f, 0.005f},
        EffectCase{"FastExhaust", 2000.0f, 0.0f, 1.0f, 0.05f, 0.035f, 0.4f, 600.0f, -1.0f, 0.005f}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

TEST_F(CarTest, AGroundOfAnotherEffectRebindsTheTyreEmitters) {
  // Index 3 is the material of the floor that Build lays. The templates are found by the names
  // given here, so both must match.
  database->GetEffectTable().Set(3, {"Sand_Dust", "Sand_Stones"});
  ZParticleTemplate* dust = AddTemplate("Sand_Dust");
  ZParticleTemplate* stones = AddTemplate("Sand_Stones");
  BuildAndPlace();
  // Queues the number that the next update draws. 0.5 is not in the lowest tenth, so the ground's
  // effect is not looked up.
  system->Push({0.5f});
  Drive(20);
  EXPECT_EQ(carriage.backWheels[1].dust.templateRef, 0u) << "nine frames in ten do not look";
  // 0.1 still counts as inside the tenth, so this frame looks and binds the emitters of all four
  // tyres.
  system->Push({0.1f});
  Drive(20);
  for (CWheel* wheel : {&carriage.frontWheels[0].wheel, &carriage.frontWheels[1].wheel,
                        &carriage.backWheels[0], &carriage.backWheels[1]}) {
    EXPECT_EQ(wheel->dust.templateRef, Ref(dust));
    EXPECT_EQ(wheel->debris.templateRef, Ref(stones));
  }
  // A front emitter hangs on the steering geom and so follows the steering, even after being bound
  // to another template.
  EXPECT_EQ(carriage.frontWheels[0].wheel.dust.owner, carriage.frontWheels[0].steerGeom);
}

// Never set up, refused a car, or loaded after its car went: every call leaves things as they are.
TEST_F(CarTest, WithoutACarEveryCallIsANoOp) {
  CUnderCarriageCar idle;
  // A refused setup leaves the carriage without a car, and the calls below must cope with that
  // state.
  EXPECT_FALSE(idle.Setup(nullptr, 1, 0.0f, 0, false));
  EXPECT_TRUE(log.Contains("without a car"));
  idle.Place({5.0f, 6.0f, 7.0f}, Ahead);
  ZMat3 mat;
  ZVec3 pos = {1.0f, 2.0f, 3.0f};
  // Both modes are tried, since the one that copies the car would otherwise reach for a car that
  // is not there.
  for (bool keepUpdating : {false, true}) {
    idle.keepUpdating = keepUpdating ? 1 : 0;
    Frame(20);
    idle.Update(&mat, &pos, {9.0f, 9.0f, 9.0f}, Ahead, 100.0f, 50.0f, 0.2f, 1.0f);
    // The output is still written: zeros replace both the 1, 2, 3 put in before and the 9, 9, 9
    // passed as the position.
    EXPECT_EQ(pos, (ZVec3{0.0f, 0.0f, 0.0f}));
  }
  // There is nothing to compare afterwards. Coming back from the call is the test.
  idle.Impact(100.0f, {0.0f, 0.0f, 0.0f});
}

TEST_F(CarTest, SaveLoadAndSaveGiveTheSameBytes) {
  BuildAndPlace();
  // Speed, braking, a changing heading and steering together move many fields away from their
  // starting values before the save.
  for (int i = 0; i < 10; ++i) Drive(20, 100.0f, -800.0f, {0.1f * float(i), 0.0f, 1.0f}, 0.3f);
  std::vector<u8> bytes = Saved(carriage);
  CUnderCarriageCar loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_EQ(Saved(loaded), bytes);
  // The car is recorded as a reference, so loading in the same scene leads back to the same geom.
  EXPECT_EQ(loaded.car, car);
  EXPECT_EQ(loaded.frontCount, 2u);
  EXPECT_NE(loaded.backDampers[0].probe.hitObject, nullptr)
      << "the probe's hit object comes back by reference";
  EXPECT_EQ(loaded.backDampers[0].probe.hitObject, carriage.backDampers[0].probe.hitObject);
  EXPECT_EQ(loaded.frontWheels[1].steerGeom, carriage.frontWheels[1].steerGeom);
  // Both go on alike.
  ZMat3 mat;
  ZVec3 pos;
  // This also advances the clock, so the loaded carriage is updated directly below. A second Drive
  // would give it a later time and other steps.
  Drive(20, 100.0f);
  loaded.Update(&mat, &pos, {0.0f, 0.0f, 0.0f}, Ahead, 100.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(pos, outPos);
}

}  // namespace
