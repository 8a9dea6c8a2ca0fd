// The sewer entrances: the fixed entries and their fresh states, setting by zone code (the doubled
// C03 entries), the facing byte of an orientation and back, and the 270-byte record.
#include "LWBackground/zsewercontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/zstdlib/zlittleendian.h"
#include "tests/lwbackground/profiletestsupport.h"

namespace {

// An orientation whose x axis (the third row) points along the given horizontal direction.
ZMat3 Facing(float x, float z) {
  ZMat3 m;
  m.SetIdentity();
  m.r[2] = {x, 0.0f, z};
  return m;
}

class SewerControlTest : public ProfileTest {
 protected:
  s32 StateOf(const char* zone) {
    s32 state = 99;
    ZVec3 position{};
    ZMat3 orientation;
    orientation.SetIdentity();
    sewers.GetEntrance(zone, &state, &position, &orientation);
    return state;
  }
  ZSewerControl sewers;
};

TEST_F(SewerControlTest, AFreshPartHasNoEntranceButTheFreshC08AEntry) {
  for (int i = 0; i < ZSewerControl::EntryCount; ++i) {
    const char* zone = sewers.GetZone(i);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(StateOf(zone), strcmp(zone, "C08A") == 0 ? -3 : -1) << zone;
  }
  EXPECT_EQ(sewers.GetZone(ZSewerControl::EntryCount), nullptr);
}

TEST_F(SewerControlTest, AZoneWithoutEntriesAnswersNoEntranceAndLeavesTheOutputs) {
  s32 state = 5;
  ZVec3 position{1, 2, 3};
  ZMat3 orientation = Facing(0.0f, 1.0f);
  sewers.GetEntrance("C05A", &state, &position, &orientation);
  EXPECT_EQ(state, -2);
  EXPECT_EQ(position.x, 1.0f);
  EXPECT_EQ(orientation.At(2, 2), 1.0f);
  sewers.GetEntrance(nullptr, &state, &position, &orientation);
  EXPECT_EQ(state, -2);
}

TEST_F(SewerControlTest, SettingADoubledZoneChangesBothEntriesAndTheQueryReadsTheFirst) {
  sewers.SetEntrance("C03B", 4, {10.0f, -2.5f, 7.0f}, Facing(0.0f, 1.0f));
  int changed = 0;
  for (int i = 0; i < ZSewerControl::EntryCount; ++i) {
    if (strcmp(sewers.GetZone(i), "C03B") != 0) continue;
    ++changed;
    EXPECT_EQ(sewers.GetState(i), 4);
    EXPECT_EQ(sewers.GetDirection(i), 63);
  }
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(StateOf("C03A"), -1);
  s32 state = 0;
  ZVec3 position{};
  ZMat3 orientation;
  sewers.GetEntrance("C03B", &state, &position, &orientation);
  EXPECT_EQ(state, 4);
  EXPECT_EQ(position.x, 10.0f);
  EXPECT_EQ(position.y, -2.5f);
  EXPECT_EQ(position.z, 7.0f);
}

// The x axis's horizontal direction and the byte it is kept as.
struct FacingCase {
  float x, z;
  u8 direction;
};

class SewerFacingTest : public ::testing::TestWithParam<FacingCase> {};

TEST_P(SewerFacingTest, TheFacingByteIsTheTruncatedAngleInTurnsOf255) {
  EXPECT_EQ(ZSewerControl::DirectionOf(Facing(GetParam().x, GetParam().z)), GetParam().direction);
}

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Directions, SewerFacingTest,
                         ::testing::Values(FacingCase{1.0f, 0.0f, 0},     // +x
                                           FacingCase{0.0f, 1.0f, 63},    // +z: 63.75
                                           FacingCase{-1.0f, 0.0f, 127},  // -x: 127.5
                                           FacingCase{0.0f, -1.0f, 191},  // -z: 191.25
                                           FacingCase{1.0f, -1.0f, 223},  // the fourth quarter
                                           FacingCase{-1.0f, 1.0f, 95},   // the second quarter
                                           FacingCase{0.0f, 0.0f, 191},   // no horizontal part
                                           FacingCase{NaN, 1.0f, 0},      // damaged matrices
                                           FacingCase{1.0f, Inf, 0}, FacingCase{-Inf, 0.0f, 0}));

TEST(SewerOrientationTest, TheStoredDirectionTurnsAboutTheDownAxis) {
  ZMat3 m;
  ZSewerControl::OrientationOf(0, &m);
  EXPECT_NEAR(m.At(2, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(m.At(1, 1), 1.0f, 1e-6f);
  // The turn brings the x axis round toward +z, the way the facing byte counts.
  ZSewerControl::OrientationOf(64, &m);
  EXPECT_NEAR(m.At(2, 0), std::cos(64 * 2 * MathPi / 255), 1e-5f);
  EXPECT_NEAR(m.At(2, 2), std::sin(64 * 2 * MathPi / 255), 1e-5f);
}

TEST_F(SewerControlTest, EveryEntrySurvivesASaveAndLoadInThe270ByteLayout) {
  ZSewerControl saved;
  for (int i = 0; i < ZSewerControl::EntryCount; ++i) {
    // Later entries of a doubled zone overwrite the earlier ones' values: both end alike.
    saved.SetEntrance(saved.GetZone(i), i, {float(i), -float(i), 0.5f}, Facing(-1.0f, 0.0f));
  }
  bool result = false;
  std::vector<u8> bytes = Put(&saved, 300, &result);
  EXPECT_TRUE(result);
  ASSERT_EQ(bytes.size(), 270u);
  EXPECT_EQ(LoadLE32(bytes.data()), 1u);
  // Entry 18, "C00A": state, position x, direction.
  EXPECT_EQ(bytes[4 + 14 * 18], 18);
  EXPECT_EQ(LoadLEFloat(&bytes[5 + 14 * 18]), 18.0f);
  EXPECT_EQ(bytes[17 + 14 * 18], 127);

  EXPECT_TRUE(Take(&sewers, bytes));
  for (int i = 0; i < ZSewerControl::EntryCount; ++i) {
    EXPECT_EQ(sewers.GetState(i), saved.GetState(i)) << i;
    EXPECT_EQ(sewers.GetDirection(i), 127) << i;
  }
  s32 state = 0;
  ZVec3 position{};
  ZMat3 orientation;
  sewers.GetEntrance("C00A", &state, &position, &orientation);
  EXPECT_EQ(state, 18);
  EXPECT_EQ(position.y, -18.0f);
  EXPECT_EQ(position.z, 0.5f);
}

TEST_F(SewerControlTest, AnUnknownVersionIsLoggedAndChangesNoEntry) {
  std::vector<u8> bytes;
  AppendLE32(&bytes, 2);
  bytes.resize(270, 0);
  EXPECT_TRUE(Take(&sewers, bytes));
  EXPECT_EQ(StateOf("C08A"), -3);
  EXPECT_EQ(StateOf("C02A"), -1);
  EXPECT_NE(
      log.text().find("ZSewerControl::TakeDataOutOfBuffer, can not load data, unsupported save version:"),
      std::string::npos);
}

TEST_F(SewerControlTest, AShortSliceFailsTheSaveAndTheLoad) {
  bool result = true;
  Put(&sewers, 269, &result);
  EXPECT_FALSE(result);
  std::vector<u8> bytes = Put(&sewers, 270);
  bytes.pop_back();
  EXPECT_FALSE(Take(&sewers, bytes));
}

}  // namespace
