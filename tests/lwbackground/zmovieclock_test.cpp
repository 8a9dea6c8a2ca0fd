// What the film routines share: the clock they hold, the effects volume, the next-scene name.
#include "LWBackground/zmovieclock.h"

#include <string>

#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/ccom.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

class MovieClockTest : public EngineTest {
 protected:
  MovieClockTest() { system->InstallConfiguration(&configuration); }
  ~MovieClockTest() override { system->InstallConfiguration(nullptr); }

  CConfiguration configuration;
};

TEST_F(MovieClockTest, AClockDestroyedWhileHeldGivesBackTheNormalClockAndMultiplier) {
  {
    ZMovieClock clock;
    clock.Hold();
    EXPECT_TRUE(system->IsFixedTimeStep());
    system->SetTimeMultiplier(0.25f);
  }
  EXPECT_FALSE(system->IsFixedTimeStep());
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
}

TEST_F(MovieClockTest, AClockNeverHeldLeavesTheSystemAlone) {
  system->SetFixedTimeStep(true);
  system->SetTimeMultiplier(0.5f);
  { ZMovieClock clock; }
  EXPECT_TRUE(system->IsFixedTimeStep());
  EXPECT_EQ(system->GetTimeMultiplier(), 0.5f);
}

struct VolumeCase {
  s32 readFromMemory;
  s32 stored;  // "SfxV"
  int configured;
  int expected;
};

class EffectsVolumeTest : public MovieClockTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(EffectsVolumeTest, TheEffectsVolumeIsSettledBeforeTheFilm) {
  const VolumeCase& c = GetParam();
  GlobalCom.SetLongTyped("SoundReadFromMem", c.readFromMemory, COMTYPE_LONG);
  GlobalCom.SetLongTyped("SfxV", c.stored, COMTYPE_LONG);
  configuration.SetSoundEffectsVolume(c.configured);
  ZMovieClock::ApplyEffectsVolume();
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Volumes, EffectsVolumeTest,
                         testing::Values(VolumeCase{1, 120, 70, 100}, VolumeCase{1, 40, 70, 40},
                                         VolumeCase{1, -1, 70, 100}, VolumeCase{1, 0, 70, 0},
                                         VolumeCase{0, 40, 150, 100}, VolumeCase{0, 40, 70, 70},
                                         VolumeCase{0, 40, -5, 100}));

TEST_F(MovieClockTest, ANextSceneOfAHundredCharactersCallsTheFatalHookAndIsCut) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  char field[ZMovieClock::SceneNameCapacity];
  const std::string fits(99, 'a');
  ZMovieClock::ReadSceneName(fits.c_str(), field);
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(std::string(field), fits);
  ZMovieClock::ReadSceneName(std::string(300, 'b').c_str(), field);
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_EQ(std::string(field), std::string(99, 'b'));
  EXPECT_TRUE(log.Contains("ERROR: Next scene name of 300 characters is too long")) << log.text();
}

}  // namespace
