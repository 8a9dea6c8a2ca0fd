/*
 * Checks a closed-form motion under constant acceleration with drag proportional to velocity.
 * Start fixes the coefficients once, and position and velocity are then evaluated for any absolute
 * time without stepping. Below a drag threshold the motion is a plain parabola, from the threshold
 * on an exponential approach to terminal velocity, and the tests cover both forms, the switch
 * between them and the saved record.
 */
#include "engine/zstdlib/zdampedmotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/savedrecord.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

const ZVec3 StartPos = {1, 2, 3}, StartVel = {10, 20, -5}, Gravity = {0, -982, 0};

}  // namespace

TEST(ZDampedMotion, WithoutDragFollowsTheParabola) {
  // No drag, a drag below the threshold and a negative one must all give the same parabola; the
  // negative value may not be kept as it is.
  for (float k : {0.0f, 0.0005f, -2.0f}) {
    SCOPED_TRACE(k);
    ZDampedMotion motion;
    motion.Start(StartPos, StartVel, Gravity, k, 4.0f);
    EXPECT_GE(motion.GetDrag(), 0.0f);
    for (float dt : {0.0f, 0.5f, 2.0f}) {
      ZVec3 position, velocity;
      // The motion started at time 4, so just dt counts as elapsed.
      motion.GetPosAndVel(&position, &velocity, 4.0f + dt);
      EXPECT_TRUE(VecNear(position, StartPos + StartVel * dt + Gravity * (0.5f * dt * dt), 1e-3f));
      EXPECT_TRUE(VecNear(velocity, StartVel + Gravity * dt, 1e-3f));
    }
  }
}

TEST(ZDampedMotion, WithDragTendsToTheTerminalVelocity) {
  const float k = 0.5f;
  ZDampedMotion motion;
  motion.Start(StartPos, StartVel, Gravity, k, 1.0f);
  ZVec3 position, velocity;
  motion.GetPosAndVel(&position, &velocity, 1.0f);
  EXPECT_TRUE(VecNear(position, StartPos, 1e-3f));
  EXPECT_TRUE(VecNear(velocity, StartVel, 1e-3f));
  // dv/dt = a - k v, checked by a central difference.
  const float t = 2.3f, h = 1e-3f;
  ZVec3 before, after;
  motion.GetVelocity(&before, t - h);
  motion.GetVelocity(&after, t + h);
  motion.GetVelocity(&velocity, t);
  // Dividing by 2h = 0.002 magnifies float rounding 500 times, hence the wide tolerance.
  EXPECT_TRUE(VecNear((after - before) * (1.0f / (2 * h)), Gravity - velocity * k, 2.0f));
  // Long after the start the velocity is a / k and the position grows linearly with it.
  ZVec3 late, later;
  // After 59 seconds at k = 0.5 the start velocity has decayed by e^-29.5, leaving -982 / 0.5 =
  // -1964 downwards.
  motion.GetVelocity(&velocity, 60.0f);
  EXPECT_TRUE(VecNear(velocity, Gravity * (1.0f / k), 1e-2f));
  motion.GetPosition(&late, 60.0f);
  motion.GetPosition(&later, 61.0f);
  EXPECT_TRUE(VecNear(later - late, Gravity * (1.0f / k), 1e-1f));
}

TEST(ZDampedMotion, TheDragThresholdSwitchesToTheExponentialForm) {
  ZDampedMotion motion;
  // The coefficient A changes meaning at the threshold: a / k from MinDrag itself upwards, a / 2
  // just below it.
  motion.Start(StartPos, StartVel, Gravity, ZDampedMotion::MinDrag, 0.0f);
  EXPECT_TRUE(VecNear(motion.GetA(), Gravity * (1.0f / ZDampedMotion::MinDrag), 1.0f)) << "terminal velocity";
  motion.Start(StartPos, StartVel, Gravity, 0.0009f, 0.0f);
  EXPECT_TRUE(VecNear(motion.GetA(), Gravity * 0.5f)) << "half the acceleration";
  motion.Clear();
  EXPECT_TRUE(VecNear(motion.GetA(), {0, 0, 0}));
  EXPECT_TRUE(VecNear(motion.GetB(), {0, 0, 0}));
  EXPECT_EQ(motion.GetStartTime(), 0.0f);
}

TEST(ZDampedMotion, SaveAndLoadKeepAllElevenFloats) {
  ZDampedMotion motion;
  motion.Start(StartPos, StartVel, Gravity, 0.25f, 7.5f);
  const std::vector<u8> bytes = SavedRecord(motion, 3);
  // Three vectors of three floats, the drag and the start time: 11 floats of 4 bytes.
  ASSERT_EQ(bytes.size(), 44u);
  float first;
  memcpy(&first, bytes.data(), 4);
  EXPECT_EQ(first, motion.GetA().x) << "A first";

  ZDampedMotion loaded;
  LoadRecord(loaded, bytes, 3);
  EXPECT_EQ(loaded.GetA(), motion.GetA());
  EXPECT_EQ(loaded.GetDrag(), motion.GetDrag());
  EXPECT_EQ(loaded.GetC(), motion.GetC());
  EXPECT_EQ(loaded.GetB(), motion.GetB());
  EXPECT_EQ(loaded.GetStartTime(), motion.GetStartTime());
}
