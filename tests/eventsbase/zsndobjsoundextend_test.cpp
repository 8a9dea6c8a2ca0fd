// The extended sound settings: level, random spreads, category and group written into the source's
// record; a counted loop that ends the source; the saved settings.
#include "engine/eventsbase/zsndobjsoundextend.h"

#include <gtest/gtest.h>

#include "tests/eventsbase/soundroutinetest.h"

namespace {

using Settings = ZSNDOBJ_SoundExtend::Settings;

// All fifteen entries; the type only when it is not -1 (absent).
void WriteSettings(Properties& p, const Settings& s) {
  // The entries are told apart by their order, so this must follow the order in which the routine
  // reads them. The type comes last, so leaving it out shifts no other entry.
  p.WriteFloat(s.volumeDb);
  p.WriteLong(s.pan);
  p.WriteLong(s.pitch);
  p.WriteFloat(s.range);
  p.WriteFloat(s.extra1);
  p.WriteFloat(s.extra2);
  p.WriteFloat(s.startDelay);
  p.WriteLong(s.loopCount);
  p.WriteLong(s.flag10 ? 1 : 0);
  p.WriteFloat(s.randomVolume);
  p.WriteLong(s.randomPitch);
  p.WriteLong(s.group);
  p.WriteLong(s.keepFlag2);
  p.WriteLong(s.keepFlag4);
  if (s.type != -1) p.WriteLong(s.type);
}

class SoundExtendTest : public SoundRoutineTest {
 protected:
  // A started source whose routine read the settings and was initialised.
  ZSNDOBJ_SoundExtend* Extend(const Settings& s, ZSNDOBJ* on = nullptr) {
    // The member follows the latest call, so Record() means the source set up last. Without a
    // given source each call adds a new one, with a record that earlier settings have not touched.
    source = on ? on : AddSource();
    return Attach<ZSNDOBJ_SoundExtend>(source, "SoundExtend", [&](Properties& p) { WriteSettings(p, s); });
  }
  ZSoundObject* Record() { return RecordOf(source); }

  ZSNDOBJ* source = nullptr;
};

TEST_F(SoundExtendTest, ALevelAtOrBelowZeroDecibelsSetsThePercentVolumeAndAboveLeavesIt) {
  Extend({.volumeDb = -6.0f});
  // -6 dB is a factor of 10^(-6/20) = 0.501, that is 50.1 percent.
  EXPECT_NEAR(Record()->volume, 50.1f, 0.05f);
  ZSNDOBJ* loud = AddSource("Loud");
  // The volume is set by hand before the routine comes, so a write of any kind for +3 dB would
  // replace the 42.
  float before = RecordOf(loud)->volume = 42.0f;
  Extend({.volumeDb = 3.0f}, loud);
  EXPECT_EQ(RecordOf(loud)->volume, before);
}

// One kind of spread with the results expected at both ends of the random draw.
struct SpreadCase {
  const char* name;
  Settings settings;
  bool pitch;    // the pitch spreads, else the linear volume
  float atOne;   // the value at a draw of 1
  float atZero;  // and of 0
};

class SoundExtendSpreadTest : public SoundExtendTest, public testing::WithParamInterface<SpreadCase> {
 protected:
  // The volume spread lands in the linear factor, not in the percent volume that volumeDb sets.
  float Value() { return GetParam().pitch ? float(Record()->pitch) : Record()->volumeFactor; }
};

TEST_P(SoundExtendSpreadTest, DrawsOfOneAndZeroGiveTheEndsOfTheSpread) {
  // The properties and the init both write the settings: the second draw stays.
  system->Push({0.5f, 1.0f});
  // Setting up uses both queued draws: 0.5 goes to the properties and 1.0 to the init, whose
  // result is the one checked.
  ZSNDOBJ_SoundExtend* extend = Extend(GetParam().settings);
  EXPECT_NEAR(Value(), GetParam().atOne, 0.001f);
  // ApplyAll writes the settings once more and takes one further draw, so 0.0 gives the other end
  // of the spread.
  system->Push({0.0f});
  extend->ApplyAll();
  EXPECT_NEAR(Value(), GetParam().atZero, 0.001f);
}

// A volume spread is taken off full volume, scaled by the draw. A positive one is a linear share:
// 1 - 0.5 = 0.5. A negative one is in decibels and made linear first: -6 dB is 0.5012, leaving
// 0.4988, and -20 dB is 0.1, leaving 0.9. The pitch spread lies around the pitch: 100 with a width
// of 200 runs from 0 to 200.
INSTANTIATE_TEST_SUITE_P(
    Spreads, SoundExtendSpreadTest,
    testing::Values(SpreadCase{"VolumeHalf", {.randomVolume = 0.5f}, false, 0.5f, 1.0f},
                    SpreadCase{"VolumeMinus6Db", {.randomVolume = -6.0f}, false, 0.4988f, 1.0f},
                    SpreadCase{"VolumeMinus20Db", {.randomVolume = -20.0f}, false, 0.9f, 1.0f},
                    SpreadCase{"Pitch200Around100", {.pitch = 100, .randomPitch = 200}, true, 200.0f, 0.0f}),
    [](const testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

TEST_F(SoundExtendTest, TheTypeCodeWritesItsCategoryAndAbsenceWritesTwo) {
  // Codes 1 to 4 have categories of their own. The codes 0 and 7 give 2, and so does -1, for which
  // no entry is written.
  const std::pair<s32, s32> cases[] = {{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4}, {7, 2}, {-1, 2}};
  for (auto [type, category] : cases) {
    Extend({.type = type});
    EXPECT_EQ(Record()->priorityClass, category) << "type " << type;
  }
}

TEST_F(SoundExtendTest, AGroupIsSetWithItsCheckButGroupZeroIsNeverForced) {
  Extend({.group = 3});
  EXPECT_EQ(Record()->group, SOUNDGROUP_EXTRA);
  EXPECT_TRUE(Record()->flags & SOUNDFLAG_GROUPCHECK);
  ZSNDOBJ* speech = AddSource("Speech");
  // A group is set and the check flag cleared beforehand, so it would show if group 0 overwrote
  // the one or raised the other.
  RecordOf(speech)->group = SOUNDGROUP_SPEECH;
  RecordOf(speech)->flags &= ~u32(SOUNDFLAG_GROUPCHECK);
  Extend({.group = 0, .keepFlag2 = 0, .keepFlag4 = 0}, speech);
  EXPECT_EQ(RecordOf(speech)->group, SOUNDGROUP_SPEECH);
  // Group 0 adds no check, and with both keep settings at 0 neither of the other two flags is left
  // on.
  EXPECT_EQ(RecordOf(speech)->flags & (SOUNDFLAG_GROUPCHECK | SOUNDFLAG_FREEWHENENDED | SOUNDFLAG_OCCLUDABLE),
            0u);
}

TEST_F(SoundExtendTest, ACountedLoopLastsItsCountAndThenDeletesTheSource) {
  // As in a loading scene: the properties come before the source starts, the init after.
  source = AddSource("Hum", false);
  // The reference is taken now, since the source is deleted later and its pointer must not be used
  // after that.
  u32 ref = Ref(source);
  // The last argument holds the init back; it is called by hand once PreInit has run.
  auto* extend = Attach<ZSNDOBJ_SoundExtend>(
      source, "SoundExtend", [](Properties& p) { WriteSettings(p, {.startDelay = 0.0f, .loopCount = 3}); },
      false);
  source->PreInit();
  extend->CallTimed(EVENT_INIT, 0, 0);
  EXPECT_TRUE(Record()->flags & SOUNDFLAG_LOOPING);
  // Three rounds of 2 s each.
  EXPECT_FLOAT_EQ(Record()->timeLeft, 6.0f);
  // Five frames of 1 s leave 6 - 5 = 1 s. The sixth frame uses that up, and the source geom itself
  // goes, not just its sound.
  for (int second = 1; second <= 5; ++second) FrameAt(1024 + second * 1024, 1.0f);
  ASSERT_TRUE(Alive(ref));
  EXPECT_NEAR(Record()->timeLeft, 1.0f, 0.001f);
  FrameAt(1024 + 6 * 1024, 1.0f);
  EXPECT_FALSE(Alive(ref));
}

TEST_F(SoundExtendTest, ARecordTheModuleFreedIsSkipped) {
  source = AddSource("Hum", false);
  Attach<ZSNDOBJ_SoundExtend>(source, "SoundExtend",
                              [](Properties& p) { WriteSettings(p, {.loopCount = 2}); });
  // The record disappears while the routine still has a loop to count. The next frame must cope
  // with the missing record and must not take it for the end of the loop, which would delete the
  // source.
  sound->FreeSoundObject(Record());
  FrameAt(3000, 1.0f);
  EXPECT_EQ(Record(), nullptr);
  EXPECT_TRUE(Alive(Ref(source)));
}

TEST_F(SoundExtendTest, TheSavedSettingsLoadBackFieldForField) {
  Settings all{.volumeDb = -3.0f,
               .pan = 250,
               .pitch = -50,
               .range = 12.0f,
               .extra1 = 1.5f,
               .extra2 = 2.5f,
               .startDelay = 300.0f,
               .loopCount = 1,
               .flag10 = true,
               .randomVolume = 0.25f,
               .randomPitch = 40,
               .group = 2,
               .type = 4,
               .keepFlag2 = 0,
               .keepFlag4 = 1};
  ZSNDOBJ_SoundExtend* saved = Extend(all);
  // This makes a second source, so from here on Record() is the record of the loaded routine and
  // not of the saved one.
  ZSNDOBJ_SoundExtend* loaded = Extend({});
  ASSERT_TRUE(CopyState(saved, loaded));
  const Settings& s = loaded->GetSettings();
  EXPECT_EQ(s.volumeDb, all.volumeDb);
  EXPECT_EQ(s.pan, all.pan);
  EXPECT_EQ(s.pitch, all.pitch);
  EXPECT_EQ(s.range, all.range);
  EXPECT_EQ(s.extra1, all.extra1);
  EXPECT_EQ(s.extra2, all.extra2);
  EXPECT_EQ(s.startDelay, all.startDelay);
  EXPECT_EQ(s.loopCount, all.loopCount);
  EXPECT_EQ(s.flag10, all.flag10);
  EXPECT_EQ(s.randomVolume, all.randomVolume);
  EXPECT_EQ(s.randomPitch, all.randomPitch);
  EXPECT_EQ(s.group, all.group);
  EXPECT_EQ(s.type, all.type);
  EXPECT_EQ(s.keepFlag2, all.keepFlag2);
  EXPECT_EQ(s.keepFlag4, all.keepFlag4);
  // The load writes them: the record of the loaded source took the start delay and the pan.
  EXPECT_FLOAT_EQ(Record()->startDelay, 0.3f);
  EXPECT_EQ(Record()->pan, 250);
}

}  // namespace
