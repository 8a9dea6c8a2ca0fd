// The sound events of cut sequences in a running sequence with the sound module of the audio tests:
// sounds at emitters, timed sounds with fades, ramps and subtitles, characters' speech, the sound
// graph's suspend flag, the cut-scene environment, the attenuation window and the saved records.
#include "engine/eventsbase/zcutsequencesounds.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/soundgraphwriter.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/cutsequencestage.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// Plays sound events of a cut sequence against the test sound module and checks the sound records,
// routine state and subtitles they leave behind. Builder functions turn each event's settings into
// a property block, LoadCut hangs the events on "Cut" and connects bank, locale and display, and
// the tests then step the clock and look records up by sound id. Subtitles arrive by message at
// CutSubtitleLog, which the scene creates; it therefore appends to this global list, and the
// fixture's constructor empties it for each test. A record that can no longer be found counts as a
// stopped sound.
std::vector<std::string> g_subtitles;

// The display of the tests: notes each subtitle as "text|speaker|seconds" and each clear as "clear".
class CutSubtitleLog : public ZRoutineBase {
 public:
  // Returns 0 for other messages and 1 for the subtitle message. Data 0 clears the display;
  // anything else must convert to a subtitle record, or a marker text is noted that fails the
  // comparisons in the tests.
  int OnMessage(u16 message, uword data) override {
    if (message != EngineMessageId("MSG_WRITESUBTITLE")) return 0;
    if (data == 0) {
      g_subtitles.push_back("clear");
    } else if (const ZSubtitleRecord* subtitle = ZMsgRecord<const ZSubtitleRecord>::From(data)) {
      char seconds[32];
      // One decimal keeps the comparison exact: the four-second wave with an empty speaker becomes
      // "Hi there||4.0".
      std::snprintf(seconds, sizeof seconds, "%.1f", double(subtitle->playLength));
      g_subtitles.push_back(std::string(subtitle->text) + "|" + subtitle->speaker + "|" + seconds);
    } else {
      g_subtitles.push_back("not a subtitle");
    }
    return 1;
  }
};

}  // namespace

// Registers the class by name, so that the "CutSubtitleLog" entry staged on the display object in
// LoadCut can create it.
ZROUT_CLASSINFO(CutSubtitleLog, "CutSubtitleLog", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// Hours, minutes, seconds, frames.
struct TimeCode {
  // A second has 25 frames, so {0, 0, 1, 5} is frame 30.
  s32 hours = 0, minutes = 0, seconds = 0, frames = 0;
};

void WriteTimeCode(DBLKWriter& w, const TimeCode& code) {
  for (s32 part : {code.hours, code.minutes, code.seconds, code.frames}) w.WriteLong(part);
}

// The second sound reference is written as 0. The emitter can be given by reference or by name,
// and either may be empty.
StagedRoutine Sound(s32 frame, u32 sound, const std::string& emitter, const std::string& name) {
  return {"CutSequenceSound", [=](DBLKWriter& w, CutStage& stage) {
            w.WriteLong(frame);
            w.WriteSndRef(sound);
            w.WriteSndRef(0);
            w.WriteGeomRef(stage.Ref(emitter));
            w.WriteString(name.c_str());
            w.WriteGroup();
          }};
}

StagedRoutine InRoot(s32 frame) {
  return {"CutSequenceSoundInRoot", [=](DBLKWriter& w, CutStage&) {
            w.WriteLong(frame);
            w.WriteBool(true);
            w.WriteGroup();
          }};
}

// Start and end give the length of the ramp, volume is a level in decibels and target is the pitch
// to move towards.
struct Ramp {
  TimeCode start, end;
  float volume = 0.0f;
  s32 target = 0;
};

// An optional field that is not set is left out of the block altogether rather than written as
// zero, which lets a test cover blocks with and without it. The out time is a frame of the
// sequence; the event turns it into a distance from its start.
struct StartStopProps {
  TimeCode start, out, fadeIn, fadeOut;
  std::optional<Ramp> ramp;
  std::optional<s32> mode;
  u32 sound = 0;
  u32 sound2 = 0;
  std::string emitter;
  std::string name;
  std::optional<s32> type;
  std::optional<bool> stopOnEnd;
};

StagedRoutine StartStop(const StartStopProps& p) {
  return {"CutSequenceSoundStartStop", [p](DBLKWriter& w, CutStage& stage) {
            // The four time codes come first, and the ramp and the mode stand before the sound
            // references. This order is the layout the event reads, so fields must not be moved.
            for (const TimeCode& code : {p.start, p.out, p.fadeIn, p.fadeOut}) WriteTimeCode(w, code);
            if (p.ramp) {
              WriteTimeCode(w, p.ramp->start);
              WriteTimeCode(w, p.ramp->end);
              w.WriteFloat(p.ramp->volume);
              w.WriteLong(p.ramp->target);
            }
            if (p.mode) w.WriteLong(*p.mode);
            w.WriteSndRef(p.sound);
            w.WriteSndRef(p.sound2);
            w.WriteGeomRef(stage.Ref(p.emitter));
            w.WriteString(p.name.c_str());
            if (p.type) w.WriteLong(*p.type);
            if (p.stopOnEnd) w.WriteBool(*p.stopOnEnd);
            w.WriteGroup();
          }};
}

// The end frame counts from the event's own start: with 5, 10 and 7 the environment is 7 from
// frame 5 and goes back to 0 ten frames later. The two values between are written as 0.
StagedRoutine Environment(s32 frame, s32 endFrame, s32 environment) {
  return {"CutSequenceSoundEnvironment", [=](DBLKWriter& w, CutStage&) {
            w.WriteLong(frame);
            w.WriteLong(0);
            w.WriteLong(endFrame);
            w.WriteLong(0);
            w.WriteLong(environment);
            w.WriteGroup();
          }};
}

// Like the environment, the end counts from the event's start. The decibels are given as a
// positive number by which the sound is lowered: 6 gives a factor of about 0.5.
StagedRoutine Attenuation(float start, float end, float length, float decibels) {
  return {"CutSequenceSoundFXAttenuation", [=](DBLKWriter& w, CutStage&) {
            for (float value : {start, end, length, decibels}) w.WriteFloat(value);
            w.WriteGroup();
          }};
}

// By default the speech plays (mode 0) with a range of two metres. Mode 1 plays nothing and
// switches the character's speech on or off. A negative volume is in decibels, a positive one is a
// percentage.
struct SpeechProps {
  std::string character = "Guard";
  u32 speech = 0;
  TimeCode at;
  s32 mode = 0;
  float range = 2.0f;
  float volume = 0.0f;
  bool subtitle = false;
  bool waitForEnd = false;
  std::optional<bool> stopAtEnd;
};

StagedRoutine Speech(const SpeechProps& p) {
  return {"CutSequenceCharacterSound", [p](DBLKWriter& w, CutStage& stage) {
            w.WriteGeomRef(stage.Ref(p.character));
            w.WriteSndRef(p.speech);
            WriteTimeCode(w, p.at);
            w.WriteLong(p.mode);
            w.WriteFloat(p.range);
            w.WriteFloat(p.volume);
            w.WriteBool(p.subtitle);
            w.WriteBool(p.waitForEnd);
            if (p.stopAtEnd) w.WriteBool(*p.stopAtEnd);
            w.WriteGroup();
          }};
}

class CutSoundTest : public CutSequenceTest, public TestSoundModule {
 protected:
  // The order of the base classes matters: CutSequenceTest is built first, so its system exists
  // when it is passed to the sound module.
  CutSoundTest() : TestSoundModule(system) {
    // The hum has no text in the locale tree built below, while the path of the hello wave,
    // without its bank root and extension, matches the leaf Intro/Hello. Tests choose one or the
    // other to get a sound without or with a subtitle.
    hum = bank.AddWave("/cut/Scene/Hum.wav", 0x100, 10.0f);
    hello = bank.AddWave("/cut/Intro/Hello.wav", 0x100, 4.0f);
    g_subtitles.clear();
    LocaleNode root;
    root.Node("Intro").Leaf("Hello", "Hi there");
    locale = root.Bytes();
  }

  // "Cut" of the member "Part" (frames 0 to 200) using "Speaker" and the character "Guard", with
  // the events; "OSD" is the scene's display.
  void LoadCut(CutStage& stage, const std::vector<StagedRoutine>& events) {
    stage.Object("Speaker");
    stage.Character("Guard");
    stage.Object("OSD");
    stage.Routines("OSD", {{"CutSubtitleLog", [](DBLKWriter& w, CutStage&) { w.WriteGroup(); }}});
    std::vector<StagedRoutine> routines = {CutList({})};
    routines.insert(routines.end(), events.begin(), events.end());
    stage.List("Cut", {"Part"}, routines);
    stage.List("Part", {"Speaker", "Guard"}, {Timing(0.0f, 200.0f)});
    LoadStage(stage);
    ASSERT_NE(ListOf("Cut"), nullptr) << log.text();
    // Bank, locale text and display are connected after the load, because the display's reference
    // can be looked up only in a loaded scene. A test that wants no display resets "rOSD" after
    // calling this.
    SetBank(bank);
    database->GetLocaleTree()->SetBlock(locale.data(), u32(locale.size()));
    database->GetSceneCom()->SetIntTyped("rOSD", s32(Ref(Find("OSD"))), COMTYPE_GEOMREF);
  }
  template <class T>
  T* Event(const char* name) {
    return RoutineOf<T>("Cut", name);
  }
  // Starts the sequence at time 0 and runs its first update.
  void Start() {
    StartAt("Cut", 0);
    FrameAt(1);
  }
  // One update just past the frame.
  void PastFrame(float frame) { FrameAt(TimeOfFrame(frame) + 1); }
  // Runs the sequence past its last frame and its end.
  void RunToTheEnd() {
    // Two updates close the run, one shortly before the last frame and one just past it. A failed
    // assertion below leaves this helper alone, and the calling test goes on.
    PastFrame(199.0f);
    PastFrame(200.0f);
    ASSERT_FALSE(ListOf("Cut")->IsRunning());
  }
  // Id 0 means that no sound was started and gives null without a lookup. Tests keep the id of a
  // started sound, since an event may set its own back to 0 when it stops.
  ZSoundObject* Record(u32 soundId) { return soundId ? sound->GetSoundObject(soundId) : nullptr; }
  // The character class sits on the body beneath the staged object, not on "Guard" itself; null
  // when the body is missing or of another class.
  ZIKLNKOBJ* Guard() { return dynamic_cast<ZIKLNKOBJ*>(Find("Guard\\GuardBody")); }
  // An event asks for updates by registering for the frame event, so this bit tells whether it
  // still has work to do.
  static bool Updating(ZEventBase* routine) { return routine->GetRegistrations() & EVENT_FRAME; }

  SoundBankWriter bank;
  u32 hum = 0;
  u32 hello = 0;
  // Kept as a member so that the bytes passed to the locale tree outlive LoadCut.
  std::vector<u8> locale;
};

// Time codes, decibels ------------------------------------------------------------------------------

TEST_F(CutSoundTest, ACharacterSoundAtOneSecondFiveFramesSpeaksAtFrameThirtyAtMinusSixDecibels) {
  CutStage stage;
  LoadCut(stage, {Speech({.speech = hello, .at = {0, 0, 1, 5}, .volume = -6.0f})});
  auto* speech = Event<ZLIST_CutSequenceCharacterSound>("CutSequenceCharacterSound");
  ASSERT_NE(speech, nullptr);
  // One second of 25 frames and 5 more give 30.
  EXPECT_EQ(speech->GetFrame(), 30);
  Start();
  FrameAt(TimeOfFrame(30.0f) - 1);
  EXPECT_EQ(speech->GetSound(), 0u);
  PastFrame(30.0f);
  ZSoundObject* record = Record(speech->GetSound());
  ASSERT_NE(record, nullptr) << log.text();
  // -6 dB is 10^(-6/20), about 0.501, or 50.1 percent.
  EXPECT_NEAR(record->volume, 50.1f, 0.05f);
  EXPECT_FLOAT_EQ(record->minDistance, 200.0f) << "the range is in metres";
  // The far distance grows with the volume: 200 x 50.1 x 1.28 is about 12,830.
  EXPECT_FLOAT_EQ(record->maxDistance, 200.0f * record->volume * 1.28f);
  EXPECT_TRUE(record->flags & SOUNDFLAG_SKIPOUTSIDE);
  EXPECT_FALSE(record->flags & SOUNDFLAG_OCCLUDABLE);
}

TEST(CutSoundTimeCodeTest, TimeCodesCountFramesExactly) {
  struct Row {
    TimeCode code;
    s32 frames;
  };
  // The third row is (3600 + 120 + 3) x 25 + 4 = 93079. In the last two, 100000 hours would be
  // 9,000,000,000 frames, beyond 32 bits, so the count stops at the largest or smallest value
  // instead of wrapping.
  for (const Row& row : {Row{{0, 0, 1, 5}, 30}, Row{{0, 0, 0, 3}, 3}, Row{{1, 2, 3, 4}, 93079},
                         Row{{100000, 0, 0, 0}, 2147483647}, Row{{-100000, 0, 0, 0}, -2147483647 - 1}}) {
    DBLKWriter w(nullptr, 0);
    WriteTimeCode(w, row.code);
    w.WriteGroup();
    DBLK block(w.GetBlock());
    DBREAD reader(block);
    EXPECT_EQ(ReadTimeCodeFrames(&reader), row.frames) << row.code.hours << ":" << row.code.frames;
    // The writer's block is engine memory that the test frees itself, after the reader is done
    // with it.
    EngineFree(w.GetBlock());
  }
  EXPECT_NEAR(DecibelsToPercent(-6.0f), 50.12f, 0.01f);
  EXPECT_FLOAT_EQ(DecibelsToPercent(0.0f), 100.0f);
}

// Speech at the end of the sequence ------------------------------------------------------------------

enum class SequenceEnd { PlayedToTheEnd, SkippedByThePlayer, EndedByMessage };

// One way of ending the sequence together with the event's own stop setting, and whether the
// speech is expected to be cut off.
struct SpeechEndCase {
  const char* label;
  bool stopAtEnd;
  SequenceEnd end;
  bool stopped;
};

class CutSpeechEndTest : public CutSoundTest, public testing::WithParamInterface<SpeechEndCase> {
 protected:
  // Released, pressed and released again from frame 10 on: the list finishes, then ends.
  void SkipByThePlayer() {
    actions->active.clear();
    PastFrame(10.0f);
    actions->active = {"DropCutSequence"};
    PastFrame(11.0f);
    actions->active.clear();
    PastFrame(12.0f);
    // Finished and ended are two steps: the release at frame 12 finishes the list, and the update
    // after it stops the run.
    ASSERT_TRUE(ListOf("Cut")->IsFinished());
    PastFrame(13.0f);
    ASSERT_FALSE(ListOf("Cut")->IsRunning());
  }
};

TEST_P(CutSpeechEndTest, SpeechOutlivesASequencePlayedToItsEndUnlessItStopsAtTheEnd) {
  const SpeechEndCase& row = GetParam();
  CutStage stage;
  LoadCut(stage,
          {Speech({.speech = hello, .at = {0, 0, 0, 5}, .subtitle = true, .stopAtEnd = row.stopAtEnd})});
  auto* speech = Event<ZLIST_CutSequenceCharacterSound>("CutSequenceCharacterSound");
  Start();
  PastFrame(5.0f);
  // The id is kept here because the check at the end must find the sound even if the event has let
  // go of it.
  const u32 id = speech->GetSound();
  ASSERT_NE(Record(id), nullptr) << log.text();
  ASSERT_EQ(g_subtitles.size(), 1u);
  switch (row.end) {
    case SequenceEnd::PlayedToTheEnd:
      RunToTheEnd();
      break;
    case SequenceEnd::SkippedByThePlayer:
      SkipByThePlayer();
      break;
    case SequenceEnd::EndedByMessage:
      Send(Find("Cut"), "CutSequence_End", 0);
      ASSERT_FALSE(ListOf("Cut")->IsRunning());
      break;
  }
  EXPECT_EQ(Record(id) == nullptr, row.stopped);
  // If the speech was not stopped, the last entry is still its text, so the subtitle is neither
  // cleared early nor left behind.
  EXPECT_EQ(g_subtitles.back() == "clear", row.stopped);
  EXPECT_TRUE(speech->EndedEarly()) << "the next run starts over";
}

// Speech goes on in one row alone, where the sequence is played out and the event does not stop at
// the end. A skip or an end message stops it whatever the setting.
INSTANTIATE_TEST_SUITE_P(
    Ends, CutSpeechEndTest,
    testing::Values(SpeechEndCase{"PlayedToTheEnd", false, SequenceEnd::PlayedToTheEnd, false},
                    SpeechEndCase{"PlayedToTheEndWithStopAtEnd", true, SequenceEnd::PlayedToTheEnd, true},
                    SpeechEndCase{"SkippedByThePlayer", false, SequenceEnd::SkippedByThePlayer, true},
                    SpeechEndCase{"SkippedWithStopAtEnd", true, SequenceEnd::SkippedByThePlayer, true},
                    SpeechEndCase{"EndedByMessage", false, SequenceEnd::EndedByMessage, true}),
    [](const testing::TestParamInfo<SpeechEndCase>& info) { return info.param.label; });

TEST_F(CutSoundTest, TheSpeechSwitchFollowsWhetherTheEventNamesASound) {
  CutStage stage;
  // Both events have mode 1. The one without a sound at frame 5 switches speech off, the one
  // naming a sound at frame 10 switches it on, and the sound itself is not played.
  LoadCut(stage, {Speech({.speech = 0, .at = {0, 0, 0, 5}, .mode = 1}),
                  Speech({.speech = hello, .at = {0, 0, 0, 10}, .mode = 1})});
  ASSERT_NE(Guard(), nullptr);
  Start();
  PastFrame(5.0f);
  EXPECT_FALSE(Guard()->IsSpeechEnabled());
  PastFrame(10.0f);
  EXPECT_TRUE(Guard()->IsSpeechEnabled());
  EXPECT_EQ(Event<ZLIST_CutSequenceCharacterSound>("CutSequenceCharacterSound")->GetSound(), 0u)
      << "the switch plays nothing";
}

TEST_F(CutSoundTest, SpeechOfAnObjectThatIsNoCharacterIsAPositionalSpeechSound) {
  CutStage stage;
  LoadCut(stage, {Speech({.character = "Speaker", .speech = hum, .at = {0, 0, 0, 5}, .volume = 80.0f})});
  Start();
  PastFrame(5.0f);
  ZSoundObject* record =
      Record(Event<ZLIST_CutSequenceCharacterSound>("CutSequenceCharacterSound")->GetSound());
  ASSERT_NE(record, nullptr) << log.text();
  EXPECT_EQ(record->type, 2);
  // Both flags are masked together, so this also checks that the occlusion flag is not set.
  EXPECT_EQ(record->flags & (SOUNDFLAG_SKIPOUTSIDE | SOUNDFLAG_OCCLUDABLE), SOUNDFLAG_SKIPOUTSIDE);
  EXPECT_FLOAT_EQ(record->volume, 80.0f) << "a positive volume is a percentage";
}

TEST_F(CutSoundTest, ASpeechVolumeOrRangeThatIsNotFiniteWritesNothing) {
  CutStage stage;
  LoadCut(stage, {Speech({.character = "Speaker", .speech = hum, .at = {0, 0, 0, 5}, .range = NAN}),
                  Speech({.character = "Speaker", .speech = hum, .at = {0, 0, 0, 5}, .volume = INFINITY})});
  Start();
  PastFrame(5.0f);
  int checked = 0;
  // The two events share a name, so they are taken from the list's table by index, each with its
  // own record.
  for (int i = 0; i < ListOf("Cut")->GetEventCount(); ++i) {
    auto* speech = dynamic_cast<ZLIST_CutSequenceCharacterSound*>(ListOf("Cut")->GetEvent(i));
    ZSoundObject* record = speech ? Record(speech->GetSound()) : nullptr;
    if (!record) continue;
    ++checked;
    EXPECT_TRUE(std::isfinite(record->volume));
    EXPECT_TRUE(std::isfinite(record->minDistance));
    EXPECT_TRUE(std::isfinite(record->maxDistance));
  }
  // Without this count the test would pass if neither sound had started. It also shows that a NaN
  // range or an infinite volume does not keep the sound from playing.
  EXPECT_EQ(checked, 2);
}

TEST_F(CutSoundTest, WaitingForTheEndOfTheSpeechClearsItsSubtitleThen) {
  CutStage stage;
  LoadCut(stage, {Speech({.speech = hello, .at = {0, 0, 0, 5}, .subtitle = true, .waitForEnd = true})});
  auto* speech = Event<ZLIST_CutSequenceCharacterSound>("CutSequenceCharacterSound");
  Start();
  PastFrame(5.0f);
  EXPECT_EQ(g_subtitles, (std::vector<std::string>{"Hi there||4.0"}));
  EXPECT_STREQ(speech->GetSubtitlePath(), "/Intro/Hello");
  PastFrame(6.0f);
  EXPECT_TRUE(Updating(speech));
  // Stands in for the wave running out, so the test need not step through its four seconds. The
  // next update notices it, clears the subtitle and stops updating.
  Record(speech->GetSound())->timeLeft = 0.0f;
  PastFrame(7.0f);
  EXPECT_FALSE(Updating(speech));
  EXPECT_EQ(g_subtitles.back(), "clear");
}

// Start/stop sounds ------------------------------------------------------------------------------------

class CutStopOnEndTest : public CutSoundTest, public testing::WithParamInterface<bool> {};

TEST_P(CutStopOnEndTest, WithoutAnOutPointTheSoundEndsOnlyWithTheSequenceOrByItself) {
  const bool stopOnEnd = GetParam();
  CutStage stage;
  LoadCut(
      stage,
      {StartStop(
          {.start = {0, 0, 0, 5}, .sound = hum, .emitter = "Speaker", .type = 0, .stopOnEnd = stopOnEnd})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  // An out time of zero means no out point, not one that lies five frames before the start.
  EXPECT_EQ(event->GetOutPoint(), 0);
  EXPECT_FALSE(Updating(event)) << "no updates before it runs";
  Start();
  PastFrame(5.0f);
  const u32 id = event->GetSound();
  ASSERT_NE(Record(id), nullptr) << log.text();
  EXPECT_TRUE(Updating(event));
  // Long after the start and still before the end at frame 200: the event goes on updating but
  // must not stop the sound itself.
  PastFrame(150.0f);
  ASSERT_NE(Record(id), nullptr) << "no fade-out of its own";
  RunToTheEnd();
  // At the end of the sequence the setting alone decides. If the sound is left playing, the event
  // keeps updating until the sound is over, which the last part brings about.
  EXPECT_EQ(Record(id) == nullptr, stopOnEnd);
  if (stopOnEnd) return;
  // Left playing, it ends by itself.
  Record(id)->timeLeft = 0.0f;
  FrameAt(TimeOfFrame(201.0f));
  EXPECT_FALSE(Updating(event));
}

INSTANTIATE_TEST_SUITE_P(StopOnEndOrNot, CutStopOnEndTest, testing::Bool());

TEST_F(CutSoundTest, AFadeInReachesFullGainAtItsLengthAndTheFadeOutEndsTheSound) {
  CutStage stage;
  // From frame 2: a 25-frame fade-in, the out point 48 frames on, a 10-frame fade-out.
  LoadCut(stage, {StartStop({.start = {0, 0, 0, 2},
                             .out = {0, 0, 2, 0},
                             .fadeIn = {0, 0, 1, 0},
                             .fadeOut = {0, 0, 0, 10},
                             .sound = hum,
                             .emitter = "Speaker"})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  EXPECT_EQ(event->GetFrame(), 2);
  // The out time of two seconds is frame 50 of the sequence; less the start at 2 this leaves 48.
  EXPECT_EQ(event->GetOutPoint(), 48);
  EXPECT_EQ(event->GetFadeInLength(), 25);
  EXPECT_FLOAT_EQ(event->GetFadeInRate(), 1.0f / 25.0f);
  EXPECT_FLOAT_EQ(event->GetFadeOutRate(), 0.1f);
  Start();
  // The event runs in the update that passes frame 2; its frames count from that update.
  const ZTime start = TimeOfFrame(2.0f) + 1;
  FrameAt(start);
  const u32 id = event->GetSound();
  ASSERT_NE(Record(id), nullptr) << log.text();
  EXPECT_EQ(Record(id)->volumeFactor, 0.0f);
  // Halfway through the fade-in, 12.5 of 25 frames, the gain is 0.5.
  FrameAt(start + TimeOfFrame(12.5f));
  EXPECT_NEAR(Record(id)->volumeFactor, 0.5f, 0.01f);
  FrameAt(start + TimeOfFrame(24.9f));
  EXPECT_LT(Record(id)->volumeFactor, 1.0f);
  FrameAt(start + TimeOfFrame(25.2f));
  EXPECT_EQ(Record(id)->volumeFactor, 1.0f) << "full gain once the fade-in is over";
  FrameAt(start + TimeOfFrame(40.0f));
  EXPECT_EQ(Record(id)->volumeFactor, 1.0f);
  // Five frames past the out point at 48, half of the 10-frame fade-out is over. It ends at 58, so
  // the update at 58.5 finds the sound stopped.
  FrameAt(start + TimeOfFrame(53.0f));
  EXPECT_NEAR(Record(id)->volumeFactor, 0.5f, 0.01f);
  FrameAt(start + TimeOfFrame(58.5f));
  EXPECT_EQ(Record(id), nullptr) << "stopped after the fade-out";
  EXPECT_FALSE(Updating(event));
}

TEST_F(CutSoundTest, AFadeOfLengthZeroIsNoFade) {
  CutStage stage;
  LoadCut(stage,
          {StartStop({.start = {0, 0, 0, 2}, .out = {0, 0, 1, 0}, .sound = hum, .emitter = "Speaker"})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  // A length of zero gives a rate of zero rather than one divided by zero, and the gain must stay
  // finite from the first update on.
  EXPECT_EQ(event->GetFadeInRate(), 0.0f);
  EXPECT_EQ(event->GetFadeOutRate(), 0.0f);
  Start();
  const ZTime start = TimeOfFrame(2.0f) + 1;
  FrameAt(start);
  const u32 id = event->GetSound();
  ASSERT_NE(Record(id), nullptr) << log.text();
  const float gain = Record(id)->volumeFactor;
  EXPECT_TRUE(std::isfinite(gain));
  // The out point is 25 - 2 = 23 frames after the start, so the sound still plays at 22 and is
  // gone at 23.5.
  FrameAt(start + TimeOfFrame(22.0f));
  EXPECT_EQ(Record(id)->volumeFactor, gain) << "no fade-in";
  FrameAt(start + TimeOfFrame(23.5f));
  EXPECT_EQ(Record(id), nullptr) << "stopped at the out point";
}

TEST_F(CutSoundTest, ARampMovesThePitchByItsStepEachFrameAndSetsTheDecibelVolume) {
  CutStage stage;
  LoadCut(stage, {StartStop({.start = {0, 0, 0, 2},
                             .ramp = Ramp{{0, 0, 0, 0}, {0, 0, 0, 10}, -6.0f, 105},
                             .mode = 0,
                             .sound = hum,
                             .emitter = "Speaker"})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  EXPECT_EQ(event->GetRampLength(), 10);
  // 105 / 10 is 10 in whole numbers. Ten steps therefore end at 100, not at the target of 105, as
  // the last check shows.
  EXPECT_EQ(event->GetRampStep(), 10) << "integer division";
  Start();
  const ZTime start = TimeOfFrame(2.0f) + 1;
  FrameAt(start);
  const u32 id = event->GetSound();
  ASSERT_NE(Record(id), nullptr) << log.text();
  EXPECT_NEAR(Record(id)->volume, 50.1f, 0.05f);
  // The pitch follows the frames that have passed, not the number of updates: a single update
  // three frames on gives 3 x 10 = 30.
  FrameAt(start + TimeOfFrame(3.0f));
  EXPECT_EQ(Record(id)->pitch, 30);
  FrameAt(start + TimeOfFrame(4.0f));
  EXPECT_EQ(Record(id)->pitch, 40) << "one step a frame";
  FrameAt(start + TimeOfFrame(20.0f));
  EXPECT_EQ(Record(id)->pitch, 100) << "the ramp ends at its length";
}

TEST_F(CutSoundTest, ARampTargetWithoutARampSetsThePitchAtTheStart) {
  CutStage stage;
  // The ramp starts and ends on the same frame, so its length is 0 and there is no step to divide
  // for. The pitch takes the target of -300 at once.
  LoadCut(stage, {StartStop({.start = {0, 0, 0, 2},
                             .ramp = Ramp{{0, 0, 0, 5}, {0, 0, 0, 5}, 1.0f, -300},
                             .sound = hum,
                             .emitter = "Speaker"})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  EXPECT_EQ(event->GetRampLength(), 0);
  EXPECT_EQ(event->GetVolume(), 0.0f) << "a positive level sets no volume";
  Start();
  PastFrame(2.0f);
  ZSoundObject* record = Record(event->GetSound());
  ASSERT_NE(record, nullptr) << log.text();
  EXPECT_EQ(record->pitch, -300);
}

// Where a start/stop sound plays: positional at an emitter, or once without a place. A character
// speaks through its head only: the event plays it only without a place.
struct PlaceCase {
  const char* label;
  s32 mode;
  const char* emitter;
  bool plays;
};

// Mode 0 plays the sound in the scene at its emitter, mode 1 plays it once without a place.
class CutSoundPlaceTest : public CutSoundTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(CutSoundPlaceTest, TheModeAndTheEmitterDecideWhetherTheSoundPlays) {
  const PlaceCase& row = GetParam();
  CutStage stage;
  LoadCut(stage,
          {StartStop({.start = {0, 0, 0, 2}, .mode = row.mode, .sound = hum, .emitter = row.emitter})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  Start();
  PastFrame(2.0f);
  ZSoundObject* record = Record(event->GetSound());
  // Rows that expect no sound end after this check, as there is no record to look at.
  ASSERT_EQ(record != nullptr, row.plays) << log.text();
  if (!record) return;
  EXPECT_FALSE(record->flags & SOUNDFLAG_OCCLUDABLE);
  EXPECT_TRUE(record->flags & SOUNDFLAG_SKIPOUTSIDE) << "the listener is in the default room";
}

// Two rows stay silent, both positional: one at the character and one without an emitter. With
// mode 1 the same two emitters do play.
INSTANTIATE_TEST_SUITE_P(Places, CutSoundPlaceTest,
                         testing::Values(PlaceCase{"PositionalAtAnObject", 0, "Speaker", true},
                                         PlaceCase{"OnceAtAnObject", 1, "Speaker", true},
                                         PlaceCase{"PositionalAtACharacter", 0, "Guard", false},
                                         PlaceCase{"OnceAtACharacter", 1, "Guard", true},
                                         PlaceCase{"PositionalWithoutEmitter", 0, "", false},
                                         PlaceCase{"OnceWithoutEmitter", 1, "", true}),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.label; });

TEST_F(CutSoundTest, ASubtitleSoundShowsTheLocaleTextOfItsBankNameAndClearsItAtTheEnd) {
  CutStage stage;
  // The first sound is the one heard, and the second supplies the subtitle: the hum has no locale
  // text of its own, so the text can come from nowhere but the hello wave.
  LoadCut(
      stage,
      {StartStop({.start = {0, 0, 0, 2}, .sound = hum, .sound2 = hello, .emitter = "Speaker", .type = 2})});
  auto* event = Event<ZLIST_CutSequenceSoundStartStop>("CutSequenceSoundStartStop");
  Start();
  PastFrame(2.0f);
  EXPECT_STREQ(event->GetSubtitlePath(), "/Intro/Hello") << "the path comes from the second sound";
  EXPECT_EQ(g_subtitles, (std::vector<std::string>{"Hi there||4.0"}));
  EXPECT_TRUE(event->IsSubtitleShown());
  ZSoundObject* record = Record(event->GetSound());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, 2);
  EXPECT_FALSE(record->flags & SOUNDFLAG_LOOPING);
  RunToTheEnd();
  // The whole list is compared, so a second clear or a repeated text would fail as well.
  EXPECT_EQ(g_subtitles, (std::vector<std::string>{"Hi there||4.0", "clear"}));
  EXPECT_FALSE(event->IsSubtitleShown());
}

TEST_F(CutSoundTest, WithoutALocaleTextOrADisplayNoSubtitleShows) {
  CutStage stage;
  // Two reasons for showing nothing: the hum has no locale text, and the hello wave has one but
  // finds no display once "rOSD" is 0.
  LoadCut(stage, {StartStop({.start = {0, 0, 0, 2}, .sound = hum, .emitter = "Speaker", .type = 2}),
                  Speech({.speech = hello, .at = {0, 0, 0, 4}, .subtitle = true})});
  // Must follow LoadCut, which sets the display's reference.
  database->GetSceneCom()->SetIntTyped("rOSD", 0, COMTYPE_GEOMREF);
  Start();
  PastFrame(4.0f);
  EXPECT_TRUE(g_subtitles.empty());
  RunToTheEnd();
  EXPECT_TRUE(g_subtitles.empty()) << "nothing shown, nothing cleared";
}

// Sounds at emitters ---------------------------------------------------------------------------------

TEST_F(CutSoundTest, ASoundPlaysAtItsEmitterAndStopsWithTheSequence) {
  CutStage stage;
  LoadCut(stage, {Sound(5, hum, "Speaker", "")});
  auto* event = Event<ZLIST_CutSequenceSound>("CutSequenceSound");
  Start();
  PastFrame(5.0f);
  const u32 id = event->GetSound();
  ZSoundObject* record = Record(id);
  ASSERT_NE(record, nullptr) << log.text();
  // The sound is attached to the parent of the emitter, not to the emitter itself.
  EXPECT_EQ(record->parent, Ref(Find("Speaker")->GetParent()));
  RunToTheEnd();
  EXPECT_EQ(Record(id), nullptr);
  EXPECT_EQ(event->GetSound(), 0u);
}

// The reference and the name choose how the event looks for its emitter. In the warning "%u"
// stands for a reference that is known only when the test runs.
struct EmitterCase {
  const char* label;
  const char* emitter;
  const char* name;
  const char* warning;
};

class CutEmitterWarningTest : public CutSoundTest, public testing::WithParamInterface<EmitterCase> {};

TEST_P(CutEmitterWarningTest, ASoundWithoutItsEmitterWarnsNamingTheFrame) {
  const EmitterCase& row = GetParam();
  CutStage stage;
  stage.Object("Gone");
  LoadCut(stage, {Sound(7, hum, row.emitter, row.name)});
  // A reference that no longer names anything: its object is gone before the sequence runs.
  const u32 gone = Ref(Find("Gone"));
  // The object is removed after the load, so the event still holds its reference; the number is
  // noted first, as the warning prints it.
  ZBaseGeom* node = Find("Gone")->GetNode();
  node->Delete();
  node->Release();
  Start();
  PastFrame(7.0f);
  std::string expected = row.warning;
  // One row has the placeholder; the other two texts are compared as they stand.
  if (size_t at = expected.find("%u"); at != std::string::npos) expected.replace(at, 2, std::to_string(gone));
  EXPECT_TRUE(log.Contains(expected)) << log.text();
  EXPECT_EQ(Event<ZLIST_CutSequenceSound>("CutSequenceSound")->GetSound(), 0u);
}

// The texts must match the log to the letter, including the missing space after "(frame 7)". With
// neither reference nor name, the warning gives the name of the sequence, "Cut", instead of an
// emitter.
INSTANTIATE_TEST_SUITE_P(
    Emitters, CutEmitterWarningTest,
    testing::Values(
        EmitterCase{"GoneReference", "Gone", "",
                    "WARNING: Emitter %u CutSequence sound (frame 7)not found in duplicate list"},
        EmitterCase{"UnknownName", "", "Ghost",
                    "WARNING: Emitter Ghost for CutSequence sound (frame 7)not found or not defined."},
        EmitterCase{"NoEmitter", "", "",
                    "WARNING: Emitter for CutSequence sound Cut (frame 7)not found or not defined."}),
    [](const testing::TestParamInfo<EmitterCase>& info) { return info.param.label; });

// Sound-module settings -------------------------------------------------------------------------------

TEST_F(CutSoundTest, TheSoundGraphIsSuspendedWhileTheSequenceRuns) {
  CutStage stage;
  // The block says frame 40, yet the event reports frame 0: the graph must be suspended from the
  // very start of the sequence.
  LoadCut(stage, {InRoot(40)});
  GraphWriter graph;
  graph.rooms = {{0, 0}};
  const std::vector<u8> block = graph.Block();
  // The graph is copied into memory from the engine's allocator before it is handed to the sound
  // module.
  auto* data = static_cast<u8*>(EngineAlloc(block.size()));
  std::memcpy(data, block.data(), block.size());
  sound->InstallSoundGraph(data, s32(block.size()));
  ASSERT_NE(sound->GetSoundGraph(), nullptr);
  EXPECT_EQ(Event<CCutSequenceEvent>("CutSequenceSoundInRoot")->GetFrame(), 0) << "it runs at frame 0";
  EXPECT_FALSE(sound->GetSoundGraph()->GetSuspend());
  Start();
  EXPECT_TRUE(sound->GetSoundGraph()->GetSuspend());
  RunToTheEnd();
  EXPECT_FALSE(sound->GetSoundGraph()->GetSuspend());
}

TEST_F(CutSoundTest, TheCutSceneEnvironmentHoldsForItsFramesAndGoesBackToZero) {
  CutStage stage;
  LoadCut(stage, {Environment(5, 10, 7)});
  auto* event = Event<ZLIST_CutSequenceSoundEnvironment>("CutSequenceSoundEnvironment");
  EXPECT_FALSE(Updating(event));
  Start();
  EXPECT_EQ(sound->GetCutSceneEnvironment(), 0u);
  // The event starts in the update just past frame 5, and its length is measured from that update,
  // so the later times are added to this one.
  const ZTime start = TimeOfFrame(5.0f) + 1;
  FrameAt(start);
  EXPECT_EQ(sound->GetCutSceneEnvironment(), 7u);
  FrameAt(start + TimeOfFrame(9.5f));
  EXPECT_EQ(sound->GetCutSceneEnvironment(), 7u);
  FrameAt(start + TimeOfFrame(10.0f));
  EXPECT_EQ(sound->GetCutSceneEnvironment(), 0u);
  EXPECT_FALSE(Updating(event));
}

TEST_F(CutSoundTest, TheAttenuationWindowKeepsItsFactorAndIsDoneAfterItsEnd) {
  CutStage stage;
  LoadCut(stage, {Attenuation(10.7f, 5.0f, 3.0f, 6.0f)});
  auto* event = Event<ZLIST_CutSequenceSoundFXAttenuation>("CutSequenceSoundFXAttenuation");
  // The fraction of the start is dropped: 10.7 becomes frame 10. The factor is 10^(-6/20), about
  // 0.501.
  EXPECT_EQ(event->GetFrame(), 10);
  EXPECT_NEAR(event->GetAttenuation(), 0.501f, 0.001f);
  Start();
  const ZTime start = TimeOfFrame(10.0f) + 1;
  FrameAt(start);
  EXPECT_FALSE(event->IsDone());
  FrameAt(start + TimeOfFrame(4.9f));
  EXPECT_FALSE(event->IsDone());
  FrameAt(start + TimeOfFrame(5.2f));
  // The window ends 5 frames after the start: still open at 4.9, done at 5.2, and the event asks
  // for no more updates.
  EXPECT_TRUE(event->IsDone());
  EXPECT_FALSE(Updating(event));
}

// Saved records ---------------------------------------------------------------------------------------

struct SavedCase {
  const char* className;
  const char* shortName;
  size_t bytes;
};

class CutSoundSaveTest : public CutSoundTest, public testing::WithParamInterface<SavedCase> {};

TEST_P(CutSoundSaveTest, AnEventLoadsItsSavedRecordBackToTheSameBytes) {
  const SavedCase& row = GetParam();
  CutStage stage;
  LoadCut(stage, {Sound(2, hum, "Speaker", ""), InRoot(0), Environment(2, 50, 3),
                  Attenuation(2.0f, 50.0f, 1.0f, 3.0f),
                  StartStop({.start = {0, 0, 0, 2},
                             .out = {0, 0, 4, 0},
                             .fadeIn = {0, 0, 1, 0},
                             .fadeOut = {0, 0, 0, 5},
                             .ramp = Ramp{{0, 0, 0, 1}, {0, 0, 0, 9}, -3.0f, 80},
                             .mode = 0,
                             .sound = hum,
                             .emitter = "Speaker"}),
                  Speech({.speech = hello, .at = {0, 0, 0, 2}})});
  Start();
  // The events starting at frame 2 have run by now, so the records hold values from a running
  // sequence and not just the initial ones.
  PastFrame(3.0f);
  ZEventBase* event = Find("Cut")->FindEvent(row.shortName);
  ASSERT_NE(event, nullptr);
  const std::vector<u8> saved =
      SavedBytes([&](ZSaveGame* writer) { EXPECT_TRUE(event->SaveState(writer)); }, SAVEBUFFER_EVENTSDATA);
  EXPECT_EQ(saved.size(), row.bytes);
  // The copy is made on another geom and is given no properties, so what it saves again must come
  // from the loaded record or from its defaults.
  ZEventBase* copy = Find("Speaker")->CreateEvent(row.className, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(LoadStateRecord(copy, saved));
  // Comparing bytes covers each saved field without naming it, and shows that loading and saving
  // use the same order.
  EXPECT_EQ(SavedBytes([&](ZSaveGame* writer) { copy->SaveState(writer); }, SAVEBUFFER_EVENTSDATA), saved);
}

// The sizes fix the layout of the saved records: a field added to or taken from an event's state
// shows up here and has to be matched by its loading code.
INSTANTIATE_TEST_SUITE_P(
    Events, CutSoundSaveTest,
    testing::Values(SavedCase{"ZLIST_CutSequenceSound", "CutSequenceSound", 8},
                    SavedCase{"ZLIST_CutSequenceSoundInRoot", "CutSequenceSoundInRoot", 4},
                    SavedCase{"ZLIST_CutSequenceSoundStartStop", "CutSequenceSoundStartStop", 48},
                    SavedCase{"ZLIST_CutSequenceSoundEnvironment", "CutSequenceSoundEnvironment", 8},
                    SavedCase{"ZLIST_CutSequenceSoundFXAttenuation", "CutSequenceSoundFXAttenuation", 9},
                    SavedCase{"ZLIST_CutSequenceCharacterSound", "CutSequenceCharacterSound", 4}),
    [](const testing::TestParamInfo<SavedCase>& info) { return info.param.shortName; });

}  // namespace
