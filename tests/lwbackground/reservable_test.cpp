// Reservations and cover spots: how long a hold lasts, taking another's hold, which sides of a cover
// are open and where it then faces, whether a low cover protects, and the spot's saved form.
#include "LWBackground/reservable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zscalar.h"
#include "tests/lwbackground/covertestsupport.h"

namespace {

constexpr float Degree = MathPi / 180.0f;
// One 65535th of a turn.
constexpr float TurnUnit = MathTwoPi / 65535.0f;

std::vector<u8> Saved(const CoverSpot& spot) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  spot.Save(&writer);
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

CoverSpot Loaded(const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  CoverSpot spot;
  spot.Load(&reader);
  EXPECT_FALSE(reader.HasFailed());
  return spot;
}

// The horizontal vector at the angle from +z toward +x.
ZVec3 Heading(float angle) { return {std::sin(angle), 0.0f, std::cos(angle)}; }

using ReservableTest = CoverTest;

TEST_F(ReservableTest, AHoldOfFiveSecondsFromTenEndsAfterFifteen) {
  ZGEOM* guard = Character("Guard", {});
  Reservable spot;
  ClockAtSeconds(10.0);
  spot.Reserve(Ref(guard), 5.0f);
  EXPECT_EQ(spot.holder, Ref(guard));
  ClockAtSeconds(14.999);
  EXPECT_FALSE(spot.IsExpired());
  ClockAtSeconds(15.001);
  EXPECT_TRUE(spot.IsExpired());
  // A free one never runs out.
  spot.Free();
  EXPECT_FALSE(spot.IsExpired());
}

struct HoldCase {
  const char* name;
  float seconds;
  bool expiredAtOnce;
};

class HoldTimeTest : public CoverTest, public ::testing::WithParamInterface<HoldCase> {};

// Hold times a conversion to ticks cannot hold saturate; a NaN one counts as run out.
TEST_P(HoldTimeTest, HoldTimesBeyondTheTickRangeSaturate) {
  ZGEOM* guard = Character("Guard", {});
  ClockAtSeconds(10.0);
  Reservable spot;
  spot.Reserve(Ref(guard), GetParam().seconds);
  ClockAtSeconds(10.001);
  EXPECT_EQ(spot.IsExpired(), GetParam().expiredAtOnce);
  // A stored end time of the same kind reads the same way.
  spot.until = GetParam().seconds;
  EXPECT_EQ(spot.IsExpired(), GetParam().expiredAtOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldTimeTest,
    ::testing::Values(HoldCase{"NaN", std::numeric_limits<float>::quiet_NaN(), true},
                      HoldCase{"Huge", 1e30f, false}, HoldCase{"HugeNegative", -1e30f, true},
                      HoldCase{"Infinite", std::numeric_limits<float>::infinity(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReservableTest, RenewingAnothersHoldWarnsAndPassesItOn) {
  ZGEOM* guard = Character("Guard", {});
  ZGEOM* sniper = Character("Sniper", {});
  CoverSpot spot;
  spot.Reserve(Ref(guard), 5.0f, 0, false);
  spot.Renew(Ref(guard), 3.0f);
  EXPECT_EQ(log.text().find("WARNING"), std::string::npos);
  spot.Renew(Ref(sniper), 3.0f);
  EXPECT_NE(log.text().find("WARNING: Actor Sniper tried to renew a not-freed reservable held by Guard until "
                            "13.000000 (and time is 10.000000)"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(spot.holder, Ref(sniper));
  EXPECT_FLOAT_EQ(spot.until, 13.0f);
}

TEST_F(ReservableTest, AHighCoverOpenOnlyOnItsNegativeSideTurnsTowardIt) {
  // A wall along the positive side: only the negative side is open.
  Wall({10.0f, 0.0f, -50.0f}, {200.0f, 300.0f, 50.0f});
  const ZVec3 at = {0.0f, 30.0f, 0.0f};
  CoverSpot spot;
  ASSERT_TRUE(spot.Init(at, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, CoverSpot::High, 0));
  EXPECT_EQ(spot.flags, u32(CoverSpot::FlagHigh | CoverSpot::FlagOpenNegative));
  const ZVec3 turned = Heading(-22.5f * Degree);
  EXPECT_TRUE(Near(spot.direction, turned * (1.0f / std::cos(22.5f * Degree))));
  EXPECT_TRUE(Near(spot.baseDirection, {0.0f, 0.0f, 1.0f}));
  for (float side : {-1.0f, 1.0f}) {
    EXPECT_TRUE(spot.Faces(at + Heading((-22.5f + side * 22.0f) * Degree) * 1000.0f, true)) << side;
    EXPECT_FALSE(spot.Faces(at + Heading((-22.5f + side * 23.0f) * Degree) * 1000.0f, true)) << side;
  }
  // The wide cone of a loose test: cos(angle) = cos(22.5) / 2, about 62.5 degrees.
  EXPECT_TRUE(spot.Faces(at + Heading((-22.5f + 60.0f) * Degree) * 1000.0f, false));
  EXPECT_FALSE(spot.Faces(at + Heading((-22.5f + 65.0f) * Degree) * 1000.0f, false));
  // The side lines are mode 1; a high cover needs no over-the-top line.
  for (u32 mask : collision->masks) EXPECT_EQ(mask, 1u);
}

TEST_F(ReservableTest, AHighCoverClosedOnBothSidesIsNoCover) {
  Wall({10.0f, 0.0f, -50.0f}, {200.0f, 300.0f, 50.0f});
  Wall({-200.0f, 0.0f, -50.0f}, {-10.0f, 300.0f, 50.0f});
  CoverSpot spot;
  EXPECT_FALSE(spot.Init({0.0f, 30.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, CoverSpot::High, 0));
}

struct OverTopCase {
  float wallHeight;
  CoverSpot::Kind kind;
  bool valid;
};

class OverTopTest : public CoverTest, public ::testing::WithParamInterface<OverTopCase> {};

// The spot stands 30 above its ground; a low cover protects only while its shooter can see over
// the wall ahead (80 above the ground), a medium one up to 150.
TEST_P(OverTopTest, ACoverBeforeATallerWallIsInvalid) {
  Wall({-100.0f, 0.0f, 10.0f}, {100.0f, GetParam().wallHeight, 40.0f});
  CoverSpot spot;
  EXPECT_EQ(spot.Init({0.0f, 30.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, GetParam().kind, 0),
            GetParam().valid);
  EXPECT_EQ(collision->masks.back(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverTopTest,
                         ::testing::Values(OverTopCase{79.0f, CoverSpot::Low, true},
                                           OverTopCase{81.0f, CoverSpot::Low, false},
                                           OverTopCase{149.0f, CoverSpot::Medium, true},
                                           OverTopCase{151.0f, CoverSpot::Medium, false}));

TEST_F(ReservableTest, ALowCoverLooksForOpenSidesAndAMediumOneDoesNot) {
  Wall({10.0f, 0.0f, -50.0f}, {200.0f, 20.0f, 50.0f});
  CoverSpot low, medium;
  ASSERT_TRUE(low.Init({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, CoverSpot::Low, 0));
  EXPECT_EQ(low.flags, u32(CoverSpot::FlagLow | CoverSpot::FlagOpenNegative));
  // The cone of 45 degrees, turned nowhere.
  EXPECT_TRUE(Near(low.direction, {0.0f, 0.0f, std::sqrt(2.0f)}));
  ASSERT_TRUE(medium.Init({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, CoverSpot::Medium, 0));
  EXPECT_EQ(medium.flags, u32(CoverSpot::FlagMedium));
}

class PackTest : public ::testing::TestWithParam<ZVec3> {};

TEST_P(PackTest, AUnitDirectionComesBackWithinOneUnitOfATurn) {
  ZVec3 v = GetParam();
  v.Normalize();
  float length = 0.0f;
  const ZVec3 back = CoverSpot::UnpackDirection(CoverSpot::PackDirection(v, &length));
  EXPECT_NEAR(length, 1.0f, 1e-6f);
  EXPECT_NEAR(back.Length(), 1.0f, 1e-5f);
  EXPECT_LE(std::fabs(std::asin(std::clamp(back.y, -1.0f, 1.0f)) - std::asin(v.y)), TurnUnit);
  if (std::hypot(v.x, v.z) < 1e-3f) return;  // straight up or down has no heading
  float turn = std::fabs(std::atan2(back.z, back.x) - std::atan2(v.z, v.x));
  turn = std::min(turn, MathTwoPi - turn);
  EXPECT_LE(turn, TurnUnit);
}

INSTANTIATE_TEST_SUITE_P(Directions, PackTest,
                         ::testing::Values(ZVec3{1, 0, 0}, ZVec3{0, 0, 1}, ZVec3{-1, 0, 0}, ZVec3{0, 0, -1},
                                           ZVec3{0.6f, 0.8f, 0}, ZVec3{0.3f, -0.5f, -0.81f},
                                           ZVec3{-0.7f, 0.1f, 0.7f}, ZVec3{0.001f, 0, -1}, ZVec3{0, 1, 0},
                                           ZVec3{0, -1, 0}, ZVec3{1e-7f, 1, 0}));

TEST(CoverSpotPackTest, AZeroDirectionPacksAsNothing) {
  float length = 5.0f;
  EXPECT_EQ(CoverSpot::PackDirection({0, 0, 0}, &length), 0u);
  EXPECT_EQ(length, 0.0f);
}

TEST_F(ReservableTest, ASpotIsSavedAsItsFortyFourBytes) {
  CoverSpot spot;
  spot.until = 15.0f;
  spot.holder = 5;
  spot.data = 6;
  spot.parent = 7;
  spot.position = {1.5f, -2.0f, 100.0f};
  spot.direction = {0.0f, 0.0f, 2.0f};
  spot.baseDirection = {1.0f, 0.0f, 0.0f};
  spot.flags = CoverSpot::FlagHigh | CoverSpot::FlagOpenNegative | CoverSpot::FlagStrict;
  spot.debugBox = 9;
  spot.debugColour = 0xFF00FF;
  const std::vector<u8> golden = {
      0x00, 0x00, 0x70, 0x41,                                                  // until 15.0
      0x05, 0x00, 0x00, 0x00,                                                  // holder
      0x06, 0x00, 0x00, 0x00,                                                  // data
      0x07, 0x00, 0x00, 0x00,                                                  // parent
      0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0xC8, 0x42,  // position
      0xFF, 0x3F, 0xFF, 0x7F,  // direction: yaw a quarter turn, pitch level
      0x00, 0x00, 0x00, 0x40,  // its length 2.0
      0x00, 0x00, 0xFF, 0x7F,  // base direction: yaw 0, pitch level
      0x34, 0x00, 0x00, 0x00,  // flags
  };
  const std::vector<u8> bytes = Saved(spot);
  EXPECT_EQ(bytes, golden);
  CoverSpot back = Loaded(bytes);
  EXPECT_EQ(back.holder, 5u);
  EXPECT_EQ(back.flags, spot.flags);
  EXPECT_TRUE(Near(back.direction, spot.direction));
  EXPECT_TRUE(Near(back.baseDirection, spot.baseDirection));
  EXPECT_EQ(back.debugBox, 0);
  EXPECT_EQ(back.debugColour, 0u);
  EXPECT_EQ(Saved(back), golden);
}

}  // namespace
