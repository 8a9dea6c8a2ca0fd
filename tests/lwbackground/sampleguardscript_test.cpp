// The guard's script on a guard of the characters' writers, with the real script engine and the
// engine's and the game's script interfaces: it patrols between its markers while a wall hides the
// hero, turns on him and fires once its sight reports him, walks on when it loses him, takes damage
// and dies, and a game saved in the fight comes back whole.
#include "tools/samplescene/common/sampleguardscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LWBackground/statequeue.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactorlocomotion.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/zstdlib/ccom.h"
#include "tests/enginedata/fakecollision.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using G = SampleGuardScript;
using Bytes = std::vector<u8>;

// Between the hero at the origin and the guard's patrol at z = 600.
constexpr float WallZ = 300.0f;
constexpr int Slot = 1;
constexpr ZVec3 MarkerA = SampleCharacterScene::MarkerA;
// On the floor beyond the second marker, where the guard walking there looks.
constexpr ZVec3 AheadOfThePatrol = {-700, 0, 650};

// The scene's collision with a wall across the whole floor at z = WallZ while it stands: lines of
// sight (and of fire) that cross it end there.
class WalledCollision : public FakeCollision {
 public:
  bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surfaceKind, bool testStatic, bool testMoving) override {
    const bool any = FakeCollision::CollideSegment(hit, kind, start, delta, classMask, surfaceKind,
                                                   testStatic, testMoving);
    if (!standing || !wallNode || delta.z == 0.0f) return any;
    const float t = (WallZ - start.z) / delta.z;
    if (t < 0.0f || t > hit->t) return any;
    hit->t = t;
    hit->point = start + delta * t;
    hit->node = wallNode;
    hit->part = -1;
    return true;
  }
  bool standing = true;
  ZBaseGeom* wallNode = nullptr;
};

class SampleGuardScriptTest : public SampleCharacterSceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(G::Write(dir.path()));
    SampleCharacterScene written = SampleCharacterScene::Write();
    G::Finish(written.scene, written.guard, written.markers[0], written.markers[1]);
    wall = new WalledCollision();
    LoadCharacters(written, "Characters", wall);
    ASSERT_TRUE(hero && guard && pathfinder) << log.text();
    wall->wallNode = Find("Floor")->GetNode();
    rifle = guard->GetWeapon(false);
    ASSERT_NE(rifle, nullptr);
  }
  ~SampleGuardScriptTest() override {
    // The scene's scripts end while the script engine and the interfaces they hold are still there.
    database->UnloadScene();
  }

  void Seconds(float seconds) { EngineFrames(int(seconds * 1024.0f / float(Step))); }

  // The guard's attack goal on the hero, if it is on its goal stack.
  bool HasAttackGoal() {
    const StateQueue& goals = guard->GetGoals();
    for (u32 i = 0; i < goals.GetCount(); i++) {
      const GoalEntry& goal = goals.At(i);
      if (goal.priority == G::AttackPriority && goal.target == s32(ZGEOM::RefOf(hero)) &&
          std::string(guard->GetGoalName(goal.goal)) == G::AttackGoal)
        return true;
    }
    return false;
  }
  bool Walking() {
    const ZPfPath* path = guard->GetPath();
    return path && path->count > 0;
  }
  bool AimsAtHero() { return guard->IsLinkTargetActive() && guard->GetLinkTargetRef() == ZGEOM::RefOf(hero); }
  // Where the hero stands seen from the guard's body, on the ground and of length 1: the body looks
  // along -z.
  ZVec3 HeroSeenFromGuard() {
    ZVec3 d = guard->WorldToLocalPoint(PositionOf(hero));
    d.y = 0.0f;
    d.NormalizeUnlessZero();
    return d;
  }
  s32 Rounds() { return rifle->GetAmmoLeft(); }
  // Where the guard's place group stands: the actor walks it.
  static ZVec3 PlaceOf(ZLWActor* actor) { return PositionOf(actor->GetParent()); }
  void PlaceHero(const ZVec3& at) {
    ZMat3 mat;
    mat.SetIdentity();
    hero->PlaceAt(mat, at);
  }

  // Waits up to the seconds for the condition, half a second at a time.
  template <class Condition>
  bool Within(float seconds, Condition condition) {
    for (float waited = 0.0f; waited < seconds; waited += 0.5f) {
      if (condition()) return true;
      Seconds(0.5f);
    }
    return condition();
  }

  void Hurt(float amount) {
    DamageInfo damage;
    damage.rOwner = ZGEOM::RefOf(hero);
    damage.fAmount = amount;
    damage.vPosition = PositionOf(guard) + ZVec3{0, 120, 0};
    damage.vDirection = {0, 0, 1};
    ZMsgRecord<DamageInfo> record(&damage);
    guard->ReceiveMessage(EngineMessageId("DamageInfo"), record.Data(), nullptr);
  }

  // The sight checker's state, as a saved game holds it among the routines: the seers' pairs.
  static Bytes SightState(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    EXPECT_TRUE(actor->GetVisibilityChecker()->SaveState(&writer));
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }
  // The actor's own record, as a saved game holds it among the scene's objects.
  static Bytes Record(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(actor->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }

  SampleScriptEngine scripts;
  WalledCollision* wall = nullptr;
  ZItemWeapon* rifle = nullptr;
};

TEST_F(SampleGuardScriptTest, PatrolsWhileTheHeroIsHiddenFiresAtHimInSightAndWalksOnWhenHeIsGone) {
  s32 ref = 0;
  ASSERT_TRUE(database->GetSceneCom()->GetLongValue("VanguardGround", &ref));
  ASSERT_EQ(u32(ref), ZGEOM::RefOf(hero));
  // Standing on its first marker, it heads for the second one; the hero behind the wall stays unseen.
  Seconds(4.0f);
  EXPECT_TRUE(Walking()) << log.text();
  EXPECT_GT(Flat(PositionOf(guard), MarkerA), 100.0f);
  EXPECT_FALSE(guard->CanSee(hero));
  EXPECT_FALSE(HasAttackGoal());
  EXPECT_EQ(Rounds(), WeaponWriter::Magazine);

  // The hero ahead of it on its way: its sight reports him, and it stops, takes him as its goal,
  // aims and fires.
  PlaceHero(AheadOfThePatrol);
  ASSERT_TRUE(Within(3.0f, [&] { return Rounds() < WeaponWriter::Magazine; })) << log.text();
  EXPECT_TRUE(guard->CanSee(hero));
  EXPECT_TRUE(HasAttackGoal());
  EXPECT_TRUE(AimsAtHero());
  EXPECT_FALSE(Walking());
  Seconds(1.0f);  // it comes to a halt within its stride
  const ZVec3 stoodAt = PlaceOf(guard);
  const s32 rounds = Rounds();
  Seconds(2.0f);
  EXPECT_LT(Flat(PlaceOf(guard), stoodAt), 30.0f);
  EXPECT_LT(Rounds(), rounds);

  // Back behind the wall, the guard lowers its rifle, drops the goal and walks on.
  PlaceHero(SampleCharacterScene::HeroAt);
  ASSERT_TRUE(Within(10.0f, [&] { return Walking(); })) << log.text();
  EXPECT_FALSE(HasAttackGoal());
  EXPECT_FALSE(AimsAtHero());
  const s32 left = Rounds();
  Seconds(2.0f);
  EXPECT_EQ(Rounds(), left);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_FALSE(log.Contains("WARNING: Goal")) << log.text();
}

// A guard fighting the hero turns its whole body on the spot to face him when he steps aside within its
// sight, or behind it running near it (a running hero is heard all round).
TEST_F(SampleGuardScriptTest, TheGuardTurnsOnTheSpotToFaceTheHeroWhoStepsBesideOrBehindIt) {
  const struct {
    const char* where;
    ZVec3 local;  // from the guard's body, which looks along -z
    bool running;
  } cases[] = {{"to its left", {-0.77f, 0, -0.64f}, false},  // 50 degrees aside
               {"to its right", {0.77f, 0, -0.64f}, false},
               {"behind it", {0, 0, 1}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // On its way along the patrol, unseen behind the wall; then the hero stands ahead of it, and once
    // it fights him he steps aside.
    Seconds(2.0f);
    ASSERT_FALSE(HasAttackGoal()) << log.text();
    const ZVec3 ahead = guard->LocalToWorldPoint({0, 0, -250});
    PlaceHero({ahead.x, 0.0f, std::clamp(ahead.z, WallZ + 50.0f, 780.0f)});
    ASSERT_TRUE(Within(3.0f, [&] { return HasAttackGoal(); })) << log.text();
    Seconds(1.5f);  // it comes to a halt and fires
    ASSERT_TRUE(HasAttackGoal()) << log.text();
    const ZVec3 at = guard->LocalToWorldPoint(c.local * 150.0f);
    PlaceHero({at.x, 0.0f, at.z});
    if (c.running)
      hero->SetControlFlags((hero->GetControlFlags() | ZPlayer::ControlRun) & ~ZPlayer::ControlUnnoticed);
    // It faces him within three seconds, still fighting, having played a turn of its move record.
    bool faces = false, turned = false;
    for (int tenth = 0; tenth < 30 && !faces; tenth++) {
      Seconds(0.1f);
      const s32 anim = guard->GetMoveAnim();
      turned |= anim >= ActorLocomotion::TurnLeft45 && anim <= ActorLocomotion::TurnRight135;
      faces = HasAttackGoal() && HeroSeenFromGuard().z < -0.8f;
    }
    EXPECT_TRUE(faces) << HeroSeenFromGuard().x << ", " << HeroSeenFromGuard().z << "\n" << log.text();
    EXPECT_TRUE(turned);
    // Back behind the wall: it walks on.
    PlaceHero(SampleCharacterScene::HeroAt);
    ASSERT_TRUE(Within(10.0f, [&] { return Walking() && !HasAttackGoal(); })) << log.text();
  }
  EXPECT_FALSE(log.Contains("does not have animation")) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleGuardScriptTest, TheHerosShotsKillTheGuardWhichThenNeitherMovesNorFires) {
  wall->standing = false;
  ASSERT_TRUE(Within(3.0f, [&] { return Rounds() < WeaponWriter::Magazine; })) << log.text();
  Hurt(40.0f);
  Seconds(0.1f);
  EXPECT_EQ(guard->GetHitPoints(), 60);
  EXPECT_TRUE(guard->IsAlive());
  EXPECT_TRUE(guard->IsBonePlayingAnim("Hit_*", guard->GetBoneIndex(int(BoneId::SPINE))))
      << "it reels with the hit";
  // Hurt, it fights on.
  s32 rounds = Rounds();
  ASSERT_TRUE(Within(2.0f, [&] { return Rounds() < rounds; })) << log.text();

  Hurt(100.0f);
  Seconds(0.1f);
  EXPECT_EQ(guard->GetHitPoints(), 0);
  EXPECT_FALSE(guard->IsAlive());
  rounds = Rounds();
  for (int second = 0; second < 4; second++) {
    Seconds(1.0f);
    EXPECT_FALSE(Walking()) << second;
  }
  EXPECT_EQ(Rounds(), rounds);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleGuardScriptTest, TheGuardsShotsLowerTheHerosHealth) {
  wall->standing = false;
  const float health = hero->GetHealth();
  ASSERT_TRUE(Within(3.0f, [&] { return Rounds() < WeaponWriter::Magazine; })) << log.text();
  EXPECT_TRUE(Within(2.0f, [&] { return hero->GetHealth() < health; })) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleGuardScriptTest, AGameSavedInTheFightLoadsBackWholeAndSavesTheSameBytes) {
  wall->standing = false;
  ASSERT_TRUE(Within(3.0f, [&] { return Rounds() < WeaponWriter::Magazine; })) << log.text();
  guard->SetHitPoints(70);
  ASSERT_FALSE(database->SaveGame(Slot)) << log.text();
  const Bytes sight = SightState(guard);
  const Bytes guardRecord = Record(guard);
  const ZVec3 savedAt = PlaceOf(guard);
  const s32 savedRounds = Rounds();

  // The fight goes on, the guard is hit and loses the hero behind the wall.
  Hurt(20.0f);
  wall->standing = true;
  ASSERT_TRUE(Within(10.0f, [&] { return Walking(); })) << log.text();
  Seconds(1.0f);
  ASSERT_FALSE(HasAttackGoal());

  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  hero = dynamic_cast<ZLWHERO*>(Find("Floor\\HeroPlace\\Hero"));
  guard = dynamic_cast<ZLWActor*>(Find("Floor\\GuardPlace\\Guard"));
  ASSERT_TRUE(hero && guard) << log.text();
  rifle = guard->GetWeapon(false);
  ASSERT_NE(rifle, nullptr);
  wall->wallNode = Find("Floor")->GetNode();
  wall->standing = false;

  // The guard and its sight come back as they were saved, and saved again they are the same to
  // the byte.
  EXPECT_EQ(Record(guard), guardRecord);
  EXPECT_EQ(SightState(guard), sight);
  ASSERT_FALSE(database->SaveGame(Slot)) << log.text();
  EXPECT_EQ(Record(guard), guardRecord);
  EXPECT_EQ(SightState(guard), sight);

  EXPECT_EQ(guard->GetHitPoints(), 70);
  EXPECT_LT(Flat(PlaceOf(guard), savedAt), 1.0f);
  EXPECT_EQ(Rounds(), savedRounds);
  EXPECT_TRUE(HasAttackGoal());
  EXPECT_TRUE(AimsAtHero());
  EXPECT_TRUE(guard->CanSee(hero));
  EXPECT_FALSE(Walking());
  // Its script fights on where it was.
  ASSERT_TRUE(Within(2.0f, [&] { return Rounds() < savedRounds; })) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

}  // namespace
