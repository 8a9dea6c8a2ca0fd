// The frame clock: smoothing and limiting of frame time, the time multiplier, freezing, fixed
// steps, pauses, edge clearing, the timing state of save games and the random generator.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "tests/system/systemfixture.h"

namespace {

class FrameClockTest : public SystemTest {
 protected:
  FrameClockTest() {
    system->MeasureCpuSpeed();
    system->ResetTime();
  }
  void Frame(double seconds) {
    FakeClock::Advance(seconds);
    system->UpdateTime();
  }
};

struct SmoothingCase {
  const char* name;
  std::vector<double> frames;
  float multiplier;
  double smoothed;
  double gameTime;
};

}  // namespace

TEST_F(FrameClockTest, SmoothsLimitsAndScalesFrameTime) {
  const SmoothingCase cases[] = {
      {"first frame taken as it is", {0.05}, 1.0f, 0.05, 0.05},
      {"later frames smoothed 0.7/0.3", {0.05, 0.15}, 1.0f, 0.08, 0.13},
      {"a stall counts 1 s before smoothing, 0.1 s after", {5.0}, 1.0f, 1.0, 0.1},
      {"the multiplier scales the limited duration", {0.05, 0.15}, 0.5f, 0.08, 0.065},
      {"the multiplier scales the 0.1 s limit too", {5.0}, 2.0f, 1.0, 0.2},
  };
  for (const SmoothingCase& c : cases) {
    SCOPED_TRACE(c.name);
    system->ResetTime();
    system->SetTimeMultiplier(c.multiplier);
    for (double seconds : c.frames) Frame(seconds);
    EXPECT_NEAR(system->GetSmoothedDuration(), c.smoothed, 1e-6);
    EXPECT_NEAR(system->GetGameTime(), c.gameTime, 1e-6);
    EXPECT_EQ(system->GetGameTicks(), s32(system->GetGameTime() * 1024.0));
    EXPECT_EQ(system->GetEngineTime(), system->GetGameTicks());
  }
}

TEST_F(FrameClockTest, EngineTimeStepAndOffset) {
  system->m_timeOffset = 1000;
  Frame(0.05);
  EXPECT_EQ(system->GetEngineTime(), 1000 + s32(0.05 * 1024));
  ZTime before = system->GetEngineTime();
  Frame(0.05);
  EXPECT_EQ(system->GetPreviousEngineTime(), before);
  EXPECT_FLOAT_EQ(system->GetTimeDelta(), float(system->GetEngineTime() - before) / 1024.0f);
}

TEST_F(FrameClockTest, FreezeSkipsExactlyTheNextReading) {
  Frame(0.05);
  double before = system->GetGameTime();
  system->FreezeFrameTime();
  Frame(0.05);
  EXPECT_EQ(system->GetGameTime(), before);
  Frame(0.05);
  EXPECT_GT(system->GetGameTime(), before);
}

TEST_F(FrameClockTest, FixedTimeStepFollowsTheProcessClockUnlimited) {
  system->SetFixedTimeStep(true);
  system->SetTimeMultiplier(2.0f);
  Frame(0.25);
  EXPECT_NEAR(system->GetGameTime(), 0.5, 1e-6);
  EXPECT_NEAR(system->GetFrameDuration(), 0.5, 1e-6);
}

// The console stores whatever was typed for ip_timemultiplier ("abc" reads as 0): a multiplier that
// would stop game time or run it backwards is said and set back to normal speed, on either clock.
TEST_F(FrameClockTest, AMultiplierThatWouldStopOrReverseTimeIsSaidAndSetBackToOne) {
  for (bool fixed : {false, true}) {
    for (float multiplier : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
      SCOPED_TRACE(testing::Message() << "fixed " << fixed << ", multiplier " << multiplier);
      system->ResetTime();
      system->SetFixedTimeStep(fixed);
      system->SetTimeMultiplier(multiplier);
      log.Clear();
      Frame(0.05);
      EXPECT_NEAR(system->GetGameTime(), 0.05, 1e-6);
      EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
      EXPECT_TRUE(log.Contains("it needs a number above 0 (1.0 is normal speed) and is set back to 1.0"))
          << log.text();
    }
  }
}

// Whatever the machine's clocks do, every frame is one step long; the multiplier still scales it.
TEST_F(FrameClockTest, FixedFrameStepMakesEveryFrameOneStepLong) {
  system->SetOption("FixedFrameStep", "0.025");
  system->ReadOptions();
  EXPECT_EQ(system->GetFixedFrameStep(), 0.025);
  for (double wall : {0.001, 5.0, 0.3, -2.0}) Frame(wall);
  EXPECT_NEAR(system->GetGameTime(), 0.1, 1e-6);
  EXPECT_EQ(system->GetEngineTime(), 102);
  EXPECT_NEAR(system->GetRealFrameDuration(), 0.025, 1e-7) << "the real-time clock steps too";
  system->SetTimeMultiplier(2.0f);
  Frame(1.0);
  EXPECT_NEAR(system->GetFrameDuration(), 0.05, 1e-7);
  EXPECT_NEAR(system->GetGameTime(), 0.15, 1e-7);
}

// The game's choices (the frame's random seed, a slice of work's counter) read the fixed clock with a
// fixed frame step: whatever the machine's counter does between and within frames, a run seeds the
// same numbers; without the step they read the machine's counter.
TEST_F(FrameClockTest, WithAFixedFrameStepTheGamesChoicesReadTheFixedClockNotTheMachine) {
  const s64 before = system->ReadLogicCounter(ZSRC);
  FakeClock::Advance(0.5);
  EXPECT_NEAR(double(system->ReadLogicCounter(ZSRC) - before), 0.5e9, 1e6) << "measured: the machine's";

  system->SetOption("FixedFrameStep", "0.02");
  system->ReadOptions();
  auto seedsOfARun = [this](const std::vector<double>& wallSeconds) {
    system->ResetTime();
    std::vector<u32> seeds;
    for (double wall : wallSeconds) {
      Frame(wall);
      const s64 counter = system->ReadLogicCounter(ZSRC);
      FakeClock::Advance(wall);
      EXPECT_EQ(system->ReadLogicCounter(ZSRC), counter) << "stands still within the frame";
      system->ReplayInputState(ZSRC);
      seeds.push_back(system->m_randomSeed);
    }
    return seeds;
  };
  const std::vector<u32> fast = seedsOfARun({0.001, 0.001, 0.001}), slow = seedsOfARun({5.0, 0.3, 2.0});
  EXPECT_EQ(fast, slow);
  EXPECT_NE(fast[0], fast[1]) << "each frame seeds anew";
  EXPECT_NE(fast[1], fast[2]);
}

TEST_F(FrameClockTest, FixedFrameStepOutsideItsRangeIsLoggedAndLeavesTheMeasuredClock) {
  for (const char* value : {"0", "-0.1", "2", "nan", "fast"}) {
    system->SetOption("FixedFrameStep", value);
    system->ReadOptions();
    EXPECT_EQ(system->GetFixedFrameStep(), 0.0) << value;
    EXPECT_TRUE(
        log.Contains("ERROR: FixedFrameStep needs a finite number from 0.001 to 1: '" + std::string(value)))
        << value;
  }
  Frame(0.05);
  EXPECT_NEAR(system->GetGameTime(), 0.05, 1e-6);
}

TEST_F(FrameClockTest, CounterGoingBackwardsAddsNoTime) {
  Frame(0.05);
  double before = system->GetGameTime();
  FakeClock::Advance(-10.0);
  system->UpdateTime();
  // The frame measures as 0 s: the smoothed value decays instead of turning negative.
  EXPECT_NEAR(system->GetSmoothedDuration(), 0.035, 1e-6);
  EXPECT_GE(system->GetGameTime(), before);
  EXPECT_GE(system->GetTimeDelta(), 0.0f);
}

TEST_F(FrameClockTest, EngineTimeStandsStillWhilePausedThenContinuesWhereItStopped) {
  auto* database = new RecordingDataBase();
  system->SetEngine(database);
  Frame(0.05);
  // The pause takes effect at the end of the database's frame.
  database->SetPaused(true);
  database->Frame(0);
  ZTime atPause = system->GetEngineTime();
  Frame(0.05);
  Frame(0.05);
  EXPECT_EQ(system->GetEngineTime(), atPause);
  EXPECT_EQ(system->GetTimeDelta(), 0.0f);
  database->SetPaused(false);
  database->Frame(0);
  Frame(0.05);
  // The paused time is taken out: the engine time moves on by one frame.
  EXPECT_NEAR(system->GetEngineTime() - atPause, 51, 1);
  EXPECT_NEAR(system->GetTimeDelta(), 0.05, 0.002);
}

TEST_F(FrameClockTest, ResetFrameTimerKeepsElapsedTimeOutOfTheNextFrame) {
  Frame(0.05);
  FakeClock::Advance(30.0);
  system->ResetFrameTimer();
  Frame(0.05);
  EXPECT_NEAR(system->GetSmoothedDuration(), 0.05, 1e-6);
}

TEST_F(FrameClockTest, ClearInputEdgesOnlyAfterTheIntervalAndOnlyExpiringRecords) {
  ZKeyRecord* expiring = system->GetKeyRecord('A');
  ZKeyRecord* lasting = system->GetKeyRecord('B');
  ZKeyRecord* input = system->GetInputRecord(0x1E);
  expiring->flags = KEYREC_EDGES_EXPIRE | KEYREC_PRESSED | KEYREC_DOUBLE | KEYREC_DOWN;
  lasting->flags = KEYREC_PRESSED;
  input->flags = KEYREC_EDGES_EXPIRE | KEYREC_PRESSED;

  system->m_engineTime = 204;  // not more than 0.2 s past the last clearing
  system->ClearInputEdges();
  EXPECT_EQ(expiring->flags & KEYREC_PRESSED, KEYREC_PRESSED);

  system->m_engineTime = 300;
  system->ClearInputEdges();
  EXPECT_EQ(expiring->flags, KEYREC_EDGES_EXPIRE | KEYREC_DOWN);
  EXPECT_EQ(lasting->flags, KEYREC_PRESSED);
  EXPECT_EQ(input->flags, KEYREC_EDGES_EXPIRE);

  expiring->flags |= KEYREC_PRESSED;
  system->m_engineTime = 400;  // 100 ticks after the clearing at 300
  system->ClearInputEdges();
  EXPECT_EQ(expiring->flags & KEYREC_PRESSED, KEYREC_PRESSED);
}

TEST_F(FrameClockTest, SaveStateWritesTheTimingRecord) {
  Frame(0.05);
  ZSaveGame writer;
  system->SaveState(&writer);
  const std::vector<u8>& bytes = writer.GetBuffer(SAVEBUFFER_SYSIF);
  ASSERT_EQ(bytes.size(), 98u);
  s32 version, engineTime;
  float cyclesPerSecond;
  memcpy(&version, &bytes[0], 4);
  memcpy(&engineTime, &bytes[57], 4);
  memcpy(&cyclesPerSecond, &bytes[73], 4);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(engineTime, system->GetEngineTime());
  EXPECT_EQ(cyclesPerSecond, 1e9f);
}

TEST_F(FrameClockTest, LoadingKeepsThisRunsCounterAndRate) {
  Frame(0.05);
  Frame(0.05);
  ZSaveGame writer;
  system->SaveState(&writer);
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_SYSIF);
  // A save from another machine and run: a different rate, a counter far in the future.
  float foreignRate = 3.0e6f;
  s64 foreignCounter = s64(1) << 60;
  memcpy(&bytes[73], &foreignRate, 4);
  memcpy(&bytes[82], &foreignCounter, 8);
  ZTime savedTime = system->GetEngineTime();

  FakeClock::Advance(100.0);
  Frame(0.05);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_SYSIF, bytes);
  system->LoadState(&reader);
  EXPECT_EQ(system->GetEngineTime(), savedTime);
  EXPECT_EQ(system->GetCyclesPerSecond(), 1e9f);

  Frame(0.02);
  EXPECT_EQ(system->GetEngineTime(), savedTime) << "the saved frame again";
  Frame(0.02);
  EXPECT_GT(system->GetEngineTime(), savedTime);
  EXPECT_GT(system->GetFrameDuration(), 0.0f);
  EXPECT_LT(system->GetFrameDuration(), 0.06f);
}

// A game is saved within a frame, after its time was read: the first frame after the load is that
// frame again, with its times and steps, and a save on it writes the first save's record but for
// the host's clock and counter. The frame after goes on one step.
TEST_F(FrameClockTest, TheFirstFrameAfterALoadIsTheSavedFrameAgain) {
  system->SetOption("FixedFrameStep", "0.02");
  system->ReadOptions();
  for (int i = 0; i < 5; ++i) Frame(0.02);
  ZSaveGame first;
  system->SaveState(&first);
  const double savedGameTime = system->GetGameTime();
  const s64 savedLogic = system->ReadLogicCounter(ZSRC);
  for (int i = 0; i < 7; ++i) Frame(0.02);

  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_SYSIF, first.GetBuffer(SAVEBUFFER_SYSIF));
  system->LoadState(&reader);
  Frame(0.02);
  EXPECT_EQ(system->GetGameTime(), savedGameTime);
  EXPECT_EQ(system->ReadLogicCounter(ZSRC), savedLogic);
  ZSaveGame again;
  system->SaveState(&again);
  std::vector<u8> a = first.GetBuffer(SAVEBUFFER_SYSIF), b = again.GetBuffer(SAVEBUFFER_SYSIF);
  ASSERT_EQ(a.size(), 98u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t at : {4u, 82u}) {  // the host's clock seconds and counter
    std::fill_n(a.begin() + long(at), 8, 0);
    std::fill_n(b.begin() + long(at), 8, 0);
  }
  EXPECT_TRUE(a == b);

  Frame(0.02);
  EXPECT_NEAR(system->GetGameTime() - savedGameTime, 0.02, 1e-9);
}

TEST_F(FrameClockTest, LoadingWithoutTheTimingBufferIsABrokenSave) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ZLoadGame reader;
  system->LoadState(&reader);
  EXPECT_EQ(hook.calls(), 1);
}

TEST_F(SystemTest, RandomGeneratorFollowsItsRecurrence) {
  system->SeedRandom(0, ZSRC);
  EXPECT_EQ(system->Random(ZSRC), 0);
  EXPECT_EQ(system->m_randomSeed, 1u);
  u32 seed = 12345;
  system->SeedRandom(seed, ZSRC);
  for (int i = 0; i < 100; ++i) {
    seed = seed * 69069u + 1u;
    ASSERT_EQ(system->Random(ZSRC), (s32(seed) >> 8) & 0x7FFF);
  }
  system->SeedRandom(0, ZSRC);
  EXPECT_FLOAT_EQ(system->RandomFloat(ZSRC), 0.0f);
  system->SeedRandom(0, ZSRC);
  EXPECT_FLOAT_EQ(system->RandomFloatSigned(ZSRC), -1.0f);
  for (int i = 0; i < 1000; ++i) {
    float f = system->RandomFloat(ZSRC);
    float g = system->RandomFloatSigned(ZSRC);
    ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
    ASSERT_TRUE(g >= -1.0f && g < 1.0f);
  }
}
