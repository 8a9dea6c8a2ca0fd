// Vibration effects of a game controller played on a synthetic pad's rumble motors.
#include "engine/system/zinputgamecontroller.h"
#include "engine/system/zvibrationplayer.h"
#include "tests/system/inputfixture.h"

namespace {

// Starts numbered effects through the input system and reads back the levels of the pad's low and
// high motors. Time passes only through GameFrame, which moves the game ticks before it runs the
// input frame. The fixture's nonzero time delta stands for a running game; a test that sets it to
// zero pauses the game.
class ControllerVibrationTest : public InputTest {
 protected:
  ControllerVibrationTest() {
    StartStandard();
    system->m_timeDelta = 0.016f;
  }
  // One frame in which the game time moves on by ticks.
  void GameFrame(s32 ticks) {
    system->m_gameTicks += ticks;
    Frame(ticks);
  }
  std::pair<float, float> Motors() {
    // Starting at -1 keeps a level that was never written from passing for a stopped motor.
    float low = -1.0f, high = -1.0f;
    EXPECT_TRUE(PlatformDInputGetVirtualRumble(pad, &low, &high));
    return {low, high};
  }
};

TEST_F(ControllerVibrationTest, EffectsReachThePadsMotorsAndEnd) {
  ASSERT_TRUE(input->HasVibration(0));
  EXPECT_TRUE(input->StartVibration(0, 9));  // left rises over 0.03 s to 0.8, right starts at 1
  GameFrame(0);
  EXPECT_EQ(Motors(), std::make_pair(0.0f, 1.0f));
  GameFrame(15);
  // Ticks count 1024 to the second: 15 of them are about 0.0146 s, so a rise to 0.8 over 0.03 s
  // has reached about 0.39.
  EXPECT_NEAR(Motors().first, 0.8f * (15.0f / 1024) / 0.03f, 1e-3f);
  for (int i = 0; i < 30; ++i) GameFrame(17);
  EXPECT_EQ(Motors(), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(input->GetGameController(0)->GetVibrationPlayer()->GetRunningCount(), 0);
  EXPECT_FALSE(input->StartVibration(1, 9));  // no second controller
}

TEST_F(ControllerVibrationTest, SixthEffectIsRefusedAndPausingStopsTheMotors) {
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(input->StartVibration(0, 6));
  EXPECT_FALSE(input->StartVibration(0, 6));
  GameFrame(100);
  EXPECT_GT(Motors().first, 0.0f);
  input->PauseVibration(0, true);
  GameFrame(17);
  EXPECT_EQ(Motors(), std::make_pair(0.0f, 0.0f));
  input->PauseVibration(0, false);
  GameFrame(17);
  EXPECT_GT(Motors().first, 0.0f);
  // No frame follows the stop, so the call itself has to bring the motors to zero.
  EXPECT_TRUE(input->StopVibration(0));
  EXPECT_EQ(Motors(), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(input->GetGameController(0)->GetVibrationPlayer()->GetRunningCount(), 0);
}

TEST_F(ControllerVibrationTest, GamePausedWithoutPlayWhilePausedHoldsTheEffects) {
  EXPECT_TRUE(input->SetVibrationWhilePaused(0, false));
  input->StartVibration(0, 10);
  system->m_timeDelta = 0.0f;
  // 3000 ticks pass in all, yet the effect must still count as running afterwards.
  for (int i = 0; i < 3; ++i) {
    GameFrame(1000);
    EXPECT_EQ(Motors(), std::make_pair(0.0f, 0.0f));
  }
  EXPECT_EQ(input->GetGameController(0)->GetVibrationPlayer()->GetRunningCount(), 1);
}

}  // namespace
