// Weapons and ammunition in the scene of boxes: a pistol template with a slide, an ammunition
// template whose pool holds copies of a bullet with the projectile routine, and weapons made from
// the template. Frames are driven by the test (FrameUpdate), the clock in ticks of 1/1024 s.
#include "engine/geomsextend/zitemweapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/geomsbase/primtestsupport.h"

using Op = ZItemTemplateWeapon::Operation;

// The template -----------------------------------------------------------------------------------------

struct NextCase {
  // A mask of the supported modes as Ops builds it. 0 means that the template supports none.
  u32 operations;
  s32 from, next;
};

class NextOperationTest : public WeaponTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextOperationTest, StepsToTheNextSupportedMode) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.operations = GetParam().operations});
  EXPECT_EQ(gun->NextOperation(GetParam().from), GetParam().next);
}

// The cases cover a step forward, the wrap from the last mode to the first, a step among four
// modes, a single mode that follows itself, and an empty mask that leaves the mode as it was.
INSTANTIATE_TEST_SUITE_P(
    Cycle, NextOperationTest,
    ::testing::Values(NextCase{Ops({Op::Manual, Op::Fullauto}), Op::Manual, Op::Fullauto},
                      NextCase{Ops({Op::Manual, Op::Fullauto}), Op::Fullauto, Op::Manual},
                      NextCase{Ops({Op::Manual, Op::Semiauto, Op::Fullauto, Op::Fullauto3}), Op::Semiauto,
                               Op::Fullauto3},
                      NextCase{Ops({Op::Semiauto}), Op::Semiauto, Op::Semiauto},
                      NextCase{0, Op::Fullauto, Op::Fullauto}));

TEST_F(WeaponTest, ATemplateWithoutOperationsSaysSo) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.operations = 0});
  // The result is dropped: the call is made for the error it logs, which names the template.
  gun->NextOperation(Op::Manual);
  EXPECT_TRUE(log.Contains("ERROR: No weapon operations defined for Pistol"));
}

struct InaccuracyCase {
  float precision, inaccuracy;
};

class InaccuracyTest : public WeaponTest, public ::testing::WithParamInterface<InaccuracyCase> {};

TEST_P(InaccuracyTest, GrowsWithThePrecisionAngleFromOneToEleven) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.precision = GetParam().precision});
  EXPECT_FLOAT_EQ(gun->GetInaccuracy(), GetParam().inaccuracy);
}

// Between one and eleven the value is (precision - 1) / 10, so 6 gives 0.5. Below and above it is
// held at 0 and 1, as 0.5 and 20 show.
INSTANTIATE_TEST_SUITE_P(Precisions, InaccuracyTest,
                         ::testing::Values(InaccuracyCase{0.5f, 0.0f}, InaccuracyCase{6.0f, 0.5f},
                                           InaccuracyCase{20.0f, 1.0f}));

TEST_F(WeaponTest, DamageAndImpactFallFromTheNearToTheFarRange) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.nearRange = 50.0f, .farRange = 1000.0f});
  ZItemWeapon* weapon = MakeWeapon(gun, 10, Op::Manual);
  ASSERT_NE(weapon, nullptr);
  // Ranges are given in metres and distances in hundredths of them, so the near range 50 is 5000
  // here and the far range 1000 is 100000.
  EXPECT_FLOAT_EQ(gun->GetDamage(weapon, 5000.0f), 40.0f) << "at the near range: the near damage";
  // 52500 is the middle of 5000 and 100000, so the damage is the middle of 40 and 10.
  EXPECT_FLOAT_EQ(gun->GetDamage(weapon, 52500.0f), 25.0f) << "half way";
  EXPECT_FLOAT_EQ(gun->GetDamage(weapon, 100001.0f), 10.0f) << "beyond the far range: the far damage";
  EXPECT_FLOAT_EQ(gun->GetImpact(weapon, 5000.0f), 1.0f);
  EXPECT_FLOAT_EQ(gun->GetImpact(weapon, 52500.0f), 0.5f);
  EXPECT_FLOAT_EQ(gun->GetImpact(weapon, 100001.0f), 0.0f);
  // A null weapon is allowed: the damage is 0 and the log gets a line.
  EXPECT_FLOAT_EQ(gun->GetDamage(nullptr, 0.0f), 0.0f);
  EXPECT_TRUE(log.Contains("Fired harmless ammo ??"));
}

TEST_F(WeaponTest, TheShotValueFactorScalesTheWeaponsDamageOnly) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.nearRange = 50.0f, .farRange = 1000.0f});
  ZItemWeapon* weapon = MakeWeapon(gun, 10, Op::Manual);
  ZItemWeapon* other = MakeWeapon(gun, 10, Op::Manual);
  ASSERT_TRUE(weapon && other);
  EXPECT_EQ(weapon->GetShotValueFactor(), 1.0f);
  // The factor belongs to the weapon and not to the template: 40 * 0.5 is 20 here, while the other
  // weapon keeps 40. The impact does not use it.
  weapon->SetShotValueFactor(0.5f);
  EXPECT_FLOAT_EQ(gun->GetDamage(weapon, 5000.0f), 20.0f);
  weapon->SetShotValueFactor(0.0f);
  EXPECT_FLOAT_EQ(gun->GetDamage(weapon, 5000.0f), 0.0f);
  EXPECT_FLOAT_EQ(gun->GetDamage(other, 5000.0f), 40.0f) << "another weapon of the template";
  EXPECT_FLOAT_EQ(gun->GetImpact(weapon, 5000.0f), 1.0f) << "the push stays";
}

TEST_F(WeaponTest, ANewWeaponTakesTheTemplatesFirstAmmunitionAndAFullMagazine) {
  // Fullauto is named first here, but it is chosen for its place before Manual in the template's
  // own order of preference.
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {.operations = Ops({Op::Fullauto, Op::Manual})});
  auto* weapon = static_cast<ZItemWeapon*>(gun->CreateItem(nullptr, ZItemTemplate::ItemTag));
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetAmmoTemplate(), ammo);
  EXPECT_EQ(weapon->GetAmmoLeft(), 10);
  EXPECT_EQ(weapon->GetFireMode(), Op::Fullauto)
      << "the first supported of Semiauto, Fullauto3, Fullauto, Manual";
  EXPECT_FALSE(weapon->IsTriggerHeld());
  EXPECT_NE(weapon->GetSlideCopy(), 0u);
}

// The rate of fire -------------------------------------------------------------------------------------

TEST_F(WeaponTest, SixHundredShotsAMinuteAtFiftyFramesASecondFireTenShotsASecond) {
  // Six hundred shots a minute are one every 102.4 ticks, which fits neither whole ticks nor the
  // frames of 20.48 ticks.
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {});
  ZItemWeapon* weapon = MakeWeapon(gun, 30, Op::Fullauto);
  const ZTime start = system->GetEngineTime();
  ASSERT_TRUE(weapon->SetState(IS_ACTIVATE, nullptr));
  EXPECT_EQ(weapon->GetAmmoLeft(), 29) << "the first shot leaves at once";
  // The frames of the first second: the frame clock counts whole ticks.
  for (int frame = 1; frame < 50; ++frame) {
    // The time is worked out from the start for every frame, giving 20, 41, 61 and so on. Adding a
    // rounded step each time would let the error grow.
    ZTime at = start + ZTime(std::lround(frame * 1024.0 / 50.0));
    Frame(s32(at - system->GetEngineTime()));
    weapon->FrameUpdate();
  }
  // Shots fall due at 0, 102.4 and so on up to 921.6 ticks, ten in all, and the last frame of the
  // loop is at 1003. An interval cut to whole frames would lose some.
  EXPECT_EQ(weapon->GetAmmoLeft(), 20);
  EXPECT_EQ(Launches(), 10);
  ASSERT_EQ(ammo->GetNextIndex(), 0) << "every pool place used once";
  // 1024 ticks are ten intervals exactly, so the eleventh shot is due in this frame and not one
  // later.
  Frame(s32(start + 1024 - system->GetEngineTime()));
  weapon->FrameUpdate();
  EXPECT_EQ(weapon->GetAmmoLeft(), 19);
  auto* first = dynamic_cast<ShotTarget*>(GeomOf(ammo->GetPoolRef(0)));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Count("Activate"), 2) << "the eleventh shot reuses the first projectile";
}

TEST_F(WeaponTest, FramesLongerThanTheShotIntervalFireOnceEach) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 30, Op::Fullauto);
  weapon->SetState(IS_ACTIVATE, nullptr);
  // Five frames of 128 ticks hold more than six intervals of 102.4, yet a frame fires once. With
  // the shot at the start that makes six, and the time left over is not made up by a double shot.
  Frames(5, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 30 - 6);
}

TEST_F(WeaponTest, ABurstOfThreeWithTwoRoundsLeftFiresTwoAndReleasesTheTrigger) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {.operations = Ops({Op::Fullauto3})}), 2, Op::Fullauto3);
  weapon->SetState(IS_ACTIVATE, nullptr);
  // Ten frames would be enough for the whole burst, so it is the empty magazine that stops it at
  // two.
  Frames(10, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 0);
  EXPECT_EQ(Launches(), 2);
  EXPECT_FALSE(weapon->IsTriggerHeld());
}

TEST_F(WeaponTest, AGivenNumberOfShotsOverridesTheFireModesBurstOnceAndNeverExceedsTheRounds) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Rifle", {}), 30, Op::Fullauto);
  // The number has to be set before the firing starts. It is used up by that firing, as the second
  // part shows.
  weapon->SetShotsToFire(4);
  weapon->SetState(IS_ACTIVATE, nullptr);
  Frames(10, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 26);
  EXPECT_EQ(Launches(), 4);
  // The next firing is the mode's full burst again.
  weapon->SetState(IS_NORMAL, nullptr);
  // The finished count released the trigger, so it is held again before the next firing.
  weapon->SetTriggerHeld(true);
  weapon->SetState(IS_ACTIVATE, nullptr);
  // Forty frames are more than the 26 rounds left, so a burst still limited to four would leave
  // rounds behind.
  Frames(40, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 0);

  ZItemWeapon* short_ = MakeWeapon(MakeGun("Carbine", {}), 2, Op::Fullauto);
  // Five are asked for with two in the magazine: the count ends with the rounds and the trigger is
  // released all the same.
  short_->SetShotsToFire(5);
  short_->SetState(IS_ACTIVATE, nullptr);
  Frames(10, 128, {short_});
  EXPECT_EQ(short_->GetAmmoLeft(), 0);
  EXPECT_FALSE(short_->IsTriggerHeld());
}

TEST_F(WeaponTest, AManualShotReleasesTheTriggerUntilTheNextChamber) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 5, Op::Manual);
  weapon->SetState(IS_ACTIVATE, nullptr);
  // The weapon stays activated for three frames, and still one round leaves, because the manual
  // shot let go of the trigger.
  Frames(3, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 4);
  EXPECT_FALSE(weapon->IsTriggerHeld());
  weapon->SetState(IS_NORMAL, nullptr);
  // Going back to normal is not enough for a manual weapon. Finishing the chamber is what holds
  // the trigger again.
  weapon->FinishChamber();
  EXPECT_TRUE(weapon->IsTriggerHeld());
  weapon->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(weapon->GetAmmoLeft(), 3);
}

TEST_F(WeaponTest, AFinishedReloadLetsTheNextShotLeave102TicksLater) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 10, Op::Fullauto);
  Frame(128);
  // IS_EXTRA1 is the reloading state, and the step from it back to IS_NORMAL finishes the reload.
  weapon->SetState(IS_EXTRA1, nullptr);
  EXPECT_TRUE(weapon->IsReloading());
  weapon->SetState(IS_NORMAL, nullptr);
  EXPECT_FALSE(weapon->IsReloading());
  EXPECT_TRUE(weapon->IsTriggerHeld());
  EXPECT_FALSE(weapon->CanFireNow());
  // The wait is one shot interval at 600 a minute, in whole ticks: not over at 101, over at 102.
  Frame(101);
  EXPECT_FALSE(weapon->CanFireNow());
  Frame(1);
  EXPECT_TRUE(weapon->CanFireNow());
}

TEST_F(WeaponTest, AFourthComputerWeaponInOneFrameWaitsButThePlayersFires) {
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {});
  std::vector<ZItemWeapon*> weapons;
  for (int i = 0; i < 4; ++i) weapons.push_back(MakeWeapon(gun, 10, Op::Fullauto));
  Frame(128);
  // The first three use up what computer weapons may fire in one frame. The fourth stays activated
  // with its round unspent and fires from its own update in the next frame.
  for (ZItemWeapon* weapon : weapons) weapon->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(weapons[2]->GetAmmoLeft(), 9);
  EXPECT_EQ(weapons[3]->GetAmmoLeft(), 10) << "waits for the next frame";
  Frame(128);
  weapons[3]->FrameUpdate();
  EXPECT_EQ(weapons[3]->GetAmmoLeft(), 9);

  ZGEOM* hero = Add("Hero", "ZPlayerTest", room);
  ZItemWeapon* players = MakeWeapon(gun, 10, Op::Fullauto);
  // The owner makes this the player's weapon, so it has to be attached before the shot.
  players->AttachToOwner(Ref(hero), nullptr, false);
  Frame(128);
  // The three computer weapons fire first and fill this frame's limit, so the player's shot is
  // really put to the test.
  for (int i = 0; i < 3; ++i) weapons[i]->FrameUpdate();
  players->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(players->GetAmmoLeft(), 9) << "the player's weapon is not held back";
}

TEST_F(WeaponTest, TheLastRoundEndsTheSlidesCycleAtFrameOne) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 3, Op::Fullauto);
  auto* slideCopy = dynamic_cast<ShotTarget*>(GeomOf(weapon->GetSlideCopy()));
  ASSERT_NE(slideCopy, nullptr);
  weapon->SetState(IS_ACTIVATE, nullptr);
  Frames(5, 128, {weapon});
  // Three rounds give three cycles. The first two run to frame 3 and the one for the last round
  // stops at 1, while all start from 0.
  EXPECT_EQ(slideCopy->DataOf("FrameEnd"), (std::vector<uword>{3, 3, 1}));
  EXPECT_EQ(slideCopy->DataOf("FrameStart"), (std::vector<uword>{0, 0, 0}));
}

TEST_F(WeaponTest, WithBlockFireRoundsAndTimeRunButNothingIsLaunched) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 10, Op::Fullauto);
  auto* slideCopy = dynamic_cast<ShotTarget*>(GeomOf(weapon->GetSlideCopy()));
  // The block is set on the class, so it holds for all weapons and not just this one.
  ZItemWeapon::SetFireBlocked(true);
  weapon->SetState(IS_ACTIVATE, nullptr);
  Frames(2, 128, {weapon});
  // One shot at the start and one in each of the two frames are taken from the magazine.
  EXPECT_EQ(weapon->GetAmmoLeft(), 7);
  // The shot time is kept in seconds, so the clock's ticks are divided by 1024.
  EXPECT_FLOAT_EQ(weapon->GetLastShotTime(), float(system->GetEngineTime()) / 1024.0f);
  EXPECT_EQ(Launches(), 0);
  // The pool index has not moved either, so a blocked shot uses up no projectile.
  EXPECT_EQ(ammo->GetNextIndex(), 0);
  EXPECT_EQ(slideCopy->Count("FrameEnd"), 0);
}

TEST_F(WeaponTest, AShotLaunchesABulletFromTheMuzzleThatNamesTheWeapon) {
  ShotTarget* wall =
      AddTarget("Wall", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, ZGEOM_Projectile::SolidClass);
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 10, Op::Manual);
  // The target lies far beyond the wall on the same axis, so the line of flight passes through it.
  weapon->SetAimTarget({100000.0f, 0.0f, 0.0f});
  // The projectile travels by the length of the current frame. 64 ticks give it 37.5 metres, and
  // the wall stands about ten metres away.
  Frame(64);
  weapon->SetState(IS_ACTIVATE, nullptr);
  ASSERT_EQ(wall->hits.size(), 1u) << "600 m/s for a frame of 1/16 s reaches the wall";
  // The hit carries the weapon and its template, by which a receiver can tell what it was shot
  // with.
  EXPECT_EQ(wall->hits[0].weapon, Ref(weapon));
  EXPECT_EQ(wall->hits[0].weaponTemplate, weapon->GetTemplateRef());
}

TEST_F(WeaponTest, AGunWithoutRateOfFireIsReportedAndDoesNotFire) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Jammed", {.shotsPerMinute = 0.0f}), 10, Op::Fullauto);
  // The warning is there before the first attempt to fire, so it comes from making the gun or the
  // weapon.
  EXPECT_TRUE(log.Contains("WARNING: Jammed has ShotsPerMinute 0: its weapons do not fire"));
  weapon->SetState(IS_ACTIVATE, nullptr);
  Frames(3, 128, {weapon});
  EXPECT_EQ(weapon->GetAmmoLeft(), 10);
}

TEST_F(WeaponTest, AWeaponAndItsAmmunitionSaveAndLoadTheSameBytes) {
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Pistol", {}), 10, Op::Fullauto);
  // State is changed from its defaults before saving, since a field that was not restored would go
  // unnoticed at its default.
  weapon->SetAimTarget({1.0f, 2.0f, 3.0f});
  weapon->SetState(IS_ACTIVATE, nullptr);
  Frames(2, 128, {weapon});
  for (ZGEOM* geom : {static_cast<ZGEOM*>(weapon), static_cast<ZGEOM*>(ammo)}) {
    const std::vector<u8> bytes = SavedRecord(geom, SAVEBUFFER_EVENTSDATA);
    ASSERT_TRUE(LoadRecord(geom, bytes, SAVEBUFFER_EVENTSDATA));
    // The record is loaded into the geom it came from and saved again. Equal bytes show that
    // reading and writing agree on the order and size of the fields.
    EXPECT_EQ(SavedRecord(geom, SAVEBUFFER_EVENTSDATA), bytes) << geom->GetName();
  }
  // Ten rounds less the first shot and one for each of the two frames. Loading must not refill the
  // magazine or clear the aim.
  EXPECT_EQ(weapon->GetAmmoLeft(), 7);
  EXPECT_EQ(weapon->GetAimTargetRef().z, 3.0f);
}
