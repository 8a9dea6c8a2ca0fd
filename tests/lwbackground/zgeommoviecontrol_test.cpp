// The story film: cuts in order, the intro's rules for skipping and its sound streams, subtitles on
// the film's frame clock, and the hand-over to the next scene.
#include "LWBackground/zgeommoviecontrol.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zsaydialogrecord.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "tests/lwbackground/movietestsupport.h"

namespace {

// Notes the dialogue records it is told ("say <frames> <locale id>"), as the subtitle line reads them.
class SayDialogProbe : public ZRoutineBase {
 public:
  // Anything other than Msg_SayDialog passes without a note. The text goes into the shared
  // g_sceneCalls, and "say without record" begins with "say " as well, so Says also returns a
  // message whose data held no record.
  int OnMessage(u16 message, uword data) override {
    if (message != EngineMessageId("Msg_SayDialog")) return 0;
    const ZSayDialogRecord* record = ZMsgRecord<const ZSayDialogRecord>::From(data);
    g_sceneCalls.push_back(record ? "say " + std::to_string(record->frames) + " " +
                                        std::to_string(record->localeId)
                                  : "say without record");
    return 0;
  }
};

}  // namespace

ZROUT_CLASSINFO(SayDialogProbe, "SayDialogProbe", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// The wake time itself is still too early, so one tick past the delay is the first moment at which
// the film starts.
constexpr ZTime Started = ZGEOM_MovieControl::StartDelay + 1;

// Loads a film and plays the part of its cuts: LoadFilm comes first, then EndCut, AddSubtitle and
// Send drive the film by message, and Tick lets time-driven work happen. The film pointer belongs
// to one loaded scene and must be fetched again after a restore.
class MovieControlTest : public MovieTest {
 protected:
  // A film of the cuts in the scene of that name, started (cut 0 playing).
  void LoadFilm(int cuts, const std::string& scene = "Story", const FilmProps& props = {}) {
    CutStage stage;
    StageFilm(stage, cuts, props);
    stage.Routines("Dialog", {Bare("SayDialogProbe")});
    // Written before the film runs, since the hand-over loads it by name. ExpectHandedOver looks
    // for its geom "Nothing".
    WriteEmptyScene("Next");
    LoadScene(stage.Scene(), scene);
    film = RoutineOf<ZGEOM_MovieControl>("Film", "MovieControl");
    // The ASSERT macros return from the function they stand in, so this helper has to return void.
    ASSERT_NE(film, nullptr) << log.text();
    filmRef = RefOf("Film");
    Tick(Started);
    ASSERT_TRUE(film->IsStarted());
  }
  // The cut answers that it has ended, as a cut sequence does.
  void EndCut(ZTime time) {
    // Only the clock is set here, so whatever the film does next comes from the message and not
    // from an update. A wait that begins with the message counts from this time.
    system->SetEngineTime(time);
    Send(Find("Film"), "CutSequence_End", 0);
  }
  void AddSubtitle(s32 frame, u32 a, u32 b) {
    // The record and its wrapper are locals that must live until Send returns. The value a arrives
    // as the dialogue's frames and b as its locale id, so (50, 1, 2) is later heard as "say 1 2".
    const ZAddSubtitleRecord record = {frame, a, b};
    ZMsgRecord<const ZAddSubtitleRecord> sent(&record);
    Send(Find("Film"), "AddSubtitle", sent.Data());
  }
  // The film's scene is gone and the next one, when named, runs: the requests were carried out.
  void ExpectHandedOver(const char* next) {
    // The clock, multiplier and load bar are checked before the Tick because the film gives them
    // back as it ends, not when the next scene arrives.
    EXPECT_FALSE(system->IsFixedTimeStep());
    EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
    const float* bar = system->GetLoadBarRect();
    EXPECT_EQ(std::vector<float>(bar, bar + 4), std::vector<float>(4, 0.0f));
    Tick(50000);
    if (next) {
      EXPECT_NE(Find("Nothing"), nullptr) << log.text();
      // Depth 1 means the film's scene was taken off the stack; 2 would mean that Next was merely
      // laid over it.
      EXPECT_EQ(database->GetSceneStackDepth(), 1);
    } else {
      EXPECT_EQ(database->GetRootGroup(), nullptr);
      EXPECT_EQ(database->GetSceneStackDepth(), 0);
    }
  }

  // The dialogue records the receiver was told since the last call.
  std::vector<std::string> Says() {
    std::vector<std::string> says;
    // TakeCalls empties the shared list, so calls of other kinds are dropped here too. Tests call
    // Says once without using the result to discard earlier notes.
    for (std::string& call : TakeCalls()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (call.rfind("say ", 0) == 0) says.push_back(std::move(call));
    }
    return says;
  }
  bool IsHidden(const char* name) { return Find(name)->GetNode()->Has(ZBaseGeom::Hidden); }

  ZGEOM_MovieControl* film = nullptr;
  u32 filmRef = 0;
};

TEST_F(MovieControlTest, TheSecondInitialisationHoldsThePlainClockAndBlackensBothBuffers) {
  CutStage stage;
  StageFilm(stage, 1);
  LoadScene(stage.Scene(), "Story");
  EXPECT_TRUE(system->IsFixedTimeStep());
  // Presenting swaps the buffers, so clearing and presenting twice leaves neither one with an old
  // picture.
  EXPECT_EQ(device->notes, (std::vector<std::string>{"viewport 0 0 640 480", "clear 3 0", "present",
                                                     "clear 3 0", "present"}));
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("MovieControl", &published);
  EXPECT_EQ(u32(published), RefOf("Film"));
  EXPECT_TRUE(system->GetInputActions()->FindActionMap(ZGEOM_MovieControl::ActionMapName));
}

TEST_F(MovieControlTest, TheFilmStartsAfterTwoSecondsWithTheFirstCutAndOnlyItsCompanionShown) {
  CutStage stage;
  StageFilm(stage, 3);
  LoadScene(stage.Scene(), "Story");
  film = RoutineOf<ZGEOM_MovieControl>("Film", "MovieControl");
  Tick(ZGEOM_MovieControl::StartDelay);
  EXPECT_FALSE(film->IsStarted()) << "only later than the wake time";
  EXPECT_TRUE(HeardBy("Cut0").empty());
  Tick(Started);
  EXPECT_TRUE(Hears("Cut0", "CutSequence_Start", RefOf("Film")));
  EXPECT_TRUE(Hears("Comp0", "Activate", 0));
  EXPECT_FALSE(IsHidden("Comp0"));
  EXPECT_TRUE(IsHidden("Comp1"));
  EXPECT_TRUE(IsHidden("Comp2"));
  // The next cut starts while the message is handled: no Tick stands between the end of cut 0 and
  // the checks on cut 1.
  EndCut(Started + 100);
  EXPECT_TRUE(Hears("Cut1", "CutSequence_Start", RefOf("Film")));
  EXPECT_TRUE(Hears("Comp1", "Activate", 0));
  EXPECT_TRUE(IsHidden("Comp0"));
  EXPECT_FALSE(IsHidden("Comp1"));
}

TEST_F(MovieControlTest, SoundReadyStartsTheFilmBeforeItsWakeTime) {
  CutStage stage;
  StageFilm(stage, 1);
  LoadScene(stage.Scene(), "Story");
  Tick(100);
  Send(Find("Film"), "msg_SoundReady", 0);
  EXPECT_TRUE(Hears("Cut0", "CutSequence_Start", RefOf("Film")));
}

// How the intro's third cut begins once the streams were switched.
enum class StreamStart { AfterTwoSeconds, AtSoundReady };

class IntroTest : public MovieControlTest, public testing::WithParamInterface<StreamStart> {};

// Both parameters share every step up to the stream wait and differ only in what ends it, a
// timeout or msg_SoundReady.
TEST_P(IntroTest, TheIntroGuardsItsFirstCutEndsTheSecondThroughItsCutAndWaitsForTheStreamBeforeTheThird) {
  LoadFilm(3, "LW-Intro");
  ASSERT_TRUE(film->IsIntro());
  ReleaseEscape(Started + 10);
  EXPECT_EQ(film->GetCurrentCut(), 0) << "the first cut cannot be skipped";
  EXPECT_TRUE(HeardBy("Cut1").empty());

  EndCut(Started + 100);
  ASSERT_EQ(film->GetCurrentCut(), 1);
  // A skip in the second cut is passed to the cut itself as CutSequence_End. The film stays on
  // index 1 until the answer, which EndCut(switched) supplies below.
  ReleaseEscape(Started + 110);
  EXPECT_TRUE(Hears("Cut1", "CutSequence_End", filmRef)) << testing::PrintToString(HeardBy("Cut1"));
  EXPECT_EQ(film->GetCurrentCut(), 1) << "the film advances when the cut answers";

  // The stream wait is measured from this time, not from the film's start.
  const ZTime switched = Started + 200;
  EndCut(switched);
  EXPECT_TRUE(Hears("Stream1", "MSG_SOUNDSEGMENTSTOP", 0));
  EXPECT_TRUE(Hears("Stream2", "MSG_SOUNDSEGMENTSTART", 0));
  EXPECT_TRUE(HeardBy("Cut2").empty());
  ReleaseEscape(switched + 10);
  EXPECT_TRUE(film->IsWaitingForStream()) << "a skip is ignored while waiting";
  EXPECT_EQ(film->GetCurrentCut(), 2);
  if (GetParam() == StreamStart::AfterTwoSeconds) {
    // The same strict bound as at the film's start: exactly StartDelay after the switch is too
    // early, one tick more is enough.
    Tick(switched + ZGEOM_MovieControl::StartDelay);
    EXPECT_TRUE(HeardBy("Cut2").empty());
    Tick(switched + ZGEOM_MovieControl::StartDelay + 1);
  } else {
    // Well inside the two seconds, so only the message can start the cut.
    Tick(switched + 500);
    Send(Find("Film"), "msg_SoundReady", 0);
  }
  EXPECT_TRUE(Hears("Cut2", "CutSequence_Start", filmRef));
  EXPECT_FALSE(film->IsWaitingForStream());
  EXPECT_EQ(HeardBy("Stream1").size(), 1u) << "the switch does not repeat";

  // The film ends in the frame of the release, whose end carries out the requests.
  ReleaseEscape(switched + 3000);
  ExpectHandedOver("Next");
}

INSTANTIATE_TEST_SUITE_P(StreamStarts, IntroTest,
                         testing::Values(StreamStart::AfterTwoSeconds, StreamStart::AtSoundReady));

TEST_F(MovieControlTest, TheIntroIsToldByItsNameInAnyCase) {
  // Lower case with characters on both sides, so the intro is recognised by a part of the scene's
  // name.
  LoadFilm(1, "xlw-intro01");
  EXPECT_TRUE(film->IsIntro());
}

TEST_F(MovieControlTest, EscapeEndsAnotherFilmAtOnceAndLoadsTheNextScene) {
  LoadFilm(3);
  EXPECT_FALSE(film->IsIntro());
  ReleaseEscape(Started + 10);
  // The remaining cuts are neither started nor told to end, unlike in the intro, where the skip
  // goes through the cut.
  EXPECT_TRUE(HeardBy("Cut1").empty());
  ExpectHandedOver("Next");
}

TEST_F(MovieControlTest, StopMovieCutDuringTheFirstCutEndsTheFilm) {
  LoadFilm(3);
  Send(Find("Film"), "StopMovieCut", 0);
  EXPECT_GE(film->GetCurrentCut(), 3);
  ExpectHandedOver("Next");
}

TEST_F(MovieControlTest, TheLastCutsEndLoadsTheNextScene) {
  LoadFilm(2);
  EndCut(Started + 10);
  // After the first of two cuts the film still holds the fixed clock; only the last end releases
  // it.
  EXPECT_TRUE(system->IsFixedTimeStep());
  EndCut(Started + 20);
  ExpectHandedOver("Next");
}

// A game saved while the second cut plays, loaded: the film goes on from that cut with its
// subtitle still to come, on the plain clock, and Escape still skips it.
TEST_F(MovieControlTest, AGameSavedDuringTheFilmGoesOnFromItsCutWithItsKeysAndClock) {
  LoadFilm(3);
  // A subtitle is due when its frame has passed: 51 frames of 40.96 ticks are 2088.96, so it is
  // silent at 2000 and said at 2100. Counting from the second cut's start, 100 ticks later, would
  // make it miss the check at 2100.
  AddSubtitle(50, 1, 2);  // said 2 s after the start
  EndCut(Started + 100);
  ASSERT_EQ(film->GetCurrentCut(), 1);
  SaveAndRestore(Started + 200);
  // Loading builds the scene's objects anew, so the earlier pointer must not be used again.
  film = RoutineOf<ZGEOM_MovieControl>("Film", "MovieControl");
  ASSERT_NE(film, nullptr) << log.text();
  EXPECT_TRUE(film->IsStarted());
  EXPECT_EQ(film->GetCurrentCut(), 1);
  EXPECT_TRUE(film->HoldsClock());
  EXPECT_TRUE(system->IsFixedTimeStep());
  EXPECT_TRUE(film->HoldsActionMap());
  EXPECT_TRUE(system->GetInputActions()->FindActionMap(ZGEOM_MovieControl::ActionMapName));
  Says();
  Tick(Started + 2000);
  EXPECT_TRUE(Says().empty());
  Tick(Started + 2100);
  EXPECT_EQ(Says(), (std::vector<std::string>{"say 1 2"}));
  EndCut(Started + 2200);
  EXPECT_TRUE(Hears("Cut2", "CutSequence_Start", RefOf("Film"))) << "the cut after the saved one";
  ReleaseEscape(Started + 2300);
  ExpectHandedOver("Next");
}

TEST_F(MovieControlTest, AnEmptyNextScenePopsAndRestoresButRequestsNothing) {
  LoadFilm(1, "Story", {.nextScene = ""});
  // Moved away from 1 first, so that the 1.0 found by ExpectHandedOver proves a reset.
  system->SetTimeMultiplier(0.5f);
  EndCut(Started + 10);
  ExpectHandedOver(nullptr);
}

TEST_F(MovieControlTest, AFilmWhoseCutListDoesNotResolveEndsOnTheFirstSkip) {
  // LoadFilm has already asserted that the film started, so without cuts it stays running until
  // something ends it.
  LoadFilm(1, "Story", {.cuts = ""});
  EXPECT_TRUE(HeardBy("Cut0").empty());
  ReleaseEscape(Started + 10);
  ExpectHandedOver("Next");
}

TEST_F(MovieControlTest, SubtitlesArriveInFrameOrderOnePerUpdateOnceTheirFrameHasPassed) {
  LoadFilm(1);
  // Added in the wrong order on purpose: the list is sorted by frame, not by arrival.
  AddSubtitle(10, 75, 1001);
  AddSubtitle(5, 50, 1002);
  ASSERT_EQ(film->GetSubtitleCount(), 2);
  Says();
  // Frame 5 has passed at 6 frames of 1/25 s (0.24 s, 245.76 ticks).
  Tick(Started + 245);
  EXPECT_TRUE(Says().empty());
  Tick(Started + 246);
  EXPECT_EQ(Says(), (std::vector<std::string>{"say 50 1002"}));
  // Frame 10 was due at 11 × 40.96 = 450.56 ticks, so this first update after that says it.
  Tick(Started + 1000);
  EXPECT_EQ(Says(), (std::vector<std::string>{"say 75 1001"})) << "one per update";
  Tick(Started + 2000);
  EXPECT_TRUE(Says().empty());
}

TEST_F(MovieControlTest, TwoSubtitlesDueTogetherTakeTwoUpdatesAndANewOneGoesBeforeItsEquals) {
  LoadFilm(1);
  AddSubtitle(3, 1, 11);
  AddSubtitle(3, 2, 22);
  // The later of two equal frames takes index 0. Both are due at 163.84 ticks, so the two updates
  // below say 22 first and then 11.
  EXPECT_EQ(film->GetSubtitle(0).b, 22u);
  Says();
  Tick(Started + 1000);
  EXPECT_EQ(Says(), (std::vector<std::string>{"say 2 22"}));
  Tick(Started + 1001);
  EXPECT_EQ(Says(), (std::vector<std::string>{"say 1 11"}));
}

TEST_F(MovieControlTest, SubtitlesWithoutAReceiverAreConsumedSilently) {
  LoadFilm(1, "Story", {.dialog = ""});
  AddSubtitle(0, 1, 2);
  Tick(Started + 1000);
  // The index moves on although nobody was told, so a missing receiver does not hold up the list.
  EXPECT_EQ(film->GetNextSubtitle(), 1);
  EXPECT_TRUE(Says().empty());
}

TEST_F(MovieControlTest, ATwentyFirstSubtitleIsDroppedWithAWarningAndIntegerDataAddsNone) {
  LoadFilm(1);
  for (int i = 0; i < ZGEOM_MovieControl::MaxSubtitles; ++i) AddSubtitle(100 + i, 0, u32(i));
  // Frame 1 would sort to the front, so index 0 still holding frame 100 shows that the full list
  // was left untouched.
  AddSubtitle(1, 0, 99);
  EXPECT_EQ(film->GetSubtitleCount(), ZGEOM_MovieControl::MaxSubtitles);
  EXPECT_EQ(film->GetSubtitle(0).frame, 100);
  EXPECT_TRUE(log.Contains("WARNING: MovieControl holds 20 subtitles")) << log.text();
  LoadFilm(1);
  Send(Find("Film"), "AddSubtitle", 12345);
  EXPECT_EQ(film->GetSubtitleCount(), 0);
}

TEST_F(MovieControlTest, LeavingTheSceneAnotherWayGivesBackTheClock) {
  LoadFilm(2);
  system->SetTimeMultiplier(0.25f);
  database->ClearSceneRequests();
  // No cut has ended and nothing was skipped, so the clock and action map must be given back as
  // the scene goes away.
  database->PushSceneRequest("Next");
  Tick(Started + 10);
  ASSERT_NE(Find("Nothing"), nullptr) << log.text();
  EXPECT_FALSE(system->IsFixedTimeStep());
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
  EXPECT_EQ(system->GetInputActions()->FindActionMap(ZGEOM_MovieControl::ActionMapName), nullptr);
}

}  // namespace
