// Animation pickers: the plain picker by key, the random picker by weight at each wrap (the first
// entry for four seconds after a reset), and the phase a frame step on.
#include "engine/geomsextend/zanimpicker.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/zstdlib/zanimfile.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// A header of the frames and rate (the rest zero).
struct Header {
  Header(s32 first, s32 last, s32 fps) {
    Put(ZAnimRecord::FirstFrameAt, first);
    Put(ZAnimRecord::LastFrameAt, last);
    Put(ZAnimRecord::FramesPerSecondAt, fps);
  }
  // Copies the bytes to a plain byte offset, so no typed access to the array is needed.
  void Put(u32 at, s32 value) { memcpy(bytes + at, &value, sizeof value); }
  // Points into this header, which must outlive the pointer.
  const ZAnimRecord* Record() const { return reinterpret_cast<const ZAnimRecord*>(bytes); }
  alignas(4) u8 bytes[ZAnimRecord::Size] = {};
};

class AnimPickerTest : public EngineTest {
 protected:
  AnimPickerTest() {
    // 1024 is one second of engine time, and 0.04 seconds is one frame at the rate of 25.
    system->SetEngineTime(1024);
    system->SetTimeDelta(0.04f);
  }
  // Walk and run span 50 frames at 25 a second, so two seconds; still begins and ends on frame 7
  // and has no length.
  Header walkHeader{0, 50, 25}, runHeader{0, 50, 25}, stillHeader{7, 7, 25};
  // The pickers are given the addresses of these pointers, and the tests compare those addresses.
  // Walk and run have equal contents, so nothing else tells them apart.
  const ZAnimRecord* walk = walkHeader.Record();
  const ZAnimRecord* run = runHeader.Record();
  const ZAnimRecord* still = stillHeader.Record();
  const ZAnimRecord* missing = nullptr;
};

TEST_F(AnimPickerTest, WeightsOneAndThreeGiveTheFirstUntilTheRepickTimeThenByChance) {
  ZAnimPickerRandom picker;
  picker.Add(&walk, 0, 1.0f);
  picker.Add(&missing, 0, 5.0f);
  picker.Add(&run, 0, 3.0f);
  EXPECT_FLOAT_EQ(picker.GetTotalWeight(), 4.0f) << "a missing animation does not count";
  EXPECT_EQ(picker.GetEntryCount(), 2);
  picker.Reset();
  // The reset at second 1 puts the re-pick time at second 5, which is 1024 + 4096. A frame adds
  // 0.04 * 25 / 50 = 0.02 to the phase, so 0.99 wraps and 0.5 does not. With a total of 4, 0.5
  // gives 2.0, past walk's share of 1, and 0.2 gives 0.8, inside it.
  system->Push({0.5f, 0.2f});
  EXPECT_EQ(picker.Pick(0.0f), &walk);
  EXPECT_EQ(system->Draws(), 0) << "no random number before the re-pick time";
  system->SetEngineTime(1024 + 4096);
  EXPECT_EQ(picker.Pick(0.99f), &run) << "0.5: target 2.0";
  EXPECT_EQ(picker.Pick(0.5f), &run) << "no wrap in this frame: kept";
  EXPECT_EQ(picker.Pick(0.99f), &walk) << "0.2: target 0.8";
}

TEST_F(AnimPickerTest, AResetInThePicksFrameKeepsTheCurrentEntry) {
  ZAnimPickerRandom picker;
  picker.Add(&walk, 0, 1.0f);
  picker.Reset();
  ASSERT_EQ(picker.Pick(0.0f), &walk);
  const float repick = picker.GetRepickTime();
  // The engine time has not moved since the pick, so this reset changes nothing; the one at 2048
  // drops the entry and sets 2 + 4 = 6 seconds.
  picker.Reset();
  EXPECT_EQ(picker.GetCurrent(), &walk);
  EXPECT_FLOAT_EQ(picker.GetRepickTime(), repick);
  system->SetEngineTime(2048);
  picker.Reset();
  EXPECT_EQ(picker.GetCurrent(), nullptr);
  EXPECT_FLOAT_EQ(picker.GetRepickTime(), 6.0f);
}

TEST_F(AnimPickerTest, ThePlainPickerPicksByKeyAndKeepsItsEntryForAnUnknownKey) {
  ZAnimPicker picker;
  picker.Add(&walk, 1, 1.0f);
  picker.Add(&run, 2, 1.0f);
  // Before a first match there is no entry to keep, so an unknown key gives null.
  EXPECT_EQ(picker.Pick(3), nullptr);
  EXPECT_EQ(picker.Pick(2), &run);
  EXPECT_EQ(picker.Pick(3), &run);
}

struct PhaseCase {
  float phase;
  float step;
  float next;
};

class AnimPickerPhase : public AnimPickerTest, public testing::WithParamInterface<PhaseCase> {};

TEST_P(AnimPickerPhase, NextPhaseStepsOneFrameAndWraps) {
  ZAnimPicker picker;
  EXPECT_EQ(picker.NextPhase(0.5f), 0.0f) << "no current entry";
  picker.Add(&walk, 0, 1.0f);
  picker.Pick(0);
  system->SetTimeDelta(GetParam().step);
  EXPECT_NEAR(picker.NextPhase(GetParam().phase), GetParam().next, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Steps, AnimPickerPhase,
                         testing::Values(PhaseCase{0.9f, 0.04f, 0.92f}, PhaseCase{0.99f, 0.8f, 0.39f}));

// From frame 7 to frame 7 the length is zero, so there is nothing to divide the step by and the
// phase stays.
TEST_F(AnimPickerTest, AnAnimationWithoutFramesKeepsThePhase) {
  ZAnimPicker picker;
  picker.Add(&still, 0, 1.0f);
  picker.Pick(0);
  EXPECT_FLOAT_EQ(picker.NextPhase(0.3f), 0.3f);
}

}  // namespace
