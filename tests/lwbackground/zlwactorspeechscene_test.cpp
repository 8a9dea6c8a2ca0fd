// Game actors speaking in a loaded level: a character control on a group, actors of three teams
// with a sound set of the scene's sound bank (and one without), the player's hero with a HUD that
// records subtitles and squad icons, and a locale with the lines' texts and the speaker's name.
// The engine clock is the test's: the control's table is set up afresh at the clock's start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/charactercontrol.h"
#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tests/audio/soundscenetest.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// A HUD that also notes the subtitles it shows ("speaker|text|seconds"; "-" for no speaker).
class SubtitleOSD : public RecordingOSD {
 public:
  // The time is kept in whole milliseconds so that results compare as exact strings: a 1.5 s line
  // is noted as 1500. A null speaker becomes "-" and an empty one stays empty, which lets a test
  // tell a missing speaker from one whose name was not found.
  void ShowDialogText(const char* speaker, const char* text, float time) override {
    subtitles.push_back(std::string(speaker ? speaker : "-") + "|" + (text ? text : "") + "|" +
                        std::to_string(int(std::lround(time * 1000.0f))));
  }
  std::vector<std::string> subtitles;
};

// The guards' lines: the entry's name in the set, the wave behind it and its length in seconds.
struct Line {
  const char* entry;
  const char* wave;
  float seconds;
};
// The wave paths matter as much as the entry names: the subtitle tests look a line's text up by a
// part of its path. "a/b/c.wav" leads to the locale's leaf "c", while "a/b/x.wav" has no text in
// the locale. The lengths come back as icon and subtitle times, so changing one changes expected
// strings below.
constexpr Line GuardLines[] = {
    {"Guard_Pain", "sp/en/Pain.wav", 2.0f},   {"Guard_Stay", "a/b/c.wav", 1.5f},
    {"Guard_Cover", "a/c.wav", 1.0f},         {"Guard_Alarm", "a/b/x.wav", 1.0f},
    {"Guard_Greeting", "sp/en/Hi.wav", 1.0f}, {"Guard_Inhale", "sp/en/In.wav", 0.5f},
    {"Guard_Exhale", "sp/en/Out.wav", 0.5f},  {"Guard_Obs", "sp/en/Obs.wav", 1.0f},
    {"Guard_01", "sp/en/One.wav", 1.0f},      {"Guard_02", "sp/en/Two.wav", 1.25f},
    {"Guard_12", "sp/en/Twelve.wav", 1.0f}};

// Categories of the lines above.
enum : s32 {
  Pain = 1,
  Inhale = 4,
  Exhale = 5,
  Alarm = 16,
  Generic = 23,
  Obs = 28,
  // No entry above is named for this category; the table test expects it to share Guard_Obs with
  // Obs.
  Grenade = 29,
  Greeting = 31,
  Stay = 34,
  Cover = 35,
  // Numbered line n has category 38 + n: Guard_02 is 40 and Guard_12 is 50.
  LineOne = 39,
  LineTwo = 40,
  LineTwelve = 50
};

// A set with one animation on a single pelvis track. The name must match the FindAnim call of the
// special-move test, and the last frame of 40 matches the loop length that test sets on its job.
std::vector<u8> SpeechAnims() {
  AnimFileBuilder file;
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 40, {0, 90, 0}));
  AnimFileBuilder::SetAnim anim;
  anim.name = "CC_Kick_01";
  anim.lastFrame = 40;
  anim.tracks = {{"Pelvis", pelvis}};
  file.AddSetAnimation(anim);
  return file.Build();
}

// Loads the scene in its constructor and leaves pointers to what the tests need. A fatal gtest
// assertion cannot be used in a constructor, so a failed lookup just leaves a null here and the
// tests begin by asserting the pointers they use.
class SpeechSceneTest : public SceneLoadTest {
 protected:
  // At() counts from this moment and takes a point in time, not a step: At(2.0) sets the clock to
  // (100 + 2) x 1024 = 104448 ticks. It leaves the frame delta alone; tests that need one call
  // SetTimeDelta as well.
  static constexpr double StartSeconds = 100.0;

  SpeechSceneTest() : SpeechSceneTest(true) {}
  // The members' initializers have run by now, so the sound module exists before the scene loads,
  // and the sound bank is ready for Scene() to fill.
  explicit SpeechSceneTest(bool withControl) {
    WriteScene(Scene(withControl), "Speech");
    LoadInOneFrame("Speech");
    system->ClearBusyFlag();
    data = ZLWGameData::Get();
    hero = dynamic_cast<ZPlayer*>(Find("Hero1"));
    guard = Actor("Guard");
    if (Find("Speech"))
      control = dynamic_cast<ZGROUP_CharacterControl*>(Find("Speech")->FindEvent("CharacterControl"));
    // The clock must be at its start before the table is reset, because the waits the tests
    // measure count from the reset. The other way round, they would count from whatever time the
    // load left on the clock.
    At(0.0);
    if (control) control->ResetTable();
    // The HUD is reached through the game data's player slot 0, so both the hero and the recorder
    // are registered there.
    if (data && hero) {
      data->SetHero(0, hero);
      data->SetGameOSD(0, &osd);
    }
    // The actors are tied to the hero by reference here, after the load. The fallback display test
    // undoes this for the guard with SetHeroRef(0).
    for (const char* name : {"Guard", "Medic", "Rookie", "Mute"})
      if (ZLWActor* actor = Actor(name)) actor->SetHeroRef(ZGEOM::RefOf(hero));
  }
  // Some tests switch multiplayer on; clearing it here also covers a test that a failed assertion
  // ended early.
  ~SpeechSceneTest() override { system->MultiplayerMode = 0; }

  // Builds the level's parts in order of need: sounds first, since their ids make up the set, then
  // the set, whose id goes into the actors' properties, and the bank's bytes after both. Without
  // the control, the same actors are written but the group carrying the routine is left out.
  SceneWriter Scene(bool withControl) {
    std::vector<u32> entries;
    for (const Line& line : GuardLines)
      entries.push_back(bank.AddSound(line.entry, bank.AddWave(line.wave, 0, line.seconds), 10.0f, 100.0f));
    guardSet = bank.AddSet("GuardVoices", SOUNDSET_SEQUENTIAL, entries);
    SceneWriter scene;
    if (withControl) {
      const int speech = scene.Add("Speech", TestTypeGroup);
      scene[speech].routines = {{"ZGROUP_CharacterControl", 0.0f}};
    }
    // Puts an actor in a group of its own, named after it. Actor() relies on this when it builds
    // the path: "Guard" is looked up as "GuardGroup\Guard".
    auto actor = [&](const char* name, s32 team, s32 soundSet) {
      const int group = scene.Add(std::string(name) + "Group", TestTypeGroup);
      scene[scene.Add(name, RecordingActor::TypeId, group)].properties =
          ActorBlock({.team = team, .animSet = "Speech.anm", .soundSet = soundSet});
    };
    // Three teams share one set of voices, so differences between these speakers come from the
    // team. Mute is on the guard's team but has sound set 0, which isolates the effect of having
    // no sounds.
    actor("Guard", 1, s32(guardSet));
    actor("Medic", 0, s32(guardSet));
    actor("Rookie", 5, s32(guardSet));
    actor("Mute", 1, 0);
    scene.Add("Hero1", SquadHero::TypeId);
    scene.SetPart("anm", AnimDirectory({{"Speech.anm", SpeechAnims()}}));
    scene.SetPart("snd", bank.Bytes());
    // The leaf "c" is the text of Guard_Stay, and "LW" under "Names" is the key the tests pass for
    // the speaker. Other lines have no text on purpose.
    LocaleNode locale;
    locale.Leaf("c", "Stay down!");
    locale.Node("Names").Leaf("LW", "Lieutenant");
    scene.SetPart("loc", locale.Bytes());
    return scene;
  }

  // Null when the path finds nothing or the object is of another type.
  RecordingActor* Actor(const char* name) {
    return dynamic_cast<RecordingActor*>(Find((std::string(name) + "Group\\" + name).c_str()));
  }
  // The engine clock the seconds after the control's reset.
  void At(double seconds) { system->SetEngineTime(ZTime((StartSeconds + seconds) * 1024.0)); }
  // This is the sound engine's own record, not a copy: EndSpeech() changes the playing sound
  // through it.
  ZSoundObject* Record(u32 soundId) { return sounds.sound->GetSoundObject(soundId); }
  // The set's entry a started sound plays; "" for none.
  std::string EntryOf(u32 soundId) {
    ZSoundObject* record = Record(soundId);
    const char* name = record ? sounds.sound->GetObjectNameByOffset(record->sound) : nullptr;
    return name ? name : "";
  }
  // The actor's line runs out, so the next one may start.
  void EndSpeech(ZLWActor* actor) {
    // Does nothing when the actor has no sound record. The actor keeps the id of the ended line,
    // so GetCurrentSpeech() can still be nonzero afterwards.
    if (ZSoundObject* record = Record(actor->GetCurrentSpeech())) record->timeLeft = 0.0f;
  }
  void PlaceHero(const ZVec3& position) { hero->SetPos(position); }

  TestSoundModule sounds{system};
  SoundBankWriter bank;
  u32 guardSet = 0;
  ZLWGameData* data = nullptr;
  ZPlayer* hero = nullptr;
  RecordingActor* guard = nullptr;
  ZGROUP_CharacterControl* control = nullptr;
  SubtitleOSD osd;
};

TEST_F(SpeechSceneTest, TheTableHoldsTheSetsEntriesAndTheTeamsSpeechClass) {
  ASSERT_TRUE(guard && control) << log.text();
  EXPECT_EQ(guard->GetCharacterControl(), control);
  EXPECT_EQ(guard->GetSpeechTableSize(), ZLWActor::SpeechCategories);
  EXPECT_FALSE(guard->IsSpeechExtended());
  struct Expect {
    s32 category;
    const char* entry;
  };
  // Categories without a sound give an empty name. The numbered lines are empty too, although the
  // set contains them, until one of them is asked for.
  for (const Expect& e : {Expect{Pain, "Guard_Pain"}, Expect{Stay, "Guard_Stay"},
                          Expect{Cover, "Guard_Cover"}, Expect{Grenade, "Guard_Obs"},
                          Expect{Obs, "Guard_Obs"}, Expect{0, ""}, Expect{20, ""}, Expect{LineTwo, ""}}) {
    const char* name = sounds.sound->GetObjectNameByOffset(guard->GetSpeechSound(e.category));
    EXPECT_EQ(std::string(name ? name : ""), e.entry) << "category " << e.category;
  }
  EXPECT_EQ(guard->GetSoundGroup(), SOUNDGROUP_SPEECH);
  EXPECT_EQ(Actor("Medic")->GetSoundGroup(), SOUNDGROUP_EXTRA) << "the player's side";
  EXPECT_EQ(Actor("Mute")->GetSpeechSound(Pain), 0u) << "no sound set";
}

// One line asked of an actor through SpeakCategory: at the seconds after the reset, whether it
// starts.
struct Ask {
  double seconds;
  const char* actor;
  s32 category;
  bool spoken;
};
struct LeaveCase {
  const char* name;
  // Asked in order of the same control, so a line granted early in a case can hold back a later
  // one, even from another actor.
  std::vector<Ask> asks;
};

class SpeechLeaveTest : public SpeechSceneTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SpeechLeaveTest, ActorsSpeakWithTheControlsLeave) {
  ASSERT_TRUE(guard && control) << log.text();
  for (const Ask& ask : GetParam().asks) {
    At(ask.seconds);
    RecordingActor* actor = Actor(ask.actor);
    ASSERT_NE(actor, nullptr);
    // With the previous line ended, a refusal comes from the control and not from a line still
    // running.
    EndSpeech(actor);
    EXPECT_EQ(actor->SpeakCategory(ask.category, false, nullptr) != 0, ask.spoken)
        << ask.actor << " category " << ask.category << " at " << ask.seconds << " s";
  }
}

// The times lie on both sides of a limit. Pain spoken at 2.0 s is refused at 4.5 s, 2.5 s later,
// and granted at 5.0 s, exactly 3 s later. The rookie's pain at 3.0 s is held back by the guard's
// at 2.0 s, while the medic of team 0 may still speak.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechLeaveTest,
    ::testing::Values(
        LeaveCase{"NobodySpeaksInTheFirstSecond", {{0.5, "Guard", Pain, false}, {1.5, "Guard", Pain, true}}},
        LeaveCase{"TeamZeroGreetingWaits24Seconds",
                  {{23.5, "Medic", Greeting, false}, {24.5, "Medic", Greeting, true}}},
        LeaveCase{"PainMayFollowAfterThreeSeconds",
                  {{2.0, "Guard", Pain, true}, {4.5, "Guard", Pain, false}, {5.0, "Guard", Pain, true}}},
        LeaveCase{"TeamFiveIsJudgedByTheTeamOneColumn",
                  {{2.0, "Guard", Pain, true}, {3.0, "Rookie", Pain, false}, {3.0, "Medic", Pain, true}}},
        LeaveCase{"CoverIsAskedAsStay", {{2.0, "Medic", Stay, true}, {2.1, "Medic", Cover, false}}},
        LeaveCase{"NoSoundNoLine", {{2.0, "Mute", Pain, false}}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(SpeechSceneTest, AnyLineHoldsTheSidesGenericLineForThirtySeconds) {
  ASSERT_TRUE(guard && control);
  At(31.0);
  EXPECT_NE(guard->SpeakCategory(Alarm, false, nullptr), 0u);
  // 29.5 s after the alarm the generic line is still held; at 61.5 s, 30.5 s after it, the hold is
  // over.
  At(60.5);
  EXPECT_FALSE(control->CanSpeak(Generic, 1));
  At(61.5);
  EXPECT_TRUE(control->CanSpeak(Generic, 1));
}

TEST_F(SpeechSceneTest, ALineRunningIsNotInterruptedAndAnIconShowsForTheLinesLength) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  const u32 pain = guard->SpeakCategory(Pain, true, nullptr);
  ASSERT_NE(pain, 0u);
  EXPECT_EQ(EntryOf(pain), "Guard_Pain");
  // The last number is the length of Guard_Pain, 2 s.
  EXPECT_EQ(osd.calls, std::vector<std::string>{"add Guard 1 2"});
  At(3.0);
  // One second into a two-second line the call returns the running line's id. A nonzero result
  // therefore does not prove that the requested category started.
  EXPECT_EQ(guard->SpeakCategory(Alarm, false, nullptr), pain) << "exclusive: the running line answers";
}

TEST_F(SpeechSceneTest, TheFallbackPlayersDisplayShowsTheIconOfAnActorWithoutPlayer) {
  ASSERT_TRUE(guard && hero);
  // Without a hero of its own the guard has no display, so the icon can reach the recorder only
  // through the hero passed as the last argument below.
  guard->SetHeroRef(0);
  At(2.0);
  EXPECT_NE(guard->SpeakCategory(Pain, true, hero), 0u);
  EXPECT_EQ(osd.calls, std::vector<std::string>{"add Guard 1 2"});
}

TEST_F(SpeechSceneTest, CategoryFortyLoadsTheNumberedLinesOnceAndPlaysTheSecond) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  const u32 line = guard->SpeakCategory(LineTwo, false, nullptr);
  EXPECT_EQ(EntryOf(line), "Guard_02");
  EXPECT_TRUE(guard->IsSpeechExtended());
  ASSERT_EQ(guard->GetSpeechTableSize(), ZLWActor::ExtendedSpeechCategories);
  // Reads the guard's table anew at every call, so it serves both before and after the table is
  // rebuilt.
  auto entry = [&](s32 category) {
    const char* name = sounds.sound->GetObjectNameByOffset(guard->GetSpeechSound(category));
    return std::string(name ? name : "");
  };
  EXPECT_EQ(entry(LineOne), "Guard_01");
  EXPECT_EQ(entry(LineTwelve), "Guard_12");
  EXPECT_EQ(entry(38), "") << "38 stays empty";
  EXPECT_EQ(entry(Pain), "Guard_Pain") << "the first entries are kept";
  // The table is never saved: a load builds the first part again.
  guard->PostLoad();
  EXPECT_EQ(guard->GetSpeechTableSize(), ZLWActor::SpeechCategories);
  EXPECT_EQ(entry(Pain), "Guard_Pain");
}

TEST_F(SpeechSceneTest, TheVoiceNeedsNoLeave) {
  ASSERT_TRUE(guard && control);
  // Inside the first second, when SpeakCategory is refused even for pain.
  At(0.5);
  EXPECT_EQ(EntryOf(guard->PlayVoice(Pain)), "Guard_Pain");
  // Ends the first voice, so that a line still running cannot explain the 0 below.
  EndSpeech(guard);
  EXPECT_EQ(guard->PlayVoice(LineTwo), 0u) << "the numbered lines are not loaded for a voice";
}

// A line on screen: the category spoken, where the hero stands, and what the HUD and the log show.
struct SubtitleCase {
  const char* name;
  s32 category;
  ZVec3 hero;
  bool multiplayer;
  bool spoken;
  std::vector<std::string> subtitles;
  const char* logged;  // null: nothing expected
};

class SubtitleSceneTest : public SpeechSceneTest, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(SubtitleSceneTest, ShowsTheLinesTextNearThePlayer) {
  const SubtitleCase& c = GetParam();
  ASSERT_TRUE(guard && control);
  PlaceHero(c.hero);
  // Set after the load, so the level itself was loaded as a single-player one.
  system->MultiplayerMode = c.multiplayer ? 1 : 0;
  At(2.0);
  log.Clear();
  // The result separates two outcomes with no subtitle: a missing text still lets the line play,
  // while a player out of reach or a multiplayer game stops the line itself.
  EXPECT_EQ(guard->PlaySound_Enum_On_Screen(c.category, "LW", false) != 0, c.spoken);
  EXPECT_EQ(osd.subtitles, c.subtitles);
  if (c.logged) EXPECT_TRUE(log.Contains(c.logged)) << log.text();
  EXPECT_TRUE(osd.calls.empty()) << "no icon asked for";
}

// The reach is strict: 1499 is near enough, and (1200, 0, 900), at a distance of exactly 1500, is
// not. Height has a limit of its own, since 350 along y is refused although it is well within
// 1500. The 1500 in the subtitles is a time, the 1.5 s of Guard_Stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleSceneTest,
    ::testing::Values(
        SubtitleCase{"ThreePartWave", Stay, {}, false, true, {"Lieutenant|Stay down!|1500"}, nullptr},
        SubtitleCase{"OneSlashGivesTheEmptyKey",
                     Cover,
                     {},
                     false,
                     true,
                     {},
                     "IMPORTANT: ZLWActor::PlaySound_Enum_On_Screen -> missing resource text []"},
        SubtitleCase{"MissingText",
                     Alarm,
                     {},
                     false,
                     true,
                     {},
                     "IMPORTANT: ZLWActor::PlaySound_Enum_On_Screen -> missing resource text [/x]"},
        SubtitleCase{"PlayerAt1499",
                     Stay,
                     {1499.0f, 0.0f, 0.0f},
                     false,
                     true,
                     {"Lieutenant|Stay down!|1500"},
                     nullptr},
        SubtitleCase{"PlayerAt1500", Stay, {1200.0f, 0.0f, 900.0f}, false, false, {}, nullptr},
        SubtitleCase{"PlayerFarAbove", Stay, {0.0f, 350.0f, 0.0f}, false, false, {}, nullptr},
        SubtitleCase{"Multiplayer", Stay, {}, true, false, {}, nullptr}),
    [](const ::testing::TestParamInfo<SubtitleCase>& info) { return std::string(info.param.name); });

TEST_F(SpeechSceneTest, TheSpeakerIsEmptyForAnUnknownNameKeyAndAbsentWithoutOne) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  EXPECT_NE(guard->PlaySound_Enum_On_Screen(Stay, "Nobody", true), 0u);
  EndSpeech(guard);
  // The same category needs the control's leave again, so the clock moves on 3.5 s besides ending
  // the first line.
  At(5.5);
  EXPECT_NE(guard->PlaySound_Enum_On_Screen(Stay, nullptr, false), 0u);
  EXPECT_EQ(osd.subtitles, (std::vector<std::string>{"|Stay down!|1500", "-|Stay down!|1500"}));
  // One icon for two lines, as the second call passed false for it.
  EXPECT_EQ(osd.calls, std::vector<std::string>{"add Guard 1 1.5"});
}

TEST_F(SpeechSceneTest, SpeakOnScreenAsksForLeaveOnceAndShowsTheSubtitle) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  // Leave must be taken once on this path. A granted line holds its category back for a while, so
  // a second request at the same moment would be refused and neither sound nor subtitle would
  // appear.
  guard->Speak(Stay, 0, true);
  EXPECT_EQ(EntryOf(guard->GetCurrentSpeech()), "Guard_Stay");
  EXPECT_EQ(osd.subtitles, std::vector<std::string>{"Lieutenant|Stay down!|1500"});
}

TEST_F(SpeechSceneTest, SpeakOffScreenStartsTheLineAfterTheDelay) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  guard->Speak(Pain, 250, false);
  // Off screen the sound is created at once and carries the delay itself, 250 ms as 0.25 s. On
  // screen a delayed line has no sound until the control plays it, as the next test shows.
  ZSoundObject* record = Record(guard->GetCurrentSpeech());
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->startDelay, 0.25f);
  EXPECT_TRUE(osd.subtitles.empty());
}

TEST_F(SpeechSceneTest, ADelayedLinePlaysInTheFrameTheSummedTimeReaches100Ms) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  guard->Speak(Stay, 100, true);
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u);
  // Drives the control by hand, as the waiting line is counted down in its frame update. 31.25 ms
  // is 1/32 s, exact in binary, so the sums carry no rounding: three frames make 93.75 ms, the
  // fourth makes 125 ms and passes 100.
  auto frame = [&](float ms) {
    system->SetTimeDelta(ms / 1000.0f);
    control->OnFrameUpdate();
  };
  for (int i = 0; i < 3; ++i) frame(31.25f);
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u) << "93.75 ms";
  frame(31.25f);
  EXPECT_EQ(EntryOf(guard->GetCurrentSpeech()), "Guard_Stay");
  EXPECT_EQ(osd.subtitles, std::vector<std::string>{"Lieutenant|Stay down!|1500"});
}

TEST_F(SpeechSceneTest, CategoriesPastTheTableAreRefusedByEveryOperation) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  // Drops the messages of the load, so the warnings checked below come from these calls.
  log.Clear();
  EXPECT_EQ(guard->SpeakCategory(98, true, nullptr), 0u);
  EXPECT_EQ(guard->PlaySound_Enum_On_Screen(98, "LW", true), 0u);
  EXPECT_EQ(guard->PlayVoice(98), 0u);
  EXPECT_EQ(guard->PlayVoice(-1), 0u);
  guard->Speak(200, 0, false);
  // A delayed on-screen line would normally wait in the control; the category has to be refused
  // before that, which HasPendingLine() checks below.
  guard->Speak(98, 100, true);
  EXPECT_FALSE(control->CanSpeak(98, 1));
  EXPECT_FALSE(control->HasPendingLine());
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u);
  for (const char* operation : {"SpeakCategory", "PlaySound_Enum_On_Screen", "PlayVoice", "Speak"})
    EXPECT_TRUE(log.Contains(std::string("WARNING: ZLWActor::") + operation +
                             "() called with unknown speech category"))
        << operation;
  EXPECT_TRUE(log.Contains("WARNING: CharacterControl::CanSpeak() called with unknown speech category 98"));
}

// Breathing ----------------------------------------------------------------------------------------------

TEST_F(SpeechSceneTest, BreathingNearThePlayerIsShapedByDistanceAndExertion) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  PlaceHero({100.0f, 0.0f, 0.0f});
  system->SetTimeDelta(0.1f);
  guard->SetTargetExertion(0.5f);
  guard->UpdateBreathing();
  EXPECT_TRUE(guard->IsBreathing());
  // Up by 0.5 x 0.1 x 50, never past the target.
  EXPECT_FLOAT_EQ(guard->GetExertion(), 0.5f);
  const u32 breath = guard->GetCurrentSpeech();
  ASSERT_EQ(EntryOf(breath), "Guard_Exhale");
  ZSoundObject* record = Record(breath);
  // At exertion 0.5 the range is 600. At 98.6 from the player the level is 4.6 x (1 - 98.6 / 600)
  // x 0.25, about 0.961, and the far distance 600 x 0.961 x 1.28, about 738.
  const float range = 0.5f * 600.0f + 300.0f;
  const float level = (0.5f * 9.0f + 0.1f) * (1.0f - (100.0f - 1.4f) / range) * 0.25f;
  EXPECT_FLOAT_EQ(record->volume, level);
  EXPECT_FLOAT_EQ(record->minDistance, range);
  EXPECT_FLOAT_EQ(record->maxDistance, range * level * 1.28f);
  EXPECT_EQ(record->pitch, -125);
  EXPECT_EQ(record->flags & SOUNDFLAG_OCCLUDABLE, 0u);
  // The next breath waits (1 - exertion) x 3.5 and half the exhale.
  EndSpeech(guard);
  // The wait is 0.5 x 3.5 + 0.5 / 2 = 2.0 s. A delta of 1.99 s falls just short, and the further
  // 0.02 s carries it past.
  system->SetTimeDelta(1.99f);
  guard->UpdateBreathing();
  // The old id is still there although its sound has ended: no new breath has begun.
  EXPECT_EQ(guard->GetCurrentSpeech(), breath);
  system->SetTimeDelta(0.02f);
  At(3.0);
  guard->UpdateBreathing();
  EXPECT_EQ(EntryOf(guard->GetCurrentSpeech()), "Guard_Inhale");
}

struct BreathCase {
  const char* name;
  ZVec3 hero;
  bool breathes;
};

class BreathingTest : public SpeechSceneTest, public ::testing::WithParamInterface<BreathCase> {};

TEST_P(BreathingTest, OnlyNearThePlayer) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  PlaceHero(GetParam().hero);
  system->SetTimeDelta(0.1f);
  // The random number for the wait that an actor out of reach draws.
  system->Push({0.25f});
  guard->UpdateBreathing();
  EXPECT_EQ(guard->IsBreathing(), GetParam().breathes);
  EXPECT_EQ(guard->GetCurrentSpeech() != 0, GetParam().breathes);
}

// In the plane the reach ends between 211.4, the distance of (150, 0, 149), and 212.1, that of
// (150, 0, 150). 200 along y is refused in both directions though it is less than that, so height
// is judged separately.
INSTANTIATE_TEST_SUITE_P(Cases, BreathingTest,
                         ::testing::Values(BreathCase{"Beside", {0.0f, 0.0f, 0.0f}, true},
                                           BreathCase{"TwoHundredBelow", {0.0f, 200.0f, 0.0f}, false},
                                           BreathCase{"TwoHundredAbove", {0.0f, -200.0f, 0.0f}, false},
                                           BreathCase{"JustInReach", {150.0f, 0.0f, 149.0f}, true},
                                           BreathCase{"OutOfReach", {150.0f, 0.0f, 150.0f}, false}),
                         [](const ::testing::TestParamInfo<BreathCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SpeechSceneTest, BreathingOutOfReachWaitsARandomTime) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  PlaceHero({0.0f, 200.0f, 0.0f});
  system->SetTimeDelta(0.1f);
  system->Push({0.25f});
  guard->UpdateBreathing();
  // Back in reach, so that nothing but the drawn wait holds the breath.
  PlaceHero({});
  // The update that drew the wait does not count towards it: 0.1 + 2.45 s would already be past
  // 2.5 s. Counting from the next update, 2.45 s is too little and 2.55 s enough.
  system->SetTimeDelta(2.45f);
  guard->UpdateBreathing();
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u) << "2.5 s to wait";
  system->SetTimeDelta(0.1f);
  guard->UpdateBreathing();
  EXPECT_NE(guard->GetCurrentSpeech(), 0u);
}

TEST_F(SpeechSceneTest, NoBreathingInAMultiplayerGame) {
  ASSERT_TRUE(guard && control);
  At(2.0);
  system->MultiplayerMode = 1;
  system->SetTimeDelta(0.1f);
  guard->UpdateBreathing();
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u);
}

// Special animations -------------------------------------------------------------------------------------

TEST_F(SpeechSceneTest, ASpecialMoveIsUnderWayInTheFirst18FramesOfItsLoop) {
  ASSERT_TRUE(guard);
  EXPECT_TRUE(guard->IsSpecialAnimFinished()) << "nothing tracked";
  ZLnkAnimJob* job = guard->PlayAnimSimple(guard->FindAnim("CC_Kick_01"), 0);
  ASSERT_NE(job, nullptr);
  guard->SetSpecialAnim(job->id);
  EXPECT_TRUE(guard->IsSpecialAnimFinished()) << "waiting, not playing";
  // The scene's actors have no skeleton for the job to take: it is started by hand.
  job->boneCount = 0;
  job->frameCount = 40;
  // Frames count on past the loop's length of 40, so the position within the loop decides: 40.0 is
  // frame 0 again and 57.9 is 17.9, both under way, while 58.0 is 18 and so finished.
  for (float frame : {0.0f, 17.9f, 40.0f, 57.9f}) {
    job->frame = frame;
    EXPECT_FALSE(guard->IsSpecialAnimFinished()) << "frame " << frame;
  }
  for (float frame : {18.0f, 39.0f, 58.0f}) {
    job->frame = frame;
    EXPECT_TRUE(guard->IsSpecialAnimFinished()) << "frame " << frame;
  }
  // Frame 0 would count as under way for the tracked job, so the result below can come only from
  // the id that does not match.
  job->frame = 0.0f;
  guard->SetSpecialAnim(job->id + 1);
  EXPECT_TRUE(guard->IsSpecialAnimFinished()) << "another play";
}

// Without a character control ----------------------------------------------------------------------------

class SpeechWithoutControlTest : public SpeechSceneTest {
 protected:
  SpeechWithoutControlTest() : SpeechSceneTest(false) {}
};

TEST_F(SpeechWithoutControlTest, ActorsWarnAndSpeakOnlyTheirVoice) {
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(log.Contains("WARNING: No CharacterController"));
  EXPECT_EQ(guard->GetCharacterControl(), nullptr);
  // Later than the waits after a reset that the other tests measure, so the refusals come from the
  // missing control and not from the time.
  At(50.0);
  EXPECT_EQ(guard->SpeakCategory(Pain, false, nullptr), 0u);
  EXPECT_EQ(guard->PlaySound_Enum_On_Screen(Stay, "LW", false), 0u);
  guard->Speak(Pain, 0, false);
  // The delayed line has no control to wait in and is dropped.
  guard->Speak(Stay, 100, true);
  EXPECT_EQ(guard->GetCurrentSpeech(), 0u);
  // A voice asks for no leave, so it plays without a control too.
  EXPECT_NE(guard->PlayVoice(Pain), 0u);
}

}  // namespace
