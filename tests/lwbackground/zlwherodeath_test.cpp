// The hero's side of being hurt beyond the arithmetic: the news of damage to followers and of kills to
// the multiplayer controller, the multiplayer head shot and own-team shots, hit reactions and the
// close-combat effect, the dead frames with the ragdoll pool, the dead menu and the respawn, the
// attacker watch, the fire button's items and first aid given to wounded squad members.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zwindows/zwindows.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/heroactiontestsupport.h"
#include "tests/lwbackground/inventorytestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// The hero with its hit zone set by the test, and the animations, ragdoll starts and hand actions it
// asks for written down (none of them runs).
class DeathHero : public ActionHero {
 public:
  // Differs from the number ZoneHero is registered with, as both classes derive from the same
  // hero.
  static constexpr u32 TypeId = 0x2F0ED8;
  using ActionHero::ActionHero;
  using ZLWHERO::FirstAidStep;
  using ZLWHERO::WatchAttackerStep;
  // Returns the test's number unchanged, including the from-behind bit when a test has added it.
  void GetHitZone(u32* result, const ZVec3&, const ZVec3&) override { *result = zone; }
  // Answers null, so the hero gets no running job back and has to cope without one.
  ZLnkAnimJob* PlayAnimNamed(const char* name, u32) override {
    anims.push_back(name);
    return nullptr;
  }
  // Notes switching off as well as on, which lets the respawn test expect true followed by false.
  // It reports success only for a start while ragdollStarts is set; a hero that gets false has to
  // fall by animation.
  bool ActivateRagdoll(bool on, int) override {
    ragdolls.push_back(on);
    return on && ragdollStarts;
  }
  // Writes down the message's name and then passes it on, so the hero still acts on it. Numbers
  // the database has no name for are handled but not noted.
  void* OnMessage(u32 message, uword data) override {
    if (const char* name = EngineDataBase()->GetMessageName(u16(message))) messages.push_back(name);
    return ActionHero::OnMessage(message, data);
  }
  // Notes the kind asked for and makes nothing, which keeps the tests at the decision and out of
  // the action itself.
  ZHandAction* CreateHandAction(s32 type) override {
    handActions.push_back(type);
    return nullptr;
  }
  // The head-shot cases use 1 for the torso, 2 for the head and 3 for the neck.
  u32 zone = 1;
  bool ragdollStarts = true;
  std::vector<std::string> anims;
  std::vector<bool> ragdolls;
  std::vector<s32> handActions;
  std::vector<std::string> messages;  // in lower case, as the scene keeps the names
};

// Notes the script events its geom hears: the message's name and the record's argument words.
class EventRecorder : public ZRoutineBase {
 public:
  // From yields null when the data is no script event record, and such messages are left out. The
  // words are copied into the list because the record belongs to the sender. Word 0 is not kept,
  // so words[0] of an Event is word 1 of the record.
  int OnMessage(u16 message, uword data) override {
    const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data);
    if (record)
      heard.push_back({EngineDataBase()->GetMessageName(message),
                       {record->words[1], record->words[2], record->words[3]}});
    return 0;
  }
  struct Event {
    std::string name;
    std::vector<uword> words;
  };
  std::vector<Event> heard;
};

// The player's HUD noting the announcements, the squad icons taken away and the statistics.
class DeathHud : public ActionHud {
 public:
  // Returns 0 and plays nothing; the order of the indices is what a test compares.
  u32 PlayAnnouncer(s32 index) override {
    announcers.push_back(index);
    return 0;
  }
  // Keeps the name instead of the pointer, so the list can be read whatever becomes of the
  // character.
  void RemoveSquadIcon(ZGEOM* character) override { removedIcons.push_back(character->GetName()); }
  std::vector<s32> announcers;
  std::vector<std::string> removedIcons;
};

// The scene's ground as a plane at the height: every line that goes down through it hits it.
class GroundPlane : public ZCollisionBase {
 public:
  // Rejects lines that are level or rising, start below the plane or end above it, which also
  // keeps the division away from zero. A line from y = 100 going down 300 meets a plane at -50 at
  // t = 150 / 300 = 0.5, so the point is start plus half of delta.
  bool CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta, u32, s32, bool,
                      bool) override {
    if (delta.y >= 0.0f || start.y < height || start.y + delta.y > height) return false;
    hit->t = (start.y - height) / -delta.y;
    hit->point = start + delta * hit->t;
    hit->node = node;
    return true;
  }
  float height = 0.0f;
  // Reported as the thing that was hit; InstallRagdollPool points it at a geom made for the
  // purpose.
  ZBaseGeom* node = nullptr;
};

}  // namespace

ZGEOM_CLASSINFO(DeathHero, "ZLWHERO", DeathHero::TypeId, 0);
// Registers the recorder as a routine for ZGEOM that takes messages. Recording attaches it by this
// name.
ZROUT_CLASSINFO(EventRecorder, "EventRecorder", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

class HeroDeathTest : public HeroActionTest {
 protected:
  // Puts the recording HUD in slot 0 in place of the one the base fixture uses and gives it the
  // same owner, so the hero's announcements and icon calls land where the tests can read them.
  HeroDeathTest() {
    system->SetEngineTime(10 * 1024);
    data->SetGameOSD(0, &hud);
    hud.owner = actionHud.owner;
  }
  // Undoes what outlives the test: the invulnerability switch, the profile value and the HUD slot,
  // which would otherwise point at a destroyed member. The renderer is taken out of the system
  // before it is deleted. It is null in tests that did not install one.
  ~HeroDeathTest() override {
    ZPlayer::GodMode() = 0.0f;
    data->SetGameOSD(0, nullptr);
    GlobalCom.Remove("Multiplayer", 0);
    if (renderer) {
      system->InstallRenderer(nullptr);
      delete renderer;
    }
  }

  // The profile value is stored before the hero is made and set up, because he reads his mode
  // while starting. It stays until the fixture's destructor removes it. The hero then gets 300 of
  // 300 health, the figure the damage numbers below build on.
  DeathHero* StartDeathHero(bool multiplayer = false) {
    if (multiplayer) CProfileStore::PutLong("Multiplayer", 1);
    ZGEOM* place = MakeAt("HeroPlace", "ZGROUP", {}, root);
    hero = MakeAt<DeathHero>("Hero", "DeathHero", {}, place);
    if (!hero) return nullptr;
    SetUpSinglePlayerHero(hero);
    deathHero = static_cast<DeathHero*>(hero);
    deathHero->SetMaxHealth(300.0f);
    deathHero->SetHealth(300.0f);
    return deathHero;
  }
  // The renderer with the scene's ragdoll pool and a ground plane at height 0.
  ZRagdollPool* InstallRagdollPool() {
    // Kept in the fixture, whose destructor removes it from the system and deletes it.
    renderer = new ZRenderD3DDll();
    renderer->PushScene();
    system->InstallRenderer(renderer);
    auto* ground = new GroundPlane();  // the renderer's from now on
    // Gives the plane a real geom's node, so that whoever receives the hit finds something behind
    // it.
    ground->node = MakeAt("Ground", "ZGEOM", {}, root)->GetNode();
    ground->height = GroundHeight;
    renderer->SetCollisionObject(ground);
    return renderer->GetRagdollPool();
  }
  // Makes a geom that writes down the events it hears. The recorders are kept in the order they
  // were made, so a test's first one is recorders[0]. The name matters to the kill tests, which
  // stand in for the game controller with it.
  ZGEOM* Recording(const char* name, const ZVec3& position = {}) {
    ZGEOM* geom = MakeAt(name, "ZGEOM", position, root);
    recorders.push_back(static_cast<EventRecorder*>(Attach(geom, "EventRecorder")));
    return geom;
  }
  // Replaces the team membership the actor was made with. The old one is deleted here before the
  // new one is set, so the actor is not left holding two.
  RecordingActor* Character(const char* name, const ZVec3& position, s32 team) {
    auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", position, root);
    if (!actor) return nullptr;
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    return actor;
  }
  // Makes the weapon and its template on the first call and reuses them, while damage and kind are
  // set anew each time. The line and the hit are locals that the record points to, so the message
  // must be dealt with before this returns.
  void Shoot(ZGEOM* shooter, float damage, s32 weaponKind = 0) {
    if (!weapon) {
      weaponTemplate = MakeAt<FixedDamageTemplate>("Template", "FixedDamageTemplate", {}, root);
      weapon = MakeAt<FixedDamageWeapon>("Weapon", "FixedDamageWeapon", {}, root);
      weapon->weaponTemplate = weaponTemplate;
    }
    weaponTemplate->damage = damage;
    weaponTemplate->SetType(weaponKind);
    ZColiLine line;
    ZProjectileHitRecord hit;
    hit.query = &line;
    hit.shooter = ZGEOM::RefOf(shooter);
    hit.weapon = ZGEOM::RefOf(weapon);
    ZMsgRecord<ZProjectileHitRecord> record(&hit);
    Send("ProjectileHit", record.Data());
  }
  // An owner of 0 means that nobody is to blame. The other fields keep their defaults, so a test
  // that needs hit zones cannot use this helper as it is.
  void Hurt(float amount, u32 owner, s32 kind = DAMAGE_PLAIN) {
    DamageInfo damage;
    damage.rOwner = owner;
    damage.iKind = kind;
    damage.fAmount = amount;
    ZMsgRecord<DamageInfo> record(&damage);
    Send("DamageInfo", record.Data());
  }
  // Counts in ticks of 1024 a second, so that tests can stop a single tick short of a limit.
  void Advance(ZTime ticks) { system->SetEngineTime(system->GetEngineTime() + ticks); }

  // Below the hero's height of 0, so that a line going down from him can reach the plane.
  static constexpr float GroundHeight = -50.0f;
  DeathHud hud;
  // The same object as the fixture's hero, with the recording members in reach. Null until
  // StartDeathHero has run.
  DeathHero* deathHero = nullptr;
  ZRenderD3DDll* renderer = nullptr;
  FixedDamageTemplate* weaponTemplate = nullptr;
  FixedDamageWeapon* weapon = nullptr;
  std::vector<EventRecorder*> recorders;
};

// News of damage and kills
// ------------------------------------------------------------------------------------

TEST_F(HeroDeathTest, AShotTellsEveryFollowerWhoShotTheHero) {
  ASSERT_NE(StartDeathHero(), nullptr);
  RecordingActor* first = Character("First", {100.0f, 0.0f, 0.0f}, 0);
  RecordingActor* second = Character("Second", {-100.0f, 0.0f, 0.0f}, 0);
  ZGEOM* shooter = MakeAt("Shooter", "ZGEOM", {0.0f, 0.0f, 500.0f}, root);
  ASSERT_TRUE(first && second && shooter);
  ASSERT_TRUE(hero->AddFollower(first) && hero->AddFollower(second));
  // Has each follower keep a copy of the record that comes with this message, which is read back
  // with As after the shot.
  for (RecordingActor* follower : {first, second})
    follower->received.Copy<ScriptEventRecord>("HeroTakingDamage");
  Shoot(shooter, 10.0f);
  for (RecordingActor* follower : {first, second}) {
    const std::vector<RecordedMessage> heard = follower->received.Named("HeroTakingDamage");
    ASSERT_EQ(heard.size(), 1u) << follower->GetName();
    const ScriptEventRecord record = heard[0].As<ScriptEventRecord>();
    EXPECT_EQ(record.words[1], ZGEOM::RefOf(hero));
    EXPECT_EQ(record.words[2], ZGEOM::RefOf(shooter));
  }
}

// The first record leaves 200 of 300 and must report nothing; the second takes the health to -50
// and must report the kill. The words name the killer first and the victim second. The event's
// name is compared in lower case, as the database keeps it.
TEST_F(HeroDeathTest, AMultiplayerKillIsReportedOnceToTheGameController) {
  ASSERT_NE(StartDeathHero(true), nullptr);
  ASSERT_TRUE(hero->IsMultiplayer());
  Recording("GameController");
  ZGEOM* killer = MakeAt("Killer", "ZGEOM", {}, root);
  Hurt(100.0f, ZGEOM::RefOf(killer));
  EXPECT_TRUE(recorders[0]->heard.empty()) << "a wound is no kill";
  Hurt(250.0f, ZGEOM::RefOf(killer));
  ASSERT_TRUE(hero->IsDead());
  // Goes straight to ChangeHealth because a damage record would be dropped for a dead hero. The
  // health falls further below zero with the same attacker named, and that must not count as a
  // second kill.
  hero->ChangeHealth(-10.0f, ZGEOM::RefOf(killer));
  ASSERT_EQ(recorders[0]->heard.size(), 1u);
  EXPECT_EQ(recorders[0]->heard[0].name, "msg_mp_kill");
  EXPECT_EQ(recorders[0]->heard[0].words, (std::vector<uword>{ZGEOM::RefOf(killer), ZGEOM::RefOf(hero), 0}));
}

// The recorder carries the name the multiplayer test uses, so its empty list shows that no report
// was sent, not that nobody was there to hear it.
TEST_F(HeroDeathTest, ASinglePlayerDeathReportsNoKill) {
  ASSERT_NE(StartDeathHero(), nullptr);
  Recording("GameController");
  ZGEOM* killer = MakeAt("Killer", "ZGEOM", {}, root);
  Hurt(500.0f, ZGEOM::RefOf(killer));
  EXPECT_TRUE(hero->IsDead());
  EXPECT_TRUE(recorders[0]->heard.empty());
}

// Who may hurt the hero
// ----------------------------------------------------------------------------------------

struct HeadShotCase {
  const char* name;
  bool multiplayer;
  u32 zone;
  // Written to the weapon template's type; the cases show 8 killing and 5 not.
  s32 weaponKind;
  bool dies;
};

class HeroHeadShotTest : public HeroDeathTest, public testing::WithParamInterface<HeadShotCase> {};

// The shot does 10 damage against 300 health, so a death can only come from the head-shot rule.
// The last check ties the two together: a hero killed this way has no health left, and one who
// lives still has some.
TEST_P(HeroHeadShotTest, OnlyAMultiplayerHeadOrNeckHitOfTheKillingKindKillsAtOnce) {
  const HeadShotCase& c = GetParam();
  ASSERT_NE(StartDeathHero(c.multiplayer), nullptr);
  deathHero->zone = c.zone;
  ZGEOM* shooter = MakeAt("Shooter", "ZGEOM", {0.0f, 0.0f, 500.0f}, root);
  Shoot(shooter, 10.0f, c.weaponKind);
  EXPECT_EQ(hero->IsDead(), c.dies);
  EXPECT_EQ(hero->GetHealth() <= 0.0f, c.dies);
}

// Each surviving case changes one thing about the killing ones: the zone, the weapon's kind or the
// game mode. Zone 3 is covered beside zone 2 because both must kill.
INSTANTIATE_TEST_SUITE_P(Cases, HeroHeadShotTest,
                         testing::Values(HeadShotCase{"HeadByKind8", true, 2, 8, true},
                                         HeadShotCase{"NeckByKind8", true, 3, 8, true},
                                         HeadShotCase{"TorsoByKind8", true, 1, 8, false},
                                         HeadShotCase{"HeadByKind5", true, 2, 5, false},
                                         HeadShotCase{"SinglePlayerHeadByKind8", false, 2, 8, false}),
                         [](const testing::TestParamInfo<HeadShotCase>& info) {
                           return std::string(info.param.name);
                         });

struct TeamCase {
  const char* name;
  s32 team;
  bool shot;  // a projectile hit, else a damage record
  bool hurts;
};

class HeroOwnTeamTest : public HeroDeathTest, public testing::WithParamInterface<TeamCase> {};

// The hero keeps the team he was set up with, which the cases take to be 0. Projectile hits and
// damage records are different messages, so the rule is checked on both ways in. An enemy's 30
// leaves 270.
TEST_P(HeroOwnTeamTest, TheHerosOwnTeamCannotHurtIt) {
  const TeamCase& c = GetParam();
  ASSERT_NE(StartDeathHero(), nullptr);
  RecordingActor* other = Character("Other", {0.0f, 0.0f, 300.0f}, c.team);
  ASSERT_NE(other, nullptr);
  if (c.shot) {
    Shoot(other, 30.0f);
  } else {
    Hurt(30.0f, ZGEOM::RefOf(other));
  }
  EXPECT_FLOAT_EQ(hero->GetHealth(), c.hurts ? 270.0f : 300.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroOwnTeamTest,
    testing::Values(TeamCase{"OwnTeamShot", 0, true, false}, TeamCase{"OwnTeamRecord", 0, false, false},
                    TeamCase{"EnemyShot", 1, true, true}, TeamCase{"EnemyRecord", 1, false, true}),
    [](const testing::TestParamInfo<TeamCase>& info) { return std::string(info.param.name); });

// Reactions -------------------------------------------------------------------------------------------------

TEST_F(HeroDeathTest, AShotPlaysTheZonesHitAnimationAsAReactionOrAfterDeath) {
  ASSERT_NE(StartDeathHero(), nullptr);
  ZGEOM* shooter = MakeAt("Shooter", "ZGEOM", {0.0f, 0.0f, 500.0f}, root);
  Shoot(shooter, 10.0f);
  Shoot(shooter, 10.0f);
  EXPECT_EQ(deathHero->anims, (std::vector<std::string>{"HitTorsoFront", "HitTorsoFront"}));
  EXPECT_STREQ(hero->GetReactionAnim(), "HitTorsoFront");
  deathHero->anims.clear();
  // Adds the from-behind bit to the torso zone; the zone stays 1 and the animation changes from
  // front to back.
  deathHero->zone = 1 | ZIKLNKOBJ::HitFromBehind;
  Shoot(shooter, 1000.0f);
  EXPECT_TRUE(hero->IsDead());
  EXPECT_EQ(deathHero->anims, std::vector<std::string>{"HitTorsoBack"})
      << "played after the dying step stopped the rest";
}

// Outside the tutorial a blow sets the reaction's name and shows the effect but plays no
// animation. Table entry 220 is pointed at the group made here, and the blow is expected to place
// a copy of it.
TEST_F(HeroDeathTest, ABlowRocksTheHeroOnlyInTheTutorialAndShowsTheLevelsHitEffectBelowTheBone) {
  ASSERT_NE(StartDeathHero(), nullptr);
  ZGEOM* effect = MakeAt("Sparks", "ZGROUP", {}, root);
  ASSERT_NE(effect, nullptr);
  database->GetEffectTable().SetGroup(220, "Sparks");
  Hurt(10.0f, 0, DAMAGE_BLOW_HEAD);
  EXPECT_TRUE(deathHero->anims.empty());
  EXPECT_STREQ(hero->GetReactionAnim(), "CC_Hit_Head_Front_01");
  // The original and its copy share a name, and the search may come upon either first. If it is
  // the original, the search goes on from its node; if that finds nothing, copy is null and the
  // assertion stops the test.
  ZGEOM* copy = root->FindChild("Sparks");
  if (copy == effect) copy = root->FindChild("Sparks", effect->GetNode());

  ASSERT_NE(copy, nullptr) << "the effect was placed";
  ZMat3 mat;
  ZVec3 position{};
  copy->GetWorldMatPos(&mat, &position);
  EXPECT_FLOAT_EQ(position.y, -20.0f);

  hero->SetTutorial(true);
  // Moves on a full second, so that the earlier blow cannot hold back this one through the
  // half-second limit.
  Advance(1024);
  Hurt(10.0f, 0, DAMAGE_BLOW_LOW);
  EXPECT_EQ(deathHero->anims, std::vector<std::string>{"CC_Hit_Head_Front_01"});
  // Comes at the same tick as the blow before it, so the count of animations must stay at one.
  Hurt(10.0f, 0, DAMAGE_BLOW_LOW);
  EXPECT_EQ(deathHero->anims.size(), 1u) << "not again within half a second";
}

// Dying and the dead frames
// -----------------------------------------------------------------------------------

TEST_F(HeroDeathTest, TheFirstDeadFrameMarksTheGroundLowersTheFlymoAndStartsTheRagdoll) {
  ZRagdollPool* ragdolls = InstallRagdollPool();
  ASSERT_NE(ragdolls, nullptr);
  ASSERT_NE(StartDeathHero(), nullptr);
  const s32 blocks = hero->GetCollisionDisableCount();
  hero->Die({}, {0.0f, 0.0f, 1.0f}, 100.0f);
  hero->FrameUpdate();
  EXPECT_EQ(hero->GetCollisionDisableCount(), blocks + 1) << "the body blocks nobody";
  EXPECT_EQ(ragdolls->GetFlymo(), ZLWHERO::DeadFlymo);
  EXPECT_EQ(ragdolls->GetExtraControl(), 1);
  EXPECT_FLOAT_EQ(ragdolls->GetExtraTarget(), GroundHeight);
  EXPECT_EQ(deathHero->ragdolls, std::vector<bool>{true});
  EXPECT_TRUE(deathHero->anims.empty());
}

// ActivateRagdoll is made to report failure, which sends the hero down the other path: the falling
// animation. No renderer is installed, so the dead frame also has to manage without a ragdoll
// pool. The gun must leave the hand and turn up in the scene's list of loose weapons.
TEST_F(HeroDeathTest, AMultiplayerHeroWithoutARagdollFallsByAnimationAndDropsItsWeaponLoose) {
  ASSERT_NE(StartDeathHero(true), nullptr);
  deathHero->ragdollStarts = false;
  auto* gun = MakeAt<ZItem>("Gun", "ZItem", {}, root);
  ASSERT_NE(gun, nullptr);
  hero->SetHandItem(gun, true);
  ASSERT_EQ(hero->GetFirstHandItem(), gun);
  hero->Die({}, {}, 0.0f);
  hero->FrameUpdate();
  EXPECT_EQ(deathHero->anims, std::vector<std::string>{"Die_Forward"});
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr);
  EXPECT_EQ(data->looseWeapons, std::vector<u32>{ZGEOM::RefOf(gun)});
}

// The first FrameUpdate stamps the death and the wait runs from there. At 3 * 1024 - 1 ticks
// nothing may have been sent; one tick later the menu is opened and the music message goes out.
// The actors stand 1100 and 1300 units away, on either side of the range.
TEST_F(HeroDeathTest, ThreeSecondsAfterASinglePlayerDeathTheMenuOpensAndANearActorHearsTheMusic) {
  ASSERT_NE(StartDeathHero(), nullptr);
  RecordingActor* near = Character("Near", {0.0f, 0.0f, 1100.0f}, 0);
  RecordingActor* far = Character("Far", {1300.0f, 0.0f, 0.0f}, 0);
  LevelMessageRecorder* menu = Recorder("rDEADMENU");
  ASSERT_TRUE(near && far && menu);
  Hurt(500.0f, 0);
  hero->FrameUpdate();
  Advance(3 * 1024 - 1);
  hero->FrameUpdate();
  EXPECT_TRUE(menu->received.empty());
  EXPECT_TRUE(near->received.Named("Msg_Music_Herodead").empty());
  Advance(1);
  hero->FrameUpdate();
  EXPECT_EQ(menu->received, std::vector<std::string>{MessageText("Msg_OpenWindow", 0)});
  EXPECT_EQ(near->received.Named("Msg_Music_Herodead").size(), 1u);
  EXPECT_TRUE(far->received.Named("Msg_Music_Herodead").empty());
}

// The hero sends the request to himself as a message, which DeathHero notes on its way through.
// The list is held by reference, so it shows what arrives later. The count is taken one tick
// before the 5 seconds are up and again when they are.
TEST_F(HeroDeathTest, FiveSecondsAfterAMultiplayerDeathTheHeroAsksItselfForTheRespawn) {
  ASSERT_NE(StartDeathHero(true), nullptr);
  const std::vector<std::string>& heard = deathHero->messages;
  hero->Die({}, {}, 0.0f);
  hero->FrameUpdate();
  Advance(5 * 1024 - 1);
  hero->FrameUpdate();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "msg_respawn"), 0);
  Advance(1);
  hero->FrameUpdate();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "msg_respawn"), 1);
}

// Two HUDs are in place to show that the hero's icon is taken off both, not just his own. Respawn
// has to undo what the first dead frame did: the pool's flymo goes back to 1, its extra control to
// 0, the ragdoll is switched off and the collision block is lifted.
TEST_F(HeroDeathTest, AMultiplayerRespawnRestoresTheRagdollPoolAndTakesTheHeroOffEverySquadIcon) {
  ZRagdollPool* ragdolls = InstallRagdollPool();
  ASSERT_NE(StartDeathHero(true), nullptr);
  DeathHud second;
  data->SetGameOSD(1, &second);
  const s32 blocks = hero->GetCollisionDisableCount();
  hero->Die({}, {}, 0.0f);
  hero->FrameUpdate();
  // Makes sure the pool really was changed, since otherwise finding the ordinary values after the
  // respawn would prove nothing.
  ASSERT_EQ(ragdolls->GetFlymo(), ZLWHERO::DeadFlymo);
  hero->Respawn();
  EXPECT_FALSE(hero->IsDead());
  EXPECT_EQ(ragdolls->GetFlymo(), 1.0f);
  EXPECT_EQ(ragdolls->GetExtraControl(), 0);
  EXPECT_EQ(deathHero->ragdolls, (std::vector<bool>{true, false}));
  EXPECT_EQ(hero->GetCollisionDisableCount(), blocks);
  EXPECT_EQ(hud.removedIcons, std::vector<std::string>{"Hero"});
  EXPECT_EQ(second.removedIcons, std::vector<std::string>{"Hero"});
  // The second HUD is a local of this test, so its slot is emptied before it goes out of scope.
  data->SetGameOSD(1, nullptr);
}

// The collision block is raised in the first dead frame, not in Die. Without a frame in between,
// Respawn has nothing of its own to lower, and lowering anyway would release the block somebody
// else holds.
TEST_F(HeroDeathTest, ARespawnBeforeTheDeathStartLowersNoCollisionBlock) {
  ASSERT_NE(StartDeathHero(), nullptr);
  hero->DisableCollision();  // held by something else
  const s32 blocks = hero->GetCollisionDisableCount();
  hero->Die({}, {}, 0.0f);
  hero->Respawn();
  EXPECT_EQ(hero->GetCollisionDisableCount(), blocks);
}

// The first respawn finds another window above the menu and must leave both, because popping the
// top would close the wrong one. Once that window is gone, the second respawn takes the menu off
// and the stack is empty.
TEST_F(HeroDeathTest, RespawningClosesTheDeadMenuOnlyWhenItIsTheTopWindow) {
  ASSERT_NE(StartDeathHero(), nullptr);
  auto* windows = MakeAt<ZWINDOWS>("ZWINDOWSP1", "ZWINDOWS", {}, root);
  ZGEOM* menu = MakeAt("rDEADMENU", "ZGEOM", {}, root);
  ZGEOM* other = MakeAt("rOTHER", "ZGEOM", {}, root);
  ASSERT_TRUE(windows && menu && other);
  windows->PushWindow(menu);
  windows->PushWindow(other);
  hero->Die({}, {}, 0.0f);
  hero->Respawn();
  EXPECT_EQ(windows->GetWindowStack().size(), 2u) << "another window is on top";
  windows->PopWindow();
  hero->Die({}, {}, 0.0f);
  hero->Respawn();
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

// The attacker watch
// ----------------------------------------------------------------------------------------------

TEST_F(HeroDeathTest, AVictimStillAliveASecondAfterTheAttackIsAnnounced) {
  ASSERT_NE(StartDeathHero(), nullptr);
  RecordingActor* victim = Character("Victim", {}, 1);
  ASSERT_NE(victim, nullptr);
  hero->WatchAttacker(victim);
  Advance(1024);
  deathHero->WatchAttackerStep();
  EXPECT_TRUE(hud.announcers.empty());
  Advance(1);
  deathHero->WatchAttackerStep();
  deathHero->WatchAttackerStep();
  EXPECT_EQ(hud.announcers, std::vector<s32>{17}) << "once";
  // Starts a new watch, as the first one is used up. This time the victim dies before the second
  // has passed, so the list must keep its single entry.
  hero->WatchAttacker(victim);
  victim->SetAlive(0);
  Advance(2048);
  deathHero->WatchAttackerStep();
  EXPECT_EQ(hud.announcers.size(), 1u) << "a dead victim is not announced";
}

// The fire button's items
// ------------------------------------------------------------------------------------------

struct FireCase {
  const char* name;
  const char* item;  // a kit's template name, or "weapon"
  // The type given to the weapon's template; kits leave it at 0 and are told apart by their
  // template's name.
  s32 holdKind;
  s32 rounds;
  bool chambered;
  bool tap;
  bool swimming;
  s32 action;  // 0: none
};

class HeroFireItemTest : public HeroDeathTest, public testing::WithParamInterface<FireCase> {};

// Puts one item in the hero's hand, presses fire and runs FirstAidStep directly, without the rest
// of the frame. What counts is the hand action asked for, or that none was.
TEST_P(HeroFireItemTest, TheFireButtonUsesThrowablesKnivesAndKits) {
  const FireCase& c = GetParam();
  ASSERT_NE(StartDeathHero(), nullptr);
  const bool isWeapon = std::string(c.item) == "weapon";
  ZItem* item = nullptr;
  if (isWeapon) {
    auto* held = MakeAt<FixedDamageWeapon>("Held", "FixedDamageWeapon", {}, root);
    auto* heldTemplate = MakeAt<FixedDamageTemplate>("HeldTemplate", "FixedDamageTemplate", {}, root);
    ASSERT_TRUE(held && heldTemplate);
    held->weaponTemplate = heldTemplate;
    heldTemplate->SetType(c.holdKind);
    held->SetAmmoLeft(c.rounds);
    held->SetChambered(c.chambered);
    item = held;
  } else {
    ZGEOM* kitTemplate = MakeAt(c.item, "ZItemTemplate", {}, root);
    item = MakeAt<ZItem>("Kit", "ZItem", {}, root);
    ASSERT_TRUE(kitTemplate && item);
    // Ties the kit to the template by reference; the template's name is what makes the kit small,
    // medium or large.
    item->SetTemplate(ZGEOM::RefOf(kitTemplate));
  }
  hero->SetHandItem(item, true);
  ASSERT_EQ(hero->GetFirstHandItem(), item);
  hero->SetFireTap(c.tap);
  // Adds the flag to those already set instead of replacing them.
  if (c.swimming) hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagSwimming);
  hero->SetFirePressed(true);
  deathHero->FirstAidStep();
  EXPECT_EQ(deathHero->handActions, c.action ? std::vector<s32>{c.action} : std::vector<s32>{});
  if (!isWeapon) {
    // Taking the press away keeps the same press from being used again by whatever looks at the
    // fire button next. The item is also remembered as the last one dropped, which the check below
    // compares by reference.
    EXPECT_FALSE(hero->WasFirePressed()) << "a kit takes the press";
    EXPECT_EQ(hero->GetLastDroppedItem(), c.action ? ZGEOM::RefOf(item) : 0u);
  }
}

// Kinds 11 and 12 ask for action 17, and need both a chambered round and a tap. Kind 8 asks for 25
// without rounds or tap, but not while swimming. Kind 3 asks for nothing here even when fully
// ready. The small, medium and large kits ask for 20, 21 and 22.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroFireItemTest,
    testing::Values(FireCase{"ReadyTappedGrenade", "weapon", 11, 1, true, true, false, 17},
                    FireCase{"ReadyTappedMolotov", "weapon", 12, 3, true, true, false, 17},
                    FireCase{"UntappedGrenade", "weapon", 11, 1, true, false, false, 0},
                    FireCase{"UnchamberedGrenade", "weapon", 11, 1, false, true, false, 0},
                    FireCase{"Knife", "weapon", 8, 0, false, false, false, 25},
                    FireCase{"KnifeWhileSwimming", "weapon", 8, 0, false, false, true, 0},
                    FireCase{"Rifle", "weapon", 3, 30, true, true, false, 0},
                    FireCase{"SmallKit", "FirstAid_Small", 0, 0, false, false, false, 20},
                    FireCase{"MediumKit", "FirstAid_Medium", 0, 0, false, false, false, 21},
                    FireCase{"LargeKit", "FirstAid_Large", 0, 0, false, false, false, 22}),
    [](const testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

// First aid for squad members
// ---------------------------------------------------------------------------------------

class HeroGiveHealthTest : public HeroDeathTest {
 protected:
  // Makes the list under the name used for tracking, so that Member has somewhere to put its
  // actors before the tracker starts.
  HeroGiveHealthTest() {
    list = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
  }
  RecordingActor* Member(const char* name, const ZVec3& position, s32 team) {
    RecordingActor* actor = Character(name, position, team);
    if (actor) list->AddGeom(actor);
    return actor;
  }
  // Initialises the tracker found on the list by hand and reports whether the scene data now
  // points to it. The tests call it after the members are in the list.
  bool StartTracking() {
    auto* tracker = dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker"));
    if (!tracker) return false;
    tracker->OnInit();
    return data->entityTracker == tracker;
  }
  // Puts a large kit in the hero's hand, recognised by its template's name. Returns null, with the
  // hand untouched, if either geom could not be made.
  ZItem* HeldKit() {
    ZGEOM* kitTemplate = MakeAt("FirstAid_Large", "ZItemTemplate", {}, root);
    auto* kit = MakeAt<ZItem>("Kit", "ZItem", {}, root);
    if (!kitTemplate || !kit) return nullptr;
    kit->SetTemplate(ZGEOM::RefOf(kitTemplate));
    hero->SetHandItem(kit, true);
    return kit;
  }
  // One frame's worth of the context action: the first call looks for someone to help and offers
  // it, the second settles which offer holds and acts on the button. The offer has to be made
  // first.
  void Frame() {
    hero->TalkAndGiveHealthStep();
    hero->ResolveContextAction();
  }
  ZLIST* list = nullptr;
};

// The unhurt actor stands nearer, at 60 against 120, so choosing by distance alone would pick the
// wrong one. The first frame merely shows the prompt. After the button the second frame raises 40
// to the maximum of 100, gives the award and uses up the kit.
TEST_F(HeroGiveHealthTest, ALargeKitHealsAWoundedTeamTwoActorAndEarnsCharismaOfTypeFour) {
  RecordingActor* wounded = Member("Wounded", {0.0f, 0.0f, 120.0f}, 2);
  RecordingActor* hale = Member("Hale", {0.0f, 0.0f, 60.0f}, 2);
  ASSERT_TRUE(wounded && hale);
  wounded->SetMaxHitPoints(100);
  wounded->SetHitPoints(40);
  hale->SetMaxHitPoints(100);
  hale->SetHitPoints(100);
  ASSERT_NE(StartDeathHero(), nullptr);
  ASSERT_TRUE(StartTracking());
  ZItem* kit = HeldKit();
  ASSERT_NE(kit, nullptr);
  // Taken while the kit still exists, because afterwards the pointer can no longer be asked for
  // its reference.
  const u32 kitRef = ZGEOM::RefOf(kit);
  Frame();
  EXPECT_EQ(hero->GetContextKind(), ZLWHERO::ContextGiveHealth);
  EXPECT_EQ(wounded->GetHitPoints(), 40) << "only the prompt so far";
  hero->SetActionButton(true);
  Frame();
  EXPECT_EQ(wounded->GetHitPoints(), 100);
  EXPECT_EQ(hud.awards, std::vector<s32>{4});
  EXPECT_FALSE(ZGEOM::RefAlive(kitRef)) << "the kit was used up";
  u32 stats[ZOnScreenDisplay::StatCount] = {};
  hud.display.GetStats(stats);
  EXPECT_EQ(stats[7], 1u) << "one squad member healed";
}

// The wounded actor stands where the healing test has him, so the missing kit is what withholds
// the offer. Switching the tutorial on, with nothing else changed, brings it.
TEST_F(HeroGiveHealthTest, WithoutALargeKitOnlyTheTutorialHeroOffersFirstAid) {
  RecordingActor* wounded = Member("Wounded", {0.0f, 0.0f, 120.0f}, 2);
  ASSERT_NE(wounded, nullptr);
  wounded->SetMaxHitPoints(100);
  wounded->SetHitPoints(40);
  ASSERT_NE(StartDeathHero(), nullptr);
  ASSERT_TRUE(StartTracking());
  Frame();
  EXPECT_NE(hero->GetContextKind(), ZLWHERO::ContextGiveHealth);
  hero->SetTutorial(true);
  Frame();
  EXPECT_EQ(hero->GetContextKind(), ZLWHERO::ContextGiveHealth);
}

}  // namespace

// The multiplayer starting inventory
// ------------------------------------------------------------------------------

namespace {

struct StartCase {
  const char* name;
  s32 team;
  std::vector<std::string> carried;  // the fixture's weapons and kits, in the order given
};

class HeroStartInventoryTest : public InventoryFixture, public testing::WithParamInterface<StartCase> {
 protected:
  // Builds the hero's inventory by hand, in order: create the event, set it up without properties,
  // then send it the init and start events. The controller is bound to the hero and the list last
  // and handed to him, as GiveMultiplayerInventory needs it.
  HeroStartInventoryTest() {
    BindStandardKinds();
    lw = static_cast<ZLWHERO*>(Add("LwHero", "ZLWHERO", room));
    auto* own = static_cast<ZGEOM_Inventory*>(lw->CreateEvent("ZGEOM_Inventory", -1));
    own->SetUpWithoutProperties();
    own->CallTimed(EVENT_INIT, 0, 0);
    own->CallTimed(EVENT_START, 0, 0);
    lwInventory = own;
    controller.SetData(lw, &list);
    lw->SetInventoryController(&controller);
  }
  // The test gives the hero a team membership made with new, so it is deleted here. The pointer is
  // cleared so that nothing reaches it while the rest is torn down.
  ~HeroStartInventoryTest() override {
    delete lw->GetTeamMember();
    lw->SetTeamMember(nullptr);
  }
  // The names of the carried items of the fixture's weapon and kit templates, in inventory order.
  std::vector<std::string> CarriedWeaponsAndKits() {
    std::vector<std::string> names;
    SMALLREFTAB* table = lwInventory->GetItemTable();
    for (int i = 0; i < table->GetCount(); ++i) {
      // An entry that is no ZItem gives null here, and then a null template, so it is passed over
      // in the loop below.
      auto* item = dynamic_cast<ZItem*>(GeomOf(u32(table->GetAt(i))));
      ZItemTemplate* itemTemplate = item ? item->GetTemplate() : nullptr;
      // Compares by template, not by item, so two medkits give the name twice. Items of other
      // templates are left out, which keeps the expected lists to what the fixture binds.
      for (ZItemTemplate* known :
           {static_cast<ZItemTemplate*>(rifle), static_cast<ZItemTemplate*>(smg),
            static_cast<ZItemTemplate*>(pistol), static_cast<ZItemTemplate*>(grenade), medkit})
        if (itemTemplate && itemTemplate == known) names.push_back(known->GetName());
    }
    return names;
  }

  ZLWHERO* lw = nullptr;
  ZGEOM_Inventory* lwInventory = nullptr;
  ZLWInventoryController controller;
};

TEST_P(HeroStartInventoryTest, EachSideStartsWithItsOwnWeapons) {
  const StartCase& c = GetParam();
  ASSERT_NE(lw, nullptr);
  // The team has to be known before the inventory is given, because it decides which starting set
  // the hero gets.
  lw->SetTeamMember(new TeamMember(lw, c.team));
  lw->GiveMultiplayerInventory();
  EXPECT_EQ(CarriedWeaponsAndKits(), c.carried);
}

// The fixture binds medkits (16), grenades (12), pistols (3), submachine guns (5) and rifles (6);
// the other kinds of the starting set have no binding and give nothing.
INSTANTIATE_TEST_SUITE_P(
    Teams, HeroStartInventoryTest,
    testing::Values(StartCase{"HomeTeam", 3, {"Medkit", "Medkit", "Grenade", "Pistol", "Smg"}},
                    StartCase{"OtherTeam", 4, {"Medkit", "Medkit", "Rifle"}}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
