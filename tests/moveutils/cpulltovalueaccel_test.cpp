// Value and angle pulls: arriving at once, speed limits, the frame on which braking begins,
// crawling on at the minimum speed, the zero-acceleration warning, turning between directions and
// continuing after a save.
#include "engine/shared/moveutils/cpulltovalueaccel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/shared/moveutils/cpulltoangleaccel.h"
#include "tests/moveutils/movetestsupport.h"

namespace {

using PullTest = ClockTest;

// The target equals the start, so Start itself answers true, and the given speed of 20 never moves
// the value. The output is preset to -1 each frame, which shows that Update still writes it after
// arrival.
TEST_F(PullTest, StartAtTheTargetArrivesAndHoldsTheValue) {
  CPullToValueAccel pull;
  pull.SetParams(10.0f, 0.0f, 50.0f);
  EXPECT_TRUE(pull.Start(5.0f, 5.0f, 20.0f));
  for (int i = 0; i < 3; ++i) {
    Frame();
    float value = -1.0f;
    EXPECT_TRUE(pull.Update(&value));
    EXPECT_EQ(value, 5.0f);
  }
  EXPECT_EQ(pull.GetState(), PULL_ARRIVED);
}

// Initial speed, minimum, maximum -> the speed the pull starts with.
class InitialSpeedTest : public ClockTest,
                         public ::testing::WithParamInterface<std::tuple<float, float, float, float>> {};

// The target lies below the start, so the direction is -1 while the speed stays a positive amount.
// Both limits therefore apply to the size of the speed, whichever way the pull goes.
TEST_P(InitialSpeedTest, StartsWithinTheLimits) {
  auto [initial, minimum, maximum, expected] = GetParam();
  CPullToValueAccel pull;
  pull.SetParams(10.0f, minimum, maximum);
  EXPECT_FALSE(pull.Start(0.0f, -100.0f, initial));
  EXPECT_EQ(pull.GetSpeed(), expected);
  EXPECT_EQ(pull.GetDirection(), -1.0f);
}

// 80 is cut to the maximum of 30, 0.5 is raised to the minimum of 2, and 12 lies between the
// limits and stays.
INSTANTIATE_TEST_SUITE_P(Limits, InitialSpeedTest,
                         ::testing::Values(std::make_tuple(80.0f, 1.0f, 30.0f, 30.0f),
                                           std::make_tuple(0.5f, 2.0f, 30.0f, 2.0f),
                                           std::make_tuple(12.0f, 2.0f, 30.0f, 12.0f)));

// At the top speed of 25 the stopping distance is 25 x 25 / (2 x 40) = 7.8125. Speeding up from
// rest takes about as much, so 30 units leave room for a stretch at constant speed before braking.
TEST_F(PullTest, BrakingBeginsOnTheFirstFrameTheStoppingDistanceExceedsTheRest) {
  const float acc = 40.0f;
  CPullToValueAccel pull;
  pull.SetParams(acc, 0.0f, 25.0f);
  pull.Start(0.0f, 30.0f, 0.0f);
  bool braking = false;
  int frames = 0;
  float value = 0.0f;
  // The frame limit turns a pull that never arrives into a failed check instead of an endless
  // loop.
  while (!pull.IsDone() && frames++ < 1000) {
    Frame();
    // Measured before the frame's move.
    bool due = pull.GetSpeed() * pull.GetSpeed() / (2.0f * acc) + MathTooSmall > pull.GetRemaining();
    // Update changes the speed, so the old one is kept for the comparison below.
    float speed = pull.GetSpeed();
    pull.Update(&value);
    // The states are compared only up to the first braking frame. The arrival frame is left out
    // because PULL_ARRIVED replaces PULL_BRAKING there.
    if (!braking && pull.GetState() != PULL_ARRIVED) {
      EXPECT_EQ(pull.GetState() == PULL_BRAKING, due) << "frame " << frames;
      braking = due;
      // The braking frame already slows down.
      if (braking) {
        EXPECT_LT(pull.GetSpeed(), speed);
      }
    }
  }
  EXPECT_TRUE(braking);
  // The arrival snaps exactly onto the target.
  EXPECT_EQ(value, 30.0f);
  EXPECT_EQ(pull.GetState(), PULL_ARRIVED);
}

TEST_F(PullTest, AMinimumSpeedCrawlsOnToTheTarget) {
  CPullToValueAccel pull;
  // One braking frame takes the speed below the minimum, well before the target.
  pull.SetParams(100.0f, 9.0f, 10.0f);
  // A frame of 1/64 s takes 100 / 64 = 1.5625 off the speed, so 10 would fall to 8.4375 and is
  // held at 9. Braking starts about 10 x 10 / (2 x 100) = 0.5 units before the target, and at 9 /
  // 64 = 0.14 units a frame that leaves several frames to crawl.
  pull.Start(0.0f, 5.0f, 10.0f);
  float value = 0.0f;
  int crawling = 0, frames = 0;
  while (!pull.IsDone() && frames++ < 1000) {
    Frame();
    pull.Update(&value);
    EXPECT_GE(pull.GetSpeed(), 9.0f);
    if (pull.GetState() == PULL_BRAKING && pull.GetSpeed() == 9.0f) ++crawling;
  }
  EXPECT_GT(crawling, 0);
  EXPECT_EQ(pull.GetState(), PULL_ARRIVED);
  EXPECT_EQ(value, 5.0f);
}

TEST_F(PullTest, OvershootingWithinOneFrameArrives) {
  CPullToValueAccel pull;
  pull.SetParams(1.0f, 0.0f, 1000.0f);
  // One frame at this speed covers 1000 / 64 = 15.6 units, far more than the single unit to go.
  // The value must still end on the target, not beyond it.
  pull.Start(0.0f, 1.0f, 1000.0f);
  Frame();
  float value = 0.0f;
  EXPECT_TRUE(pull.Update(&value));
  EXPECT_EQ(value, 1.0f);
}

TEST_F(PullTest, AZeroAccelerationWarnsAndKeepsTheSmallest) {
  CPullToValueAccel pull;
  pull.SetParams(0.0f, 0.0f, 10.0f);
  pull.Start(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(pull.GetAcc(), MathTooSmall);
  // The second call shows that the warning comes each time, not just once. The searches below find
  // two copies in the log and no third.
  pull.SetParams(0.0f, 0.0f, 10.0f);
  const std::string warning = "WARNING: m_fDefaultAcc cannot be 0.0 in CPullToValueAccel::SetParams()";
  size_t first = log.text().find(warning);
  ASSERT_NE(first, std::string::npos);
  size_t second = log.text().find(warning, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(log.text().find(warning, second + 1), std::string::npos);
  // A negative one is kept as it is.
  pull.SetParams(-3.0f, 0.0f, 10.0f);
  pull.Start(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(pull.GetAcc(), -3.0f);
}

TEST_F(PullTest, CalcDistanceOfNoAccelerationWarnsAndIsUnbounded) {
  CPullToValueAccel pull;
  pull.SetParams(2.0f, 0.0f, 10.0f);
  pull.Start(0.0f, 100.0f, 4.0f);
  // Start left the speed at 4, so the distance is 4 x 4 / (2 x 2) = 4. A negative acceleration
  // gives the same size with a negative sign.
  EXPECT_EQ(pull.CalcDistance(2.0f, 0.0f), 4.0f);
  EXPECT_EQ(pull.CalcDistance(-2.0f, 0.0f), -4.0f);
  EXPECT_EQ(pull.CalcDistance(0.0f, 0.0f), MathHuge);
  EXPECT_TRUE(log.Contains("WARNING: CPullToValueAccel::CalcDistance called with fPosAcc == 0"));
  log.Clear();
  // Unlike CalcDistance, the quiet form answers MathHuge for a negative acceleration too. The log
  // was cleared first, so the last check covers the quiet calls alone.
  EXPECT_EQ(pull.CalcDistanceQuiet(-2.0f, 0.0f), MathHuge);
  EXPECT_EQ(pull.CalcDistanceQuiet(8.0f, 2.0f), 0.25f);
  EXPECT_EQ(log.text(), "");
}

TEST_F(PullTest, AReloadedPullContinuesExactly) {
  CPullToValueAccel pull;
  pull.SetParams(30.0f, 1.0f, 20.0f);
  pull.Start(0.0f, 25.0f, 0.0f);
  float value = 0.0f;
  // Saved in the middle of braking.
  for (int i = 0; i < 1000 && pull.GetState() != PULL_BRAKING; ++i) {
    Frame();
    pull.Update(&value);
  }
  // One more frame moves the save past the first braking frame, so the record holds a speed that
  // is already falling.
  Frame();
  pull.Update(&value);
  ASSERT_EQ(pull.GetState(), PULL_BRAKING);
  std::vector<u8> record = SavedRecord(pull);
  // The size pins the save layout; a field added or dropped changes it.
  EXPECT_EQ(record.size(), 37u);
  CPullToValueAccel copy;
  ASSERT_TRUE(LoadRecord(copy, record));
  float copied = 0.0f;
  bool done = false;
  // Both pulls read the same clock, so each step must match exactly, without a tolerance.
  while (!done) {
    Frame();
    done = pull.Update(&value);
    EXPECT_EQ(copy.Update(&copied), done);
    EXPECT_EQ(copied, value);
    EXPECT_EQ(copy.GetState(), pull.GetState());
  }
  // A record cut short is reported.
  record.resize(20);
  EXPECT_FALSE(LoadRecord(copy, record));
}

// Directions ------------------------------------------------------------------------------------------

TEST_F(PullTest, EqualDirectionsTurnTheSmallOffsetAndReportDone) {
  CPullToAngleAccel turn;
  turn.SetParams(1.0f, 0.1f, 2.0f);
  turn.Start({0, 0, 1}, {0, 0, 1});
  // Equal directions span no plane to turn in, so the target is moved slightly in x and z. The
  // result is compared with this shifted target, not with the direction passed in.
  ZVec3 expected = ZVec3{0, 0, 1} + ZVec3{MathTooSmall, 0, MathTooSmall};
  EXPECT_EQ(turn.GetTargetDirection(), expected);
  ZVec3 out = {};
  bool done = false;
  for (int i = 0; i < 5 && !done; ++i) {
    Frame();
    done = turn.Update(&out);
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(turn.IsDone());
  EXPECT_EQ(out, expected);
}

TEST_F(PullTest, ATurnSweepsTheAngleInThePlaneAndEndsOnTheTarget) {
  CPullToAngleAccel turn;
  turn.SetParams(2.0f, 0.0f, 1.0f);
  // The lengths 2 and 3 differ on purpose from 1: only the directions matter. From +z to +x the
  // turn stays in the plane y = 0.
  turn.Start({0, 0, 2}, {3, 0, 0});
  ZVec3 out = {};
  float last = 0.0f;
  int frames = 0;
  // Update runs once before the first Frame. The call that reports the end skips the body, so the
  // final direction is checked after the loop.
  while (!turn.Update(&out) && frames++ < 1000) {
    float angle = Vec3Angle({0, 0, 1}, out);
    EXPECT_GE(angle, last);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    last = angle;
    Frame();
  }
  EXPECT_EQ(out, turn.GetTargetDirection());
  // Saved and reloaded with its offset and pull.
  CPullToAngleAccel copy;
  // The second part is the 37 bytes of the inner pull's own record.
  EXPECT_EQ(SavedRecord(turn).size(), 36u + 37u);
  ASSERT_TRUE(LoadRecord(copy, SavedRecord(turn)));
  EXPECT_EQ(copy.GetTargetDirection(), turn.GetTargetDirection());
  EXPECT_TRUE(copy.IsDone());
}

}  // namespace
