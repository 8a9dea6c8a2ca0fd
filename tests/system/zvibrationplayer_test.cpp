/*
 * Checks how the player turns effects, built from one envelope per motor, into motor levels over
 * time. The fixture supplies the system clock and the input; the tests move the tick counter by
 * hand and call Update, and the controller records the levels that come out. Delays and durations
 * are in seconds while the clock counts ticks, 1024 to the second, so a 0.5 s delay is 512 ticks.
 * Reading the last recorded level needs at least one level to have been sent before.
 */
#include "engine/system/zvibrationplayer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/system/cconfiguration.h"
#include "engine/system/zinputgamecontroller.h"
#include "tests/system/systemfixture.h"

namespace {

// Keeps the motor levels it is given.
class MotorController : public ZInputGameController {
 public:
  void Release() override {}
  void SetMotorLeft(float level) override { left.push_back(level); }
  void SetMotorRight(float level) override { right.push_back(level); }
  std::vector<float> left, right;
};

class VibrationTest : public SystemTest {
 protected:
  VibrationTest() {
    player.Init();
    system->m_gameTicks = 10000;
    system->m_timeDelta = 0.016f;
  }
  bool Start(s32 effect, float delay = 0.0f) { return player.StartEffect({effect, delay, 1.0f}); }
  // One frame later by the given ticks.
  void Frame(s32 ticks) {
    system->m_gameTicks += ticks;
    player.Update();
  }

  // Declared before the player, which is constructed with its address: members are built in this
  // order and destroyed in reverse.
  MotorController controller;
  ZVibrationPlayer player{&controller};
};

TEST(VibrationEnvelope, LevelsFollowAttackDecaySustainRelease) {
  ZVibrationPlayer player(nullptr);
  player.Init();
  // The numbers are the attack, decay, sustain and release times, then the attack and sustain
  // levels. Effect 2 falls from 1 to 0.7 in 0.025 s, so at 0.0125 it is at 0.85; its release runs
  // from 0.05 to 0.55, so 0.3 is the middle and gives 0.35.
  const ZVibrationEnvelope& two = player.GetEffect(2).motors[0];  // 0, 0.025, 0.025, 0.5, 1, 0.7
  const ZVibrationEnvelope& six = player.GetEffect(6).motors[0];  // 0.09, 0.1, 0.5, 0.23, 1, 0.15
  struct Case {
    const ZVibrationEnvelope* envelope;
    float t;
    float level;
  } cases[] = {{&two, 0.0f, 1.0f},  {&two, 0.0125f, 0.85f}, {&two, 0.03f, 0.7f},  {&two, 0.3f, 0.35f},
               {&two, 0.6f, 0.0f},  {&two, -0.1f, 0.0f},    {&six, 0.045f, 0.5f}, {&six, 0.14f, 0.575f},
               {&six, 0.5f, 0.15f}, {&six, 1.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(c.envelope->Level(c.t), c.level, 1e-5f) << c.t;
  EXPECT_FLOAT_EQ(two.Duration(), 0.55f);
  const ZVibrationEnvelope& off = player.GetEffect(1).motors[1];
  EXPECT_EQ(off.Duration(), 0.0f);
  EXPECT_EQ(off.Level(0.01f), 0.0f);
  EXPECT_EQ(player.GetEffect(0).motors[0].Duration(), 0.0f);
}

TEST_F(VibrationTest, AtMostFiveEffectsAndEffectZeroStopsThemAll) {
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Start(2));
  EXPECT_FALSE(Start(3));
  EXPECT_EQ(player.GetRunningCount(), 5);
  // Effect 0 needs no free slot, so it is accepted even while all five are taken.
  EXPECT_TRUE(Start(0));
  EXPECT_EQ(player.GetRunningCount(), 0);
  EXPECT_TRUE(Start(6, 0.5f));
  EXPECT_FLOAT_EQ(player.GetSlot(0).duration, 0.92f);
  EXPECT_EQ(player.GetSlot(0).start, 10000 + 512);
  // 0.92 s is 942.08 ticks, cut to 942, so the end is tick 11454.
  EXPECT_EQ(player.GetLongestEnd(), 10000 + 512 + s32(0.92f * 1024));
}

TEST_F(VibrationTest, UpdateDrivesTheStrongestLevelsUntilTheEffectsEnd) {
  Start(1);  // left 0.95 falling to 0 over 0.06 s, right off
  Start(4);  // right 1 for 0.04 s; lasts 0.05 s (its left envelope, at level 0)
  Frame(0);
  EXPECT_NEAR(controller.left.back(), 0.95f, 1e-5f);
  EXPECT_NEAR(controller.right.back(), 1.0f, 1e-5f);
  Frame(31);  // 0.0303 s
  EXPECT_NEAR(controller.left.back(), 0.95f * (1.0f - (31.0f / 1024) / 0.06f), 1e-4f);
  EXPECT_NEAR(controller.right.back(), 1.0f, 1e-5f);
  // 52 ticks have now passed. Effect 4 lasts 51.2 and effect 1 lasts 61.44, so only effect 1 is
  // left until the next frame reaches 62.
  Frame(21);  // 0.0508 s: effect 4 has ended
  EXPECT_EQ(controller.right.back(), 0.0f);
  EXPECT_EQ(player.GetRunningCount(), 1);
  EXPECT_EQ(player.GetSlot(0).effect, 1);
  Frame(10);
  EXPECT_EQ(player.GetRunningCount(), 0);
  Frame(1);
  EXPECT_EQ(controller.left.back(), 0.0f);
  EXPECT_EQ(controller.right.back(), 0.0f);
}

TEST_F(VibrationTest, DelayedEffectIsSilentUntilItStarts) {
  Start(5, 0.1f);
  Frame(50);
  EXPECT_EQ(controller.left.back(), 0.0f);
  EXPECT_EQ(player.GetRunningCount(), 1);
  // The delay is 102.4 ticks, so the effect was still waiting at 50 and is playing at 110.
  Frame(60);  // 0.0107 s into the effect
  EXPECT_GT(controller.left.back(), 0.5f);
}

TEST_F(VibrationTest, StandingStillPausedOrSwitchedOffStopsTheMotorsWithoutEndingEffects) {
  Start(2);
  system->m_timeDelta = 0.0f;
  Frame(10);
  EXPECT_GT(controller.left.back(), 0.0f);  // effects play while paused by default
  player.SetPlayWhilePaused(false);
  // 3000 ticks go by, far more than the 563 of effect 2, yet it stays counted: an update that
  // holds the motors still does not expire effects.
  for (int i = 0; i < 3; ++i) {
    Frame(1000);
    EXPECT_EQ(controller.left.back(), 0.0f);
    EXPECT_EQ(controller.right.back(), 0.0f);
  }
  EXPECT_EQ(player.GetRunningCount(), 1);

  system->m_timeDelta = 0.016f;
  player.SetPaused(true);
  Frame(0);
  EXPECT_EQ(controller.left.back(), 0.0f);
  EXPECT_EQ(player.GetRunningCount(), 1);
  player.SetPaused(false);
  input->SetVibrationEnabled(false);
  Frame(0);
  EXPECT_EQ(controller.left.back(), 0.0f);
  input->SetVibrationEnabled(true);
  Frame(0);
  EXPECT_EQ(player.GetRunningCount(), 0);  // long over
}

TEST_F(VibrationTest, StopAllAndVibrationMode) {
  Start(2);
  player.StopAll();
  EXPECT_EQ(player.GetRunningCount(), 0);
  // This test never calls Update, so the zero must have been sent outside it.
  EXPECT_EQ(controller.left.back(), 0.0f);
  EXPECT_FALSE(player.IsVibrationModeOn());
  StartEngine();
  EXPECT_FALSE(player.IsVibrationModeOn());
  system->GetConfiguration()->SetOption("VibrationMode", "1");
  EXPECT_TRUE(player.IsVibrationModeOn());
}

}  // namespace
