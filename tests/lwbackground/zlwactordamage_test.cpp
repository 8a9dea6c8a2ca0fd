// Game actors taking hits in a loaded scene: the damage records they turn hits into, weighted by the
// zone struck and reported to themselves with a reaction and a hit animation; the damage switches;
// close-combat blows and immunity; corpse pushes; pain and death voices; deaths counted on the
// player's display, the fall and the die animations; revival; the multiplayer announcer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LWBackground/se_projectilehit.h"
#include "LWBackground/zlwactor.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/lwbackground/armedactortestsupport.h"

namespace {

// Ammunition of fixed near and far damage and type.
class DamageAmmo : public ZItemTemplateAmmo {
 public:
  using ZItemTemplateAmmo::ZItemTemplateAmmo;
  float GetNearDamage() override { return 40.0f; }
  float GetFarDamage() override { return 10.0f; }
  s32 GetType() override { return type; }
  s32 type = AMMO_PISTOL;
};

}  // namespace

ZGEOM_CLASSINFO(DamageAmmo, "ZItemTemplateAmmo", 0x2F0E62, 0);

namespace {

class LWActorDamageTest : public ArmedActorTest {
 protected:
  // Sends the actor "DamageInfo" with the record.
  static void Hurt(ZLWActor* actor, DamageInfo damage) {
    ZMsgRecord<DamageInfo> record(&damage);
    actor->ReceiveMessage(EngineMessageId("DamageInfo"), record.Data(), nullptr);
  }
  static DamageInfo Damage(float amount, u32 owner = 0, s32 kind = DAMAGE_PLAIN, u32 useZones = 0) {
    DamageInfo damage;
    damage.rOwner = owner;
    damage.bUseHitZones = useZones;
    damage.iKind = kind;
    damage.vPosition = {1.0f, 2.0f, 3.0f};
    damage.vDirection = {0.0f, 0.0f, 1.0f};
    damage.fAmount = amount;
    return damage;
  }
  static std::vector<SE_ProjectileHit> Reports(RecordingActor* actor) {
    std::vector<SE_ProjectileHit> reports;
    for (const RecordedMessage& message : actor->received.Named("SE_ProjectileHit"))
      reports.push_back(message.As<SE_ProjectileHit>());
    return reports;
  }
  static std::string AnimNameOf(s32 offset) {
    const ZAnimRecord* anim = ZLNKOBJ::AnimFromId(offset);
    return anim ? anim->Name() : "<none>";
  }
  // The copies of the spark group below the root group.
  int SparkGroups() {
    int count = 0;
    ZROOM* root = database->GetRootGroup();
    ZBaseGeom* after = nullptr;
    while (ZGEOM* geom = root->FindChild("Sparks", after)) {
      count++;
      after = geom->GetNode();
    }
    return count;
  }
};

// Damage reaches the report toward zero, held to 32 bits.
struct AmountCase {
  float amount;
  s32 reported;
};

class DamageAmountTest : public LWActorDamageTest, public testing::WithParamInterface<AmountCase> {};

TEST_P(DamageAmountTest, TheReportCarriesTheAmountTowardZero) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_TRUE(guard && hero);
  guard->hitZone = 4;
  Hurt(guard, Damage(GetParam().amount, ZGEOM::RefOf(hero)));
  const std::vector<SE_ProjectileHit> reports = Reports(guard);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].iDamage, GetParam().reported);
  EXPECT_EQ(reports[0].rOwner, ZGEOM::RefOf(hero));
  EXPECT_EQ(reports[0].vPosition.y, 2.0f);
  EXPECT_EQ(reports[0].vDirection.z, 1.0f);
  // The script lowers the hit points, not the actor.
  EXPECT_EQ(guard->GetHitPoints(), 100);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DamageAmountTest,
                         testing::Values(AmountCase{37.9f, 37}, AmountCase{-2.5f, -2},
                                         AmountCase{3e9f, std::numeric_limits<s32>::max()},
                                         AmountCase{-3e9f, std::numeric_limits<s32>::min()},
                                         AmountCase{std::nanf(""), 0}));

TEST_F(LWActorDamageTest, NoDamageFriendlySparesOnlyThePlayersSideAndNoDamageEveryone) {
  RecordingActor* guard = Actor("Guard");
  RecordingActor* medic = Actor("Medic");
  ASSERT_TRUE(guard && medic);
  SetSwitch("No_DamageFriendly", "1");
  Hurt(medic, Damage(10.0f));
  Hurt(guard, Damage(10.0f));
  EXPECT_TRUE(Reports(medic).empty());
  EXPECT_EQ(Reports(guard).size(), 1u);
  SetSwitch("No_DamageFriendly", "0");
  SetSwitch("No_Damage", "1");
  Hurt(guard, Damage(10.0f));
  EXPECT_EQ(Reports(guard).size(), 1u);
}

TEST_F(LWActorDamageTest, DamageWithoutAnOwnerIsReportedWithAWarning) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  Hurt(guard, Damage(10.0f, 0xFFF0));
  EXPECT_EQ(Reports(guard).size(), 1u);
  EXPECT_TRUE(log.Contains("WARNING: No damage owner. Score will not be given"));
}

TEST_F(LWActorDamageTest, ABlowOnAnImmuneActorIsTurnedAwayBeforeAnyDamageOrReport) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  database->GetEffectTable().SetGroup(220, "Sparks");
  guard->fixedBone = 0;
  guard->SetCloseCombatImmunity(true);
  Hurt(guard, Damage(35.0f, ZGEOM::RefOf(hero), DAMAGE_BLOW_HEAD));
  EXPECT_TRUE(Reports(guard).empty());
  EXPECT_TRUE(guard->voices.empty());
  EXPECT_EQ(SparkGroups(), 1);

  guard->SetCloseCombatImmunity(false);
  system->Push({0.0f});
  Hurt(guard, Damage(35.0f, ZGEOM::RefOf(hero), DAMAGE_BLOW_HEAD));
  ASSERT_EQ(Reports(guard).size(), 1u);
  EXPECT_EQ(Reports(guard)[0].iKind, DAMAGE_BLOW_HEAD);
  // A blow always hurts aloud, and shows the hit effect where it struck.
  EXPECT_EQ(guard->voices, std::vector<s32>{1});
  EXPECT_EQ(SparkGroups(), 2);
  // The third kind of blow names no bone: no effect.
  Hurt(guard, Damage(35.0f, ZGEOM::RefOf(hero), DAMAGE_BLOW_THIRD));
  EXPECT_EQ(SparkGroups(), 2);
}

// Zones weigh the amount when the record asks for it; only players score the head zones, anyone
// else's hit there counts as the torso.
struct ZoneCase {
  const char* owner;  // "hero", an actor's name, or "" for none
  u32 zone;
  u32 useZones;
  s32 damage;
  s32 reaction;
};

class HitZoneTest : public LWActorDamageTest, public testing::WithParamInterface<ZoneCase> {};

TEST_P(HitZoneTest, TheZoneWeighsTheAmountAndGivesTheReaction) {
  const ZoneCase& c = GetParam();
  RecordingActor* guard = Actor("Guard");
  ASSERT_TRUE(guard && hero);
  const std::string owner = c.owner;
  const u32 ownerRef = owner == "hero" ? ZGEOM::RefOf(hero)
                       : owner.empty() ? 0
                                       : ZGEOM::RefOf(Actor(c.owner));
  guard->hitZone = c.zone;
  Hurt(guard, Damage(10.0f, ownerRef, DAMAGE_PLAIN, c.useZones));
  const std::vector<SE_ProjectileHit> reports = Reports(guard);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].iDamage, c.damage);
  EXPECT_EQ(reports[0].iReaction, c.reaction);
}

// The actor's factors: zone 1 is 1, zones 2 and 3 are 5, the others 1.
INSTANTIATE_TEST_SUITE_P(Zones, HitZoneTest,
                         testing::Values(ZoneCase{"Sentry", 2, 1, 10, HITREACTION_TORSO},
                                         ZoneCase{"hero", 2, 1, 50, HITREACTION_HEAD},
                                         ZoneCase{"", 2, 1, 50, HITREACTION_HEAD},
                                         ZoneCase{"Sentry", 3, 1, 10, HITREACTION_TORSO},
                                         ZoneCase{"hero", 2, 0, 10, HITREACTION_HEAD},
                                         ZoneCase{"hero", 0, 1, 10, HITREACTION_NONE},
                                         ZoneCase{"hero", 1, 1, 10, HITREACTION_TORSO},
                                         ZoneCase{"hero", 5, 1, 10, HITREACTION_LEFTARM},
                                         ZoneCase{"hero", 6, 1, 10, HITREACTION_LEFTLEG},
                                         ZoneCase{"hero", 7, 1, 10, HITREACTION_NONE},
                                         ZoneCase{"hero", 8, 1, 10, HITREACTION_RIGHTARM},
                                         ZoneCase{"hero", 0x109, 1, 10, HITREACTION_RIGHTLEG}));

// The hit animation of a zone: the front one for a hit from behind, else the back one; the torso's
// where the set lacks the zone's.
struct HitAnimCase {
  u32 zone;
  const char* anim;
};

class HitAnimTest : public LWActorDamageTest, public testing::WithParamInterface<HitAnimCase> {};

TEST_P(HitAnimTest, TheZoneChoosesTheHitAnimation) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  guard->hitZone = GetParam().zone;
  Hurt(guard, Damage(10.0f, ZGEOM::RefOf(hero)));
  ASSERT_EQ(Reports(guard).size(), 1u);
  EXPECT_EQ(AnimNameOf(Reports(guard)[0].iHitAnim), GetParam().anim);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, HitAnimTest,
    testing::Values(HitAnimCase{0x106, "Hit_Leg_Front_Left"}, HitAnimCase{6, "Hit_Leg_Back_Left"},
                    HitAnimCase{0x101, "Hit_Torso_Front"}, HitAnimCase{1, "Hit_Torso_Back"},
                    HitAnimCase{0x100, "Hit_Torso_Front"}, HitAnimCase{9, "Hit_Torso_Back"},
                    HitAnimCase{12, "Hit_Torso_Back"}));

TEST_F(LWActorDamageTest, AnActorAtAMannedGunShowsNoHitAnimation) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  guard->hitZone = 1;
  guard->SetMannedGun(ZGEOM::RefOf(target));
  Hurt(guard, Damage(10.0f, ZGEOM::RefOf(hero)));
  ASSERT_EQ(Reports(guard).size(), 1u);
  EXPECT_EQ(Reports(guard)[0].iHitAnim, 0);
}

TEST_F(LWActorDamageTest, ActorsWithTheSameAnimationSetsShareOneHitAnimationSet) {
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->hitAnimSets.size(), 2u);
  EXPECT_EQ(data->hitAnimSets[0].setNames[0], "Armed.anm");
  EXPECT_EQ(data->hitAnimSets[1].setNames[0], "");
  EXPECT_EQ(data->hitAnimSets[1].anims[8], nullptr);
}

TEST_F(LWActorDamageTest, ACorpsesRagdollIsPushedByTheKindOfDamage) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  RagdollBones* bones = Bones(guard);
  bones->starts = true;
  Hurt(guard, Damage(10.0f, 0, DAMAGE_EXPLOSION));
  // A living actor is no corpse.
  EXPECT_TRUE(bones->pushes.empty());
  guard->SetHitPoints(0);
  guard->SetAlive(0);
  for (s32 kind : {DAMAGE_EXPLOSION, DAMAGE_WEAPON_SHOT, DAMAGE_FIRE}) Hurt(guard, Damage(10.0f, 0, kind));
  ASSERT_EQ(bones->pushes.size(), 3u);
  EXPECT_EQ(bones->pushes[0].strength, 4.0f);
  EXPECT_EQ(bones->pushes[1].strength, 0.6f);
  EXPECT_EQ(bones->pushes[2].strength, 0.2f);
  EXPECT_EQ(bones->pushes[0].point.z, 3.0f);
  // The hits still go to the script.
  EXPECT_EQ(Reports(guard).size(), 4u);
}

TEST_F(LWActorDamageTest, TheLivingHurtAloudNowAndThenAndTheDyingOnceBeforeFallingSilent) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  system->Push({0.91f, 0.95f});
  Hurt(guard, Damage(10.0f));
  Hurt(guard, Damage(10.0f));
  EXPECT_EQ(guard->voices, std::vector<s32>{1});
  // Hit points gone but not yet dead: the last cry, then silence.
  guard->SetHitPoints(0);
  system->Push({0.6f});
  Hurt(guard, Damage(10.0f));
  EXPECT_EQ(guard->voices, (std::vector<s32>{1, 2}));
  EXPECT_FALSE(guard->IsSpeechEnabled());
  Hurt(guard, Damage(10.0f));
  EXPECT_EQ(guard->voices, (std::vector<s32>{1, 2}));
}

TEST_F(LWActorDamageTest, AProjectileHitBecomesDamageOnlyWhileItsWeaponExists) {
  RecordingActor* guard = Actor("Guard");
  RecordingActor* sentry = Actor("Sentry");
  ASSERT_TRUE(guard && sentry);
  guard->hitZone = 1;
  ZColiLine line;
  line.hitPoint = {5.0f, 6.0f, 7.0f};
  line.delta = {0.0f, 0.0f, -1.0f};
  ZProjectileHitRecord hit;
  hit.query = &line;
  hit.shooter = ZGEOM::RefOf(sentry);
  hit.weapon = 0xFFF0;
  {
    ZMsgRecord<ZProjectileHitRecord> record(&hit);
    guard->ReceiveMessage(EngineMessageId("ProjectileHit"), record.Data(), nullptr);
  }
  EXPECT_TRUE(Reports(guard).empty());
  hit.weapon = ZGEOM::RefOf(guard->GetFirstHandWeapon());
  {
    ZMsgRecord<ZProjectileHitRecord> record(&hit);
    guard->ReceiveMessage(EngineMessageId("ProjectileHit"), record.Data(), nullptr);
  }
  const std::vector<SE_ProjectileHit> reports = Reports(guard);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rOwner, ZGEOM::RefOf(sentry));
  EXPECT_EQ(reports[0].iKind, DAMAGE_PLAIN);
  EXPECT_EQ(reports[0].vPosition.x, 5.0f);
  EXPECT_EQ(reports[0].vDirection.z, -1.0f);
  EXPECT_EQ(reports[0].iReaction, HITREACTION_TORSO);
}

// A hit's amount: the zone's factor times the ammunition's damage over the distance travelled (near
// 40 up to 50 m, far 10 beyond 1000 m); in multiplayer a rifle round of type 5 at the head kills.
struct ShotCase {
  u32 zone;
  float factor;
  float travelled;
  bool multiplayer;
  s32 ammoType;
  s32 damage;
};

class ProjectileAmountTest : public LWActorDamageTest, public testing::WithParamInterface<ShotCase> {};

TEST_P(ProjectileAmountTest, TheZoneWeighsTheRoundsDamageOverItsDistance) {
  const ShotCase& c = GetParam();
  RecordingActor* guard = Actor("Guard");
  RecordingActor* sentry = Actor("Sentry");
  auto* ammo =
      dynamic_cast<DamageAmmo*>(database->GetRootGroup()->CreateChild("Rounds", "DamageAmmo", false, true));
  ASSERT_TRUE(guard && sentry && ammo) << log.text();
  ammo->type = c.ammoType;
  ZItemWeapon* rifle = guard->GetFirstHandWeapon();
  ASSERT_NE(rifle, nullptr);
  rifle->SetAmmoTemplate(ammo);
  Template("Rifle")->GetAmmoTemplates()->Add(ZGEOM::RefOf(ammo));
  SetMultiplayer(c.multiplayer);
  guard->SetHitPoints(77);
  guard->hitZone = c.zone;
  guard->SetHitZoneFactor(int(c.zone), c.factor);
  ZColiLine line;
  line.delta = {0.0f, 0.0f, 1.0f};
  ZProjectileHitRecord hit;
  hit.query = &line;
  hit.shooter = ZGEOM::RefOf(sentry);
  hit.weapon = ZGEOM::RefOf(rifle);
  hit.travelled = c.travelled;
  {
    ZMsgRecord<ZProjectileHitRecord> record(&hit);
    guard->ReceiveMessage(EngineMessageId("ProjectileHit"), record.Data(), nullptr);
  }
  const std::vector<SE_ProjectileHit> reports = Reports(guard);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].iDamage, c.damage);
  EXPECT_EQ(reports[0].iKind, DAMAGE_PLAIN) << "a rifle's round is no shot";
}

INSTANTIATE_TEST_SUITE_P(
    Shots, ProjectileAmountTest,
    testing::Values(ShotCase{1, 1.0f, 0.0f, false, 4, 40}, ShotCase{1, 1.0f, 1e7f, false, 4, 10},
                    ShotCase{1, 2.5f, 52500.0f, false, 4, 62}, ShotCase{2, 1.5f, 0.0f, true, 5, 77},
                    ShotCase{2, 1.5f, 0.0f, true, 4, 60}, ShotCase{2, 1.5f, 0.0f, false, 5, 60},
                    ShotCase{1, 1.5f, 0.0f, true, 5, 60}));

// Deaths count on the display of the actor's player by who killed: anyone but a game actor, an
// actor of the player's side, nobody (or someone gone); an enemy actor's kill counts nothing.
struct KillCase {
  const char* killer;  // "hero", an actor's name, "gone" or "" for none
  int stat;            // 0-2, -1 for none
};

class DeathStatTest : public LWActorDamageTest, public testing::WithParamInterface<KillCase> {};

TEST_P(DeathStatTest, TheKillerChoosesTheStatistic) {
  const KillCase& c = GetParam();
  RecordingActor* guard = Actor("Guard");
  ASSERT_TRUE(guard && hero);
  ReportTo(guard);
  Bones(guard);
  const std::string killer = c.killer;
  u32 ref = 0;
  if (killer == "hero") ref = ZGEOM::RefOf(hero);
  if (killer == "gone") ref = 0xFFF0;
  if (killer != "hero" && killer != "gone" && !killer.empty()) ref = ZGEOM::RefOf(Actor(c.killer));
  guard->OnDieMessage({}, {0.0f, 0.0f, 1.0f}, 10, ref);
  for (int stat = 0; stat < 3; stat++) EXPECT_EQ(display.deaths[stat], stat == c.stat ? 1 : 0) << stat;
  // Only once.
  guard->OnDieMessage({}, {0.0f, 0.0f, 1.0f}, 10, ref);
  EXPECT_EQ(display.deaths[0] + display.deaths[1] + display.deaths[2], c.stat < 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Killers, DeathStatTest,
                         testing::Values(KillCase{"hero", 0}, KillCase{"Medic", 1}, KillCase{"", 2},
                                         KillCase{"gone", 2}, KillCase{"Sentry", -1}));

TEST_F(LWActorDamageTest, DeathDropsTheWeaponsAndARagdollFallsPushedTwiceAsHard) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  RagdollBones* bones = Bones(guard);
  bones->starts = true;
  guard->OnDieMessage({1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 3, 0);
  EXPECT_FALSE(guard->IsAlive());
  EXPECT_FALSE(guard->IsGameFlagSet());
  EXPECT_EQ(guard->GetFirstHandItem(), nullptr);
  ASSERT_EQ(bones->pushes.size(), 1u);
  EXPECT_EQ(bones->pushes[0].strength, 6.0f);
  EXPECT_TRUE(guard->playedAnims.empty());
}

// Without a ragdoll the actor falls the way it was pushed: backwards along its facing, forwards
// against it; a draw picks one of the two animations of the way.
struct DieCase {
  float along;  // the push direction as a multiple of the facing
  float draw;
  const char* anim;
};

class DieAnimTest : public LWActorDamageTest, public testing::WithParamInterface<DieCase> {};

TEST_P(DieAnimTest, ThePushChoosesTheFall) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  Bones(guard);
  ZMat3 mat;
  ZVec3 pos{};
  guard->GetTransform(&mat, &pos);
  // The dropped rifle's rounds are drawn first.
  system->Push({0.5f, GetParam().draw});
  guard->OnDieMessage(pos, mat.r[0] * GetParam().along, 10, 0);
  EXPECT_EQ(guard->playedAnims, std::vector<std::string>{GetParam().anim});
}

INSTANTIATE_TEST_SUITE_P(Ways, DieAnimTest,
                         testing::Values(DieCase{1.0f, 0.7f, "Die_Backwards"},
                                         DieCase{1.0f, 0.3f, "Die_Backwards_01"},
                                         DieCase{-1.0f, 0.7f, "Die_Forward"},
                                         DieCase{-1.0f, 0.5f, "Die_Forward_01"}));

TEST_F(LWActorDamageTest, AnActorWithoutDieAnimationsSaysSoAndStaysWhereItIs) {
  RecordingActor* broken = Actor("Broken");
  ASSERT_NE(broken, nullptr);
  Bones(broken);
  broken->OnDieMessage({}, {0.0f, 0.0f, 1.0f}, 10, 0);
  EXPECT_FALSE(broken->IsAlive());
  EXPECT_TRUE(log.Contains("WARNING: Unable to play die anim for Broken"));
  EXPECT_TRUE(broken->playedAnims.empty());
}

TEST_F(LWActorDamageTest, RevivalMakesNewWeaponsForThoseTheDeathLeftBehind) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  RagdollBones* bones = Bones(guard);
  SetMultiplayer(true);
  ZItemWeapon* dropped = guard->GetFirstHandWeapon();
  guard->OnDieMessage({}, {0.0f, 0.0f, 1.0f}, 10, 0);
  EXPECT_EQ(guard->GetWeaponAmmo(false), -1);
  guard->Revive();
  EXPECT_TRUE(guard->IsAlive());
  EXPECT_TRUE(guard->IsGameFlagSet());
  ASSERT_FALSE(bones->requests.empty());
  EXPECT_FALSE(bones->requests.back());
  ZItemWeapon* fresh = guard->GetFirstHandWeapon();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, dropped);
  EXPECT_EQ(fresh->GetAmmoLeft(), 30);
}

TEST_F(LWActorDamageTest, InMultiplayerThePlayersFirstHitIsAnnouncedOnce) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  ReportTo(guard);
  Hurt(guard, Damage(10.0f));
  EXPECT_TRUE(osd.announcers.empty());
  SetMultiplayer(true);
  Hurt(guard, Damage(10.0f));
  Hurt(guard, Damage(10.0f));
  EXPECT_EQ(osd.announcers, std::vector<s32>{12});
  EXPECT_TRUE(osd.IsHitAnnounced());
}

}  // namespace
