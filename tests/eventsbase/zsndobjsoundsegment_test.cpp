// Sound segments and toggles: arming, fades, the start and stop messages, the subtitle sent to the
// display and its key, and the toggle held back by a fading ambient routine.
#include "engine/eventsbase/zsndobjsoundsegment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/localetree.h"
#include "engine/eventsbase/zsndobjsoundambient.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/eventsbase/soundroutinetest.h"
#include "tools/scenewriter/localewriter.h"

// What the display got: the subtitle texts, or "clear".
class SubtitleRecorder : public ZRoutineBase {
 public:
  // Other messages are ignored. Data that is no live subtitle record gives null and is noted as
  // "clear", which is also how a real clearing arrives.
  int OnMessage(u16 message, uword data) override {
    if (message != EngineMessageId("MSG_WRITESUBTITLE")) return 0;
    const ZSubtitleRecord* record = ZMsgRecord<const ZSubtitleRecord>::From(data);
    seen.push_back(record ? std::string(record->text) + "|" + record->speaker : "clear");
    return 0;
  }
  std::vector<std::string> seen;
};
ZROUT_CLASSINFO(SubtitleRecorder, "SubtitleRecorder", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// A time stamp is four numbers, of which the third holds the seconds; the tests need no finer
// times.
void WriteStamp(Properties& p, int seconds) {
  for (int v : {0, 0, seconds, 0}) p.WriteLong(v);
}

// The times of a segment in whole seconds. With the defaults it has no delay, no end, no fades and
// no subtitle.
struct SegmentSetup {
  int start = 0, end = 0, fadeIn = 0, fadeOut = 0;
  bool subtitles = false;
  std::string speaker = {};
};

class SoundSegmentTest : public SoundRoutineTest {
 protected:
  SoundSegmentTest() {
    hello = bank.AddWave("Speech/Level1/Hello.wav", 0x100, 2.0f);
    SetBank(bank);
    // The source is made after the bank is set, so the bank with the wave is already in place.
    source = AddSource();
  }
  // Arming is the EVENT_START call. It can be left out to get a routine that has only read its
  // section, as the save test needs for its copy.
  ZSNDOBJ_SoundSegment* Segment(const SegmentSetup& s, bool arm = true) {
    auto* segment = Attach<ZSNDOBJ_SoundSegment>(source, "SoundSegment", [&](Properties& p) {
      p.WriteLong(1);
      // Delay, end, fade-in and fade-out must come in this order, each as a full stamp. The
      // speaker is the last entry and may be missing.
      for (int t : {s.start, s.end, s.fadeIn, s.fadeOut}) WriteStamp(p, t);
      p.WriteFloat(1.0f);
      p.WriteLong(s.subtitles);
      if (!s.speaker.empty()) p.WriteString(s.speaker.c_str());
    });
    if (arm) segment->CallTimed(EVENT_START, 0, 0);
    return segment;
  }
  // Goes straight to the source, with no data and no sender.
  void Send(const char* name) { source->ReceiveMessage(EngineMessageId(name), 0, nullptr); }
  void Updates(int count) {
    for (int i = 0; i < count; ++i, now += 102) FrameAt(now, 0.1f);
  }
  float Volume() { return RecordOf(source)->volumeFactor; }
  u32 hello = 0;
  ZSNDOBJ* source = nullptr;
  ZTime now = 1024;
};

TEST(SubtitleKey, TheKeyRunsFromTheSecondSlashWithoutTheExtension) {
  struct Case {
    std::string name, key;
  };
  // The key keeps the second slash itself, hence "/Hello". A name with fewer than two slashes is
  // used from its start: "Hello.wav" gives "Hello" and "a/b" stays whole.
  for (const Case& c : {Case{"Speech/Level1/Hello.wav", "/Hello"}, Case{"Hello.wav", "Hello"},
                        Case{"A/B/.wav", "/"}, Case{"a/b", "a/b"}, Case{"", ""}}) {
    // One more than the longest key, for the closing zero.
    char key[MaxSubtitleKey + 1];
    MakeSubtitleKey(c.name.c_str(), key);
    EXPECT_EQ(std::string(key), c.key) << c.name;
  }
  // The slash and 300 letters would make 301 characters; the key must be cut to MaxSubtitleKey and
  // still be closed.
  std::string longName = "x/y/" + std::string(300, 'k') + ".wav";
  char key[MaxSubtitleKey + 1];
  MakeSubtitleKey(longName.c_str(), key);
  EXPECT_EQ(std::string(key).size(), size_t(MaxSubtitleKey));
}

TEST_F(SoundSegmentTest, WithoutDelayOrFadeInTheVolumeIsZeroArmedAndFullAtTheFirstUpdate) {
  // Any value but 0, so that the 0 checked below must come from arming.
  RecordOf(source)->volumeFactor = 0.7f;
  ZSNDOBJ_SoundSegment* segment = Segment({});
  EXPECT_EQ(Volume(), 0.0f);
  Updates(1);
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_TRUE(segment->IsActive());
}

TEST_F(SoundSegmentTest, AStartToARunningLoopRestartsItsTimingNotItsSound) {
  RecordOf(source)->flags |= SOUNDFLAG_LOOPING;
  ZSNDOBJ_SoundSegment* segment = Segment({0, 0, 1, 0});
  Updates(3);
  ASSERT_TRUE(source->IsPlaying());
  float base = segment->GetBaseTime();
  u32 handle = source->GetHandle();
  Send("MSG_SOUNDSEGMENTSTART");
  // The message only sets the base time back to 0. The next update takes a new one, later than the
  // first, while the unchanged handle shows that the same sound plays on.
  EXPECT_EQ(segment->GetBaseTime(), 0.0f);
  EXPECT_TRUE(source->IsPlaying());
  Updates(1);
  EXPECT_GT(segment->GetBaseTime(), base);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->GetHandle(), handle);
}

TEST_F(SoundSegmentTest, AStopWithoutDelayOrFadeOutStopsAtTheNextUpdate) {
  ZSNDOBJ_SoundSegment* segment = Segment({});
  Updates(2);
  ASSERT_TRUE(source->IsPlaying());
  Send("MSG_SOUNDSEGMENTSTOP");
  // The message only marks the segment as stopping; the sound itself is stopped by the update that
  // follows.
  EXPECT_TRUE(segment->IsStopping());
  Updates(1);
  EXPECT_FALSE(segment->IsActive());
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SoundSegmentTest, AStopBehindATwoSecondDelayWaitsAndSkipsItsFade) {
  ZSNDOBJ_SoundSegment* segment = Segment({2, 0, 0, 1});
  // 2.5 s, enough to get past the start delay of 2 s.
  Updates(25);
  ASSERT_TRUE(source->IsPlaying());
  RecordOf(source)->volumeFactor = 0.8f;
  Send("MSG_SOUNDSEGMENTSTOP");
  // The start delay also holds back the stop: after 1.9 s the segment is still active and the 0.8
  // set by hand is untouched. At 2.2 s it is over, whereas a fade-out of 1 s after the delay would
  // have lasted until 3 s.
  Updates(19);
  EXPECT_TRUE(segment->IsActive());
  EXPECT_EQ(Volume(), 0.8f);
  Updates(3);
  EXPECT_FALSE(segment->IsActive());
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SoundSegmentTest, TheSubtitleGoesToTheDisplayWhileTheSoundPlaysAndIsClearedAtTheEnd) {
  LocaleNode root;
  root.Leaf("Hello", "Hi there");
  std::vector<u8> bytes = root.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  ZGEOM* display = Add("Display");
  auto* recorder = Attach<SubtitleRecorder>(display, "SubtitleRecorder", nullptr);
  // The segment finds the display through this scene value, so it must be set before the first
  // update.
  database->GetSceneCom()->SetIntTyped("rOSD", s32(Ref(display)), COMTYPE_GEOMREF);
  // The subtitle key is made from the name of this wave and is there right after the segment is
  // set up, so the sound must be chosen first.
  RecordOf(source)->sound = hello;
  std::string speaker(40, 's');
  ZSNDOBJ_SoundSegment* segment = Segment({0, 1, 0, 0, true, speaker});
  EXPECT_STREQ(segment->GetSubtitleKey(), "/Hello");
  // A speaker's name is cut to 31 characters; the display gets the shortened one too.
  EXPECT_EQ(std::string(segment->GetSpeaker()), std::string(31, 's'));
  Updates(2);
  // One entry after two updates: the subtitle is sent when it first appears and not again with
  // each update.
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0], "Hi there|" + std::string(31, 's'));
  EXPECT_TRUE(segment->IsSubtitleShown());
  // This brings the time to about 1.4 s, past the end at 1 s, so the segment stops and clears its
  // subtitle.
  Updates(12);
  EXPECT_FALSE(segment->IsActive());
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(recorder->seen[1], "clear");
  // An integer sent by name is no subtitle record.
  display->ReceiveMessage(EngineMessageId("MSG_WRITESUBTITLE"), 77, nullptr);
  EXPECT_EQ(recorder->seen.back(), "clear");
}

TEST_F(SoundSegmentTest, SavedStateLoadsBackFieldForField) {
  ZSNDOBJ_SoundSegment* segment = Segment({1, 3, 1, 1});
  // 1.5 s is past the delay of 1 s and within the fade-in. With the stop message on top, the saved
  // state is well away from that of the fresh, unarmed copy.
  Updates(15);
  Send("MSG_SOUNDSEGMENTSTOP");
  ZSNDOBJ_SoundSegment* copy = Segment({}, false);
  ASSERT_TRUE(CopyState(segment, copy));
  EXPECT_EQ(copy->IsActive(), segment->IsActive());
  EXPECT_EQ(copy->IsStarted(), segment->IsStarted());
  EXPECT_TRUE(copy->IsStopping());
  EXPECT_EQ(copy->GetGain(), segment->GetGain());
  EXPECT_EQ(copy->GetBaseTime(), segment->GetBaseTime());
}

TEST_F(SoundSegmentTest, TheToggleStartsAndStopsButNotWhileTheAmbientRoutineFades) {
  AttachRoutine(
      source, "SoundToggle", [](Properties& p) { p.WriteLong(0); }, true);
  // Set up with 0, the toggle leaves the source silent until a start message comes.
  EXPECT_FALSE(source->IsPlaying());
  Send("MSG_SOUNDSEGMENTSTART");
  EXPECT_TRUE(source->IsPlaying());
  Send("MSG_SOUNDSEGMENTSTOP");
  EXPECT_FALSE(source->IsPlaying());

  // A player in the ambient routine's room starts a fade-in of 2 s.
  ZGEOM* hall = Add("Hall", "ZROOM");
  ZGEOM* body = AddGroup("Body", hall);
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(Add("Player", "RecordingGeom", body))),
                                       COMTYPE_GEOMREF);
  auto* ambient = Attach<ZSNDOBJ_SoundAmbient>(source, "SoundAmbient", [&](Properties& p) {
    WriteRefTab(p, {Ref(hall)});
    WriteRefTab(p, {});
    p.WriteFloat(2.0f);
    p.WriteFloat(2.0f);
  });
  RecordOf(source)->flags |= SOUNDFLAG_LOOPING;
  // Only 0.2 s of the 2 s fade-in have passed, so the ambient routine is still fading when the
  // start message arrives.
  Updates(2);
  ASSERT_TRUE(ambient->IsFading());
  // The source must be silent first, or a start let through by the toggle could not be seen.
  if (source->IsPlaying()) source->Stop();
  Send("MSG_SOUNDSEGMENTSTART");
  EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
