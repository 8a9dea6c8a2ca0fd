// The tutorial's caretaker (C01A) and the first level's (C02A) on group geoms of loaded scenes: the
// player's hero stands first in the scene, friendly characters are recording actors, other objects
// are the scene fixture's recorders, and the player's HUD notes hints, dialogue lines and charisma.
// The clock is the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "LWBackground/zlwcaretaker_c01a.h"
#include "LWBackground/zlwcaretaker_c02a.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "LWBackground/zsewercontrol.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovement.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/lwbackground/armedactortestsupport.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

using Calls = std::vector<std::string>;
using Strings = std::vector<std::string>;

// The player's HUD: hints ("show 17", "hide"), dialogue lines ("speaker|text|milliseconds") and a
// squad size the test sets.
class TutorialHud : public LevelObjectHud {
 public:
  void ShowHint(s32 number, u8) override { hints.push_back("show " + std::to_string(number)); }
  void HideHint() override { hints.push_back("hide"); }
  // The time is rounded to whole milliseconds so that the expected text does not depend on how a
  // float prints: 1.5 seconds becomes "1500".
  void ShowDialogText(const char* speaker, const char* text, float time) override {
    dialogues.push_back(std::string(speaker) + "|" + text + "|" +
                        std::to_string(std::lround(time * 1000.0f)));
  }
  // The C02A caretaker learns the squad size from here; setting `followers` to 2 is how a test
  // gives the hero his recruits.
  s32 GetFollowerCount() override { return followers; }

  Strings hints;
  Strings dialogues;
  s32 followers = 0;
};

// Scene building and lookup shared by the two caretakers' fixtures. A derived fixture starts from
// SceneWithHero, adds its objects and ends with LoadWithCareTaker, which appends the caretaker,
// loads the level and finds the hero.
class CareTakerSceneTest : public LevelObjectSceneTest {
 protected:
  // The player's hero (ZLWHERO, player 1) first in the scene, so that it is there when the
  // caretaker starts. Characters stand in groups of their own, which placing them moves.
  static SceneWriter SceneWithHero() {
    SceneWriter scene = SceneWithMessages({});
    const int place = scene.Add("HeroPlace", TestTypeGroup);
    scene[scene.Add("Player", ZLWHERO::TypeId, place)].properties = HeroBlock();
    scene.SetPart("anm", AnimDirectory({{"Hero.anm", HeroAnimationSet()}}));
    return scene;
  }
  static int AddAt(SceneWriter& scene, const std::string& name, u32 type, const ZVec3& position,
                   int parent = -1) {
    // The index returned is the writer's own; it becomes a reference only through scene.GeomRef. A
    // parent of -1 puts the object at the top level.
    const int index = scene.Add(name, type, parent);
    scene[index].position = position;
    return index;
  }
  static int AddActor(SceneWriter& scene, const char* name, const ActorProperties& properties,
                      const ZVec3& position = {}) {
    // The position goes to the group, and the actor itself is given none. The names must keep this
    // pattern, since Actor looks up "HarlanGroup\Harlan".
    const int group = AddAt(scene, std::string(name) + "Group", TestTypeGroup, position);
    const int index = scene.Add(name, RecordingActor::TypeId, group);
    scene[index].properties = ActorBlock(properties);
    return index;
  }
  // Adds the caretaker group with the routine and a data block written from the finished tree.
  void LoadWithCareTaker(SceneWriter& scene, const char* routine,
                         const std::function<void(DBLKWriter&)>& block, const char* levelSceneName) {
    const int caretaker = scene.Add("CareTaker", TestTypeGroup);
    scene[caretaker].routines = {{routine, 0.0f}};
    // Added before the block is written, as the block turns indices into references, and these
    // have to come from a tree that gets no more nodes.
    AddLevelController(scene);
    scene[caretaker].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      block(w);
    });
    LoadLevel(scene, levelSceneName);
    ZLWGameData::Get()->SetGameOSD(0, &playerHud);
    hero = dynamic_cast<ZLWHERO*>(Find("HeroPlace\\Player"));
    ASSERT_NE(hero, nullptr) << log.text();
    // Both are set so that 100 means full health, the number the first-aid cases build on.
    hero->SetMaxHealth(100.0f);
    hero->SetHealth(100.0f);
    TakeCalls();
  }

  RecordingActor* Actor(const char* name) {
    return dynamic_cast<RecordingActor*>(Find((std::string(name) + "Group\\" + name).c_str()));
  }
  // The data words of the messages of that name the actor received.
  std::vector<uword> Received(const char* actor, const char* message) {
    std::vector<uword> data;
    if (RecordingActor* character = Actor(actor))
      for (const RecordedMessage& m : character->received.Named(message)) data.push_back(m.data);
    return data;
  }
  // The world position is needed because an actor's own position is relative to its group.
  static ZVec3 WorldPos(ZGEOM* geom) { return WorldPositionOf(geom); }

  TutorialHud playerHud;
  ZLWHERO* hero = nullptr;
};

void ExpectAt(const ZVec3& actual, const ZVec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f);
  EXPECT_NEAR(actual.y, expected.y, 0.01f);
  EXPECT_NEAR(actual.z, expected.z, 0.01f);
}

// C01A ----------------------------------------------------------------------------------------------

constexpr ZVec3 HeroStart2{1000.0f, 0.0f, 500.0f};
constexpr ZVec3 HarlanStart2{2000.0f, 0.0f, 0.0f};
constexpr ZVec3 KettridgeStart2{0.0f, 0.0f, 2000.0f};
// Kettridge begins away from act 2's point at (0, 0, 2000), so a test can see the jump move him.
// The charisma award is measured from here too.
constexpr ZVec3 KettridgeAt{300.0f, 0.0f, 300.0f};

class TutorialTest : public CareTakerSceneTest {
 protected:
  // Harlan and Kettridge (friendly actors), the animation partner, the act groups (act 2's with the
  // three start points), the stairs.
  void LoadTutorial() {
    SceneWriter scene = SceneWithHero();
    const int armoury = scene.Add("Armoury", TestTypeGroup);
    // The template of Harlan's weapon. It has to be added before him, since his properties carry
    // its reference.
    const int rifle = scene.Add("Rifle", ZItemTemplateWeapon::TypeId, armoury);
    scene[rifle].nodeFlags = ZBaseGeom::Inactive;
    scene[rifle].properties = GunBlock({"Rifle", 6, 30});
    const int harlan =
        AddActor(scene, "Harlan", {.team = 0, .weaponTemplate = scene.GeomRef(rifle), .weaponInHand = 1});
    const int kettridge = AddActor(scene, "Kettridge", {.team = 0}, KettridgeAt);
    const int partner = scene.Add("Partner", TestTypeRecorder);
    std::vector<int> acts;
    for (int act = 0; act < ZLWCareTaker_C01A::ActCount; act++) {
      const int group = scene.Add("Act" + std::to_string(act), TestTypeGroup);
      acts.push_back(group);
      if (act != 2) {
        // Only act 2's group gets children; the other groups are written as opening no level below
        // them.
        scene[group].opensLevel = false;
        continue;
      }
      // The start points are children of the act's group, and "tutorial 3" moves the hero and the
      // teachers to them.
      AddAt(scene, "HeroStartPos", TestTypeStdObj, HeroStart2, group);
      AddAt(scene, "HarlanStartPos", TestTypeStdObj, HarlanStart2, group);
      AddAt(scene, "KettridgeStartPos", TestTypeStdObj, KettridgeStart2, group);
    }
    const int stairs = scene.Add("Stairs", TestTypeRecorder);
    LoadWithCareTaker(
        scene, "ZGROUP_ZLWCareTaker_C01A",
        [&](DBLKWriter& w) {
          // The block holds the two teachers and the partner, the act groups in the order of their
          // numbers, one empty reference and the stairs. Nothing in it names a reference, so the
          // order alone tells them apart.
          for (int index : {harlan, kettridge, partner}) w.WriteGeomRef(scene.GeomRef(index));
          for (int index : acts) w.WriteGeomRef(scene.GeomRef(index));
          w.WriteGeomRef(0);
          w.WriteGeomRef(scene.GeomRef(stairs));
          w.WriteGroup();
        },
        "xxC01A");
    caretaker = RoutineOf<ZLWCareTaker_C01A>("CareTaker", "ZLWCareTaker_C01A");
    ASSERT_NE(caretaker, nullptr) << log.text();
  }
  // The number goes as the message's plain data: Complete(8) reports act 8 as done, and the
  // caretaker then starts act 9.
  void Complete(s32 act) { Send(Find("CareTaker"), "CompletedAct", uword(act)); }

  ZLWCareTaker_C01A* caretaker = nullptr;
};

struct ActCase {
  const char* name;
  s32 completed;
  s32 started;
};

class CompletedActTest : public TutorialTest, public ::testing::WithParamInterface<ActCase> {};

TEST_P(CompletedActTest, BothTeachersStartTheNextActAndActSixIsSkipped) {
  LoadTutorial();
  Complete(GetParam().completed);
  // Both teachers get the same number, the one the caretaker keeps as its current act. Act 5 leads
  // to 7, as act 6 is skipped; the other cases go up by one.
  const std::vector<uword> started{uword(GetParam().started)};
  EXPECT_EQ(Received("Harlan", "StartAct"), started);
  EXPECT_EQ(Received("Kettridge", "StartAct"), started);
  EXPECT_EQ(caretaker->GetAct(), GetParam().started);
  EXPECT_EQ(Occurrences(log.text(), "Completed tutorial Act " + std::to_string(GetParam().completed)), 1);
}

INSTANTIATE_TEST_SUITE_P(Acts, CompletedActTest,
                         ::testing::Values(ActCase{"First", 0, 1}, ActCase{"FiveSkipsSix", 5, 7},
                                           ActCase{"Seven", 7, 8}, ActCase{"Last", 9, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, StartingActNineAwardsCharismaAboveKettridge) {
  LoadTutorial();
  // Finishing act 8 starts act 9. Kettridge stands at (300, 0, 300), so the award is expected at
  // (300, 50, 300).
  Complete(8);
  ASSERT_EQ(playerHud.awards, (std::vector<s32>{ZLWCareTaker_C01A::KettridgeCharismaEvent}));
  ExpectAt(playerHud.awardPositions[0], {KettridgeAt.x, KettridgeAt.y + 50.0f, KettridgeAt.z});
}

struct FirstAidCase {
  const char* name;
  float health;
  bool byConsole;  // jumping to act 5 rather than completing act 4
  float expected;
};

class FirstAidTest : public TutorialTest, public ::testing::WithParamInterface<FirstAidCase> {};

// The caretaker takes 20 from a tutorial hero at full health, as the first-aid act means to heal; the
// hero's tutorial rule for the losses of a fight (doubled at high health) leaves the lesson's wound
// alone.
TEST_P(FirstAidTest, EnteringTheFirstAidActWoundsOnlyAHeroAtFullHealth) {
  LoadTutorial();
  ASSERT_TRUE(hero->IsTutorial());
  hero->SetHealth(GetParam().health);
  if (GetParam().byConsole) {
    // The fraction is cut off, so 5.5 means act 5. The command sets a variable, and the caretaker
    // acts on it in the frame that follows.
    console.ExecuteText("tutorial 5.5");
    FrameAt(100);
  } else {
    Complete(4);
  }
  // At 100 the hero ends at 80, where a doubled loss would leave 60. At 99 nothing is taken.
  EXPECT_EQ(hero->GetHealth(), GetParam().expected);
  EXPECT_EQ(caretaker->GetAct(), 5);
}

INSTANTIATE_TEST_SUITE_P(Health, FirstAidTest,
                         ::testing::Values(FirstAidCase{"CompletedAtFullHealth", 100.0f, false, 80.0f},
                                           FirstAidCase{"CompletedBelowFullHealth", 99.0f, false, 99.0f},
                                           FirstAidCase{"JumpedAtFullHealth", 100.0f, true, 80.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, TheStartHintShowsAfterEightSecondsNearTheStartAndHidesWhenTheHeroWalksAway) {
  LoadTutorial();
  const ZVec3 start = WorldPos(hero);
  // The delay has to be exceeded: at exactly 8 seconds there is no hint, one tick later there is.
  FrameAt(ZLWCareTaker_C01A::StartHintDelay);
  EXPECT_EQ(playerHud.hints, Strings{});
  // 19 away still counts as near and 21 further down as gone, so the limit lies between the two.
  hero->SetPos({start.x + 19.0f, start.y, start.z});
  FrameAt(ZLWCareTaker_C01A::StartHintDelay + 1);
  EXPECT_EQ(playerHud.hints, Strings{"show 17"});
  EXPECT_TRUE(caretaker->IsStartHintShown());
  FrameAt(ZLWCareTaker_C01A::StartHintDelay + 100);
  hero->SetPos({start.x + 21.0f, start.y, start.z});
  FrameAt(ZLWCareTaker_C01A::StartHintDelay + 200);
  // A further frame away from the start must not send a second "hide".
  FrameAt(ZLWCareTaker_C01A::StartHintDelay + 300);
  EXPECT_EQ(playerHud.hints, (Strings{"show 17", "hide"}));
}

TEST_F(TutorialTest, AHeroAwayFromTheStartAfterEightSecondsNeverGetsTheStartHint) {
  LoadTutorial();
  const ZVec3 start = WorldPos(hero);
  hero->SetPos({start.x, start.y, start.z + 25.0f});
  FrameAt(1000);
  // The hero is 25 away at the first frame past the delay, and with that the chance is gone: going
  // back and waiting until three times the delay brings no hint.
  FrameAt(ZLWCareTaker_C01A::StartHintDelay + 1);
  hero->SetPos(start);
  FrameAt(ZLWCareTaker_C01A::StartHintDelay * 3);
  EXPECT_EQ(playerHud.hints, Strings{});
}

TEST_F(TutorialTest, ThePistolAmmunitionGiftComesOnceWhenTheHeroHoldsKindFour) {
  LoadTutorial();
  // The gift is counted through this log text. The frame at 100 runs before the weapon is set, and
  // the five frames after it must write the text once.
  const char* gift = "ZLWInventoryBridge::SetWeaponAmmo";
  FrameAt(100);
  hero->SetWeaponKind(ZLWCareTaker_C01A::GiftWeaponKind);
  for (ZTime t = 200; t <= 600; t += 100) FrameAt(t);
  EXPECT_EQ(Occurrences(log.text(), gift), 1) << log.text();
}

struct JumpCase {
  const char* name;
  const char* command;
  s32 act;            // -1: no jump
  float left = 0.0f;  // the variable afterwards
};

class TutorialJumpTest : public TutorialTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(TutorialJumpTest, TheConsoleVariableJumpsToActsZeroToTen) {
  LoadTutorial();
  console.ExecuteText(GetParam().command);
  FrameAt(100);
  // The variable reads 0 after a jump and after a refusal alike, so a value is used up once.
  EXPECT_EQ(caretaker->TutorialValue(), GetParam().left);
  const std::vector<uword> started =
      GetParam().act < 0 ? std::vector<uword>{} : std::vector<uword>{uword(GetParam().act)};
  EXPECT_EQ(Received("Harlan", "StartAct"), started);
  EXPECT_EQ(Received("Kettridge", "StartAct"), started);
}

// Fractions are cut, so 0.5 reaches act 0 and 10.9 act 10, while 11.5 is past the last act. 1e30
// is far more than an s32 can hold and must not turn into some act number.
INSTANTIATE_TEST_SUITE_P(
    Values, TutorialJumpTest,
    ::testing::Values(JumpCase{"Zero", "tutorial 0.5", 0}, JumpCase{"Ten", "tutorial 10.9", 10},
                      JumpCase{"Eleven", "tutorial 11.5", -1}, JumpCase{"Huge", "tutorial 1e30", -1},
                      JumpCase{"Negative", "tutorial -3", -1}),  // refused: no act below 0
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, TutorialThreePlacesTheHeroAndBothTeachersAtActTwosStartPoints) {
  LoadTutorial();
  // The value 3 is a case of its own: it starts act 2, not act 3, and moves the hero and both
  // teachers to that act's start points.
  console.ExecuteText("tutorial 3");
  FrameAt(100);
  ExpectAt(WorldPos(hero), HeroStart2);
  ExpectAt(WorldPos(Actor("Harlan")), HarlanStart2);
  ExpectAt(WorldPos(Actor("Kettridge")), KettridgeStart2);
  EXPECT_EQ(Occurrences(log.text(), "ZLWCareTaker_C01A::BeamActor  actor[Harlan], room["), 1);
  EXPECT_EQ(Occurrences(log.text(), "ZLWCareTaker_C01A::BeamActor  actor[Kettridge], room["), 1);
  EXPECT_EQ(Received("Harlan", "StartAct"), std::vector<uword>{2});
  EXPECT_EQ(Received("Kettridge", "StartAct"), std::vector<uword>{2});
  EXPECT_EQ(caretaker->GetAct(), 2);
}

struct SelectionCase {
  const char* name;
  s32 act;
  s32 kind;
  const char* told;  // null: nobody
};

class SelectionTest : public TutorialTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, TheActsWeaponIsReportedOnceToItsTeacher) {
  LoadTutorial();
  // Starts the wanted act by finishing the one before. This holds for the acts used here, but not
  // for act 7, which follows act 5.
  Complete(GetParam().act - 1);
  hero->SetWeaponKind(GetParam().kind);
  // Five frames with the same weapon show that the report is not repeated.
  for (ZTime t = 100; t <= 500; t += 100) FrameAt(t);
  for (const char* teacher : {"Harlan", "Kettridge"}) {
    // Both teachers are checked in each case, so a report to the wrong one fails too.
    const bool told = GetParam().told && std::string(GetParam().told) == teacher;
    EXPECT_EQ(Received(teacher, "SelectedItem").size(), told ? 1u : 0u) << teacher;
  }
}

// Kind 12 in act 9 goes to Kettridge and kind 16 in act 5 to Harlan. Kind 12 in act 5 or 8 tells
// nobody, so the act matters as much as the weapon.
INSTANTIATE_TEST_SUITE_P(Weapons, SelectionTest,
                         ::testing::Values(SelectionCase{"KindTwelveInActNine", 9, 12, "Kettridge"},
                                           SelectionCase{"KindSixteenInActFive", 5, 16, "Harlan"},
                                           SelectionCase{"KindTwelveInActFive", 5, 12, nullptr},
                                           SelectionCase{"KindTwelveInActEight", 8, 12, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A movement state the hero stays in while the test wants it.
class HeldMovement : public ZMovement {
 public:
  using ZMovement::ZMovement;
  // Both calls refuse: the state does not take the hero in by itself and does not let him go, so
  // he is in it only through the test's SetMovement.
  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override { return false; }
  bool Leave(bool) override { return false; }
};

TEST_F(TutorialTest, InActTenKettridgeHearsOfTheSewerOpeningEveryFrameItLasts) {
  LoadTutorial();
  Complete(9);
  FrameAt(100);
  EXPECT_EQ(Received("Kettridge", "OpeningSewer").size(), 0u);
  hero->AddMovement(new HeldMovement(hero, ZLWCareTaker_C01A::OpeningSewerMovement));
  hero->SetMovement(ZLWCareTaker_C01A::OpeningSewerMovement);
  FrameAt(200);
  FrameAt(300);
  // Two frames in the movement give two messages; unlike the weapon report, this one is repeated.
  EXPECT_EQ(Received("Kettridge", "OpeningSewer").size(), 2u);
}

TEST_F(TutorialTest, InActZeroThePartnerAndHarlanPlayTheirAnimationsTogether) {
  LoadTutorial();
  // The wait until the next animation is random, so the generator is seeded. The check still
  // accepts the whole range of 8 to 10 seconds.
  SysInterface->SeedRandom(7, ZSRC);
  FrameAt(ZLWCareTaker_C01A::FirstIdleAnimation - 1);
  EXPECT_EQ(TakeCalls(), Calls{});
  FrameAt(ZLWCareTaker_C01A::FirstIdleAnimation);
  EXPECT_EQ(TakeCalls(), Calls{Heard("Partner", "PlaySynchronizedAnim", 0)});
  EXPECT_EQ(Received("Harlan", "PlaySynchronizedAnim").size(), 1u);
  const ZTime gap = caretaker->GetNextIdleAnimation() - ZLWCareTaker_C01A::FirstIdleAnimation;
  EXPECT_GE(gap, 8 * 1024);
  EXPECT_LE(gap, 10 * 1024);
  Complete(0);
  // 20 seconds on is beyond the longest wait of 10, so another animation would be due by now if
  // act 0 still ran.
  FrameAt(ZLWCareTaker_C01A::FirstIdleAnimation + 20 * 1024);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(TutorialTest, HarlansWeaponShootsHarmlessly) {
  LoadTutorial();
  FrameAt(100);
  ZItemWeapon* weapon = Actor("Harlan")->GetFirstHandWeapon();
  ASSERT_NE(weapon, nullptr) << log.text();
  EXPECT_EQ(weapon->GetShotValueFactor(), 0.0f);
}

TEST_F(TutorialTest, TheStairsAreActivatedOnce) {
  LoadTutorial();
  for (int i = 0; i < 2; i++) Send(Find("CareTaker"), "msgCloseToStairs", 0);
  EXPECT_EQ(TakeCalls(), Calls{Heard("Stairs", "Activate", 0)});
}

TEST_F(TutorialTest, TheTutorialSavesAndLoadsByteIdentically) {
  LoadTutorial();
  Complete(8);
  hero->SetWeaponKind(12);
  FrameAt(100);
  const std::vector<u8> saved = SavedState(caretaker);
  // Completing act 2 after the save moves the caretaker on to another act, so the act 9 read below
  // can come only from the load.
  Complete(2);
  ASSERT_TRUE(LoadState(caretaker, saved));
  EXPECT_EQ(caretaker->GetAct(), 9);
  EXPECT_EQ(SavedState(caretaker), saved);
  EXPECT_FALSE(LoadState(caretaker, std::vector<u8>(saved.begin(), saved.end() - 1)));
}

// C02A ----------------------------------------------------------------------------------------------

constexpr ZVec3 NearPlace{100.0f, 0.0f, 100.0f};
constexpr ZVec3 SewerPlace{0.0f, 0.0f, 5000.0f};
// The manhole is 1000 from SewerPlace and about 3901 from NearPlace, so SewerPlace is the nearer
// one.
constexpr ZVec3 ManholeAt{0.0f, 0.0f, 4000.0f};

// The length of voice v's wave, seconds.
float VoiceSeconds(int voice) { return 1.0f + 0.25f * float(voice); }

class FirstLevelTest : public CareTakerSceneTest {
 protected:
  // The hero holds a pointer to the controller, a member of this fixture, which is destroyed
  // before the base fixture is. The hero is looked up again, as the stored pointer may be out of
  // date by now.
  ~FirstLevelTest() override {
    if (auto* player = dynamic_cast<ZLWHERO*>(Find("HeroPlace\\Player")))
      player->SetInventoryController(nullptr);
  }

  // Barrier R3, its counterpart R4, the briefing room R6 and the lowered object R7 (standard
  // objects); soldiers, the C4 and recruit receivers (recorders); the radio contact and an enemy
  // (actors); voices 0-8 as sound objects of waves VoiceSeconds long (voice 9 has none); the places
  // the contact may stand at and a sewer entrance.
  void LoadFirstLevel() {
    SceneWriter scene = SceneWithHero();
    SoundBankWriter bank;
    std::vector<u32> sounds;
    for (int v = 0; v < 9; v++) {
      const std::string name = "Voice" + std::to_string(v);
      // Each voice has a wave of its own length, from 1 second for voice 0 to 3 for voice 8, so a
      // noted duration tells which voice played.
      sounds.push_back(bank.AddSound(name.c_str(), bank.AddWave((name + ".wav").c_str(), 0, VoiceSeconds(v)),
                                     10.0f, 100.0f));
    }
    scene.SetPart("snd", bank.Bytes());
    LocaleNode locale;
    // Only the speaker's name and the text of voice 2 are written. The other lines come out as
    // "N/A".
    locale.Node("Names").Leaf("Marisol", "Marisol");
    locale.Node("C02A").Node("LevelSpecific").Leaf("C02A_21_Marisol", "Fall back!");
    scene.SetPart("loc", locale.Bytes());
    // The index is one less than the number in the comment above: r[2] is R3. The entries left at
    // -1, r[0], r[1] and r[4], are written as empty references.
    std::vector<int> r(10, -1);
    r[2] = scene.Add("Barrier", TestTypeStdObj);
    r[3] = scene.Add("Counterpart", TestTypeStdObj);
    r[5] = scene.Add("Briefing", TestTypeStdObj);
    scene[r[5]].nodeFlags = ZBaseGeom::Inactive;
    r[6] = scene.Add("Lowered", TestTypeStdObj);
    r[7] = AddActor(scene, "Contact", {.team = 0});
    r[8] = scene.Add("C4Receiver", TestTypeRecorder);
    r[9] = scene.Add("RecruitReceiver", TestTypeRecorder);
    const int soldiers[] = {scene.Add("Soldier1", TestTypeRecorder), scene.Add("Soldier2", TestTypeRecorder)};
    const int enemy = AddActor(scene, "Enemy", {.team = 1});
    std::vector<int> voices;
    for (int v = 0; v < 9; v++) {
      const int index = scene.Add("Voice" + std::to_string(v), GEOMTYPE_ZSNDOBJ);
      scene[index].nodeFlags = ZBaseGeom::Inactive;
      scene[index].properties = SceneWriter::Block([&](DBLKWriter& w) {
        w.WriteLong(0);
        w.WriteSndRef(sounds[size_t(v)]);
        for (float value : {360.0f, 360.0f, 0.0f, 0.0f}) w.WriteFloat(value);
        w.WriteGroup();
      });
      voices.push_back(index);
    }
    const int places[] = {AddAt(scene, "NearPlace", TestTypeStdObj, NearPlace),
                          AddAt(scene, "SewerPlace", TestTypeStdObj, SewerPlace)};
    AddAt(scene, "Manhole", TestTypeStdObj, ManholeAt);
    system->InstallSound(&sound);
    LoadWithCareTaker(
        scene, "ZGROUP_ZLWCareTaker_C02A",
        [&](DBLKWriter& w) {
          auto ref = [&](int index) { return index < 0 ? 0u : scene.GeomRef(index); };
          auto list = [&](std::vector<int> indices) {
            std::vector<u32> refs;
            for (int index : indices) refs.push_back(ref(index));
            WriteRefTab(w, refs);
          };
          // The block runs in this order: the first seven references, the soldiers, the voices,
          // the contact, the enemies, the C4 receiver, the recruit receiver and the places. The
          // contact r[7] thus comes only after two lists.
          for (int i = 0; i < 7; i++) w.WriteGeomRef(ref(r[size_t(i)]));
          list({soldiers[0], soldiers[1]});
          list(voices);
          w.WriteGeomRef(ref(r[7]));
          list({enemy});
          w.WriteGeomRef(ref(r[8]));
          w.WriteGeomRef(ref(r[9]));
          list({places[0], places[1]});
          w.WriteGroup();
        },
        "xxC02A");
    caretaker = RoutineOf<ZLWCareTaker_C02A>("CareTaker", "ZLWCareTaker_C02A");
    ASSERT_NE(caretaker, nullptr) << log.text();
  }
  void Tell(const char* message) { Send(Find("CareTaker"), message, 0); }
  bool IsActive(const char* name) {
    ZGEOM* geom = Find(name);
    // An object that is not found counts as not active; Height below needs the object to exist.
    return geom && !geom->GetNode()->Has(ZBaseGeom::Inactive);
  }
  float Height(const char* name) { return Find(name)->GetNode()->GetPos().y; }
  // The dialogue line of voice v as the HUD notes it.
  static std::string Line(int voice, const char* text, const char* speaker = "Marisol") {
    return std::string(speaker) + "|" + text + "|" +
           std::to_string(std::lround(VoiceSeconds(voice) * 1000.0f));
  }

  // The hero's inventory with a binding of the C4 kind, and one C4 carried when asked.
  void GiveHeroC4(bool carried) {
    // Builds by hand what a scene would bring along: an item template, a binding that ties it to
    // the C4 kind, the info list made from the bindings, and the controller that joins hero and
    // list. Each step uses the one before.
    ZGROUP* root = database->GetRootGroup();
    auto* c4 = dynamic_cast<ZItemTemplate*>(Make("C4Template", "ZItemTemplate", root)->GetOwner());
    ASSERT_NE(c4, nullptr);
    c4->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    Properties templateBlock;
    WriteTemplateSections(templateBlock);
    DBLK templateData = templateBlock.Read();
    c4->ReadProperties(&templateData);
    c4->Initialise();
    ZGEOM* bindings = Make("ZListInventoryBinding", "ZGROUP", root)->GetOwner();
    ZGEOM* bindingGeom = Make("Binding", "ZSTDOBJ", static_cast<ZGROUP*>(bindings))->GetOwner();
    auto* binding =
        static_cast<ZGEOM_InventoryBinding*>(bindingGeom->CreateEvent("ZGEOM_InventoryBinding", -1));
    Properties bindingBlock;
    bindingBlock.WriteLong(1);
    bindingBlock.WriteGeomRef(Ref(c4));
    for (s32 value : {ZLWCareTaker_C02A::C4Kind, 0, 5}) bindingBlock.WriteLong(value);
    bindingBlock.WriteGroup();
    DBLK bindingData = bindingBlock.Read();
    DBREAD reader(bindingData);
    binding->ReadProperties(&reader);
    // The list is built from the group's bindings, so the binding must have read its properties by
    // now.
    list.Build(Ref(bindings));
    if (!hero->GetInventoryGroup()) {
      auto* inventory = static_cast<ZGEOM_Inventory*>(hero->CreateEvent("ZGEOM_Inventory", -1));
      inventory->SetUpWithoutProperties();
      inventory->CallTimed(EVENT_INIT, 0, 0);
      inventory->CallTimed(EVENT_START, 0, 0);
    }
    controller.SetData(hero, &list);
    hero->SetInventoryController(&controller);
    // Without this the hero has an inventory that knows the C4 kind but was given none, the case
    // NotCarried.
    if (carried) controller.GetBridge()->GiveItems(ZLWCareTaker_C02A::C4Kind, 1);
  }
  ZBaseGeom* Make(const char* name, const char* className, ZGROUP* parent) {
    ZBaseGeom* node = database->GetGeomStore()->CreateGeomByClassName(name, className, nullptr, nullptr);
    parent->AddChild(node);
    return node;
  }

  ZLWCareTaker_C02A* caretaker = nullptr;
  CInventoryInfoList list;
  // Declared after `list`, whose address it is given, so it is destroyed first.
  ZLWInventoryController controller;
};

TEST_F(FirstLevelTest, AVoiceOverPlaysOnceAndShowsItsTextForItsWavesLength) {
  LoadFirstLevel();
  // The second message changes nothing, as the voice counts as played by then.
  for (int i = 0; i < 2; i++) Tell("VoiceOverFallBack");
  EXPECT_EQ(playerHud.dialogues, Strings{Line(2, "Fall back!")});
  EXPECT_TRUE(caretaker->WasPlayed(2));
}

TEST_F(FirstLevelTest, AVoiceWithoutItsSoundWarnsAndStaysUnplayed) {
  LoadFirstLevel();
  // Voice 9 has no sound object, and 12 is beyond the voices of the scene. The two calls together
  // log one warning, and neither shows a line.
  caretaker->PlayVoiceOver(9, 39);
  caretaker->PlayVoiceOver(12, 39);
  EXPECT_EQ(Occurrences(log.text(), "WARNING: ZLWCareTaker_C02A::PlayVoiceOver -> m_pMarisolVoice is null!"),
            1);
  EXPECT_FALSE(caretaker->WasPlayed(9));
  EXPECT_EQ(playerHud.dialogues, Strings{});
}

TEST_F(FirstLevelTest, TwoSquadMembersOpenTheBarrierAndRaiseTheObjectOnce) {
  LoadFirstLevel();
  // The scene sets neither an inactive flag on the barrier nor a height for the other object; the
  // caretaker has hidden the one and lowered the other by 100 when it started.
  EXPECT_FALSE(IsActive("Barrier"));
  EXPECT_TRUE(IsActive("Counterpart"));
  EXPECT_EQ(Height("Lowered"), -100.0f);
  playerHud.followers = 1;
  FrameAt(100);
  EXPECT_FALSE(caretaker->AreRecruitsDone());
  // Drops the calls of the first frame, among them those that activate the soldiers, so the later
  // list holds only the recruits' message.
  TakeCalls();
  playerHud.followers = 2;
  FrameAt(200);
  FrameAt(300);
  EXPECT_TRUE(IsActive("Barrier"));
  EXPECT_FALSE(IsActive("Counterpart"));
  EXPECT_EQ(Height("Lowered"), 0.0f);
  EXPECT_EQ(Received("Contact", "HeroHasRecruits").size(), 1u);
  EXPECT_EQ(TakeCalls(), Calls{Heard("RecruitReceiver", "HeroHasRecruits", 0)});
  EXPECT_EQ(playerHud.GetMapReceiver(), Ref(Find("CareTaker")));
}

TEST_F(FirstLevelTest, TheCareTakerIsPublishedForTheMapWindow) {
  LoadFirstLevel();
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue(ZLWCareTaker_C02A::PublishedName, &ref);
  EXPECT_EQ(u32(ref), Ref(Find("CareTaker")));
}

struct C4Case {
  const char* name;
  bool carried;
  int givenAfterFrames;
  int frameTold;  // 0: never
};

class HeroHasC4Test : public FirstLevelTest, public ::testing::WithParamInterface<C4Case> {};

TEST_P(HeroHasC4Test, TheC4ReceiverHearsOfCarriedC4OnlyOnTheThirdFrame) {
  // A fresh routine on the group counts its frames from its own start.
  LoadFirstLevel();
  auto* fresh = static_cast<ZLWCareTaker_C02A*>(Find("CareTaker")->CreateEvent("ZLWCareTaker_C02A", -1));
  ASSERT_NE(fresh, nullptr);
  // Takes the references over from the loaded routine, as the new one reads no block of its own.
  fresh->CopyFrom(caretaker);
  fresh->OnStart();
  int told = 0;
  for (int frame = 1; frame <= 6; frame++) {
    // With 2 the C4 comes just before frame 3, in time to be reported; with 3 it comes before
    // frame 4, which is too late, as no later frame reports it.
    if (frame == GetParam().givenAfterFrames + 1) GiveHeroC4(GetParam().carried);
    TakeCalls();
    // Called directly and not through FrameAt, so the scene's own caretaker takes no part and the
    // messages come from `fresh`.
    fresh->OnFrameUpdate();
    const Calls calls = TakeCalls();
    if (std::count(calls.begin(), calls.end(), Heard("C4Receiver", "HeroHasC4", 0)) > 0) {
      EXPECT_EQ(told, 0) << "told twice";
      told = frame;
    }
  }
  EXPECT_EQ(told, GetParam().frameTold);
}

INSTANTIATE_TEST_SUITE_P(Inventory, HeroHasC4Test,
                         ::testing::Values(C4Case{"CarriedFromTheStart", true, 0, 3},
                                           C4Case{"NotCarried", false, 0, 0},
                                           C4Case{"CarriedFromTheThirdFrame", true, 2, 3},
                                           C4Case{"CarriedTooLate", true, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstLevelTest, BackFromTheSewersTheContactStandsAtThePlaceNearestTheEntrance) {
  LoadFirstLevel();
  FrameAt(50);  // the soldiers of the visit's start
  TakeCalls();
  // The flag makes the next start count as a return from the sewers; without it the start would be
  // a fresh visit, which activates the soldiers.
  SetMissionVar("C02B_Flag", 1);
  // The profile remembers no particular entrance: the one nearest the hero opens.
  ZMat3 orientation;
  orientation.SetIdentity();
  Controller()->GetProfile()->GetSewers()->SetEntrance("C02A", ZSewerControl::StateNone, {}, orientation);
  ZLWGameData::Get()->openSewers.Append({nullptr, Ref(Find("Manhole")), 0});
  // The start is run again by hand, now with the flag and the open sewer in place.
  caretaker->OnStart();
  ExpectAt(WorldPos(Actor("Contact")), SewerPlace);
  FrameAt(100);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(FirstLevelTest, AFreshVisitActivatesTheSoldiers) {
  LoadFirstLevel();
  caretaker->OnStart();
  FrameAt(100);
  FrameAt(200);
  EXPECT_EQ(TakeCalls(),
            (Calls{Heard("Soldier1", "ActivateSoldier", 0), Heard("Soldier2", "ActivateSoldier", 0)}));
  ExpectAt(WorldPos(Actor("Contact")), {});
}

// With the attack asked for and the vantage voice heard, the squad's check answers the attack
// first; only the next check answers the vantage point.
TEST_F(FirstLevelTest, SquadChecksAnswerThePendingAttackBeforeTheVantagePoint) {
  LoadFirstLevel();
  Tell("VoiceOverAttack");  // before the recruits: nothing
  EXPECT_EQ(playerHud.dialogues, Strings{});
  playerHud.followers = 2;
  FrameAt(100);
  Tell("VoiceOverAttack");
  Tell("VoiceOverVantagePoint");
  EXPECT_EQ(playerHud.dialogues, (Strings{Line(0, "N/A"), Line(4, "N/A")}));
  EXPECT_EQ(caretaker->GetPendingHint(), 31);
  Tell("Friendly_Check");
  EXPECT_EQ(caretaker->GetPendingHint(), -1);
  FrameAt(100 + 1024);
  // The attack's answer is voice 1 and has come by one second after the check; the vantage point's
  // answer, voice 6, needs a check of its own. With voices 0 and 4 that makes the four lines
  // counted at the end.
  EXPECT_EQ(playerHud.dialogues.back(), Line(1, "N/A"));
  Tell("Friendly_Check");
  FrameAt(100 + 2048);
  EXPECT_EQ(playerHud.dialogues.back(), Line(6, "N/A"));
  EXPECT_EQ(playerHud.dialogues.size(), 4u);
}

TEST_F(FirstLevelTest, TheFirstLevelSavesAndLoadsByteIdenticallyAndRefusesTooManyVoices) {
  LoadFirstLevel();
  playerHud.followers = 2;
  FrameAt(100);
  Tell("VoiceOverAttack");
  const std::vector<u8> saved = SavedState(caretaker);
  ExpectSaveLoadSaveSame(caretaker);
  EXPECT_TRUE(caretaker->WasPlayed(0));
  std::vector<u8> tooMany = saved;
  // Counted from the end, the record has 6 closing bytes, before them one byte per voice, and
  // before these the 4-byte count.
  const size_t countAt = saved.size() - 6 - ZLWCareTaker_C02A::VoiceCount - 4;
  ASSERT_EQ(tooMany[countAt], ZLWCareTaker_C02A::VoiceCount);
  tooMany[countAt] = ZLWCareTaker_C02A::VoiceCount + 1;
  // Raising the count alone would leave the record a byte short, so one is added; the refusal then
  // comes from the count and not from the length.
  tooMany.push_back(0);
  EXPECT_FALSE(LoadState(caretaker, tooMany));
  EXPECT_FALSE(LoadState(caretaker, std::vector<u8>(saved.begin(), saved.end() - 1)));
}

}  // namespace
