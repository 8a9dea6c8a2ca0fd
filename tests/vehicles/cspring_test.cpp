// Mass points and springs: the limited Verlet step, the floor, masses, the spring's force and rate,
// its parameters and presets, and their records.
#include "engine/shared/vehicles/cspring.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

struct StepCase {
  const char* name;
  float force;
  bool withFloor;
  float expected;  // position after one step from rest at 0
};

class MassStepTest : public ::testing::TestWithParam<StepCase> {};

// From rest the move is force / mass * dt squared: 100 / 1 * 0.01 gives 1. The limit of 1.5 holds
// in both directions and with both step methods.
TEST_P(MassStepTest, OneStepMovesByTheForceButNeverMoreThanOneAndAHalf) {
  const StepCase& row = GetParam();
  CMassPoint mass;
  mass.SetMass(1.0f);
  mass.SetRest(0.0f);
  mass.force = row.force;
  if (row.withFloor)
    mass.IntegrateWithFloor(0.1f);
  else
    mass.Integrate(0.1f);
  EXPECT_FLOAT_EQ(mass.position, row.expected);
  // The old position stays behind in previous. There is no velocity field: the difference between
  // the two is the speed.
  EXPECT_EQ(mass.previous, 0.0f);
  // The step does not clear the force, so whoever adds forces has to zero it before the next step.
  EXPECT_EQ(mass.force, row.force) << "the force is kept";
}

// In the last row no floor was set, so the floor-aware step must fall just like the plain one.
INSTANTIATE_TEST_SUITE_P(
    Rows, MassStepTest,
    ::testing::Values(StepCase{"Small", 100.0f, false, 1.0f}, StepCase{"SmallDown", -100.0f, false, -1.0f},
                      StepCase{"HugeUp", 1e9f, false, 1.5f}, StepCase{"HugeDown", -1e9f, false, -1.5f},
                      StepCase{"HugeUpWithFloor", 1e9f, true, 1.5f},
                      StepCase{"HugeDownWithoutFloorGiven", -1e9f, true, -1.5f}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(MassPointTest, BelowItsFloorItLandsOnItKeepingHalfThePenetrationAsUpwardSpeed) {
  CMassPoint mass;
  mass.SetMass(20.0f);
  mass.SetRest(0.0f);
  mass.SetFloor(10.0f);
  mass.IntegrateWithFloor(0.005f);
  EXPECT_EQ(mass.position, 10.0f);
  // The mass was 10 below its floor. It lands on 10 and previous becomes 5, half the penetration,
  // which sends it upward in the next step.
  EXPECT_FLOAT_EQ(mass.position - mass.previous, 5.0f);
  // Just inside 2^-13 below the floor counts as on it.
  CMassPoint touching;
  touching.SetRest(-0.0001f);
  touching.SetFloor(0.0f);
  touching.IntegrateWithFloor(0.005f);
  // 2^-13 is about 0.00012, so a depth of 0.0001 is within the tolerance and the position is left
  // as it is, not snapped to 0.
  EXPECT_EQ(touching.position, -0.0001f);
}

TEST(MassPointTest, MassesAndFloorsHaveTheirSpecialValues) {
  CMassPoint mass;
  EXPECT_EQ(mass.GetFloor(), -1e38f);
  // 1e38 stands for an immovable mass: its inverse is exactly 0, so no force can shift it. A mass
  // of 0 gives the opposite extreme without dividing by zero.
  mass.SetMass(1e38f);
  EXPECT_EQ(mass.inverseMass, 0.0f);
  EXPECT_EQ(mass.GetMass(), 1e38f);
  mass.SetMass(0.0f);
  EXPECT_EQ(mass.inverseMass, 1e38f);
  mass.SetMass(20.0f);
  EXPECT_FLOAT_EQ(mass.GetMass(), 20.0f);
  mass.SetFloor(3.0f);
  // -1e38 means "not given" here, so the floor of 3 stays. An ordinary value such as -7 replaces
  // it, even though it is lower.
  mass.SetFloorIfGiven(-1e38f);
  EXPECT_EQ(mass.GetFloor(), 3.0f);
  mass.SetFloorIfGiven(-7.0f);
  EXPECT_EQ(mass.GetFloor(), -7.0f);
}

TEST(MassPointTest, MoveToKeepsTheSpeedAndSetPositionDoesNot) {
  CMassPoint mass;
  mass.position = 5.0f;
  mass.previous = 4.0f;
  mass.MoveTo(10.0f);
  // MoveTo shifts previous along, to 9. SetPosition leaves it there, so the jump to 20 counts as a
  // speed of 11.
  EXPECT_EQ(mass.position - mass.previous, 1.0f);
  mass.SetPosition(20.0f);
  EXPECT_EQ(mass.position - mass.previous, 11.0f);
}

class SpringTest : public ::testing::Test {
 protected:
  SpringTest() {
    low.SetRest(0.0f);
    high.SetRest(70.0f);
    spring.AttachAndReset(&low, &high);
  }
  CMassPoint low, high;
  CSpring spring;
};

TEST_F(SpringTest, AShortSpringPushesItsMassesApartAndMeasuresItsRateForTheNextCall) {
  EXPECT_EQ(spring.length, 70.0f);
  // The spring is 70 long and rests at 80, so 10 units of compression times 25000 give 250000. The
  // damping adds nothing, as the reset cleared the rate.
  EXPECT_FLOAT_EQ(spring.Apply(0.01f), 250000.0f);
  EXPECT_FLOAT_EQ(low.force, -250000.0f);
  EXPECT_FLOAT_EQ(high.force, 250000.0f);
  EXPECT_EQ(spring.rate, 0.0f);
  high.position = 72.0f;
  // The damping works with the rate of the previous call (0), then the new rate is measured.
  EXPECT_FLOAT_EQ(spring.Apply(0.01f), 200000.0f);
  // The length grew by 2 in 0.01 s. This rate of 200 takes part in the next call, where 2000 * 200
  // = 400000 of damping turns the push of 200000 into a pull of the same size.
  EXPECT_FLOAT_EQ(spring.rate, 200.0f);
  EXPECT_FLOAT_EQ(spring.Apply(0.01f), 200000.0f - 2000.0f * 200.0f);
  // Upside down, the forces turn round.
  low.force = high.force = 0.0f;
  spring.rate = 0.0f;
  low.position = 72.0f;
  high.position = 0.0f;
  // The length is again 72, so the force is as large as before. Which mass is higher decides its
  // direction.
  spring.Apply(0.01f);
  EXPECT_FLOAT_EQ(low.force, 200000.0f);
  EXPECT_FLOAT_EQ(high.force, -200000.0f);
}

TEST_F(SpringTest, NoLengthOrNoTimeAppliesNothingAndKeepsTheState) {
  spring.rate = 3.0f;
  high.position = 0.0f;
  // With both masses at 0 the spring has no length and so no direction to push in.
  EXPECT_EQ(spring.Apply(0.01f), 0.0f);
  high.position = 50.0f;
  for (float dt : {0.0f, -0.01f}) EXPECT_EQ(spring.Apply(dt), 0.0f);
  EXPECT_EQ(low.force, 0.0f);
  EXPECT_EQ(high.force, 0.0f);
  EXPECT_EQ(spring.rate, 3.0f);
  // The masses are 50 apart by now, yet the stored lengths still say 70: a refused call leaves no
  // half-updated state for the next rate.
  EXPECT_EQ(spring.previousLength, 70.0f);
  EXPECT_EQ(spring.length, 70.0f);
}

TEST_F(SpringTest, ParametersPresetsAndPeriods) {
  CSpring fresh;
  EXPECT_EQ(fresh.stiffness, 25000.0f);
  EXPECT_EQ(fresh.damping, 2000.0f);
  EXPECT_EQ(fresh.restLength, 80.0f);
  spring.SetParams(1.0f, 2.0f, 0.0f);
  // A rest length of 0 is raised to 0.1, whereas the presets read 0 as "use your own", such as 50
  // for PresetA.
  EXPECT_EQ(spring.restLength, 0.1f);
  spring.PresetA(0.0f);
  EXPECT_EQ(spring.restLength, 50.0f);
  EXPECT_EQ(spring.damping, 1000.0f);
  spring.PresetC(0.0f);
  EXPECT_EQ(spring.restLength, 30.0f);
  EXPECT_EQ(spring.stiffness, 12500.0f);
  spring.PresetB(65.0f);
  EXPECT_EQ(spring.restLength, 65.0f);
  // Arguments are period, mass, rest length and damping ratio. A period of 0.5 gives w of about
  // 12.57, hence a stiffness near 315.8 and a damping near 12.57.
  spring.SetFromPeriod(0.5f, 2.0f, 40.0f, 0.25f);
  float w = 6.2831855f / 0.5f;
  EXPECT_FLOAT_EQ(spring.GetStiffness(), w * w * 2.0f);
  EXPECT_FLOAT_EQ(spring.damping, 2.0f * w * 2.0f * 0.25f);
  EXPECT_EQ(spring.restLength, 40.0f);
  // A period of 0 would divide by zero. The spring is switched off instead, and the given length
  // of 40 is dropped too.
  spring.SetFromPeriod(0.0f, 2.0f, 40.0f, 0.25f);
  EXPECT_EQ(spring.GetStiffness(), 0.0f);
  EXPECT_EQ(spring.restLength, 0.1f);
}

class SpringRecordTest : public EngineTest {};

TEST_F(SpringRecordTest, MassAndSpringRecordsReadBackFieldByField) {
  CMassPoint mass;
  mass.position = 1.0f;
  mass.previous = 2.0f;
  mass.force = 3.0f;
  mass.floor = 4.0f;
  mass.inverseMass = 5.0f;
  CSpring spring;
  spring.length = 6.0f;
  spring.previousLength = 7.0f;
  spring.rate = 8.0f;
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  mass.Save(&writer);
  spring.Save(&writer);
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // Five floats for the mass and six for the spring. The spring's two mass pointers are not part
  // of the record.
  ASSERT_EQ(bytes.size(), 5u * 4 + 6u * 4);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  CMassPoint mass2;
  CSpring spring2;
  mass2.Load(&reader);
  spring2.Load(&reader);
  EXPECT_FALSE(reader.HasFailed());
  EXPECT_EQ(mass2.floor, 4.0f);
  EXPECT_EQ(mass2.inverseMass, 5.0f);
  EXPECT_EQ(spring2.rate, 8.0f);
  EXPECT_EQ(spring2.restLength, 80.0f);
  EXPECT_EQ(spring2.first, nullptr) << "the owner joins the masses again";
}

}  // namespace
