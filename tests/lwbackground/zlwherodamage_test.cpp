// The hero's health: the change of health with the tutorial rule, the invulnerability switch and its
// force, damage records, hard pushes by movers, dying, the death sequence, respawning and healing.
#include <gtest/gtest.h>

#include "LWBackground/cprofilestore.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovement.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/heroactiontestsupport.h"

namespace {

// A hero whose hit zone the test sets.
class ZoneHero : public ActionHero {
 public:
  using ActionHero::ActionHero;
  // Ignores the two vectors and answers with the number the test chose, so a shot's geometry has
  // no say in where it lands. The cases below use 1 for the torso and 2 for the head.
  void GetHitZone(u32* result, const ZVec3&, const ZVec3&) override { *result = zone; }
  u32 zone = 1;
};

}  // namespace

// Gives ZoneHero the class name under which StartZoneHero and the head-hit test ask MakeAt for it.
ZGEOM_CLASSINFO(ZoneHero, "ZLWHERO", 0x2F0ED0, 0);

namespace {

class HeroDamageTest : public HeroActionTest {
 protected:
  // Engine time runs at 1024 ticks a second, so every test starts at second 10. A start other than
  // zero matters to the death tests, where a death time of 0 means that no respawn is being waited
  // for.
  HeroDamageTest() { system->SetEngineTime(10 * 1024); }
  // The switch is reached through a static function and outlives the fixture, so a test that
  // turned it on would otherwise leave the next hero invulnerable.
  ~HeroDamageTest() override { ZPlayer::GodMode() = 0.0f; }

  // The record wants a pointer it may write through, so the caller's constant damage is copied
  // first. The copy and the record both live until Send has returned, and the tests read the
  // hero's health right afterwards.
  void SendDamage(const DamageInfo& damage) {
    DamageInfo copy = damage;
    ZMsgRecord<DamageInfo> record(&copy);
    Send("DamageInfo", record.Data());
  }
};

// Changing health ----------------------------------------------------------------------------------------

struct HealthChangeCase {
  const char* name;
  bool tutorial;
  bool god;
  // Handed to ChangeHealth as its last argument; a forced loss goes through although the
  // invulnerability switch is on.
  bool force;
  float health;
  float amount;
  // Both the value ChangeHealth returns and the health the hero holds afterwards.
  float expected;
};

class HeroHealthChangeTest : public HeroDamageTest, public testing::WithParamInterface<HealthChangeCase> {};

// Calls ChangeHealth directly, without a damage record, so that no armour, hit zone or death check
// takes part. The maximum is set before the health because the cap and the tutorial's fraction are
// both measured against it.
TEST_P(HeroHealthChangeTest, TheChangeFollowsTheTutorialRuleTheSwitchAndTheCap) {
  const HealthChangeCase& c = GetParam();
  ASSERT_NE(StartHero(), nullptr);
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(c.health);
  hero->SetTutorial(c.tutorial);
  ZPlayer::GodMode() = c.god ? 1.0f : 0.0f;
  EXPECT_FLOAT_EQ(hero->ChangeHealth(c.amount, 0, c.force), c.expected);
  EXPECT_FLOAT_EQ(hero->GetHealth(), c.expected);
  EXPECT_FALSE(hero->IsDead()) << "changing health alone kills nobody";
}

// At full health the tutorial doubles the loss: 10 becomes 20 and 280 is left. At 75 of 300 the
// fraction is 0.25, the factor 0.25 * 0.45 + 0.05 = 0.1625, and the loss 1.625. Gains are not
// scaled, and 290 + 50 stops at the maximum of 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroHealthChangeTest,
    testing::Values(HealthChangeCase{"Plain", false, false, false, 300.0f, -10.0f, 290.0f},
                    HealthChangeCase{"TutorialFullHealthDoubles", true, false, false, 300.0f, -10.0f, 280.0f},
                    HealthChangeCase{"TutorialQuarterIsGentle", true, false, false, 75.0f, -10.0f,
                                     75.0f - 10.0f * (0.25f * 0.45f + 0.05f)},
                    HealthChangeCase{"TutorialGainUnscaled", true, false, false, 100.0f, 10.0f, 110.0f},
                    HealthChangeCase{"GainCappedAtMaximum", false, false, false, 290.0f, 50.0f, 300.0f},
                    HealthChangeCase{"InvulnerableKeepsHealth", false, true, false, 300.0f, -10.0f, 300.0f},
                    HealthChangeCase{"ForcedLossDespiteSwitch", false, true, true, 300.0f, -10.0f, 290.0f}),
    [](const testing::TestParamInfo<HealthChangeCase>& info) { return std::string(info.param.name); });

// With a maximum of 0 the fraction would be 0 divided by 0. It has to come out as exactly 0, and
// the pain must keep its old value, because a NaN in either would spread through later sums. The
// tutorial is on so that its scaling meets the same zero maximum.
TEST_F(HeroDamageTest, AMaximumOfZeroGivesFractionZeroAndNoPain) {
  ASSERT_NE(StartHero(), nullptr);
  hero->SetMaxHealth(0.0f);
  hero->SetHealth(0.0f);
  hero->SetTutorial(true);
  const float pain = hero->GetPain();
  hero->ChangeHealth(-10.0f);
  EXPECT_EQ(hero->HealthFraction(), 0.0f);
  EXPECT_EQ(hero->GetPain(), pain);
}

// A loss of 30 from a maximum of 300 is a share of 0.1, and the pain is expected to rise by 0.5,
// five times that share. The old pain is read first, so the test does not depend on its starting
// value.
TEST_F(HeroDamageTest, ALossAddsItsShareOfTheMaximumToThePain) {
  ASSERT_NE(StartHero(), nullptr);
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(300.0f);
  const float pain = hero->GetPain();
  hero->ChangeHealth(-30.0f);
  EXPECT_FLOAT_EQ(hero->GetPain(), pain + 0.5f);
}

// Damage records -------------------------------------------------------------------------------------------

struct RecordCase {
  const char* name;
  float amount;
  float health;
  // Expected of both the dead flag and the pending one, since no frame runs between the record and
  // the checks.
  bool dies;
};

class HeroDamageRecordTest : public HeroDamageTest, public testing::WithParamInterface<RecordCase> {};

// Sends the loss as a message, so unlike ChangeHealth alone it can kill. Health is not held at
// zero: an overkill of 500 against 300 must leave -200.
TEST_P(HeroDamageRecordTest, TheHeroDiesOnlyWhenItsHealthIsGone) {
  const RecordCase& c = GetParam();
  ASSERT_NE(StartHero(), nullptr);
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(c.health);
  DamageInfo damage;
  damage.fAmount = c.amount;
  SendDamage(damage);
  EXPECT_FLOAT_EQ(hero->GetHealth(), c.health - c.amount);
  EXPECT_EQ(hero->IsDead(), c.dies);
  EXPECT_EQ(hero->IsDyingPending(), c.dies);
}

// Death comes at a health of exactly 0 as well as below it. A record of no damage at 0.5 health
// must leave the hero alive, so a remainder smaller than one point still counts as life.
INSTANTIATE_TEST_SUITE_P(Cases, HeroDamageRecordTest,
                         testing::Values(RecordCase{"NoDamage", 0.0f, 300.0f, false},
                                         RecordCase{"NoDamageAtLowHealth", 0.0f, 0.5f, false},
                                         RecordCase{"Wound", 40.0f, 300.0f, false},
                                         RecordCase{"ExactlyLethal", 300.0f, 300.0f, true},
                                         RecordCase{"Overkill", 500.0f, 300.0f, true}),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                           return std::string(info.param.name);
                         });

// The number 12345 is no damage record, and the handler has to notice that instead of reading
// through it. Die leaves the health as it was, so comparing with the first value also shows that
// the later record of 10 was ignored because the hero was dead.
TEST_F(HeroDamageTest, ADeadHeroAndARecordlessMessageTakeNoDamage) {
  ASSERT_NE(StartHero(), nullptr);
  const float health = hero->GetHealth();
  Send("DamageInfo", 12345);
  EXPECT_EQ(hero->GetHealth(), health);
  hero->Die({}, {}, 0.0f);
  DamageInfo damage;
  damage.fAmount = 10.0f;
  SendDamage(damage);
  EXPECT_EQ(hero->GetHealth(), health);
}

// Projectile hits ------------------------------------------------------------------------------------------

class HeroShotTest : public HeroDamageTest {
 protected:
  // Builds the hero, a shooter 500 units away along z, and a weapon tied to its template. It also
  // sets the fixture's own hero pointer, which the tests go on to use. Null means that something
  // could not be made, so callers must check the result before shooting.
  ZoneHero* StartZoneHero() {
    ZGEOM* place = MakeAt("HeroPlace", "ZGROUP", {}, root);
    auto* zoneHero = MakeAt<ZoneHero>("Hero", "ZoneHero", {}, place);
    if (!zoneHero) return nullptr;
    SetUpSinglePlayerHero(zoneHero);
    hero = zoneHero;
    shooter = MakeAt("Shooter", "ZGEOM", {0.0f, 0.0f, 500.0f}, root);
    weaponTemplate = MakeAt<FixedDamageTemplate>("Template", "FixedDamageTemplate", {}, root);
    weapon = MakeAt<FixedDamageWeapon>("Weapon", "FixedDamageWeapon", {}, root);
    if (!shooter || !weaponTemplate || !weapon) return nullptr;
    weapon->weaponTemplate = weaponTemplate;
    return zoneHero;
  }
  // Takes references instead of pointers so that a test can pass 0 for something gone, or the hero
  // itself as shooter. The hit points at the local line, which therefore has to live until Send
  // returns; its contents do not matter, as ZoneHero ignores them.
  void Shoot(u32 shooterRef, u32 weaponRef) {
    ZColiLine line;
    ZProjectileHitRecord hit;
    hit.query = &line;
    hit.shooter = shooterRef;
    hit.weapon = weaponRef;
    ZMsgRecord<ZProjectileHitRecord> record(&hit);
    Send("ProjectileHit", record.Data());
  }
  void Shoot() { Shoot(ZGEOM::RefOf(shooter), ZGEOM::RefOf(weapon)); }

  ZGEOM* shooter = nullptr;
  // Supplies the damage a test sets and notes the distance the hero asked it about.
  FixedDamageTemplate* weaponTemplate = nullptr;
  FixedDamageWeapon* weapon = nullptr;
};

struct ShotCase {
  const char* name;
  u32 zone;
  float damage;
  s32 armour;
  // What is left after the shot; armour that takes part goes down by the damage it absorbs.
  s32 armourAfter;
  float loss;
};

class HeroArmourTest : public HeroShotTest, public testing::WithParamInterface<ShotCase> {};

// Follows one shot through the weapon template, the armour and the health. The template answers
// with a fixed damage, so the distance it was asked about is checked separately: 500 units must
// arrive as 250000, the square.
TEST_P(HeroArmourTest, ArmourTakesTorsoHitsFirst) {
  const ShotCase& c = GetParam();
  ASSERT_NE(StartZoneHero(), nullptr);
  static_cast<ZoneHero*>(hero)->zone = c.zone;
  weaponTemplate->damage = c.damage;
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(300.0f);
  hero->SetArmour(c.armour);
  Shoot();
  EXPECT_FLOAT_EQ(weaponTemplate->askedDistance, 500.0f * 500.0f) << "damage by squared distance";
  EXPECT_EQ(hero->GetArmour(), c.armourAfter);
  EXPECT_FLOAT_EQ(hero->GetHealth(), 300.0f - c.loss);
}

// A torso hit of 30 against armour of 20 uses up all 20 and passes 10 on to the health. A hit of
// 15 is absorbed whole and leaves 5. In zone 2 the armour is neither used nor worn down.
INSTANTIATE_TEST_SUITE_P(Cases, HeroArmourTest,
                         testing::Values(ShotCase{"ThroughTheArmour", 1, 30.0f, 20, 0, 10.0f},
                                         ShotCase{"StoppedByTheArmour", 1, 15.0f, 20, 5, 0.0f},
                                         ShotCase{"HeadIgnoresArmour", 2, 30.0f, 20, 20, 30.0f},
                                         ShotCase{"NoArmour", 1, 30.0f, 0, 0, 30.0f}),
                         [](const testing::TestParamInfo<ShotCase>& info) {
                           return std::string(info.param.name);
                         });

// A record that counts hit zones hurts by the zone; another hero's blow to the head counts tenfold
// then, and only then: a record without hit zones hurts by its amount wherever it lands.
struct HeadCase {
  const char* name;
  bool useHitZones;
  bool byHero;
  float loss;
};

class HeroHeadTest : public HeroShotTest, public testing::WithParamInterface<HeadCase> {};

// The zone is 2 throughout, so what differs is who struck and whether the record counts hit zones.
// The other hero stands where the plain shooter does, which keeps position out of the comparison.
TEST_P(HeroHeadTest, AnotherHerosHeadHitCountsTenfoldOnlyWithHitZones) {
  const HeadCase& c = GetParam();
  ASSERT_NE(StartZoneHero(), nullptr);
  static_cast<ZoneHero*>(hero)->zone = 2;
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(300.0f);
  ZGEOM* owner = c.byHero ? MakeAt<ZoneHero>("OtherHero", "ZoneHero", {0.0f, 0.0f, 500.0f}, root) : shooter;
  ASSERT_NE(owner, nullptr);
  DamageInfo damage;
  damage.fAmount = 10.0f;
  damage.rOwner = ZGEOM::RefOf(owner);
  damage.bUseHitZones = c.useHitZones;
  SendDamage(damage);
  EXPECT_FLOAT_EQ(hero->GetHealth(), 300.0f - c.loss);
}

// 10 points become 100 when both conditions hold. If either is missing, the loss stays at 10.
INSTANTIATE_TEST_SUITE_P(Cases, HeroHeadTest,
                         testing::Values(HeadCase{"HeroWithHitZones", true, true, 100.0f},
                                         HeadCase{"HeroWithoutHitZones", false, true, 10.0f},
                                         HeadCase{"OtherWithHitZones", true, false, 10.0f}),
                         [](const testing::TestParamInfo<HeadCase>& info) {
                           return std::string(info.param.name);
                         });

// Checks first that the hero really uses the fixture's HUD and that the flag is down; otherwise
// the flag found after the shot would prove nothing.
TEST_F(HeroShotTest, TheFirstShotSetsTheHudsHitFlag) {
  ASSERT_NE(StartZoneHero(), nullptr);
  ASSERT_EQ(hero->GetGameOSD(), &actionHud);
  weaponTemplate->damage = 10.0f;
  EXPECT_FALSE(actionHud.IsHitAnnounced());
  Shoot();
  EXPECT_TRUE(actionHud.IsHitAnnounced());
}

TEST_F(HeroShotTest, ALethalShotKills) {
  ASSERT_NE(StartZoneHero(), nullptr);
  weaponTemplate->damage = 1000.0f;
  Shoot();
  EXPECT_TRUE(hero->IsDead());
  EXPECT_TRUE(hero->IsDyingPending());
}

// Tries three refusals in turn: no shooter, no weapon, and the hero as its own shooter. The first
// two leave a log line. The health is compared once at the end, which covers all three.
TEST_F(HeroShotTest, GoneShootersWeaponsAndSelfInflictedShotsDoNoDamage) {
  ASSERT_NE(StartZoneHero(), nullptr);
  weaponTemplate->damage = 50.0f;
  const float health = hero->GetHealth();
  Shoot(0, ZGEOM::RefOf(weapon));
  EXPECT_TRUE(log.Contains("Unable to locate shooting person!"));
  Shoot(ZGEOM::RefOf(shooter), 0);
  EXPECT_TRUE(log.Contains("WARNING: Weapon no longer exists!"));
  Shoot(ZGEOM::RefOf(hero), ZGEOM::RefOf(weapon));
  EXPECT_EQ(hero->GetHealth(), health);
}

// Impacts -------------------------------------------------------------------------------------------------

struct ImpactCase {
  const char* name;
  float strength;
  // Divided by the seconds of the frame this gives the speed of the push, and the speed is what
  // counts.
  float distance;
  float seconds;
  bool god;
  float loss;
};

class HeroImpactTest : public HeroDamageTest, public testing::WithParamInterface<ImpactCase> {};

// Pushes the hero by a direct call with a movement record. The speed comes from the two end points
// and the system's time step, so the step must be set before the call.
TEST_P(HeroImpactTest, OnlyStrongFastPushesHurtEvenWhileInvulnerable) {
  const ImpactCase& c = GetParam();
  ASSERT_NE(StartHero(), nullptr);
  hero->SetMaxHealth(300.0f);
  hero->SetHealth(300.0f);
  // The loss from a push has to pass the switch, just as a forced ChangeHealth does.
  ZPlayer::GodMode() = c.god ? 1.0f : 0.0f;
  system->SetTimeDelta(c.seconds);
  ZMoveModify record;
  record.strength = c.strength;
  record.startPos = {0.0f, 0.0f, 0.0f};
  record.endPos = {c.distance, 0.0f, 0.0f};
  hero->OnPushedByMover(&record);
  EXPECT_NEAR(hero->GetHealth(), 300.0f - c.loss, 1e-3f);
  EXPECT_FALSE(hero->IsDead());
}

// 200 units in half a second are the same 400 a second as 400 units in one, so both cost 96. A
// speed of 299 does no harm, nor does a strength of 50 at ten times the speed. A frame of no time
// must not end in a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroImpactTest,
    testing::Values(ImpactCase{"TooSlow", 60.0f, 299.0f, 1.0f, false, 0.0f},
                    ImpactCase{"FastEnough", 60.0f, 400.0f, 1.0f, false, 96.0f},
                    ImpactCase{"FastEnoughWhileInvulnerable", 60.0f, 400.0f, 1.0f, true, 96.0f},
                    ImpactCase{"HalfAFrame", 60.0f, 200.0f, 0.5f, false, 96.0f},
                    ImpactCase{"TooWeak", 50.0f, 4000.0f, 1.0f, false, 0.0f},
                    ImpactCase{"FrameOfNoTime", 60.0f, 400.0f, 0.0f, false, 0.0f}),
    [](const testing::TestParamInfo<ImpactCase>& info) { return std::string(info.param.name); });

// The impulse is the push's strength, held to 250, times 0.02, which gives 5. Die uses the same
// factor: the test after this one passes 100 and expects 2.
TEST_F(HeroDamageTest, AHardEnoughPushKills) {
  ASSERT_NE(StartHero(), nullptr);
  hero->SetHealth(50.0f);
  system->SetTimeDelta(1.0f);
  ZMoveModify record;
  record.strength = 100.0f;
  record.endPos = {0.0f, 0.0f, 1000.0f};
  hero->OnPushedByMover(&record);
  EXPECT_TRUE(hero->IsDead());
  EXPECT_FLOAT_EQ(hero->GetDeathImpulse(), 250.0f * 0.02f) << "the strength is held to 250";
}

// Dying and respawning -------------------------------------------------------------------------------------

TEST_F(HeroDamageTest, DyingLocksTheControlsAndTheNextFrameStartsTheSinglePlayerDelay) {
  ASSERT_NE(StartHero(), nullptr);
  const s32 locks = hero->GetControlLockCount();
  hero->Die({}, {1.0f, 0.0f, 0.0f}, 100.0f);
  hero->Die({}, {}, 200.0f);
  EXPECT_TRUE(hero->IsDead());
  EXPECT_EQ(hero->GetControlLockCount(), locks + 1) << "a second death changes nothing";
  EXPECT_FLOAT_EQ(hero->GetDeathImpulse(), 2.0f);
  hero->FrameUpdate();
  EXPECT_FALSE(hero->IsDyingPending());
  EXPECT_TRUE(log.Contains("Hero died"));
  EXPECT_FLOAT_EQ(hero->GetDeathTime(), 10.0f);
  EXPECT_FLOAT_EQ(hero->GetRespawnDelay(), 3.0f);
}

// The profile value has to be there before the hero starts, since that is when he takes it over.
// It is removed at once so that later tests do not become multiplayer, and the hero keeps what he
// read.
TEST_F(HeroDamageTest, AMultiplayerDeathWaitsFiveSecondsForTheRespawn) {
  CProfileStore::PutLong("Multiplayer", 1);
  ASSERT_NE(StartHero(), nullptr);
  GlobalCom.Remove("Multiplayer", 0);
  ASSERT_TRUE(hero->IsMultiplayer());
  hero->Die({}, {}, 0.0f);
  hero->FrameUpdate();
  EXPECT_FLOAT_EQ(hero->GetDeathTime(), 10.0f);
  EXPECT_FLOAT_EQ(hero->GetRespawnDelay(), 5.0f);
  // The death was stamped at second 10 and the delay is 5, so the respawn is due at tick 15360.
  // One tick earlier nothing may happen.
  system->SetEngineTime(15 * 1024 - 1);
  hero->FrameUpdate();
  EXPECT_FLOAT_EQ(hero->GetDeathTime(), 10.0f);
  system->SetEngineTime(15 * 1024);
  hero->FrameUpdate();
  EXPECT_EQ(hero->GetDeathTime(), 0.0f) << "the respawn was asked for";
}

// A loaded hero is made afresh and never initialised: the load tells him the match he is in.
TEST_F(HeroDamageTest, AHeroLoadedIntoAMultiplayerMatchTakesItsHitsAndIsRespawned) {
  // Starts the hero in single player on purpose, so that the changed mode and the factors for
  // zones 2 and 3 can only come from PostLoad. The 5 second delay then shows that the dead frames
  // follow the new mode too.
  ASSERT_NE(StartHero(), nullptr);
  ASSERT_FALSE(hero->IsMultiplayer());
  CProfileStore::PutLong("Multiplayer", 1);
  hero->PostLoad();
  GlobalCom.Remove("Multiplayer", 0);
  EXPECT_TRUE(hero->IsMultiplayer());
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(2), ZLWHERO::MultiplayerZoneFactor) << "a match's hits";
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(3), ZLWHERO::MultiplayerZoneFactor);
  hero->Die({}, {}, 0.0f);
  hero->FrameUpdate();
  EXPECT_FLOAT_EQ(hero->GetRespawnDelay(), 5.0f);
}

// Respawns before any frame has handled the death, with the health below zero to make the refill
// visible. The lock count must return to what it was, because a lock left behind would keep the
// player from steering the revived hero.
TEST_F(HeroDamageTest, RespawnBringsADeadHeroBackWhole) {
  ASSERT_NE(StartHero(), nullptr);
  hero->Respawn();
  EXPECT_FALSE(hero->IsDead()) << "a living hero is left as it is";
  const s32 locks = hero->GetControlLockCount();
  hero->SetHealth(-5.0f);
  hero->Die({}, {}, 0.0f);
  hero->Respawn();
  EXPECT_FALSE(hero->IsDead());
  EXPECT_EQ(hero->GetHealth(), hero->GetMaxHealth());
  EXPECT_EQ(hero->GetControlLockCount(), locks);
  EXPECT_EQ(hero->GetControlFlags(), 0u);
  EXPECT_EQ(hero->GetMovementIndex(), ZMovement::TypeStand);
}

// Healing
// ----------------------------------------------------------------------------------------------------

TEST_F(HeroDamageTest, HealingSomethingThatIsNoActorOnlyWarns) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* crate = MakeAt("Crate", "ZGEOM", {}, root);
  hero->HealWounded(crate);
  EXPECT_TRUE(log.Contains("WARNING: ZLWHERO::HealWounded Crate is not a class ZLWActor"));
}

}  // namespace
