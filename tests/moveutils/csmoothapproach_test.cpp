// Smooth approaches: arriving within the wished time without passing the target, at most ten fixed
// steps per update, restarting from a value changed outside, durations shorter than a step, and
// the time step checked at construction.
#include "engine/shared/moveutils/csmoothapproach.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/moveutils/movetestsupport.h"

namespace {

class SmoothApproachTest : public ClockTest {
 protected:
  // Frames of one step each, the approach updated after every one.
  void RunFrames(CSmoothApproach& approach, float* value, int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      approach.Update(value);
    }
  }
};

// Steps of 1/64 s, one per test frame.
constexpr float Step = 1.0f / 64.0f;

TEST_F(SmoothApproachTest, ArrivesWithinTheDurationWithoutPassingTheTarget) {
  CSmoothApproach approach(Step);
  float value = 10.0f;
  ZTime start = system->GetEngineTime();
  EXPECT_FALSE(approach.SetTarget(&value, 110.0f, 2.0f));
  float last = value;
  int frames = 0;
  bool arrived = false;
  while (!arrived && frames++ < 1000) {
    Frame();
    arrived = approach.Update(&value);
    EXPECT_GE(value, last);
    EXPECT_LE(value, 110.0f);
    last = value;
  }
  EXPECT_TRUE(arrived);
  EXPECT_EQ(value, 110.0f);
  EXPECT_LE(system->GetEngineTime() - start, 2 * 1024);
  EXPECT_EQ(approach.GetSpeed(), 0.0f);
  // Arrived, it stays.
  Frame();
  EXPECT_TRUE(approach.Update(&value));
  EXPECT_EQ(value, 110.0f);
}

TEST_F(SmoothApproachTest, ALongFrameRunsAtMostTenStepsAndRestartsTheStepClock) {
  CSmoothApproach approach(Step), reference(Step);
  float value = 0.0f, referenceValue = 0.0f;
  approach.SetTarget(&value, 1000.0f, 20.0f);
  reference.SetTarget(&referenceValue, 1000.0f, 20.0f);
  // One frame of a whole second against ten frames of one step each.
  RunFrames(reference, &referenceValue, 10);
  system->SetEngineTime(system->GetEngineTime() + 1024 - 10 * FrameTicks);
  approach.Update(&value);
  EXPECT_EQ(value, referenceValue);
  EXPECT_EQ(approach.GetLastStepTime(), float(system->GetEngineTime()) / 1024.0f);
}

TEST_F(SmoothApproachTest, AValueChangedOutsideStartsANewApproach) {
  CSmoothApproach approach(Step);
  float value = 0.0f;
  approach.SetTarget(&value, 100.0f, 1.0f);
  RunFrames(approach, &value, 10);
  ASSERT_GT(approach.GetSpeed(), 0.0f);
  value = 200.0f;
  Frame();
  EXPECT_FALSE(approach.Update(&value));
  // Now beyond the target, it heads back.
  EXPECT_LT(value, 200.0f);
  EXPECT_GT(value, 100.0f);
}

TEST_F(SmoothApproachTest, ADurationShorterThanAStepSnapsToTheTarget) {
  for (float duration : {0.0f, Step * 0.5f, -1.0f}) {
    CSmoothApproach approach(Step);
    float value = 3.0f;
    EXPECT_TRUE(approach.SetTarget(&value, 7.0f, duration));
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(approach.GetSpeed(), 0.0f);
    EXPECT_EQ(approach.GetAcceleration(), 0.0f);
    // Nothing undefined stays behind for the next approach.
    Frame();
    EXPECT_FALSE(approach.SetTarget(&value, 17.0f, 1.0f));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(std::isfinite(approach.GetMinSpeed()));
  }
}

TEST_F(SmoothApproachTest, ATimeStepOfZeroOrLessIsRefused) {
  {
    ScopedFatalHook fatal;
    EXPECT_CHECK_FAILS(CSmoothApproach approach(0.0f), "timeStep > 0.0f");
  }
  ScopedFatalHook counting(ScopedFatalHook::Count);
  CSmoothApproach approach(-1.0f);
  EXPECT_EQ(counting.calls(), 1);
  EXPECT_EQ(approach.GetTimeStep(), CSmoothApproach::DefaultTimeStep);
}

TEST_F(SmoothApproachTest, AMaximumSpeedLimitsTheApproach) {
  CSmoothApproach approach(Step);
  approach.SetSpeedLimits(0.0f, 10.0f);
  float value = 0.0f;
  approach.SetTarget(&value, 100.0f, 1.0f);
  for (int i = 0; i < 64; ++i) {
    Frame();
    approach.Update(&value);
    EXPECT_LE(approach.GetSpeed(), 10.0f);
  }
  EXPECT_NEAR(value, 10.0f, 1.0f);
}

TEST_F(SmoothApproachTest, AReloadedApproachContinuesExactly) {
  CSmoothApproach approach(Step);
  float value = 0.0f;
  approach.SetTarget(&value, 50.0f, 1.0f);
  RunFrames(approach, &value, 20);
  std::vector<u8> record = SavedRecord(approach);
  EXPECT_EQ(record.size(), 4u * 4u + 1u + 7u * 4u);
  CSmoothApproach copy(0.5f);
  ASSERT_TRUE(LoadRecord(copy, record));
  EXPECT_EQ(copy.GetTimeStep(), Step);
  float copied = value;
  for (int i = 0; i < 60; ++i) {
    Frame();
    EXPECT_EQ(copy.Update(&copied), approach.Update(&value));
    EXPECT_EQ(copied, value);
  }
}

}  // namespace
