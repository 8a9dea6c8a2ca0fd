// Random dips: a source's volume fading down by its depth and back, a list's pitch offset reaching
// every member in whole cents, decisions that never start a fade, and the saved states.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/eventsbase/zlistsoundpitchlist.h"
#include "engine/eventsbase/zlistsoundvolumelist.h"
#include "engine/eventsbase/zsndobjsoundrandomvolume.h"
#include "engine/geomsbase/zlist.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

// Frames 0.1 s apart (102 ticks).
constexpr ZTime Tick = 102;

// With these defaults a decision falls due every 2 s, always starts a fade, and the fade always
// lasts 1 s, about ten frames. Tests override only the fields they are about.
struct VolumeDip {
  float depthDb = -6.0f;
  float period = 2.0f;
  float probability = 1.0f;
  float minFade = 1.0f;
  float maxFade = 1.0f;
  float extraStep = 0.5f;
};

void WriteVolumeDip(Properties& p, const VolumeDip& d) {
  // The values are written without names, so their order is the format; the source routine and the
  // volume list routine both read it.
  for (float value : {d.depthDb, d.period, d.probability, d.minFade, d.maxFade, d.extraStep})
    p.WriteFloat(value);
}

void ExpectSameState(const ZVolumeDipState& a, const ZVolumeDipState& b) {
  // Floats are compared exactly, because a saved value must come back unchanged, not merely close.
  EXPECT_EQ(a.timing.direction, b.timing.direction);
  EXPECT_EQ(a.base, b.base);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.params.depth, b.params.depth);
  EXPECT_EQ(a.params.period, b.params.period);
  EXPECT_EQ(a.params.probability, b.params.probability);
  EXPECT_EQ(a.params.minFade, b.params.minFade);
  EXPECT_EQ(a.params.maxFade, b.params.maxFade);
  EXPECT_EQ(a.timing.ticks, b.timing.ticks);
  EXPECT_EQ(a.timing.fadeSteps, b.timing.fadeSteps);
  EXPECT_EQ(a.extraStep, b.extraStep);
  EXPECT_EQ(a.timing.fadeLength, b.timing.fadeLength);
  EXPECT_EQ(a.timing.lastUpdate, b.timing.lastUpdate);
}

class RandomVolumeTest : public SoundRoutineTest {
 protected:
  ZSNDOBJ_SoundRandomVolume* Dip(const VolumeDip& d, const char* name = "Hum") {
    // RunFrames reads the volume of the source made last, so frames meant for one routine must run
    // before Dip is called for another.
    source = AddSource(name);
    return Attach<ZSNDOBJ_SoundRandomVolume>(source, "SoundRandomVolume",
                                             [&](Properties& p) { WriteVolumeDip(p, d); });
  }
  // Runs the frames from..to (numbers of 0.1 s frames); the lowest volume seen.
  float RunFrames(int from, int to) {
    // Full volume is the starting value, so a result of 1.0 means that no frame went below it.
    float lowest = 1.0f;
    for (int frame = from; frame <= to; ++frame) {
      FrameAt(frame * Tick);
      lowest = std::min(lowest, RecordOf(source)->volumeFactor);
    }
    return lowest;
  }

  ZSNDOBJ* source = nullptr;
};

TEST_F(RandomVolumeTest, TheDepthInDecibelsIsLinearWhateverItsSign) {
  // A drop of 6 dB leaves a factor of 10^(-6/20) = 0.501, so the depth is 1 - 0.501 = 0.499. A
  // depth of +6 is taken as the same drop.
  for (float db : {-6.0f, 6.0f})
    EXPECT_NEAR(Dip({.depthDb = db})->GetState().params.depth, 0.499f, 0.001f) << db;
}

TEST_F(RandomVolumeTest, FadeTimesAreNotNegativeAndTheLongestNotBelowTheShortest) {
  // The negative period becomes 0, and the longest fade of 1 is raised to the shortest, 2. In the
  // second case the shortest is first lifted from -1 to 0 and the longest follows it from -2 to 0.
  const ZRandomDipParams& p = Dip({.period = -1.0f, .minFade = 2.0f, .maxFade = 1.0f})->GetState().params;
  EXPECT_EQ(p.period, 0.0f);
  EXPECT_EQ(p.maxFade, 2.0f);
  const ZRandomDipParams& q = Dip({.minFade = -1.0f, .maxFade = -2.0f}, "Other")->GetState().params;
  EXPECT_EQ(q.minFade, 0.0f);
  EXPECT_EQ(q.maxFade, 0.0f);
}

TEST_F(RandomVolumeTest, ADipFadesDownByTheDepthAndTheNextFadeReturnsToTheBase) {
  // Each decision: the chance draw, then the fade length at its shortest.
  system->Push({0.5f, 0.0f, 0.5f, 0.0f});
  // A second has 1024 ticks, so 2 s are 2048: frame 20 is at 2040, just short, and frame 21 at
  // 2142 is the first to decide.
  Dip({});
  // The first decision comes after 2 s (frame 21), its fade takes the next ten frames.
  EXPECT_EQ(RunFrames(1, 21), 1.0f);
  // One of about ten steps is done: 1 - 0.499 / 10 = 0.95.
  EXPECT_NEAR(RunFrames(22, 22), 0.95f, 0.001f);
  EXPECT_NEAR(RunFrames(23, 41), 0.5012f, 0.001f);
  // The last volume equals the lowest one, so the fade has ended and the dip is held until the
  // next decision.
  EXPECT_NEAR(RecordOf(source)->volumeFactor, 0.5012f, 0.001f);
  // The period keeps running during a fade. Counted from the end of the fade near frame 31, the
  // next decision would come too late for the volume to be back by frame 52.
  RunFrames(42, 52);
  EXPECT_NEAR(RecordOf(source)->volumeFactor, 1.0f, 0.001f);
}

TEST_F(RandomVolumeTest, AChanceOfZeroNeverChangesTheVolume) {
  // A draw of 0 is the lowest possible, so even that must not pass a chance of 0.
  system->Push({0.0f, 0.0f, 0.0f, 0.0f});
  Dip({.period = 0.1f, .probability = 0.0f});
  EXPECT_EQ(RunFrames(1, 40), 1.0f);
}

TEST_F(RandomVolumeTest, UpdatesCloserThanEightyMillisecondsAreSkippedAndDisabledOnesWriteNothing) {
  ZSNDOBJ_SoundRandomVolume* dip = Dip({.period = 0.0f, .minFade = 0.0f, .maxFade = 0.0f});
  // 80 ticks are only 78 ms, so this update is skipped and the time of the last one stays 0.
  FrameAt(80);
  EXPECT_EQ(dip->GetState().timing.lastUpdate, 0.0f);
  dip->SetEnabled(false);
  // 200 ticks are 195 ms and long enough, so only the disabled state holds this update back. The
  // same frame time goes through once the routine is enabled again.
  FrameAt(200);
  EXPECT_EQ(dip->GetState().timing.lastUpdate, 0.0f);
  dip->SetEnabled(true);
  FrameAt(200);
  EXPECT_NEAR(dip->GetState().timing.lastUpdate, 200.0f / 1024.0f, 1e-6f);
}

TEST_F(RandomVolumeTest, TheSavedStateLoadsBackFieldForField) {
  system->Push({0.5f, 0.0f});
  ZSNDOBJ_SoundRandomVolume* saved =
      Dip({.depthDb = -12.0f, .probability = 0.75f, .minFade = 0.5f, .maxFade = 1.5f, .extraStep = 0.25f});
  // The draw of 0 picks the shortest fade, 0.5 s or about five frames from frame 22, so frame 25
  // saves a state in the middle of a fade.
  RunFrames(1, 25);
  saved->SetEnabled(false);
  // The target starts with other depth, chance, fade and step values, so a match can only come
  // from the loaded state.
  ZSNDOBJ_SoundRandomVolume* loaded = Dip({}, "Restored");
  ASSERT_TRUE(CopyState(saved, loaded));
  ExpectSameState(saved->GetState(), loaded->GetState());
  EXPECT_FALSE(loaded->IsEnabled());
}

TEST_F(RandomVolumeTest, TheListVariantKeepsFullVolumesAndItsSaveLoadsBack) {
  ZGEOM* list = Add("Choir", "ZLIST");
  auto write = [](Properties& p) {
    WriteVolumeDip(p, {.depthDb = -3.0f, .period = 4.0f, .extraStep = 0.001f});
  };
  auto* saved = Attach<ZLIST_SoundVolumeList>(list, "SoundVolumeList", write);
  EXPECT_EQ(saved->GetState().base, 1.0f);
  EXPECT_EQ(saved->GetState().second, 1.0f);
  // The step of 0.001 written above is raised to 0.01, and the last update starts at that same
  // value, not at 0 as for a single source.
  EXPECT_EQ(saved->GetState().extraStep, 0.01f);
  EXPECT_EQ(saved->GetState().timing.lastUpdate, 0.01f);
  auto* loaded = Attach<ZLIST_SoundVolumeList>(Add("Other", "ZLIST"), "SoundVolumeList", {});
  ASSERT_TRUE(CopyState(saved, loaded));
  ExpectSameState(saved->GetState(), loaded->GetState());
}

class PitchListTest : public SoundRoutineTest {
 protected:
  ZLIST_SoundPitchList* Swing(ZLIST* list) {
    return Attach<ZLIST_SoundPitchList>(list, "SoundPitchList", [](Properties& p) {
      p.WriteLong(100);  // DepthCents
      p.WriteLong(7);
      // The first four floats repeat the default timing of VolumeDip, so the same pushed draws
      // lead to the same kind of fade.
      for (float value : {2.0f, 1.0f, 1.0f, 1.0f, 0.05f}) p.WriteFloat(value);
    });
  }
  ZLIST* Choir() {
    auto* list = static_cast<ZLIST*>(Add("Choir", "ZLIST"));
    for (const char* name : {"Alto", "Bass"}) {
      ZSNDOBJ* member = AddSource(name);
      // Different starting pitches show that the offset is added to each member's own pitch and
      // does not replace it.
      RecordOf(member)->pitch = name[0] == 'A' ? 0 : 300;
      list->AddGeom(member);
      members.push_back(member);
    }
    return list;
  }
  std::vector<ZSNDOBJ*> members;
};

TEST_F(PitchListTest, AnOffsetToMinusOneHundredRaisesEveryMemberByOneHundredInStepsAndBack) {
  system->Push({0.5f, 0.0f, 0.5f, 0.0f});
  Swing(Choir());
  std::vector<s32> seen;
  // The first update is not beyond MinStep after the start; the first fade runs in frames 23 to 32.
  for (int frame = 1; frame <= 32; ++frame) {
    FrameAt(frame * Tick);
    seen.push_back(RecordOf(members[0])->pitch);
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // More than three values strictly between 0 and 100 rule out a jump straight to the end.
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](s32 p) { return p > 0 && p < 100; }), 3);
  // The offset is subtracted: 0 - (-100) = 100 for Alto and 300 - (-100) = 400 for Bass.
  EXPECT_EQ(RecordOf(members[0])->pitch, 100);
  EXPECT_EQ(RecordOf(members[1])->pitch, 400);
  // These frames cover the second decision and its whole fade, after which both members are back
  // at their own pitch.
  for (int frame = 33; frame <= 56; ++frame) FrameAt(frame * Tick);
  EXPECT_EQ(RecordOf(members[0])->pitch, 0);
  EXPECT_EQ(RecordOf(members[1])->pitch, 300);
}

TEST_F(PitchListTest, TheSavedStateLoadsBackFieldForField) {
  system->Push({0.5f, 0.0f});
  ZLIST_SoundPitchList* saved = Swing(Choir());
  // Frame 25 lies inside the first fade, so offset, direction and step count are saved on the way.
  for (int frame = 1; frame <= 25; ++frame) FrameAt(frame * Tick);
  ZLIST_SoundPitchList* loaded = Swing(static_cast<ZLIST*>(Add("Other", "ZLIST")));
  ASSERT_TRUE(CopyState(saved, loaded));
  EXPECT_EQ(loaded->GetOffset(), saved->GetOffset());
  const ZRandomDip& a = saved->GetTiming();
  const ZRandomDip& b = loaded->GetTiming();
  EXPECT_EQ(a.direction, b.direction);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.fadeSteps, b.fadeSteps);
  EXPECT_EQ(a.fadeLength, b.fadeLength);
  EXPECT_EQ(a.lastUpdate, b.lastUpdate);
}

}  // namespace
