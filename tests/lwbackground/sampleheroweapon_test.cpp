// The hero's rifle in the sample content: the characters' writers arm the hero (his inventory holds
// the armoury's rifle and its rounds, the level's bindings name the rifle's kind) and his script
// puts the rifle into his hands as the scene starts, ready to fire. Fired from his hands, it takes a
// round; at rest it reloads from the carried rounds; the ammunition lying on the floor adds its
// rounds.
#include <gtest/gtest.h>

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/zscalar.h"
#include "tests/lwbackground/firetestsupport.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/samplescene/common/sampleguardscript.h"
#include "tools/samplescene/common/sampleheroscript.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/particlewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// Aims where the test says, in precision aim: the player's view stands in for it.
class SampleAimHelper : public ZCamHelper {
 public:
  bool IsPrecisionAim() override { return true; }
  bool GetAimTargetPos(ZVec3* out) override {
    *out = target;
    return true;
  }
  ZVec3 target{};
};

}  // namespace

ZROUT_CLASSINFO(SampleAimHelper, "SampleAimHelper", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

using W = WeaponWriter;

constexpr s32 StartRounds = W::Magazine * (1 + HeroWriter::StartMagazines);
// The rounds of the ammunition the character scene lays on the floor.
constexpr s32 FloorRounds = 20;

class SampleHeroWeaponTest : public SampleCharacterSceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SampleHeroScript::Write(dir.path()));
    SampleCharacterScene written = SampleCharacterScene::Write();
    SampleHeroScript::Add(written.scene,
                          written.scene.Find("Hero", written.scene.Find("HeroPlace", written.floor)));
    Prepare(written);
    LoadCharacters(written);
    ASSERT_NE(hero, nullptr) << log.text();
    ASSERT_NE(hero->GetInventoryController(), nullptr) << log.text();
    bridge = hero->GetInventoryController()->GetBridge();
    Arrived();
    Seconds(0.5f);
  }
  ~SampleHeroWeaponTest() override { database->UnloadScene(); }
  // What a fixture adds to the scene before it is loaded.
  virtual void Prepare(SampleCharacterScene& written) { (void)written; }
  // What a fixture does once the scene is loaded, before its frames run.
  virtual void Arrived() {}

  void Seconds(float seconds) { EngineFrames(int(seconds * 1024.0f / float(Step))); }
  ZItemWeapon* Rifle() { return hero->GetFirstHandWeapon(); }
  s32 Reserve() { return hero->GetAmmoCount(Rifle()); }
  s32 Rounds() {
    s32 kind = 0, rounds = 0;
    bridge->GetWeapon(&kind, &rounds, true);
    return kind == W::RifleKind ? rounds : -1;
  }
  // Aims at the guard's chest and waits until the rifle is ready to fire.
  void AimAtGuard() {
    auto* helper = static_cast<SampleAimHelper*>(hero->CreateEvent("SampleAimHelper", 0));
    helper->target = PositionOf(guard) + ZVec3{0, 120, 0};
    for (int i = 0; i < 200 && !(Rifle()->IsChambered() && !hero->GetHandActionType()); ++i) EngineFrames(1);
  }
  // One pull of the trigger, held until the shot went or a second passed.
  void Shoot() {
    const s32 before = Rifle()->GetAmmoLeft();
    hero->SetFirePressed(true);
    for (int i = 0; i < 50 && Rifle()->GetAmmoLeft() == before; ++i) EngineFrames(1);
    hero->SetFirePressed(false);
  }

  SampleScriptEngine scripts;
  ZLWInventoryBridge* bridge = nullptr;
};

TEST_F(SampleHeroWeaponTest, TheHeroStartsWithTheRifleInHandAndItsRounds) {
  ZItemWeapon* rifle = Rifle();
  ASSERT_NE(rifle, nullptr) << log.text();
  EXPECT_STREQ(rifle->GetTemplate()->GetName(), W::RifleName);
  EXPECT_EQ(rifle->GetAmmoLeft(), W::Magazine);
  EXPECT_TRUE(rifle->IsChambered()) << "ready for the first shot";
  EXPECT_EQ(Reserve(), StartRounds - W::Magazine);
  EXPECT_EQ(Rounds(), StartRounds);
  EXPECT_FALSE(log.Contains("not initialized correct")) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleHeroWeaponTest, AShotTakesARoundAndTheCarriedRoundsFillTheClipAgain) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  AimAtGuard();
  ASSERT_TRUE(Rifle()->IsChambered()) << log.text();
  Shoot();
  EXPECT_EQ(Rifle()->GetAmmoLeft(), W::Magazine - 1);
  EXPECT_EQ(Rounds(), StartRounds - 1);
  // At rest the hero reloads: the clip is full again from the carried rounds.
  for (int i = 0; i < 500 && Rifle()->GetAmmoLeft() < W::Magazine; ++i) EngineFrames(1);
  EXPECT_EQ(Rifle()->GetAmmoLeft(), W::Magazine);
  EXPECT_EQ(Reserve(), StartRounds - W::Magazine - 1);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// A hero who comes in carrying a rifle (the level gives him the profile's weapons as it starts) holds
// it when the script finds the level's rifle: he keeps it, with its rounds, and drops nothing.
class SampleHeroCarriedRifleTest : public SampleHeroWeaponTest {
 protected:
  static constexpr s32 CarriedReserve = 7;
  void Arrived() override {
    ASSERT_EQ(Rifle(), nullptr) << "the script has not looked yet";
    bridge->GiveWeapon(W::RifleKind, W::Magazine + CarriedReserve, true, false);
    carried = Rifle();
  }
  ZItemWeapon* carried = nullptr;
};

TEST_F(SampleHeroCarriedRifleTest, TheRifleCarriedInStaysInTheHerosHands) {
  ASSERT_NE(carried, nullptr) << log.text();
  EXPECT_EQ(Rifle(), carried) << log.text();
  EXPECT_EQ(Rounds(), W::Magazine + CarriedReserve);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The rifle's flash: its light, copied for the rifle, shines at the shot's frame and goes out after.
TEST_F(SampleHeroWeaponTest, AShotFlashesTheRiflesLightForItsFrame) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  ZGEOM* light = ZGEOM::GeomOf(Rifle()->GetLightCopy());
  ASSERT_NE(light, nullptr) << log.text();
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::Inactive)) << "dark before the shot";
  AimAtGuard();
  Shoot();
  EXPECT_FALSE(light->GetNode()->Has(ZBaseGeom::Inactive)) << "lit at the shot";
  EXPECT_LT(Flat(PositionOf(light), PositionOf(hero)), 100.0f) << "at the hero's hands";
  Seconds(0.5f);
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::Inactive)) << "out again";
  EXPECT_FALSE(log.Contains("not found")) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// With a particle controller in the scene, a shot's smoke and fire leave from the muzzle ahead of
// the hands, which hold the rifle on the hero's hand bone, not from the rifle's own node at his feet.
class SampleHeroMuzzleTest : public SampleHeroWeaponTest {
 protected:
  void Prepare(SampleCharacterScene& written) override {
    written.scene.Add(ParticleWriter::ControllerName, CountingParticles::TypeId);
  }
};

TEST_F(SampleHeroMuzzleTest, AShotsSmokeAndFireLeaveFromTheMuzzleAheadOfTheHerosHands) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  auto* particles =
      dynamic_cast<CountingParticles*>(ZParticleController::Of(database->GetParticleController()));
  ASSERT_NE(particles, nullptr) << log.text();
  AimAtGuard();
  particles->Take();
  Shoot();
  const std::vector<CountingParticles::Particle> emitted = particles->Take();
  ASSERT_EQ(emitted.size(), 6u) << "a puff of smoke and five spots of fire";
  const ZVec3 feet = PositionOf(hero);
  for (const CountingParticles::Particle& particle : emitted)
    EXPECT_GT(particle.position.y - feet.y, 100.0f) << "at the height of the hands";
  // The smoke first, then the fire's spots from the muzzle back along the barrel.
  EXPECT_GT(Flat(emitted[0].position, feet), 50.0f) << "the smoke ahead of the hands";
  EXPECT_GT(Flat(emitted[1].position, feet), 50.0f) << "the fire ahead of the hands";
  for (size_t i = 2; i < emitted.size(); ++i)
    EXPECT_LT(Flat(emitted[i].position, feet), Flat(emitted[i - 1].position, feet)) << i;
}

const char* AnimName(const ZAnimRecord* anim) { return anim ? anim->Name() : "<none>"; }

// The hero's upper body over his movement, by what he does with the rifle in his hands.
TEST_F(SampleHeroWeaponTest, TheHeroHoldsTheRifleRunsWithItAndStandsReadyForCloseCombat) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  struct Case {
    u32 flags;
    const char* anim;
  };
  const Case cases[] = {
      {0, "UB_Hold_Rifle"},
      {ZLWHERO::ControlForward, "UB_Hold_Rifle"},
      {ZLWHERO::ControlForward | ZLWHERO::ControlRun, "UB_Run_Rifle"},
      {ZLWHERO::FlagWalkModifier, "UB_Hold_Rifle_Crouching"},
      {ZLWHERO::FlagBusy, "UB_CC_Stand"},
      {ZLWHERO::FlagSwimming, "UB_In_Water"},
      {ZLWHERO::FlagWading | ZLWHERO::ControlForward, "UB_In_Water"},
      {ZLWHERO::FlagMountedGun, "<none>"},
      {ZLWHERO::FlagDead, "<none>"},
  };
  for (const Case& c : cases) {
    hero->SetControlFlags(c.flags);
    EXPECT_STREQ(AnimName(hero->GetUpperBodyAnim()), c.anim) << std::hex << c.flags;
    // The pose reads the same word: sneaking twists the spine less toward a look-at.
    EXPECT_EQ(hero->GetPlayerStateFlags(), c.flags);
  }
}

// Aiming, the aim pass of the pose takes the tracks of the rifle's aim: the upper body bends toward
// the target.
TEST_F(SampleHeroWeaponTest, AimingTheRifleGivesThePoseTheRiflesAimTracks) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  EXPECT_EQ(guard->GetAimTracks(), 0u) << "no aim yet";
  guard->SetLinkTarget(ZGEOM::RefOf(hero), {0, 120, 0}, 0.0f, nullptr);
  EngineFrames(10);
  EXPECT_STREQ(AnimName(guard->GetAimAnim()), "UB_Aim_Rifle");
  EXPECT_NE(guard->GetAimTracks(), 0u) << log.text();
  AimAtGuard();
  hero->FrameUpdate();  // the scene does not run the hero's own frame
  EXPECT_NE(hero->GetAimTracks(), 0u) << log.text();
}

// The rifle's recoil angle comes from its data; a shot in precision aim kicks the view by it, and
// the hero notes when the precision aim began (the input map lets a jump through only later).
TEST_F(SampleHeroWeaponTest, AShotInPrecisionAimKicksTheViewByTheRiflesRecoil) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  EXPECT_FLOAT_EQ(Rifle()->GetWeaponTemplate()->GetRecoilAngle(), W::RecoilAngle);
  EXPECT_EQ(hero->GetPrecisionAimTime(), 0.0f);
  AimAtGuard();
  hero->FrameUpdate();  // the scene does not run the hero's own frame
  EXPECT_GT(hero->GetPrecisionAimTime(), 0.0f);
  ZCamHelper* helper = hero->GetCamHelper();
  ASSERT_NE(helper, nullptr);
  const float yaw = helper->GetViewYaw(), pitch = helper->GetViewPitch();
  Shoot();
  ASSERT_EQ(Rifle()->GetAmmoLeft(), W::Magazine - 1);
  const float kick = std::fabs(helper->GetViewYaw() - yaw) + std::fabs(helper->GetViewPitch() - pitch);
  EXPECT_GT(kick, 0.0f);
  EXPECT_LE(kick, 2.0f * W::RecoilAngle * MathPi / 180.0f);
}

// Each frame the hero keeps where his head is, and where it was the frame before.
TEST_F(SampleHeroWeaponTest, TheHerosFrameKeepsItsHeadPlacementAndTheOneBefore) {
  hero->FrameUpdate();
  const ZVec3 head = hero->GetCameraBonePos(0);
  const ZVec3 feet = PositionOf(hero);
  EXPECT_GT(head.y - feet.y, 100.0f) << head.x << ", " << head.y << ", " << head.z;
  EXPECT_LT(Flat(head, feet), 60.0f) << head.x << ", " << head.y << ", " << head.z;
  hero->FrameUpdate();
  const ZVec3 before = hero->GetCameraBonePos(1);
  EXPECT_FLOAT_EQ(before.x, head.x);
  EXPECT_FLOAT_EQ(before.y, head.y);
  EXPECT_FLOAT_EQ(before.z, head.z);
}

// The muzzle the rounds leave from is the rifle's in the hero's hands (the rifle is drawn on his
// hand's bone), not the place its node keeps in his group at his feet.
TEST_F(SampleHeroWeaponTest, TheRoundsLeaveFromTheRifleInTheHerosHands) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  AimAtGuard();
  ZVec3 muzzle{};
  Rifle()->GetMuzzleWorldPosition(&muzzle);
  const ZVec3 feet = PositionOf(hero);
  EXPECT_GT(muzzle.y - feet.y, 80.0f) << muzzle.x << ", " << muzzle.y << ", " << muzzle.z;
  EXPECT_LT(Flat(muzzle, feet), 100.0f) << muzzle.x << ", " << muzzle.y << ", " << muzzle.z;
}

TEST_F(SampleHeroWeaponTest, TheAmmunitionOnTheFloorAddsItsRoundsToTheCarriedOnes) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  auto* box = dynamic_cast<ZItemAmmo*>(Find("Floor\\Clip"));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetCount(), FloorRounds);
  EXPECT_EQ(hero->CanTakeItem(box), 0) << "the rounds join the carried ones; the hands stay on the rifle";
  EXPECT_EQ(Reserve(), StartRounds - W::Magazine + FloorRounds);
  EXPECT_EQ(Rounds(), StartRounds + FloorRounds);
  EXPECT_EQ(Rifle(), hero->GetFirstHandWeapon());
}

TEST_F(SampleHeroWeaponTest, AQuickSaveKeepsTheRifleInHandAndItsRounds) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  AimAtGuard();
  Shoot();
  ASSERT_EQ(Rifle()->GetAmmoLeft(), W::Magazine - 1);
  ASSERT_FALSE(database->SaveGame(1)) << log.text();

  // The hero reloads and picks up the rounds on the floor before the saved game is loaded.
  for (int i = 0; i < 500 && Rifle()->GetAmmoLeft() < W::Magazine; ++i) EngineFrames(1);
  hero->CanTakeItem(dynamic_cast<ZItem*>(Find("Floor\\Clip")));
  ASSERT_NE(Rounds(), StartRounds - 1);

  ASSERT_TRUE(database->LoadGame(1)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  hero = dynamic_cast<ZLWHERO*>(Find("Floor\\HeroPlace\\Hero"));
  ASSERT_NE(hero, nullptr);
  Seconds(0.5f);
  ASSERT_NE(hero->GetInventoryController(), nullptr);
  bridge = hero->GetInventoryController()->GetBridge();
  ASSERT_NE(Rifle(), nullptr) << log.text();
  EXPECT_EQ(Rifle()->GetAmmoLeft() + Reserve(), StartRounds - 1);
  EXPECT_EQ(Rounds(), StartRounds - 1);
  EXPECT_EQ(bridge->GetItem(W::RifleKind), 1) << "the loaded game gives no second rifle";
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The guard with its script, which turns the hits it takes into lost hit points.
class SampleHeroShootsGuardTest : public SampleHeroWeaponTest {
 protected:
  void Prepare(SampleCharacterScene& written) override {
    ASSERT_TRUE(SampleGuardScript::Write(dir.path()));
    SampleGuardScript::Finish(written.scene, written.guard, written.markers[0], written.markers[1]);
  }
  // Aims at the guard and fires one round; answers whether the guard lost hit points within a few
  // frames (the round crosses the floor, the guard's script takes the hit).
  bool ShotHurtsGuard() {
    const s32 before = guard->GetHitPoints();
    AimAtGuard();
    Shoot();
    EXPECT_EQ(Rifle()->GetAmmoLeft(), W::Magazine - 1);
    for (int i = 0; i < 20 && guard->GetHitPoints() == before; ++i) EngineFrames(1);
    return guard->GetHitPoints() < before;
  }
};

TEST_F(SampleHeroShootsGuardTest, AShotOfTheHeroLowersTheGuardsHitPoints) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(ShotHurtsGuard()) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleHeroShootsGuardTest, AfterAQuickLoadTheHerosShotsStillHitTheGuard) {
  ASSERT_NE(Rifle(), nullptr) << log.text();
  ASSERT_FALSE(database->SaveGame(1)) << log.text();
  ASSERT_TRUE(database->LoadGame(1)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  hero = dynamic_cast<ZLWHERO*>(Find("Floor\\HeroPlace\\Hero"));
  guard = dynamic_cast<ZLWActor*>(Find("Floor\\GuardPlace\\Guard"));
  ASSERT_TRUE(hero && guard);
  Seconds(0.5f);
  ASSERT_NE(Rifle(), nullptr) << log.text();
  EXPECT_TRUE(ShotHurtsGuard()) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

}  // namespace
