// Wheels and steering wheels: their place and radius, the tyre emitters, rolling, spinning and
// skidding, the height limits, steering and its target rule, and their records.
#include "engine/shared/vehicles/cwheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/shared/vehicles/csteerwheel.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/vehicles/vehicletestsupport.h"

namespace {

// Mat3FromAxisAngle fills its first argument, so this wraps it to give a test the expected
// rotation as a value; the angle is in radians.
ZMat3 Turn(const ZVec3& axis, float angle) {
  ZMat3 m;
  Mat3FromAxisAngle(m, axis, angle);
  return m;
}

void ExpectMatNear(const ZMat3& a, const ZMat3& b) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(a.At(row, col), b.At(row, col), 1e-5f) << row << "," << col;
}

// The car and its two geoms exist before each test, but the wheel is left without Init so that a
// test can first add templates or choose whether spinning is allowed.
class WheelTest : public VehicleTest {
 protected:
  WheelTest() {
    car = Car({"BackRight_01", "FrontLeft_01"});
    back = car->FindChild("Car_BackRight_01");
    front = car->FindChild("Car_FrontLeft_01");
  }
  void Templates() {
    AddController();
    AddTemplate("Asphalt_Tire_Dust");
    AddTemplate("Asphalt_Tire_Debris");
  }
  ZGROUP* car;
  ZGEOM* back;
  ZGEOM* front;
  CWheel wheel;
};

// The car is moved to x = 1000 before Init, yet the expected place keeps x = 80: the wheel's
// position is held in the car's frame, not the world's.
TEST_F(WheelTest, InitTakesThePlaceAndRadiusAndBindsDustToTheOwnerAndDebrisToTheWheel) {
  Templates();
  car->SetPos({1000.0f, 0.0f, 0.0f});
  EXPECT_TRUE(wheel.Init(car, back, true));
  EXPECT_EQ(wheel.position, (ZVec3{80.0f, 0.0f, -110.0f}));
  EXPECT_EQ(wheel.attachPoint, (ZVec3{80.0f, 0.0f, -110.0f}));
  EXPECT_EQ(wheel.radius, 30.0f);
  EXPECT_EQ(wheel.owner, car);
  ASSERT_TRUE(wheel.dust.IsBound());
  ASSERT_TRUE(wheel.debris.IsBound());
  EXPECT_EQ(wheel.dust.owner, car);
  EXPECT_EQ(wheel.debris.owner, back);
  // The dust offset is in the car's frame. Taking the wheel's place from it gives (-80, 20, 110),
  // and the radius of 30 then lowers y to the -10 of the debris offset.
  EXPECT_EQ(wheel.dust.positionOffset, (ZVec3{0.0f, 20.0f, 0.0f}));
  EXPECT_NEAR(wheel.dust.directionSpread.x, std::tan(0.6108652f), 1e-6f);
  // The debris starts where the car's point 20 above its origin stands, lowered by the radius.
  EXPECT_EQ(wheel.debris.positionOffset, (ZVec3{-80.0f, -10.0f, 110.0f}));
  // The y and z parts are those of (0, 0.5, -1) scaled to unit length, so the debris flies up and
  // backward.
  EXPECT_NEAR(wheel.debris.direction.y, 0.5f / std::sqrt(1.25f), 1e-6f);
  EXPECT_NEAR(wheel.debris.direction.z, -1.0f / std::sqrt(1.25f), 1e-6f);
  EXPECT_EQ(wheel.debris.emissionProbability, 1.0f);
}

TEST_F(WheelTest, AGroundsTemplatesRebindBothEmitters) {
  Templates();
  ZParticleTemplate* sand = AddTemplate("Sand_Dust");
  ZParticleTemplate* stones = AddTemplate("Sand_Stones");
  wheel.Init(car, back, true);
  wheel.SetEmitterTemplates({"Sand_Dust", "Sand_Stones"});
  EXPECT_EQ(wheel.dust.templateRef, Ref(sand));
  EXPECT_EQ(wheel.debris.templateRef, Ref(stones));
  EXPECT_EQ(wheel.debris.owner, back);
}

// A factor of 0 is a locked wheel. The two spinning rows fit 1 + acceleration / 200: 200 gives 2,
// and 400 gives 3.
struct SkidCase {
  const char* name;
  float acceleration;
  bool spinAllowed;
  s32 state;
  float turns;  // the rolling angle is multiplied by this
};

class WheelSkidTest : public WheelTest, public ::testing::WithParamInterface<SkidCase> {};

TEST_P(WheelSkidTest, TheAccelerationDecidesHowTheWheelTurns) {
  const SkidCase& row = GetParam();
  wheel.Init(car, back, row.spinAllowed);
  system->SetTimeDelta(0.1f);
  wheel.Update(30.0f, row.acceleration);
  EXPECT_EQ(wheel.skidState, row.state);
  // 0.1 s at 30 on a radius of 30 rolls 0.1 radians.
  ExpectMatNear(back->GetNode()->GetMat(), Turn({1.0f, 0.0f, 0.0f}, 0.1f * row.turns));
}

// Each row's name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, WheelSkidTest,
    ::testing::Values(SkidCase{"AtTheSkidThresholdItLocks", -400.0f, true, WHEEL_SKIDDING, 0.0f},
                      SkidCase{"JustAboveItRolls", -399.0f, true, WHEEL_ROLLING, 1.0f},
                      SkidCase{"AtTheSpinThresholdItSpins", 200.0f, true, WHEEL_SPINNING, 2.0f},
                      SkidCase{"FasterItSpinsFaster", 400.0f, true, WHEEL_SPINNING, 3.0f},
                      SkidCase{"AnUndrivenWheelRolls", 400.0f, false, WHEEL_ROLLING, 1.0f}),
    [](const ::testing::TestParamInfo<SkidCase>& info) { return std::string(info.param.name); });

TEST_F(WheelTest, TyreDustStopsWhileTheLevelSaysSoAndDebrisGoesOn) {
  Templates();
  wheel.Init(car, back, true);
  // The interval is five times the 0.01 s frame, and the accumulators show which emitter took the
  // frame's time.
  wheel.dust.emissionInterval = wheel.debris.emissionInterval = 0.05f;
  ZGameData data;
  data.tyreDustOff = 1;
  GameData = &data;
  system->SetTimeDelta(0.01f);
  wheel.Update(0.0f, 0.0f);
  EXPECT_EQ(wheel.dust.accumulator, 0.0f);
  EXPECT_NE(wheel.debris.accumulator, 0.0f);
  data.tyreDustOff = 0;
  wheel.Update(0.0f, 0.0f);
  EXPECT_NE(wheel.dust.accumulator, 0.0f);
  // GameData points at a local here, so it has to be cleared before the test ends; EXPECT, unlike
  // ASSERT, lets a failing test still get this far.
  GameData = nullptr;
  float before = wheel.dust.accumulator;
  wheel.Update(0.0f, 0.0f);
  EXPECT_NE(wheel.dust.accumulator, before) << "without game data the dust is not suppressed";
}

TEST_F(WheelTest, TheHeightStaysWithinItsRangeAndMovesTheWheel) {
  wheel.Init(car, back, true);
  wheel.SetHeight(10.0f);
  EXPECT_EQ(wheel.position.y, 36.0f) << "offset -4, radius 30";
  EXPECT_EQ(back->GetNode()->GetPos(), wheel.position);
  // Back at 0, the wheel gets limits of half its radius either way. Height 0 asks for 0 + 30 - 4 =
  // 26 and is cut to 15, -100 asks for -74 and is cut to -15, and -30 gives -4, inside the range.
  wheel.position.y = 0.0f;
  wheel.SetHeightRange(0.5f);
  EXPECT_EQ(wheel.minHeight, -15.0f);
  EXPECT_EQ(wheel.maxHeight, 15.0f);
  wheel.SetHeight(0.0f);
  EXPECT_EQ(wheel.position.y, 15.0f);
  wheel.SetHeight(-100.0f);
  EXPECT_EQ(wheel.position.y, -15.0f);
  wheel.SetHeight(-30.0f);
  EXPECT_EQ(wheel.position.y, -4.0f);
  EXPECT_EQ(back->GetNode()->GetPos().y, -4.0f);
}

TEST_F(WheelTest, AFrontWheelWithoutAWheelChildReportsItAndLeavesItsWheelUnset) {
  ZGEOM* bare = AddGroup("Car_FrontRight_01", car);
  CSteerWheel steer;
  EXPECT_FALSE(steer.Init(car, bare, true));
  EXPECT_TRUE(log.Contains("ERROR! Car::Car_FrontRight_01 : Contains NO Wheel"));
  EXPECT_EQ(steer.wheel.wheelGeom, nullptr);
  // Nothing turns or moves for the missing wheel.
  system->SetTimeDelta(0.1f);
  steer.wheel.Update(30.0f, 0.0f);
  steer.wheel.SetHeight(5.0f);
  // A plain object holds no children at all.
  CSteerWheel plain;
  EXPECT_FALSE(plain.Init(car, back, true));
  EXPECT_TRUE(log.Contains("ERROR! Car::Car_BackRight_01 : Contains NO Wheel"));
}

// The inner wheel's place is relative to the steering geom, hence zero. Height is applied to the
// steering geom, 0 + 30 - 4 = 26 within limits of 30 either way, and the inner wheel goes with it
// as a child.
TEST_F(WheelTest, AFrontWheelTurnsItsWheelInsideTheSteeringGeom) {
  CSteerWheel steer;
  ASSERT_TRUE(steer.Init(car, front, true));
  EXPECT_EQ(steer.position, (ZVec3{-80.0f, 0.0f, 120.0f}));
  EXPECT_EQ(steer.wheel.wheelGeom, static_cast<ZGROUP*>(front)->FindChild("Wheel"));
  EXPECT_EQ(steer.wheel.owner, front);
  EXPECT_EQ(steer.wheel.position, (ZVec3{0.0f, 0.0f, 0.0f}));
  steer.SetHeightRange(1.0f);
  steer.SetHeight(0.0f);
  EXPECT_EQ(steer.position.y, 26.0f);
  EXPECT_EQ(front->GetNode()->GetPos(), (ZVec3{-80.0f, 26.0f, 120.0f}));
}

TEST_F(WheelTest, SteeringIsHeldAtFortyFiveDegrees) {
  CSteerWheel steer;
  ASSERT_TRUE(steer.Init(car, front, true));
  system->SetTimeDelta(0.5f);
  // At 60 degrees a second, each half-second frame turns 0.5236 radians. The first call only takes
  // the target, the fourth arrives at 1.2, and the rest leave it there. The stored angle keeps 1.2
  // while the matrix stops at 0.7854.
  for (int i = 0; i < 10; ++i) steer.UpdateSteer(1.2f);
  EXPECT_FLOAT_EQ(steer.steerAngle, 1.2f);
  ExpectMatNear(front->GetNode()->GetMat(), Turn({0.0f, 1.0f, 0.0f}, 0.7853982f));
  steer.SetSteer(-3.0f);
  ExpectMatNear(front->GetNode()->GetMat(), Turn({0.0f, 1.0f, 0.0f}, -0.7853982f));
}

TEST_F(WheelTest, ANewSteerTargetWaitsUntilTheOldOneIsReached) {
  CSteerWheel steer;
  ASSERT_TRUE(steer.Init(car, front, true));
  system->SetTimeDelta(0.1f);  // 0.10471976 radians a frame
  steer.UpdateSteer(0.3f);     // at its target: takes the new one, does not move yet
  EXPECT_EQ(steer.steerTarget, 0.3f);
  EXPECT_EQ(steer.steerAngle, 0.0f);
  // Neither call changes the target: the angle is still short of 0.3, going to 0.1047 and then
  // 0.2094.
  steer.UpdateSteer(-0.5f);
  steer.UpdateSteer(-0.5f);
  EXPECT_FLOAT_EQ(steer.steerAngle, 0.20943952f);
  EXPECT_EQ(steer.steerTarget, 0.3f) << "ignored while turning";
  // The third step would pass 0.3: it arrives there and takes the target of that call.
  steer.UpdateSteer(-0.2f);
  EXPECT_EQ(steer.steerAngle, 0.3f);
  EXPECT_EQ(steer.steerTarget, -0.2f);
  // From 0.3 to -0.2 is 0.5 radians, or about 4.8 steps, so the fifth call arrives and takes 0 as
  // the next target.
  for (int i = 0; i < 5; ++i) steer.UpdateSteer(0.0f);
  EXPECT_EQ(steer.steerAngle, -0.2f);
  EXPECT_EQ(steer.steerTarget, 0.0f);
  // A paused frame moves nothing.
  system->SetTimeDelta(0.0f);
  steer.UpdateSteer(0.7f);
  EXPECT_EQ(steer.steerAngle, -0.2f);
}

TEST_F(WheelTest, WheelRecordsReadBackAndWriteTheSameBytes) {
  Templates();
  CSteerWheel steer;
  ASSERT_TRUE(steer.Init(car, front, true));
  wheel.Init(car, back, true);
  // Values that differ from a fresh wheel's make a field lost on the way show up: the skid tests
  // spin at 200, while the threshold after this preset is 500.
  wheel.skidState = WHEEL_SPINNING;
  wheel.PresetD();
  steer.steerAngle = 0.4f;
  std::vector<u8> wheelBytes = Saved(wheel), steerBytes = Saved(steer);
  CWheel wheel2;
  CSteerWheel steer2;
  ASSERT_TRUE(Load(wheel2, wheelBytes));
  ASSERT_TRUE(Load(steer2, steerBytes));
  EXPECT_EQ(Saved(wheel2), wheelBytes);
  EXPECT_EQ(Saved(steer2), steerBytes);
  EXPECT_EQ(wheel2.wheelGeom, back);
  EXPECT_EQ(wheel2.skidState, WHEEL_SPINNING);
  EXPECT_EQ(wheel2.spinThreshold, 500.0f);
  EXPECT_EQ(wheel2.dust.owner, car);
  EXPECT_EQ(steer2.steerGeom, front);
  EXPECT_EQ(steer2.wheel.wheelGeom, steer.wheel.wheelGeom);
  EXPECT_EQ(steer2.steerAngle, 0.0f) << "the steering is not kept";
}

}  // namespace
