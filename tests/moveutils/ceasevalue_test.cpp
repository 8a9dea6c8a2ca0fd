// Eased values, positions and directions: the curve's shape by power, values changed from outside,
// targets and durations, ends moved by small amounts, and the records.
#include "engine/shared/moveutils/ceasevalue.h"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/shared/moveutils/ceasedirection.h"
#include "engine/shared/moveutils/ceaseposition.h"
#include "tests/moveutils/movetestsupport.h"

namespace {

// Checks how a number, a position and a direction ease toward a target as a test clock moves on in
// ticks. The owner holds the value and passes it to Update, which writes the eased value back and
// starts over when the value was changed outside by more than a small tolerance. The usual order
// is an update to hand over the start, then the target, then the ticks, then another update.
// Positions and directions run on an inner CEaseValue, so timing rules tested on the number carry
// over to them.
class EaseTest : public ClockTest {
 protected:
  // The ease takes the owner's vector, heads for the end, and runs the ticks; returns the vector
  // the update after them writes.
  template <class Ease>
  ZVec3 EaseFor(Ease& ease, const ZVec3& from, const ZVec3& end, ZTime ticks) {
    ZVec3 vector = from;
    // This update must come before SetEnd, which starts from the point the ease last held. A
    // position first handed over afterwards and more than a tenth away would count as moved
    // outside and restart the ease.
    ease.Update(&vector);
    ease.SetEnd(end);
    Frame(ticks);
    ease.Update(&vector);
    return vector;
  }
};

// Power, ticks into an ease of 1,024 ticks from 0 to 100 -> the eased value.
class EaseCurveTest : public ClockTest,
                      public ::testing::WithParamInterface<std::tuple<int, ZTime, float>> {};

TEST_P(EaseCurveTest, ThePowerShapesTheCurve) {
  auto [power, ticks, expected] = GetParam();
  CEaseValue ease;
  ease.SetPower(power);
  ease.SetDuration(1024);
  float value = 0.0f;
  ease.Update(&value);
  ease.Restart(100.0f);
  Frame(ticks);
  EXPECT_EQ(ease.Update(&value), ticks >= 1024);
  EXPECT_NEAR(value, expected, 1e-3f);
}

// The rows fit half of (2t)^power up to the middle, mirrored beyond it. Power 2 at 256 ticks has t
// = 0.25, so 0.5 * 0.5^2 = 0.125, or 12.5 of 100. Power 6 at 896 ticks has t = 0.875, so 0.5 *
// 0.25^6 of the way is still missing, 0.012207 of 100.
INSTANTIATE_TEST_SUITE_P(Powers, EaseCurveTest,
                         ::testing::Values(std::make_tuple(1, 256, 25.0f), std::make_tuple(1, 768, 75.0f),
                                           std::make_tuple(2, 512, 50.0f), std::make_tuple(2, 256, 12.5f),
                                           std::make_tuple(2, 768, 87.5f), std::make_tuple(3, 256, 6.25f),
                                           std::make_tuple(6, 512, 50.0f),
                                           std::make_tuple(6, 896, 100.0f - 0.012207f),
                                           std::make_tuple(2, 1024, 100.0f),
                                           std::make_tuple(2, 5000, 100.0f)));

TEST_F(EaseTest, EveryCurveIsSymmetricAboutItsMiddle) {
  for (int power = 0; power <= 6; ++power)
    for (float t : {0.0f, 0.1f, 0.3f, 0.45f}) {
      // What the curve has gained at t it must still lack at 1 - t. With power 2 that is 0.02 at
      // 0.1 and 0.98 at 0.9.
      EXPECT_NEAR(CEaseValue::Curve(t, power) + CEaseValue::Curve(1.0f - t, power), 1.0f, 1e-6f) << power;
    }
  EXPECT_EQ(CEaseValue::Curve(1.0f, 2), 1.0f);
  // High powers stay finite.
  EXPECT_EQ(CEaseValue::Curve(0.5f, 400), 0.5f);
}

TEST_F(EaseTest, AValueChangedOutsideRestartsFromItAndIsNotDone) {
  CEaseValue ease;
  float value = 0.0f;
  ease.Update(&value);
  ease.Restart(100.0f);
  EXPECT_FLOAT_EQ(ease.GetThreshold(), 1.0f);
  Frame(512);
  ease.Update(&value);
  // No duration was set, so this also pins the default: 12.5 means t = 0.25 after 512 ticks, hence
  // 2,048 ticks in all.
  ASSERT_NEAR(value, 12.5f, 1e-3f);
  // Within the threshold nothing restarts.
  value += 0.5f;
  Frame(FrameTicks);
  ease.Update(&value);
  EXPECT_EQ(ease.GetStart(), 0.0f);
  value += 5.0f;
  ZTime now = system->GetEngineTime();
  // The 5 added is beyond the threshold of 1, so the update keeps the owner's value and makes it
  // the new start instead of overwriting it.
  EXPECT_FALSE(ease.Update(&value));
  EXPECT_EQ(ease.GetCurrent(), value);
  EXPECT_EQ(ease.GetStart(), value);
  EXPECT_EQ(ease.GetStartTime(), now);
  // The rest of the way takes the whole duration again.
  Frame(2047);
  EXPECT_FALSE(ease.Update(&value));
  Frame(1);
  EXPECT_TRUE(ease.Update(&value));
  EXPECT_EQ(value, 100.0f);
}

TEST_F(EaseTest, TargetsAndDurationsRestartOnlyWhenTheyChange) {
  CEaseValue ease;
  float value = 0.0f;
  ease.Update(&value);
  ease.Restart(100.0f);
  Frame(512);
  ZTime started = ease.GetStartTime();
  // 100.5 lies within the threshold of 1 around the old target and is dropped. The 2,048 set next
  // equals the default duration, so the start time stays too.
  ease.SetTarget(100.5f);
  EXPECT_EQ(ease.GetTarget(), 100.0f);
  ease.SetDuration(2048);
  EXPECT_EQ(ease.GetStartTime(), started);
  ease.Update(&value);
  ease.SetTarget(50.0f);
  EXPECT_EQ(ease.GetStartTime(), system->GetEngineTime());
  EXPECT_EQ(ease.GetStart(), value);
  ease.SetDuration(4096);
  EXPECT_EQ(ease.GetDuration(), 4096);
  // A duration of 0 is over at once.
  ease.SetDuration(0);
  EXPECT_TRUE(ease.Update(&value));
  EXPECT_EQ(value, 50.0f);
}

TEST_F(EaseTest, AReloadedEaseContinuesExactly) {
  CEaseValue ease;
  ease.SetPower(3);
  float value = 0.0f;
  ease.Update(&value);
  ease.Restart(40.0f);
  Frame(300);
  ease.Update(&value);
  std::vector<u8> record = SavedRecord(ease);
  EXPECT_EQ(record.size(), 3u * 4u + 1u + 4u * 4u);
  CEaseValue copy;
  ASSERT_TRUE(LoadRecord(copy, record));
  EXPECT_EQ(copy.GetPower(), 3);
  // The copy must be given the value last written. One further off than the threshold would count
  // as an outside change and restart it.
  float copied = value;
  Frame(300);
  ease.Update(&value);
  copy.Update(&copied);
  EXPECT_EQ(copied, value);
}

// Positions and directions --------------------------------------------------------------------------------

TEST_F(EaseTest, APositionEasesAlongTheLineToItsEnd) {
  CEasePosition ease;
  ease.GetEase().SetDuration(1024);
  ZVec3 position = EaseFor(ease, {10, 0, 0}, {10, 0, 40}, 512);
  EXPECT_FALSE(ease.IsDone());
  EXPECT_NEAR(position.z, 20.0f, 1e-3f);
  EXPECT_EQ(position.x, 10.0f);
  Frame(512);
  EXPECT_TRUE(ease.Update(&position));
  EXPECT_TRUE(ease.IsDone());
  EXPECT_EQ(position, (ZVec3{10, 0, 40}));
}

TEST_F(EaseTest, MovingAnEndByATenthOrLessDoesNotRestart) {
  CEasePosition ease;
  ZVec3 position = EaseFor(ease, {0, 0, 0}, {100, 0, 0}, 512);
  ZTime started = ease.GetEase().GetStartTime();
  ZVec3 snapshot = ease.GetSnapshot();
  // The move of 0.1 is refused and the old end kept, so the next one is measured as 0.2 from that
  // end, not as 0.1 from the refused one, and does restart.
  ease.SetEnd({100, 0.1f, 0});
  EXPECT_EQ(ease.GetEase().GetStartTime(), started);
  EXPECT_EQ(ease.GetEnd(), (ZVec3{100, 0, 0}));
  ease.SetEnd({100, 0.2f, 0});
  EXPECT_EQ(ease.GetEnd(), (ZVec3{100, 0.2f, 0}));
  EXPECT_EQ(ease.GetEase().GetStartTime(), system->GetEngineTime());
  EXPECT_NE(ease.GetSnapshot(), snapshot);
  EXPECT_EQ(ease.GetSnapshot(), position);
}

TEST_F(EaseTest, AnOwnersMoveBeyondATenthBecomesTheNewStart) {
  CEasePosition ease;
  ZVec3 position = EaseFor(ease, {0, 0, 0}, {0, 100, 0}, 512);
  position.x += 0.05f;
  Frame(16);
  ease.Update(&position);
  EXPECT_EQ(position.x, 0.0f);
  position = {50, 0, 0};
  ease.Update(&position);
  EXPECT_EQ(ease.GetSnapshot(), (ZVec3{50, 0, 0}));
  Frame(4096);
  EXPECT_TRUE(ease.Update(&position));
  EXPECT_EQ(position, (ZVec3{0, 100, 0}));
}

TEST_F(EaseTest, ADirectionTurnsInThePlaneToItsEnd) {
  CEaseDirection ease;
  ZVec3 direction = EaseFor(ease, {0, 0, 1}, {1, 0, 0}, 1024);
  EXPECT_NEAR(ease.GetEase().GetTarget(), MathHalfPi, 1e-5f);
  EXPECT_FALSE(ease.IsDone());
  // Half the default duration turns half the right angle, so x and z are both about 0.7071. A
  // straight line between the ends would pass (0.5, 0, 0.5), which is shorter than 1.
  EXPECT_NEAR(direction.x, direction.z, 1e-4f);
  EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
  Frame(1024);
  EXPECT_TRUE(ease.Update(&direction));
  EXPECT_EQ(direction, (ZVec3{1, 0, 0}));
}

TEST_F(EaseTest, ADirectionAtItsEndEasesNoAngleAndIsDoneAfterItsDuration) {
  CEaseDirection ease;
  ZVec3 direction = {0, 0, 1};
  ease.Update(&direction);
  ease.SetDuration(512);
  // There is nothing to turn, yet being done still depends on time: false at 256 ticks, true at
  // 512.
  EXPECT_EQ(ease.GetEase().GetTarget(), 0.0f);
  Frame(256);
  EXPECT_FALSE(ease.Update(&direction));
  EXPECT_EQ(direction, (ZVec3{0, 0, 1}));
  Frame(256);
  EXPECT_TRUE(ease.Update(&direction));
  EXPECT_EQ(direction, (ZVec3{0, 0, 1}));
}

TEST_F(EaseTest, PositionAndDirectionRecordsShareTheirLoader) {
  CEaseDirection ease;
  ZVec3 direction = EaseFor(ease, {0, 0, 1}, {0, 1, 0}, 700);
  std::vector<u8> record = SavedRecord(ease);
  // Four vectors of 12 bytes plus the 29 bytes of the inner ease make 77, so the record cut to 50
  // below is too short to load.
  EXPECT_EQ(record.size(), 4u * 12u + 3u * 4u + 1u + 4u * 4u);
  CEaseDirection copy;
  CEasePosition asPosition;
  ASSERT_TRUE(LoadRecord(copy, record));
  ASSERT_TRUE(LoadRecord(asPosition, record));
  EXPECT_EQ(asPosition.GetEnd(), ease.GetEnd());
  ZVec3 copied = direction;
  Frame(300);
  ease.Update(&direction);
  copy.Update(&copied);
  EXPECT_EQ(copied, direction);
  record.resize(50);
  EXPECT_FALSE(LoadRecord(copy, record));
}

}  // namespace
