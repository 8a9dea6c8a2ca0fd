// Room reverb records: the widening and narrowing between the frame's reverb record and the EAX 3.0
// listener record, the morph interpolation between two rooms, and the module's millibel helpers.
#include "engine/audio/synth/_wintel/zeaxreverb.h"

#include <cmath>
#include <cstring>

#include "engine/audio/soundengine/zdllsound.h"
#include "tests/common/lwtest.h"

namespace {

// A small room and a large hall, both inside the EAX 3.0 ranges.
Eax3ListenerProperties SmallRoom() {
  // Value-initialised, so every field not set below is the same in each record made here and the
  // tests can compare whole records with memcmp.
  Eax3ListenerProperties l{};
  l.early.environment = 2;
  l.early.environmentSize = 1.9f;
  l.early.environmentDiffusion = 1.0f;
  l.early.room = -1000;
  l.early.roomHF = -454;
  l.early.decayTime = 0.4f;
  l.early.decayHFRatio = 0.83f;
  l.early.decayLFRatio = 1.0f;
  l.early.reflections = -1646;
  l.early.reflectionsDelay = 0.002f;
  // Length 5 on purpose: the blend has to shorten it to (0.6, 0.8, 0), while a plain copy keeps it
  // as it stands.
  l.reflectionsPan = {3.0f, 4.0f, 0.0f};
  l.reverb = 53;
  l.reverbDelay = 0.003f;
  l.tail.echoTime = 0.25f;
  l.tail.modulationTime = 0.25f;
  l.tail.airAbsorptionHF = -5.0f;
  l.tail.hfReference = 5000.0f;
  l.tail.lfReference = 250.0f;
  l.tail.flags = 0x3f;
  return l;
}

Eax3ListenerProperties Hall() {
  // Starting from the small room keeps the fields not set below equal at both ends, among them the
  // echo time and the reference frequencies that the blend must copy exactly.
  Eax3ListenerProperties l = SmallRoom();
  l.early.environment = 10;
  l.early.environmentSize = 100.0f;
  l.early.room = -2000;
  l.early.decayTime = 10.0f;
  l.early.reflectionsDelay = 0.3f;
  l.reverb = -1000;
  l.reverbDelay = 0.1f;
  l.reflectionsPan = {0.0f, 0.0f, 0.5f};
  l.tail.flags = 0x1f;
  return l;
}

TEST(EaxReverbTest, ConversionsRoundTripAndLeaveThePansAndBankWordsOut) {
  SynthReverbRecord record{};
  // Non-zero bank words show whether the narrowing writes over them; it must fill only the reverb
  // part of the record.
  record.bankWords[0] = 16;
  record.bankWords[1] = 0x1234;
  EaxListenerToReverb(SmallRoom(), &record);
  EXPECT_EQ(record.bankWords[0], 16u);
  EXPECT_EQ(record.bankWords[1], 0x1234u);
  EXPECT_EQ(record.reverb, 53);
  EXPECT_EQ(record.tail.flags, 0x3fu);

  const Eax3ListenerProperties wide = ReverbToEaxListener(record);
  Eax3ListenerProperties expected = SmallRoom();
  // The narrow record has no room for the pans, so (3, 4, 0) is lost on the way and comes back as
  // zero.
  expected.reflectionsPan = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(memcmp(&wide, &expected, sizeof wide), 0);

  // Word by word: listener words 0-10 are record words 2-12, 14-15 are 13-14, 19-27 are 15-23.
  u32 words[28];
  u32 narrow[24];
  memcpy(words, &wide, sizeof words);
  memcpy(narrow, &record, sizeof narrow);
  // The shifts follow from the layouts: two bank words come first (+2), then three listener words
  // without a counterpart are left out (-1), then three more (-4). Listener words 11-13 and 16-18
  // are therefore not compared.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(words[i], narrow[i + 2]) << i;
  for (int i = 14; i <= 15; ++i) EXPECT_EQ(words[i], narrow[i - 1]) << i;
  for (int i = 19; i <= 27; ++i) EXPECT_EQ(words[i], narrow[i - 4]) << i;
}

TEST(EaxReverbTest, RatiosAtOrBeyondTheEndsCopyThatEndWithTheDelaysLimited) {
  Eax3ListenerProperties start = SmallRoom();
  Eax3ListenerProperties finish = Hall();
  finish.early.reflectionsDelay = 0.5f;  // beyond the range: only the limit applies, unchecked
  finish.reverbDelay = 0.2f;
  Eax3ListenerProperties out{};
  // Ratio 0 returns the start byte for byte: even its pan of length 5 is not shortened, as it
  // would be in a blend.
  ASSERT_TRUE(InterpolateEaxListener(start, finish, 0.0f, false, &out));
  EXPECT_EQ(memcmp(&out, &start, sizeof out), 0);
  ASSERT_TRUE(InterpolateEaxListener(start, finish, 1.0f, false, &out));
  EXPECT_EQ(out.early.room, -2000);
  EXPECT_FLOAT_EQ(out.early.reflectionsDelay, 0.3f);
  EXPECT_FLOAT_EQ(out.reverbDelay, 0.1f);
}

TEST(EaxReverbTest, HalfwayBlendsEachKindOfValueInItsOwnScale) {
  Eax3ListenerProperties out{};
  ASSERT_TRUE(InterpolateEaxListener(SmallRoom(), Hall(), 0.5f, false, &out));
  // A blend matches neither preset, so the number is not averaged to 6 but marked undefined.
  EXPECT_EQ(out.early.environment, EaxEnvironmentUndefined);
  EXPECT_EQ(out.early.room, -1500);                                        // linear millibels
  // 53 - 526.5 is -473.5, which the cast cuts to -473.
  EXPECT_EQ(out.reverb, static_cast<s32>(53 + 0.5f * (-1053)));            // truncated
  EXPECT_NEAR(out.early.environmentSize, std::sqrt(1.9f * 100.0f), 1e-3);  // geometric
  // sqrt(0.4 * 10) = 2, where a linear blend would give 5.2.
  EXPECT_NEAR(out.early.decayTime, 2.0f, 1e-4);
  // Each delay has 0.0001 added before the geometric blend, which keeps the logarithm finite for a
  // delay of 0; the sum stays in the result, about 0.0251.
  EXPECT_NEAR(out.early.reflectionsDelay, std::sqrt(0.0021f * 0.3001f), 1e-6);
  EXPECT_FLOAT_EQ(out.reflectionsPan.x, 0.3f);  // (0.6, 0.8, 0) shortened to unit length first
  EXPECT_FLOAT_EQ(out.reflectionsPan.y, 0.4f);
  EXPECT_FLOAT_EQ(out.reflectionsPan.z, 0.25f);
  EXPECT_EQ(out.tail.flags, 0x1fu);           // set in both
  EXPECT_FLOAT_EQ(out.tail.echoTime, 0.25f);  // equal at both ends: copied exactly
  EXPECT_FLOAT_EQ(out.tail.lfReference, 250.0f);
}

TEST(EaxReverbTest, TheCheckRefusesAnEndOutsideTheRanges) {
  Eax3ListenerProperties bad = Hall();
  bad.early.decayTime = 0.0f;  // the logarithm of 0 would poison the blend
  // Filled beforehand so that a refused call can be told from a blend, which would leave room at
  // -1500.
  Eax3ListenerProperties out = SmallRoom();
  EXPECT_FALSE(InterpolateEaxListener(SmallRoom(), bad, 0.5f, true, &out));
  EXPECT_EQ(out.early.room, -1000);  // untouched
  EXPECT_TRUE(InterpolateEaxListener(SmallRoom(), Hall(), 0.5f, true, &out));
}

struct ObstructionCase {
  s32 a, b, percent, millibels;
};

class ObstructionTest : public ::testing::TestWithParam<ObstructionCase> {};

TEST_P(ObstructionTest, ComputeObstructionGivesMillibels) {
  const ObstructionCase& c = GetParam();
  EXPECT_EQ(ZDllSound::ComputeObstruction(c.a, c.b, c.percent), c.millibels);
}

// Percent 0 gives the floor of -10000 even where a is not above b. The lowest s32 is written as a
// subtraction because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, ObstructionTest,
                         ::testing::Values(ObstructionCase{0, 2, 100, 0}, ObstructionCase{10, 2, 50, -5250},
                                           ObstructionCase{0, 0, 100, -10},  // 0 counts as 1 > 0
                                           ObstructionCase{2, 2, 0, -10000},
                                           ObstructionCase{2000000000, 0, 100, -2147483647 - 1}));

struct PercentCase {
  s32 percent, millibels;
};

class PercentToMillibelsTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentToMillibelsTest, ConvertsAVolumePercentage) {
  EXPECT_EQ(ZDllSound::PercentToMillibels(GetParam().percent), GetParam().millibels);
}

// Zero and negative percentages, which have no logarithm, give the floor. Ten percent is -3000
// here, while ZSynthWintel::VolumeToMillibels gives -2000 for a volume of 10: the two scales are
// not interchangeable.
INSTANTIATE_TEST_SUITE_P(Cases, PercentToMillibelsTest,
                         ::testing::Values(PercentCase{100, 0}, PercentCase{10, -3000},
                                           PercentCase{0, -10000}, PercentCase{-5, -10000}));

}  // namespace
