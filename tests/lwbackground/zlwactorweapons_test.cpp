// Game actors' weapons in a loaded scene: made from the templates of their properties, taken out
// and put away through hand actions, fired in bursts after a look along the line of fire, reloaded
// when empty, dropped with the rounds they keep, and the upper-body animations they ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "LWBackground/mp_weaponrecyclelist.h"
#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/lwbackground/armedactortestsupport.h"

namespace {

const char* AnimName(const ZAnimRecord* anim) { return anim ? anim->Name() : "<none>"; }

using LWActorWeaponsTest = ArmedActorTest;

TEST_F(LWActorWeaponsTest, WeaponsAreMadeFromTheTemplatesAndHeldAsThePropertiesSay) {
  RecordingActor* guard = Actor("Guard");
  RecordingActor* sentry = Actor("Sentry");
  RecordingActor* duelist = Actor("Duelist");
  RecordingActor* medic = Actor("Medic");
  ASSERT_TRUE(guard && sentry && duelist && medic) << log.text();
  // The guard holds its rifle, loaded to the clip and chambered.
  ZItemWeapon* rifle = guard->GetFirstHandWeapon();
  ASSERT_NE(rifle, nullptr) << log.text();
  EXPECT_EQ(rifle->GetWeaponTemplate(), Template("Rifle"));
  EXPECT_EQ(rifle->GetOwner(), guard);
  EXPECT_EQ(guard->GetWeaponAmmo(false), 30);
  EXPECT_TRUE(rifle->IsChambered());
  EXPECT_TRUE(guard->IsWeaponInHand(rifle));
  // The sentry's rifle exists, hidden, in no hand.
  EXPECT_EQ(sentry->GetFirstHandItem(), nullptr);
  EXPECT_EQ(sentry->GetWeaponAmmo(false), 30);
  // The second weapon goes to the second hand.
  ASSERT_NE(duelist->GetSecondHandWeapon(), nullptr);
  EXPECT_EQ(duelist->GetWeaponAmmo(true), 12);
  EXPECT_EQ(medic->GetWeaponAmmo(false), -1);
  EXPECT_EQ(medic->GetWeaponAmmo(true), -1);
  EXPECT_TRUE(log.Contains("ERROR: Actor Broken had an invalid weapontemplate")) << log.text();
  // Actors never run out of reserve rounds.
  EXPECT_EQ(guard->GetAmmoCount(rifle), 999);
}

TEST_F(LWActorWeaponsTest, AWeaponInNoHandIsTakenOutAndOneInAHandPutAway) {
  RecordingActor* sentry = Actor("Sentry");
  RecordingActor* guard = Actor("Guard");
  ASSERT_TRUE(sentry && guard);
  EXPECT_FALSE(sentry->HolsterWeapon(false));
  EXPECT_TRUE(sentry->handActions.empty());
  EXPECT_TRUE(sentry->PullWeapon(false));
  EXPECT_EQ(sentry->handActions, (std::vector<std::string>{"8 Rifle"}));

  EXPECT_TRUE(guard->PullWeapon(false));
  EXPECT_TRUE(guard->handActions.empty());
  EXPECT_TRUE(guard->HolsterWeapon(false));
  EXPECT_EQ(guard->handActions, (std::vector<std::string>{"6 Rifle"}));
  // The secondary weapon comes out with the second hand's action.
  RecordingActor* duelist = Actor("Duelist");
  ASSERT_NE(duelist, nullptr);
  EXPECT_TRUE(duelist->DrawItem(duelist->GetSecondHandItem()));
  EXPECT_TRUE(duelist->ConcealItem(duelist->GetSecondHandItem()));
  EXPECT_EQ(duelist->handActions, (std::vector<std::string>{"7 Pistol", "5 Pistol"}));
}

TEST_F(LWActorWeaponsTest, MissingWeaponsAndItemsInNoHandAreRefusedWithTheirMessages) {
  RecordingActor* medic = Actor("Medic");
  RecordingActor* sentry = Actor("Sentry");
  RecordingActor* guard = Actor("Guard");
  ASSERT_TRUE(medic && sentry && guard);
  EXPECT_FALSE(medic->HolsterWeapon(true));
  EXPECT_TRUE(log.Contains("Actors Medic trying to holster non-existent weapon"));
  EXPECT_FALSE(medic->PullWeapon(false));
  EXPECT_TRUE(log.Contains("Actors Medic trying to pull non-existent weapon"));
  EXPECT_FALSE(medic->DrawItem(nullptr));
  EXPECT_FALSE(medic->ConcealItem(nullptr));
  EXPECT_FALSE(sentry->ConcealItem(guard->GetFirstHandItem()));
  EXPECT_TRUE(log.Contains("WARNING: Trying to conceal item 'Rifle' not in hand of Sentry")) << log.text();
  medic->Fire(false, 3);
  EXPECT_TRUE(log.Contains("WARNING: Actor Medic tries to shoot but have no weapon"));
  EXPECT_EQ(medic->GetHandActionType(), 0);
}

// A rocket or a throw looks along the aim before it leaves: as far as its range, or 25 short of a
// nearer aim point, and not at all when that is behind the muzzle.
struct LineOfFireCase {
  const char* actor;
  bool secondary;
  float distance;
  float tested;  // length of the segment asked about; 0: none
};

class LineOfFireTest : public ArmedActorTest, public testing::WithParamInterface<LineOfFireCase> {};

TEST_P(LineOfFireTest, TheSegmentAlongTheAimHasTheRangeOfTheKind) {
  const LineOfFireCase& c = GetParam();
  RecordingActor* actor = Actor(c.actor);
  ASSERT_NE(actor, nullptr);
  ZItemWeapon* weapon = c.secondary ? actor->GetSecondHandWeapon() : actor->GetFirstHandWeapon();
  ASSERT_NE(weapon, nullptr);
  ZVec3 muzzle{};
  weapon->GetMuzzleWorldPosition(&muzzle);
  AimAt(actor, muzzle + ZVec3{0.0f, 0.0f, c.distance});
  actor->Fire(c.secondary, 1);
  if (c.tested == 0.0f) {
    EXPECT_TRUE(collision->segments.empty());
    return;
  }
  ASSERT_EQ(collision->segments.size(), 1u);
  const SegmentRecorder::Segment& segment = collision->segments[0];
  EXPECT_NEAR(segment.start.z, muzzle.z, 1e-3f);
  EXPECT_NEAR(segment.delta.Length(), c.tested, 1e-2f);
  EXPECT_NEAR(segment.delta.z, c.tested, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineOfFireTest,
                         testing::Values(LineOfFireCase{"Gunner", false, 300.0f, 275.0f},
                                         LineOfFireCase{"Gunner", false, 900.0f, 600.0f},
                                         LineOfFireCase{"Gunner", false, 20.0f, 0.0f},
                                         LineOfFireCase{"Grenadier", true, 900.0f, 400.0f},
                                         LineOfFireCase{"Guard", false, 900.0f, 0.0f}));

TEST_F(LWActorWeaponsTest, SomethingOnTheLineOfFireCancelsTheShot) {
  RecordingActor* gunner = Actor("Gunner");
  ASSERT_NE(gunner, nullptr);
  collision->blocked = true;
  AimAt(gunner, {0.0f, 0.0f, 5000.0f});
  gunner->Fire(false, 1);
  EXPECT_EQ(collision->segments.size(), 1u);
  EXPECT_NE(gunner->GetFirstHandWeapon()->GetState(), IS_ACTIVATE);
}

TEST_F(LWActorWeaponsTest, WithoutAnAimTargetNothingIsFired) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  guard->Fire(false, 3);
  EXPECT_NE(guard->GetFirstHandWeapon()->GetState(), IS_ACTIVATE);
}

TEST_F(LWActorWeaponsTest, AnEmptyClipStartsAReloadAndFiresNothing) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  ZItemWeapon* rifle = guard->GetFirstHandWeapon();
  rifle->SetAmmoLeft(0);
  AimAt(guard, {0.0f, 0.0f, 2000.0f});
  guard->Fire(false, 3);
  EXPECT_EQ(guard->handActions, (std::vector<std::string>{"13 -"}));
  EXPECT_NE(rifle->GetState(), IS_ACTIVATE);
}

// A weapon is made loaded and chambered with its trigger released: the actor's fire pulls it.
TEST_F(LWActorWeaponsTest, AFreshlyMadeLoadedWeaponShootsWhenTheActorFires) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  ZItemWeapon* rifle = guard->GetFirstHandWeapon();
  ASSERT_FALSE(rifle->IsTriggerHeld());
  AimAt(guard, {0.0f, 0.0f, 2000.0f});
  guard->Fire(false, 3);
  EXPECT_EQ(rifle->GetState(), IS_ACTIVATE);
  EXPECT_TRUE(rifle->IsTriggerHeld());
}

TEST_F(LWActorWeaponsTest, ABurstEndsAfterItsShotsAndTheNextUpdateStopsTheWeapon) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  ZItemWeapon* rifle = guard->GetFirstHandWeapon();
  AimAt(guard, {0.0f, 0.0f, 2000.0f});
  guard->Fire(false, 3);
  ASSERT_EQ(rifle->GetState(), IS_ACTIVATE);
  const u32 fired = EngineMessageId("WeaponFired");
  for (int shot = 0; shot < 3; shot++) {
    guard->FrameUpdate();
    EXPECT_EQ(rifle->GetState(), IS_ACTIVATE) << "shot " << shot;
    guard->ReceiveMessage(fired, 0, rifle);
  }
  guard->FrameUpdate();
  EXPECT_EQ(rifle->GetState(), IS_NORMAL);
}

// A weapon dropped from the first hand keeps the drop ammunition when it is set, else a random
// share of its clip above 5; the second hand's always the random share. In a single-player game the
// weapon that falls is a copy, free and active; the actor's own goes.
struct DropCase {
  s16 dropAmmo;
  float random;
  s32 kept;
};

class DroppedRoundsTest : public ArmedActorTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DroppedRoundsTest, TheDroppedRifleKeepsItsShare) {
  const DropCase& c = GetParam();
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  const u32 own = ZGEOM::RefOf(guard->GetFirstHandWeapon());
  std::vector<u32> before;
  for (ZItemWeapon* rifle : WeaponsNamed("Rifle")) before.push_back(ZGEOM::RefOf(rifle));
  guard->SetDropAmmo(c.dropAmmo);
  system->Push({c.random});
  guard->DropWeapons();
  // A copy of the rifle falls, active, where anyone may take it; the actor's own goes with its slot.
  EXPECT_EQ(guard->GetFirstHandItem(), nullptr);
  EXPECT_FALSE(ZGEOM::RefAlive(own));
  EXPECT_EQ(guard->GetWeaponAmmo(false), -1);
  std::vector<ZItemWeapon*> after = WeaponsNamed("Rifle");
  ASSERT_EQ(after.size(), before.size()) << log.text();
  ZItemWeapon* dropped = nullptr;
  for (ZItemWeapon* rifle : after)
    if (std::count(before.begin(), before.end(), ZGEOM::RefOf(rifle)) == 0) dropped = rifle;
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->GetState(), IS_NORMAL);
  EXPECT_EQ(dropped->GetAmmoLeft(), c.kept);
  EXPECT_FALSE(dropped->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(dropped->GetOwnerRef(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shares, DroppedRoundsTest,
                         testing::Values(DropCase{-1, 0.5f, 17}, DropCase{0, 0.5f, 0}, DropCase{12, 0.9f, 12},
                                         DropCase{-1, 0.0f, 5}, DropCase{-1, 0.99f, 29}));

TEST_F(LWActorWeaponsTest, InMultiplayerTheHeldWeaponsThemselvesFallAndAreListedLoose) {
  RecordingActor* grenadier = Actor("Grenadier");
  ASSERT_TRUE(grenadier && data);
  ZItemWeapon* rifle = grenadier->GetFirstHandWeapon();
  ZItemWeapon* grenade = grenadier->GetSecondHandWeapon();
  ASSERT_TRUE(rifle && grenade);
  SetMultiplayer(true);
  grenadier->SetDropAmmo(3);
  system->Push({0.5f});
  grenadier->DropWeapons();
  EXPECT_EQ(grenadier->GetFirstHandItem(), nullptr);
  EXPECT_EQ(grenadier->GetSecondHandItem(), nullptr);
  // The actor forgets them: they are the level's now.
  EXPECT_EQ(grenadier->GetWeaponAmmo(false), -1);
  EXPECT_EQ(grenadier->GetWeaponAmmo(true), -1);
  EXPECT_EQ(rifle->GetAmmoLeft(), 3);
  // The second hand's share of a one-round clip is the floor of 5.
  EXPECT_EQ(grenade->GetAmmoLeft(), 5);
  EXPECT_EQ(data->looseWeapons, (std::vector<u32>{ZGEOM::RefOf(rifle), ZGEOM::RefOf(grenade)}));
}

TEST_F(LWActorWeaponsTest, InMultiplayerEveryThrownWeaponIsListedForRecycling) {
  RecordingActor* grenadier = Actor("Grenadier");
  RecordingActor* guard = Actor("Guard");
  auto* recycler = dynamic_cast<MP_WeaponRecycleList*>(target->CreateEvent("ZGEOM_MP_WeaponRecycleList", 0));
  ASSERT_TRUE(grenadier && guard && recycler);
  recycler->OnInit();
  ASSERT_EQ(MP_WeaponRecycleList::Published(), recycler);
  // Single player: nothing is recycled.
  system->Push({0.5f});
  guard->DropWeapons();
  EXPECT_EQ(recycler->GetEntryCount(), 0u);
  const u32 rifle = ZGEOM::RefOf(grenadier->GetFirstHandWeapon());
  const u32 grenade = ZGEOM::RefOf(grenadier->GetSecondHandWeapon());
  SetMultiplayer(true);
  system->Push({0.5f, 0.5f});
  grenadier->DropWeapons();
  ASSERT_EQ(recycler->GetEntryCount(), 2u);
  EXPECT_EQ(recycler->GetEntry(0).weapon, rifle);
  EXPECT_EQ(recycler->GetEntry(1).weapon, grenade);
}

TEST_F(LWActorWeaponsTest, AWeaponThatFiresNothingIsDeletedWhenDropped) {
  RecordingActor* cook = Actor("Cook");
  ASSERT_NE(cook, nullptr);
  SetMultiplayer(true);
  const u32 knife = ZGEOM::RefOf(cook->GetFirstHandItem());
  ASSERT_NE(knife, 0u);
  cook->DropWeapons();
  EXPECT_FALSE(ZGEOM::RefAlive(knife));
  EXPECT_TRUE(data->looseWeapons.empty());
}

TEST_F(LWActorWeaponsTest, DeletedWeaponsAreGoneAndForgotten) {
  RecordingActor* duelist = Actor("Duelist");
  ASSERT_NE(duelist, nullptr);
  const u32 first = ZGEOM::RefOf(duelist->GetFirstHandItem());
  const u32 second = ZGEOM::RefOf(duelist->GetSecondHandItem());
  duelist->DeleteWeapons();
  EXPECT_FALSE(ZGEOM::RefAlive(first));
  EXPECT_FALSE(ZGEOM::RefAlive(second));
  EXPECT_EQ(duelist->GetWeaponAmmo(false), -1);
  EXPECT_EQ(duelist->GetFirstHandItem(), nullptr);
}

// The upper body's aim by what the first hand holds.
struct AimCase {
  const char* actor;
  const char* anim;
};

class AimAnimTest : public ArmedActorTest, public testing::WithParamInterface<AimCase> {};

TEST_P(AimAnimTest, TheHeldWeaponChoosesTheAim) {
  RecordingActor* actor = Actor(GetParam().actor);
  ASSERT_NE(actor, nullptr);
  EXPECT_STREQ(AnimName(actor->GetAimAnim()), GetParam().anim);
}

INSTANTIATE_TEST_SUITE_P(Weapons, AimAnimTest,
                         testing::Values(AimCase{"Duelist", "UB_Aim_Two_Guns"},
                                         AimCase{"Guard", "UB_Aim_Rifle"}, AimCase{"Gunner", "UB_Aim_Rpg7"},
                                         AimCase{"Medic", "UB_Point_Right"}, AimCase{"Cook", "<none>"}));

TEST_F(LWActorWeaponsTest, AMannedGunASpecialAnimationAndTheCloseCombatStanceDecideTheUpperBody) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  guard->SetMannedGun(ZGEOM::RefOf(target));
  EXPECT_STREQ(AnimName(guard->GetAimAnim()), "Aim_MachineGunPKMSN2");
  guard->SetSpecialAnim(7);
  EXPECT_EQ(guard->GetAimAnim(), nullptr);
  guard->SetCloseCombatStance(true);
  EXPECT_STREQ(AnimName(guard->GetUpperBodyHoldAnim(nullptr, nullptr)), "UB_CC_Stand");
}

}  // namespace
