// The HUD's charisma, recruiting and squad orders on a single-player hero at the origin, friendly
// actors on the tracked character list, the level controller's stand-in and an order listener that
// record what they receive, and a camera helper whose aim the test sets. The HUD notes the sounds,
// speech and gestures it starts; random draws are scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/localetree.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zwinsounds.h"
#include "tests/audio/soundscenetest.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// Character asks its actor to copy the record of each of these messages. An order missing here
// would arrive with an empty record, and Orders would leave it out.
constexpr const char* OrderMessages[] = {"Friendly_Stay",   "Friendly_Defend", "Friendly_Check",
                                         "Friendly_Attack", "Friendly_Form",   "Follower_Leave",
                                         "ScriptEvent"};

// The bar starts at -1, a value no award produces, so a bar that was never set cannot pass for one
// set to 0.
class CharismaDisplay : public ZOnScreenDisplay {
 public:
  void ShowNotice(const char* text, u32 colour) override {
    notices.push_back(text);
    noticeColour = colour;
  }
  void SetCharismaBar(s32 value) override { bar = value; }
  std::vector<std::string> notices;
  u32 noticeColour = 0;
  s32 bar = -1;
};

// The aim the test sets: the aim ray's hit and its normal, the order point ahead and the target.
class TestCamHelper : public ZCamHelper {
 public:
  // The comma expression stores the point and yields true. With hit false the right side is not
  // evaluated, so the caller's vector stays as it was.
  bool TraceAimRay(ZVec3* out) override { return hit && (*out = aimHit, true); }
  bool GetHitSurfaceNormal(ZVec3* out) override { return hit && (*out = normal, true); }
  bool GetAimPoint(ZVec3* out) override { return *out = aimPoint, true; }
  // A target of 0 means nothing is aimed at, and CommandAttack then turns into a check order.
  u32 FindAimTarget() override { return target; }
  bool IsPrecisionAim() override { return precise; }
  bool hit = true;
  bool precise = false;
  // The hit, the order point and the hero's own place all differ, so the coordinates in an order
  // tell which of them the HUD used.
  ZVec3 aimHit{300.0f, 0.0f, 40.0f};
  ZVec3 normal{0.0f, 0.0f, 1.0f};
  ZVec3 aimPoint{200.0f, 0.0f, -60.0f};
  u32 target = 0;
};

// Sounds, speech and gestures end in lists instead of the engine, which lets a test compare both
// what was started and in which order.
class CharismaHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  ZCamHelper* GetCamHelper() override { return helper; }
  // Normally answers 0, as if nothing had started. With realSounds set it starts the real sound
  // and keeps its reference, so the test can look the sound object up.
  u32 PlayHudSound(s32 index) override {
    announcers.push_back(index);
    return lastSound = realSounds ? ZGameOSD::PlayHudSound(index) : 0;
  }
  u32 SpeakHeroCommand(ZLWHERO*, s32 command, u8 all) override {
    commands.push_back(std::to_string(command) + (all ? " all" : ""));
    return 1200;
  }
  void PlayHeroGesture(ZLWHERO*, s32 type) override { gestures.push_back(type); }
  // Writes name and category as one string, such as "F1 34". Read in order, the list shows which
  // follower took an order when and what kind of answer he gave.
  void SpeakAfterCommand(ZLWActor* character, s32 category) override {
    speech.push_back(std::string(character->GetName()) + " " + std::to_string(category));
  }
  u32 PlayGuiSound(int sound) override {
    guiSounds.push_back(sound);
    return 0;
  }

  CharismaDisplay display;
  ZCamHelper* helper = nullptr;
  bool realSounds = false;
  u32 lastSound = 0;
  std::vector<s32> announcers;
  std::vector<std::string> commands;
  std::vector<s32> gestures;
  std::vector<std::string> speech;
  std::vector<int> guiSounds;
};

// The message's record read as an order. "Follower_Leave" lays its words out differently: there
// the hero's reference lands in all and the multiplayer flag in hero.
struct Order {
  std::string name;  // the message, lower case
  s32 all;
  u32 hero;
  std::vector<u32> rest;  // the three words after the hero
};

// Builds the level around one HUD. Tests set the charisma level themselves, because it limits how
// many followers the HUD accepts.
class HudCharismaTest : public LevelControllerTest {
 protected:
  HudCharismaTest() {
    CProfileStore::PutLong("Multiplayer", 0);
    list = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
    hero = SinglePlayerHero();
    hud.SetupForPlayer(hero);
    hud.helper = &helper;
    controller = Recorder("LevelController");
    Publish(controller->GetAttachedGeom());
    // The listener receives a copy of the squad orders. It is no follower and not on the tracked
    // list, so it cannot be recruited or spoken for.
    listener = MakeAt<RecordingActor>("Listener", "RecordingActor", {}, root);
    hud.SetOrderListener(listener);
    SetCharismaText("+%d");
  }
  // The multiplayer flag and the debug option are global and outlive the fixture. Left in place,
  // they would change how the HUD behaves in the next test.
  ~HudCharismaTest() override {
    GlobalCom.Remove("Multiplayer", 0);
    if (SysInterface) SysInterface->RemoveOption("EnableDebugOptions");
  }

  // The local root is a locale node and hides the fixture's scene root inside this method.
  void SetCharismaText(const char* text) {
    LocaleNode root;
    root.Node("Menu").Node("HelpText").Leaf("CharismaPoint", text);
    // The bytes go into a member because SetBlock is given a bare pointer to them. A local vector
    // would be gone when the method returns.
    locale = root.Bytes();
    database->GetLocaleTree()->SetBlock(locale.data(), u32(locale.size()));
  }
  // A friendly actor on the tracked list with an actor record, its orders' records copied.
  RecordingActor* Character(const char* name, const ZVec3& position, s32 team = 0) {
    auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", position, root);
    if (!actor) return nullptr;
    // The actor arrives with a team member of its own. It is deleted before the pointer is
    // replaced, since nothing else here would free it.
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    for (const char* message : OrderMessages) actor->received.Copy<ScriptEventRecord>(message);
    list->AddGeom(actor);
    // The actor record is what makes orders possible: GiveOrder passes over a character without
    // one, as the stranger in a later test shows.
    hud.AddActorRecord(actor);
    return actor;
  }
  // The list's tracker, taking in the list's members now.
  void Track() {
    // Uses the list's tracker again if there is one and creates it otherwise. OnInit takes in the
    // members present at that moment, so call Track after the last Character.
    auto* tracker = dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker"));
    if (!tracker) tracker = dynamic_cast<EntityTracker*>(list->CreateEvent("ZLIST_EntityTracker", 0));
    ASSERT_NE(tracker, nullptr);
    tracker->OnInit();
  }
  // Followers in the order given (the list keeps the newest first), at the level.
  std::vector<RecordingActor*> Squad(int count, s32 level) {
    // The level has to be set first, because AddFollower refuses anyone beyond it.
    hud.SetCharismaLevel(level);
    std::vector<RecordingActor*> squad;
    for (int i = 0; i < count; ++i) {
      const std::string name = "F" + std::to_string(i);
      squad.push_back(Character(name.c_str(), {100.0f * float(i + 1), 0.0f, 0.0f}));
    }
    // Each new follower goes to the front, so adding them from last to first leaves F0 at index 0
    // and F1 at index 1.
    for (auto it = squad.rbegin(); it != squad.rend(); ++it) hud.AddFollower(*it);
    // Forgets what was said while the squad was put together, so a test compares only the answers
    // to its own commands.
    hud.speech.clear();
    return squad;
  }
  static std::vector<Order> Orders(const RecordingActor* actor) {
    std::vector<Order> orders;
    for (const RecordedMessage& message : actor->received.messages) {
      const auto record = message.As<ScriptEventRecord>();
      // Messages without a copied record have no words to read, and script events use another
      // layout, which ScriptEvents reads.
      if (message.record.empty() || message.name == "scriptevent") continue;
      orders.push_back({message.name,
                        s32(record.words[1]),
                        u32(record.words[2]),
                        {u32(record.words[3]), u32(record.words[4]), u32(record.words[5])}});
    }
    return orders;
  }
  // The "ScriptEvent" names the actor was sent, each with its first argument.
  static std::vector<std::string> ScriptEvents(const RecordingActor* actor) {
    std::vector<std::string> events;
    for (const RecordedMessage& message : actor->received.Named("ScriptEvent")) {
      const auto record = message.As<ScriptEventRecord>();
      // Word 0 holds a pointer to the event's name, not the text, so an empty one is skipped
      // before it is turned into a string. The name must still exist when a test calls this.
      if (!record.words[0]) continue;
      events.push_back(std::string(reinterpret_cast<const char*>(record.words[0])) + " " +
                       std::to_string(record.words[1]));
    }
    return events;
  }
  // Positions travel in the record as the raw bits of their floats, so expected values are
  // converted the same way instead of being cut to whole numbers.
  static u32 Bits(float value) { return std::bit_cast<u32>(value); }
  u32 HeroRef() const { return ZGEOM::RefOf(hero); }

  ZLIST* list = nullptr;
  ZLWHERO* hero = nullptr;
  CharismaHud hud;
  TestCamHelper helper;
  LevelMessageRecorder* controller = nullptr;
  RecordingActor* listener = nullptr;
  std::vector<u8> locale;
};

// Charisma ----------------------------------------------------------------------------------------

struct AwardCase {
  // One award: the state before, the arguments of the call, and the state and effects after it.
  // Points of -1 ask for the amount that belongs to the type.
  s32 experience, level, type;
  u8 show;
  s32 points;
  s32 resultExperience, resultLevel;
  std::vector<std::string> notices;
  std::vector<s32> announcers;
  int music;
};

class HudCharismaAwardTest : public HudCharismaTest, public testing::WithParamInterface<AwardCase> {};

TEST_P(HudCharismaAwardTest, TheTypeDecidesPointsAndEffectsAndEveryHundredRaisesTheLevel) {
  const AwardCase& c = GetParam();
  hud.SetCharismaExperience(c.experience);
  hud.SetCharismaLevel(c.level);
  const ZVec3 where{10.0f, 20.0f, 30.0f};
  EXPECT_EQ(hud.CharismaAddExperience(c.type, where, c.show, c.points), c.resultExperience);
  EXPECT_EQ(hud.GetCharismaExperience(), c.resultExperience);
  EXPECT_EQ(hud.GetCharismaLevel(), c.resultLevel);
  EXPECT_EQ(hud.display.notices, c.notices);
  EXPECT_EQ(hud.announcers, c.announcers);
  EXPECT_EQ(std::count(controller->received.begin(), controller->received.end(), "MSG_MUSIC_CHARISMA 0"),
            c.music);
  // Sound, floating notice and bar go together with the text, so the presence of a text decides
  // what is expected of them.
  const bool shown = !c.notices.empty();
  EXPECT_EQ(hud.guiSounds, shown ? std::vector<int>{ZWinSounds::SOUND_SHOW} : std::vector<int>{});
  ASSERT_EQ(hud.GetNoticeCount(), shown ? 1 : 0);
  // Without a text there is no notice 0 to look at, and the bar still has its starting value.
  if (!shown) return;
  EXPECT_EQ(hud.display.noticeColour, ZGameOSD::CharismaTextColour);
  EXPECT_EQ(hud.display.bar, c.resultExperience);
  EXPECT_EQ(hud.GetNotice(0).kind, c.type);
  EXPECT_FLOAT_EQ(hud.GetNotice(0).timeLeft, 3.0f);
  EXPECT_FLOAT_EQ(hud.GetNotice(0).position.y, 20.0f);
}

// In the first case 90 + 25 = 115, which leaves 15 and raises level 3 to 4. At level 12 the same
// sum leaves 15 and no new level. A loss of 50 from 20 stops at 0. Types 5 and 1 ignore the 30
// points given, though type 1 still plays its announcer.
INSTANTIATE_TEST_SUITE_P(Awards, HudCharismaAwardTest,
                         testing::Values(AwardCase{90, 3, 3, 1, -1, 15, 4, {"+25"}, {6}, 1},
                                         // At the maximum level the experience still wraps.
                                         AwardCase{90, 12, 6, 1, -1, 15, 12, {"+25"}, {6}, 0},
                                         AwardCase{0, 0, 8, 1, -1, 10, 0, {"+10"}, {}, 0},
                                         AwardCase{40, 2, 5, 1, 30, 40, 2, {}, {}, 0},
                                         AwardCase{40, 2, 1, 1, 30, 40, 2, {}, {6}, 0},
                                         AwardCase{0, 0, 0, 1, 7, 7, 0, {"+7"}, {6}, 1},
                                         AwardCase{20, 1, 4, 0, -50, 0, 1, {}, {}, 0},
                                         AwardCase{20, 1, 2, 0, -1, 45, 1, {}, {}, 0},
                                         AwardCase{20, 1, 11, 1, -1, 20, 1, {"+0"}, {}, 0}));

// The charisma announcer through a sound module whose set holds it: its start delay and play mode.
struct SoundCase {
  s32 type;
  float delay;
  s32 mode;
};

class HudCharismaSoundTest : public HudCharismaTest, public testing::WithParamInterface<SoundCase> {
 protected:
  // Builds a bank with one wave, one sound and one set, and installs it before the HUD is told the
  // set's number.
  HudCharismaSoundTest() : sounds(system) {
    const u32 wave = bank.AddWave("Fanfare", 0x100, 1.0f);
    const u32 fanfare = bank.AddSound("Announcer_Charisma", wave, 10.0f, 1.0f);
    const u32 set = bank.AddSet("Announcer", 0, {fanfare});
    sounds.SetBank(bank);
    // Just the routine's own part of the properties, first the sound set and then player 0,
    // because ReadRoutineProperties is called directly without the group's sections around it.
    DBLKWriter w(nullptr, 0);
    w.WriteLong(s32(set));
    w.WriteLong(0);
    DBLK block(w.GetBlock());
    DBREAD reader(block);
    hud.ReadRoutineProperties(nullptr, &reader);
    // The writer's block is freed by hand, and only now, since the reader works on that memory
    // until the properties are read.
    EngineFree(w.GetBlock());
    hud.realSounds = true;
  }

  SoundBankWriter bank;
  TestSoundModule sounds;
};

TEST_P(HudCharismaSoundTest, TheAnnouncerStartsAfterTheTypesDelayInItsPlayMode) {
  // The award has to start the sound through the real PlayHudSound. lastSound is then its
  // reference, and 0 would mean that the set did not hold the sound.
  hud.CharismaAddExperience(GetParam().type, {}, 1, -1);
  ASSERT_NE(hud.lastSound, 0u);
  ZSoundObject* sound = sounds.sound->GetSoundObject(hud.lastSound);
  ASSERT_NE(sound, nullptr);
  EXPECT_FLOAT_EQ(sound->startDelay, GetParam().delay);
  EXPECT_EQ(sound->priorityClass, GetParam().mode);
  EXPECT_EQ(sound->state, SOUNDSTATE_QUEUED) << "left for the mixer to start";
}

// The type selects delay and play mode: type 3 waits two seconds and type 0 one second, both in
// mode 2, while type 9 starts without delay in mode 1.
INSTANTIATE_TEST_SUITE_P(Types, HudCharismaSoundTest,
                         testing::Values(SoundCase{3, 2.0f, 2}, SoundCase{0, 1.0f, 2},
                                         SoundCase{9, 0.0f, 1}));

TEST_F(HudCharismaTest,
       ACharismaTextPastThirtyOneCharactersAwardsNothingAndOneWithTheWrongConversionShowsAsItIs) {
  // The longest text accepted has 31 characters. One more and the award is given up before any
  // points are added, so the experience stays at 0.
  const std::string tooLong(32, 'x');
  SetCharismaText(tooLong.c_str());
  EXPECT_EQ(hud.CharismaAddExperience(8, {}, 1, -1), 0);
  EXPECT_EQ(
      Occurrences(log.text(), "ZGameOSD::CharismaAddExperience -> resource text too big [" + tooLong + "]"),
      1);
  EXPECT_TRUE(hud.display.notices.empty());
  SetCharismaText(std::string(31, 'y').c_str());
  EXPECT_EQ(hud.CharismaAddExperience(8, {}, 1, -1), 10);
  // A "%s" would make the formatting take the number of points for a pointer to text, so such a
  // text is shown unformatted. The award still counts: 10 + 10 = 20.
  SetCharismaText("%s charisma");
  EXPECT_EQ(hud.CharismaAddExperience(8, {}, 1, -1), 20);
  EXPECT_EQ(hud.display.notices, (std::vector<std::string>{std::string(31, 'y'), "%s charisma"}));
}

TEST_F(HudCharismaTest, TheLevelIsKeptWithinZeroAndTheMaximum) {
  hud.SetCharismaLevel(13);
  EXPECT_EQ(hud.GetCharismaLevel(), 12);
  hud.SetCharismaLevel(-1);
  EXPECT_EQ(hud.GetCharismaLevel(), 0);
}

// Recruiting --------------------------------------------------------------------------------------

struct RangeCase {
  float distance;
  bool found;
};

class HudRecruitRangeTest : public HudCharismaTest, public testing::WithParamInterface<RangeCase> {};

// The limit itself still counts: 1500 is found, 1501 is not.
TEST_P(HudRecruitRangeTest, ACharacterUpTo1500AwayIsACandidate) {
  RecordingActor* actor = Character("Guard", {0.0f, 0.0f, GetParam().distance});
  Track();
  // Starts at an impossible distance. It must still be -1 when nobody is found, because the method
  // writes the distance only together with a candidate.
  float distance = -1.0f;
  EXPECT_EQ(hud.GetRecruitPosition(&distance), GetParam().found ? actor : nullptr);
  EXPECT_FLOAT_EQ(distance, GetParam().found ? GetParam().distance : -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Ranges, HudRecruitRangeTest,
                         testing::Values(RangeCase{1500.0f, true}, RangeCase{1501.0f, false},
                                         RangeCase{300.0f, true}));

// Each character nearer than 90 fails on a different ground: marked, hero role, wounded, already
// following, dead, other team. The candidate lies on the negative z axis, so the comparison has to
// use true distance.
TEST_F(HudCharismaTest, TheNearestCharacterIsTheCandidateSkippingThoseThatMayNotBeRecruited) {
  hud.SetCharismaLevel(3);
  RecordingActor* excluded = Character("Excluded", {50.0f, 0.0f, 0.0f});
  RecordingActor* keyFour = Character("KeyFour", {60.0f, 0.0f, 0.0f});
  keyFour->GetTeam()->SetRole(TeamMember::RoleHero);
  RecordingActor* wounded = Character("Wounded", {70.0f, 0.0f, 0.0f});
  wounded->SetSquadStatus(5, false, nullptr, 0.0f);
  RecordingActor* following = Character("Following", {80.0f, 0.0f, 0.0f});
  RecordingActor* dead = Character("Dead", {85.0f, 0.0f, 0.0f});
  dead->SetAlive(0);
  Character("Enemy", {88.0f, 0.0f, 0.0f}, 1);
  RecordingActor* candidate = Character("Candidate", {0.0f, 0.0f, -90.0f});
  Character("Farther", {95.0f, 0.0f, 0.0f});
  hud.MarkNotRecruitable(excluded);
  hud.AddFollower(following);
  Track();
  EXPECT_TRUE(hud.IsExcluded(excluded));
  EXPECT_EQ(hud.GetRecruitPosition(nullptr), candidate);
  // The tracker took this actor in before it was deleted, so the search has to pass over members
  // that no longer exist and go on to the one at 95.
  Delete(candidate);
  EXPECT_STREQ(hud.GetRecruitPosition(nullptr)->GetName(), "Farther");
}

// The characters are created out of order, so taking Near first shows that distance decides. At
// level 2 there is room for two, and the one at 1200 hears nothing although he is in range.
TEST_F(HudCharismaTest, RecruitingAllTakesTheNearestUntilTheLevelIsReached) {
  RecordingActor* far = Character("Far", {900.0f, 0.0f, 0.0f});
  RecordingActor* near = Character("Near", {200.0f, 0.0f, 0.0f});
  RecordingActor* left = Character("Left", {1200.0f, 0.0f, 0.0f});
  Track();
  hud.SetCharismaLevel(2);
  hud.CommandRecruit(1);
  EXPECT_EQ(hud.commands, std::vector<std::string>{"17 all"});
  ASSERT_EQ(hud.GetFollowerCount(), 2);
  EXPECT_EQ(hud.GetFollowerAt(0), far) << "newest first";
  // Near joined first and was pushed back to index 1 when Far came.
  EXPECT_EQ(hud.GetFollowerAt(1), near);
  const std::string follow = "Friendly_Follow " + std::to_string(HeroRef());
  EXPECT_EQ(ScriptEvents(near), std::vector<std::string>{follow});
  EXPECT_EQ(ScriptEvents(far), std::vector<std::string>{follow});
  EXPECT_TRUE(ScriptEvents(left).empty());
  EXPECT_EQ(near->GetSquadStatus(), 3);
  EXPECT_EQ(hud.speech, (std::vector<std::string>{"Near 32", "Far 32"}));
  // The list is full: a further follower is refused with an error.
  hud.AddFollower(left);
  EXPECT_EQ(hud.GetFollowerCount(), 2);
  EXPECT_EQ(Occurrences(log.text(), "ERROR: Too many recruits!!!"), 1);
}

// A full squad can still take one recruit if a wounded follower can be let go for him. Here F1 at
// index 1 is the one who leaves.
TEST_F(HudCharismaTest, ASingleRecruitWithAFullSquadLeavesAWoundedFollowerBehind) {
  std::vector<RecordingActor*> squad = Squad(3, 3);
  squad[1]->SetSquadStatus(5, false, nullptr, 0.0f);
  // The hero keeps a follower list of his own beside the HUD's. The wounded one is put there as
  // well, so the test can see him leave both.
  ASSERT_TRUE(hero->AddFollower(squad[1]));
  RecordingActor* candidate = Character("Candidate", {0.0f, 0.0f, 400.0f});
  Track();
  hud.CommandRecruit(0);
  EXPECT_EQ(hud.commands, std::vector<std::string>{"17"});
  const std::vector<Order> left = Orders(squad[1]);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "follower_leave");
  EXPECT_EQ(left[0].all, s32(HeroRef())) << "the hero first, then the multiplayer flag";
  EXPECT_EQ(left[0].hero, 0u);
  EXPECT_EQ(hero->GetFollowerCount(), 0);
  EXPECT_FALSE(hud.IsFollower(squad[1]));
  // The list was F0, F1, F2. Removing F1 moves F2 into index 1, and the recruit then enters at the
  // front: Candidate, F0, F2.
  EXPECT_EQ(hud.GetFollowerAt(0), candidate);
  EXPECT_EQ(hud.GetFollowerAt(1), squad[0]);
  EXPECT_EQ(hud.GetFollowerAt(2), squad[2]) << "the last follower took the freed place";
  EXPECT_EQ(ScriptEvents(candidate),
            std::vector<std::string>{"Friendly_Follow " + std::to_string(HeroRef())});
}

// With nobody wounded no place can be freed. The candidate is told that following failed and
// answers with category 27, and the squad receives no order.
TEST_F(HudCharismaTest, ASingleRecruitWithAFullSquadAndNoneWoundedFailsAndTheCandidateAnswers) {
  std::vector<RecordingActor*> squad = Squad(2, 2);
  RecordingActor* candidate = Character("Candidate", {0.0f, 0.0f, 400.0f});
  Track();
  hud.CommandRecruit(0);
  EXPECT_EQ(hud.GetFollowerCount(), 2);
  EXPECT_EQ(ScriptEvents(candidate),
            std::vector<std::string>{"Friendly_Follow_Failed " + std::to_string(HeroRef())});
  EXPECT_EQ(hud.speech, std::vector<std::string>{"Candidate 27"});
  EXPECT_TRUE(Orders(squad[0]).empty());
}

TEST_F(HudCharismaTest, SplitScreenPlayersOfOneTeamCannotTakeEachOthersFollowers) {
  auto* otherHero = MakeAt<ZLWHERO>("OtherHero", "ZLWHERO", {0.0f, 0.0f, 100.0f}, root);
  ASSERT_NE(otherHero, nullptr);
  SetUpSinglePlayerHero(otherHero);
  CharismaHud other;
  other.SetupForPlayer(otherHero);
  // The second HUD needs room for a follower too, or the following AddFollower would be refused
  // and the test would prove nothing.
  other.SetCharismaLevel(2);
  // Both HUDs are entered under their player numbers, which is how one of them can find the
  // followers of the other.
  data->SetGameOSD(0, &hud);
  data->SetGameOSD(1, &other);
  RecordingActor* theirs = Character("Theirs", {150.0f, 0.0f, 0.0f});
  RecordingActor* free = Character("Free", {600.0f, 0.0f, 0.0f});
  other.AddFollower(theirs);
  Track();
  // The flag is stored before Init is run again, so the HUD starts over as part of a multiplayer
  // game.
  CProfileStore::PutLong("Multiplayer", 1);
  hud.Init();
  // The nearer actor belongs to the other HUD, yet this one counts him as a follower and offers
  // the free one 600 away instead.
  EXPECT_TRUE(hud.IsFollower(theirs));
  EXPECT_EQ(hud.GetRecruitPosition(nullptr), free);
  // The other HUD is local to this test. Its entry has to be cleared, or the game data would keep
  // a pointer to an object that is gone.
  data->SetGameOSD(0, nullptr);
  data->SetGameOSD(1, nullptr);
}

// Orders ------------------------------------------------------------------------------------------

TEST_F(HudCharismaTest, SingleStayCommandsWalkTheSquadOnceInListOrderFromTheCurrentFollower) {
  // The first command goes to F0 and moves the index to 1. The next four start there and wrap
  // round, which gives F1, F2, F3 and F0.
  std::vector<RecordingActor*> squad = Squad(4, 4);
  hud.CommandStay(0);
  EXPECT_EQ(hud.GetCurrentFollowerIndex(), 1);
  hud.speech.clear();
  // One draw for each command picks the kind of answer: 0.9 gives category 34 and 0.1 gives 35.
  // The draws are pushed after the first command so that it does not use one up.
  system->Push({0.9f, 0.1f, 0.9f, 0.1f});
  for (int i = 0; i < 4; ++i) hud.CommandStay(0);
  EXPECT_EQ(hud.speech, (std::vector<std::string>{"F1 34", "F2 35", "F3 34", "F0 35"}));
  EXPECT_EQ(hud.gestures, (std::vector<s32>(5, 1)));
  EXPECT_EQ(hud.commands, (std::vector<std::string>(5, "13")));
  const ZVec3 ground = WorldPositionOf(hero);  // no ground below: the hero's own position
  const Order stay = Orders(squad[2]).back();
  EXPECT_EQ(stay.name, "friendly_stay");
  EXPECT_EQ(stay.all, 0);
  EXPECT_EQ(stay.hero, HeroRef());
  // Five commands reach four followers, and only F0 is asked twice.
  EXPECT_EQ(Orders(squad[2]).size(), 1u);
  EXPECT_EQ(squad[2]->GetSquadStatus(), 1);
  EXPECT_EQ(stay.rest, (std::vector<u32>{Bits(ground.x), Bits(ground.y), Bits(ground.z)}));
  EXPECT_FALSE(hud.IsOrderRecordActive(squad[2])) << "no marker outside precision aim";
}

TEST_F(HudCharismaTest, ASingleOrderSkipsWoundedAndDeletedFollowersAndCharactersWithoutARecord) {
  std::vector<RecordingActor*> squad = Squad(3, 3);
  // F0 is wounded and F1 no longer exists, so the walk that starts at F0 has to reach F2 within
  // the same command.
  squad[0]->SetSquadStatus(5, false, nullptr, 0.0f);
  Delete(squad[1]);
  hud.CommandForm(0);
  EXPECT_EQ(hud.speech, std::vector<std::string>{"F2 36"});
  EXPECT_EQ(hud.GetCurrentFollowerIndex(), 1) << "a form order moves on from where the walk stood";
  // Made without Character, so he has no actor record. He and the wounded F0 are refused even when
  // GiveOrder names them directly, and the speech list keeps its single entry.
  auto* stranger = MakeAt<RecordingActor>("Stranger", "RecordingActor", {}, root);
  hud.GiveOrder(ZGameOSD::OrderForm, stranger, 0);
  hud.GiveOrder(ZGameOSD::OrderForm, squad[0], 0);
  EXPECT_EQ(hud.speech.size(), 1u);
}

struct AllCase {
  float draw;
  std::vector<std::string> order;
};

class HudOrderAllTest : public HudCharismaTest, public testing::WithParamInterface<AllCase> {};

// With four followers a draw of 0.5 starts at index 2, then the rest follow in list order without
// him: F2, F0, F1, F3. A draw of 1.0 must give the last follower, not an index past the end.
TEST_P(HudOrderAllTest, AnOrderToAllStartsAtARandomFollowerThenGoesInListOrder) {
  std::vector<RecordingActor*> squad = Squad(4, 4);
  system->Push({GetParam().draw});
  hud.CommandForm(1);
  std::vector<std::string> expected;
  for (const std::string& name : GetParam().order) expected.push_back(name + " 36");
  EXPECT_EQ(hud.speech, expected);
  EXPECT_EQ(Orders(squad[3]).at(0).all, 1);
  EXPECT_FLOAT_EQ(hero->GetGatherDistance(), 100.0f) << "the hero heard FormFormationAll";
  // The listener hears the order once for the whole squad, not once for each of the four
  // followers.
  EXPECT_EQ(listener->received.Named("Friendly_Form").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Draws, HudOrderAllTest,
                         testing::Values(AllCase{0.0f, {"F0", "F1", "F2", "F3"}},
                                         AllCase{0.5f, {"F2", "F0", "F1", "F3"}},
                                         AllCase{1.0f, {"F3", "F0", "F1", "F2"}}));

TEST_F(HudCharismaTest, AttackWithAnAimTargetSendsTheTargetToTheFollowerAndTheListener) {
  std::vector<RecordingActor*> squad = Squad(1, 1);
  RecordingActor* enemy = Character("Enemy", {700.0f, 0.0f, 0.0f}, 1);
  // Having a target is what keeps this an attack: command 11 is spoken and the follower is sent
  // after the enemy.
  helper.target = ZGEOM::RefOf(enemy);
  hud.CommandAttack(0);
  EXPECT_EQ(hud.commands, std::vector<std::string>{"11"});
  EXPECT_EQ(hud.gestures, std::vector<s32>{0});
  const std::vector<Order> orders = Orders(squad[0]);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].name, "friendly_attack");
  // An attack carries the target's reference in the first word and leaves the other two 0, where
  // the place orders carry x, y and z.
  EXPECT_EQ(orders[0].rest, (std::vector<u32>{ZGEOM::RefOf(enemy), 0, 0}));
  EXPECT_EQ(squad[0]->GetSquadStatus(), 2);
  EXPECT_EQ(hud.speech, std::vector<std::string>{"F0 33"});
  EXPECT_EQ(listener->received.Named("Friendly_Attack").size(), 1u);
}

// The helper's target stays 0, so the same command speaks number 19 instead of 11 and sends the
// squad to look at the spot aimed at.
TEST_F(HudCharismaTest, AttackWithoutATargetChecksTheAimHitWithAScoutMarkerInPrecisionAim) {
  std::vector<RecordingActor*> squad = Squad(1, 1);
  helper.precise = true;
  system->Push({0.7f});
  hud.CommandAttack(1);
  EXPECT_EQ(hud.commands, std::vector<std::string>{"19 all"});
  const std::vector<Order> orders = Orders(squad[0]);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].name, "friendly_check");
  EXPECT_EQ(orders[0].all, 1);
  // These are the coordinates of the surface the aim ray hit, not of the aim point at (200, 0,
  // -60).
  EXPECT_EQ(orders[0].rest, (std::vector<u32>{Bits(300.0f), Bits(0.0f), Bits(40.0f)}));
  ZVec3 position{}, direction{};
  // The marker stands at the hit and points along the surface normal, here the z axis. Precision
  // aim is what makes it appear.
  ASSERT_TRUE(hud.GetOrderMarker(squad[0], ZGameOSD::ScoutMarker, &position, &direction));
  EXPECT_FLOAT_EQ(position.x, 300.0f);
  EXPECT_FLOAT_EQ(direction.z, 1.0f);
  EXPECT_TRUE(hud.IsOrderRecordActive(squad[0]));
  EXPECT_EQ(hud.speech, std::vector<std::string>{"F0 37"});
  EXPECT_EQ(listener->received.Named("Friendly_Check").size(), 1u);
}

TEST_F(HudCharismaTest, StayInPrecisionAimDefendsTheAimHitAndWithoutAHitGivesNoOrder) {
  std::vector<RecordingActor*> squad = Squad(1, 1);
  helper.precise = true;
  // An order to all draws twice here: the first number picks the follower to start with, the
  // second his answer, and 0.3 gives category 35.
  system->Push({0.0f, 0.3f});
  hud.CommandStay(1);
  const std::vector<Order> orders = Orders(squad[0]);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].name, "friendly_defend");
  ZVec3 position{};
  ASSERT_TRUE(hud.GetOrderMarker(squad[0], ZGameOSD::DefendMarker, &position, nullptr));
  EXPECT_FLOAT_EQ(position.z, 40.0f);
  EXPECT_TRUE(hud.IsOrderRecordActive(squad[0]));
  EXPECT_EQ(hud.speech, std::vector<std::string>{"F0 35"});
  // In precision aim the order needs a surface to defend. Without a hit it is dropped, not
  // replaced by the hero's own place, so the count stays at one.
  helper.hit = false;
  hud.CommandStay(1);
  EXPECT_EQ(Orders(squad[0]).size(), 1u);
}

// The weapon in hand sets a pointer mode whether or not the player aims: a hero with a rifle who does
// not aim precisely orders his squad to hold his own place, not the place his view ends at.
TEST_F(HudCharismaTest, AnArmedHeroNotAimingOrdersStayAtHisOwnPlace) {
  std::vector<RecordingActor*> squad = Squad(1, 1);
  // Only the pointer mode is set and precise stays false. The choice between stay and defend has
  // to follow IsPrecisionAim, or this order would go to the aim hit at (300, 0, 40).
  helper.SetPointerMode(1);
  hud.CommandStay(1);
  const std::vector<Order> orders = Orders(squad[0]);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].name, "friendly_stay");
  const ZVec3 ground = WorldPositionOf(hero);  // no ground below: the hero's own position
  EXPECT_EQ(orders[0].rest, (std::vector<u32>{Bits(ground.x), Bits(ground.y), Bits(ground.z)}));
  EXPECT_FALSE(hud.IsOrderRecordActive(squad[0]));
}

TEST_F(HudCharismaTest, TheDebugOptionPlacesTheDefendMarkerOutsidePrecisionAimToo) {
  std::vector<RecordingActor*> squad = Squad(1, 1);
  *SysInterface->DebugValue() = 1.0f;  // the debug options on, as "EnableDebugOptions" turns them
  hud.CommandStay(1);
  // The option adds a marker and changes nothing about the order, which is still a stay and not a
  // defend.
  EXPECT_EQ(Orders(squad[0]).at(0).name, "friendly_stay");
  // Filled with ones because the hero stands at x = 0: a position that was never written would
  // fail the comparison below instead of matching by chance.
  ZVec3 position{1.0f, 1.0f, 1.0f}, direction{};
  ASSERT_TRUE(hud.GetOrderMarker(squad[0], ZGameOSD::DefendMarker, &position, &direction));
  EXPECT_FLOAT_EQ(position.x, WorldPositionOf(hero).x);
  EXPECT_FLOAT_EQ(direction.y, 1.0f) << "no ground: straight up";
  EXPECT_TRUE(hud.IsOrderRecordActive(squad[0]));
}

}  // namespace
