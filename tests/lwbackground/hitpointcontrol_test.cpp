// Hit-point controllers in a loaded scene: "Barrel" (30 hit points, hits below 10 do nothing) sends
// "Break" to "Door" when it runs out, after its break delay; it is a safe point whose geom is the
// door, with the value 7.5. "Crate" has no target of its own and no delay.
#include "LWBackground/hitpointcontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "tests/lwbackground/damagetestsupport.h"

namespace {

// These are the one-based places the geoms take in the scene's table, in the order BarrelScene
// adds them, so adding another geom ahead of them would shift the numbers. The tests also pass
// them as attackers.
enum : u32 { BarrelRef = 1, DoorRef, CrateRef };

SceneWriter BarrelScene(float breakDelay) {
  SceneWriter scene = SceneWithMessages({"Break"});
  const int barrel = scene.Add("Barrel", TestTypeStdObj);
  scene[barrel].routines = {{"HitpointControl", 0.0f}};
  // The writes must keep the order in which the controller reads its properties: hit points,
  // smallest hit that counts, target, message, hidden flag, safe-point flag, break delay, then the
  // safe point's geom and value.
  scene[barrel].properties = SceneWriter::Block([breakDelay](DBLKWriter& w) {
    w.WriteFloat(30.0f);
    w.WriteFloat(10.0f);
    w.WriteGeomRef(DoorRef);
    w.WriteMsg(1);
    w.WriteLong(0);
    w.WriteLong(1);  // a safe point
    w.WriteFloat(breakDelay);
    w.WriteGeomRef(DoorRef);
    w.WriteFloat(7.5f);
    w.WriteGroup();
  });
  const int door = scene.Add("Door", TestTypeStdObj);
  // This routine is what lets Breaks see a message arriving at the door. The barrel carries none,
  // so only what it sends on is recorded.
  scene[door].routines = {{"DamageLog", 0.0f}};
  const int crate = scene.Add("Crate", TestTypeStdObj);
  scene[crate].routines = {{"HitpointControl", 0.0f}, {"DamageLog", 0.0f}};
  scene[crate].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(30.0f);
    w.WriteFloat(0.0f);
    // With no target the controller sends its message to its own geom, which is why the crate
    // needs a DamageLog beside the controller.
    w.WriteGeomRef(0);
    w.WriteMsg(1);
    w.WriteLong(1);  // hidden at start
    w.WriteGroup();
    w.WriteGroup();
  });
  return scene;
}

class HitpointTest : public DamageSceneTest {
 protected:
  void LoadBarrel(float breakDelay = 0.0f) { LoadScene(BarrelScene(breakDelay)); }
  HitpointControl* Barrel() { return RoutineOf<HitpointControl>("Barrel", "HitpointControl"); }
  HitpointControl* Crate() { return RoutineOf<HitpointControl>("Crate", "HitpointControl"); }
  void Damage(const char* path, float amount, u32 owner = CrateRef) {
    DamageInfo info;
    info.rOwner = owner;
    info.fAmount = amount;
    SendRecord(Find(path), "DamageInfo", info);
  }
  // The travelled distance is fixed at 123 so that a test can check that it reaches the weapon
  // template when the damage is worked out.
  void Shoot(const char* path, ZGEOM* weapon, u32 shooter) {
    ZProjectileHitRecord hit;
    hit.weapon = Ref(weapon);
    hit.shooter = shooter;
    hit.travelled = 123.0f;
    SendRecord(Find(path), "ProjectileHit", hit);
  }
  // The break messages heard, as (geom, attacker).
  std::vector<std::pair<std::string, u32>> Breaks() {
    // Each message is also checked for carrying a break record whose reserved word is 0, so a
    // malformed one fails whichever test asks for the list.
    std::vector<std::pair<std::string, u32>> breaks;
    for (const HeardMessage& heard : HeardOf("Break")) {
      EXPECT_TRUE(heard.hasBreak);
      EXPECT_EQ(heard.breakReserved, 0u);
      breaks.emplace_back(heard.geom, heard.breakAttacker);
    }
    return breaks;
  }
  using Heard = std::vector<std::pair<std::string, u32>>;
};

TEST_F(HitpointTest, PropertiesSetTheStartAndTheListsAndHideTheGeom) {
  LoadBarrel(2.0f);
  ASSERT_TRUE(Barrel() && Crate()) << log.text();
  EXPECT_EQ(Barrel()->GetHitPoints(), 30.0f);
  EXPECT_EQ(Barrel()->GetBreakDelay(), 2.0f);
  EXPECT_TRUE(Barrel()->IsSafePoint());
  EXPECT_FALSE(Crate()->IsSafePoint());
  EXPECT_TRUE(Find("Crate")->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(Find("Barrel")->GetNode()->Has(ZBaseGeom::Hidden));
  // Only the safe point enters hitpointObjects, while damageables takes the refs of both geoms.
  // The refs are sorted first so that the comparison doesn't depend on the order of joining.
  ASSERT_EQ(data->hitpointObjects.Size(), 1);
  EXPECT_EQ(data->hitpointObjects.entries[0], Barrel());
  std::vector<u32> damageables = data->damageables;
  std::sort(damageables.begin(), damageables.end());
  EXPECT_EQ(damageables, (std::vector<u32>{Ref(Find("Barrel")), Ref(Find("Crate"))}));
  // Activated again, neither joins a second time.
  Barrel()->OnFlag(true);
  Crate()->OnFlag(true);
  EXPECT_EQ(data->hitpointObjects.Size(), 1);
  EXPECT_EQ(data->damageables.size(), 2u);
}

TEST_F(HitpointTest, SmallHitsDoNothingAndNegativeOnesHeal) {
  LoadBarrel();
  // A hit of 5 is under the barrel's limit of 10 and is dropped whole, not added up for later.
  Damage("Barrel", 5.0f);
  EXPECT_EQ(Barrel()->GetHitPoints(), 30.0f);
  // A negative amount passes the limit and isn't capped at the starting value: 30 - (-20) = 50.
  Damage("Barrel", -20.0f);
  EXPECT_EQ(Barrel()->GetHitPoints(), 50.0f);
  Damage("Barrel", 0.0f);
  EXPECT_EQ(Barrel()->GetHitPoints(), 50.0f);
  // The limit itself counts as a hit, so 10 takes 50 down to 40.
  Damage("Barrel", 10.0f);
  EXPECT_EQ(Barrel()->GetHitPoints(), 40.0f);
  EXPECT_EQ(Barrel()->GetLastAttacker(), CrateRef);
  // Neither a number sent under the name nor an amount that is no number counts.
  Send(Find("Barrel"), "DamageInfo", 1000);
  // One NaN or infinity in the sum would spoil the hit points for good. DoorRef as the owner shows
  // that a refused hit leaves the last attacker alone too.
  for (float amount : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()})
    Damage("Barrel", amount, DoorRef);
  EXPECT_EQ(Barrel()->GetHitPoints(), 40.0f);
  EXPECT_EQ(Barrel()->GetLastAttacker(), CrateRef);
  EXPECT_TRUE(Breaks().empty());
}

TEST_F(HitpointTest, ABreakDelayHoldsTheMessageForItsGameTimeAndItCarriesTheLastAttacker) {
  LoadBarrel(2.0f);
  // 30 - 40 gives -10: the total isn't clamped at 0, and the delay of 2 seconds starts here.
  Damage("Barrel", 40.0f, BarrelRef);
  EXPECT_EQ(Barrel()->GetHitPoints(), -10.0f);
  StepSeconds(1.875f);
  EXPECT_TRUE(Breaks().empty());
  // Broken, it refuses further damage.
  Damage("Barrel", 40.0f, CrateRef);
  EXPECT_EQ(Barrel()->GetHitPoints(), -10.0f);
  // 1.875 + 0.125 makes exactly the 2 seconds of the delay. The attacker is still BarrelRef,
  // because the refused second hit from CrateRef didn't replace it.
  StepSeconds(0.125f);
  EXPECT_EQ(Breaks(), (Heard{{"Door", BarrelRef}}));
  // The extra second shows that the delay fires once and isn't started again.
  StepSeconds(1.0f);
  EXPECT_EQ(Breaks().size(), 1u);
  EXPECT_LE(Barrel()->GetBreakDelay(), 0.0f);
}

TEST_F(HitpointTest, ABreakDelayRunningAcrossASavedGameEndsOnTimeAndTheListsAreBack) {
  LoadBarrel(2.0f);
  Damage("Barrel", 40.0f, CrateRef);
  StepSeconds(1.5f);
  // The save falls 1.5 seconds into a delay of 2, so 0.5 must be left afterwards. Barrel() looks
  // the controller up by path on each call, so it finds the restored one.
  SaveAndRestore(now);
  ASSERT_NE(Barrel(), nullptr);
  EXPECT_EQ(Barrel()->GetHitPoints(), -10.0f);
  EXPECT_NEAR(Barrel()->GetBreakDelay(), 0.5f, 1e-4f);
  // The game data's lists, which are not saved, hold the controller again.
  data = ZLWGameData::Get();
  EXPECT_TRUE(data->hitpointObjects.Contains(Barrel()));
  EXPECT_EQ(std::count(data->damageables.begin(), data->damageables.end(), Ref(Find("Barrel"))), 1);
  // Counted over the save, 1.5 + 0.375 is still short of 2 seconds; the next 0.125 completes it.
  StepSeconds(0.375f);
  EXPECT_TRUE(Breaks().empty());
  StepSeconds(0.125f);
  EXPECT_EQ(Breaks(), (Heard{{"Door", CrateRef}}));
}

TEST_F(HitpointTest, AWeaponHitBreaksAtOnceAndAHarmlessWeaponHealsEvenABrokenObject) {
  LoadBarrel(2.0f);
  FixedDamageWeapon* gun = MakeWeapon(40.0f);
  // No time is stepped between the shot and the check, so a weapon hit must skip the barrel's
  // 2-second delay.
  Shoot("Barrel", gun, DoorRef);
  EXPECT_EQ(static_cast<FixedDamageTemplate*>(gun->weaponTemplate)->askedDistance, 123.0f);
  EXPECT_EQ(Breaks(), (Heard{{"Door", DoorRef}}));
  g_heard.clear();
  static_cast<FixedDamageTemplate*>(gun->weaponTemplate)->damage = -25.0f;
  // The shot took 30 to -10, and a weapon damage of -25 brings it to 15. The DamageInfo path, by
  // contrast, refuses hits once the barrel is broken.
  Shoot("Barrel", gun, CrateRef);
  EXPECT_EQ(Barrel()->GetHitPoints(), 15.0f);
  // The crate, with no target, tells itself; what is no weapon does nothing.
  static_cast<FixedDamageTemplate*>(gun->weaponTemplate)->damage = 30.0f;
  Shoot("Crate", Find("Door"), BarrelRef);
  EXPECT_TRUE(Breaks().empty());
  // 30 damage on 30 hit points leaves exactly 0, which already counts as broken.
  Shoot("Crate", gun, BarrelRef);
  EXPECT_EQ(Breaks(), (Heard{{"Crate", BarrelRef}}));
}

TEST_F(HitpointTest, TheSafePointAnswersItsGeomAndValueAndLeavesTheList) {
  LoadBarrel();
  SafePointInfo reply;
  {
    // The message carries the address of reply, and the controller fills it in during the call, so
    // reply must outlive the record.
    ZMsgRecord<SafePointInfo> sent(&reply);
    Find("Barrel")->ReceiveMessage(Msg("Msg_GetSafePointInfo"), sent.Data(), nullptr);
  }
  EXPECT_EQ(reply.geom, Find("Door"));
  EXPECT_EQ(reply.value, 7.5f);
  Send(Find("Barrel"), "DisableHitpointController", 0);
  EXPECT_EQ(data->hitpointObjects.Size(), 0);
  // A full list refuses it with a warning.
  for (int i = 0; i < ZLWGameData::MaxHitpointObjects; i++) data->hitpointObjects.Append(Crate());
  Barrel()->OnFlag(true);
  EXPECT_FALSE(data->hitpointObjects.Contains(Barrel()));
  EXPECT_TRUE(log.Contains("WARNING: The game data's safe-point list is full (32 entries)"));
  data->hitpointObjects.Clear();
  // Its geom deleted, the controller is off the list.
  Barrel()->OnFlag(true);
  ASSERT_TRUE(data->hitpointObjects.Contains(Barrel()));
  // The routine goes with its geom and must take its own pointer out of the list, or the list
  // would keep a dangling entry. Barrel() can't be used after this.
  delete Find("Barrel");
  EXPECT_EQ(data->hitpointObjects.Size(), 0);
}

TEST_F(HitpointTest, LeavingTheSafePointsKeepsTheOrderOfTheOthers) {
  LoadBarrel();
  auto& list = data->hitpointObjects;
  // Loading has already entered the barrel, so the list is emptied before its contents are laid
  // out by hand.
  list.Clear();
  ZEventBase* others[] = {Crate(), Barrel(), Crate(), Crate()};
  for (ZEventBase* entry : others) list.Append(entry);
  Send(Find("Barrel"), "DisableHitpointController", 0);
  EXPECT_EQ(std::vector<ZEventBase*>(list.begin(), list.end()),
            (std::vector<ZEventBase*>{Crate(), Crate(), Crate()}));
  list.Clear();
}

TEST_F(HitpointTest, TheSavedStateLoadsBackAndSavesTheSameBytes) {
  LoadBarrel(2.0f);
  Damage("Barrel", 12.5f, DoorRef);
  const std::vector<u8> saved = SavedState(Barrel());
  ASSERT_EQ(saved.size(), 12u);
  // This second hit leaves 5 hit points and another attacker, so the 17.5 and DoorRef checked
  // below can only come from the saved bytes.
  Damage("Barrel", 12.5f, CrateRef);
  ASSERT_TRUE(LoadStateInto(Barrel(), saved));
  EXPECT_EQ(Barrel()->GetHitPoints(), 17.5f);
  EXPECT_EQ(Barrel()->GetLastAttacker(), DoorRef);
  EXPECT_EQ(SavedState(Barrel()), saved);
  // Hit points that are no number are refused.
  std::vector<u8> damaged = saved;
  // The hit points are the first four bytes, lowest byte first. 17.5 is 0x418C0000, and changing
  // its top two bytes gives 0x7FC00000, a NaN.
  damaged[3] = 0x7F;
  damaged[2] = 0xC0;
  EXPECT_FALSE(LoadStateInto(Barrel(), damaged));
  EXPECT_TRUE(std::isfinite(Barrel()->GetHitPoints()));
}

}  // namespace
