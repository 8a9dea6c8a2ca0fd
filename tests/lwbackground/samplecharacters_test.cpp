// The characters' writers in a loaded scene: the hero, a squad member and a guard of the one figure,
// playing the characters' set, over a floor of walkable space 16 m square, the rifle and its
// ammunition in the armoury. The guard patrols between its two markers as its script would send it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovement.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/scenewriter/actorwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

constexpr ZVec3 MarkerA = SampleCharacterScene::MarkerA;
constexpr ZVec3 MarkerB = SampleCharacterScene::MarkerB;

// The hero's follow step of a frame, run on its own.
struct HeroFollowStep : ZLWHERO {
  static void Run(ZLWHERO* hero) { (hero->*(&HeroFollowStep::FollowUpdate))(); }
};

class SampleCharactersTest : public SampleCharacterSceneTest {
 protected:
  SampleCharactersTest() { LoadCharacters(SampleCharacterScene::Write()); }

  static std::vector<u8> SavedRecord(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(actor->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
};

TEST_F(SampleCharactersTest, TheSceneLoadsWithEveryCharacterAndNoError) {
  ASSERT_TRUE(hero && member && guard && pathfinder) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_FALSE(log.Contains("Unable to find packed anim file")) << log.text();
  EXPECT_FALSE(log.Contains("missing an anim file")) << log.text();
  // The teams: the squad member is the hero's, the guard the enemy's.
  ASSERT_TRUE(member->GetTeamMember() && guard->GetTeamMember());
  EXPECT_EQ(member->GetTeamMember()->GetTeamId(), ActorWriter::HeroTeam);
  EXPECT_EQ(guard->GetTeamMember()->GetTeamId(), ActorWriter::EnemyTeam);
  // The markers stand where they were given.
  ZGEOM* a = Find("Floor\\GuardA");
  ZGEOM* b = Find("Floor\\GuardB");
  ASSERT_TRUE(a && b);
  EXPECT_LT(Flat(PositionOf(a), MarkerA), 1.0f);
  EXPECT_LT(Flat(PositionOf(b), MarkerB), 1.0f);
}

TEST_F(SampleCharactersTest, TheScenesOwnFramesRunEveryCharacterAndTheWalkingGuardWithoutAnError) {
  ASSERT_TRUE(hero && member && guard) << log.text();
  // The guard on its way to its second marker, as its script sends it.
  guard->MoveTo(MarkerB, nullptr);
  const float start = Flat(PositionOf(guard), MarkerB);
  EngineFrames(100);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_TRUE(!hero->IsDead() && member->IsAlive() && guard->IsAlive());
  EXPECT_LT(Flat(PositionOf(guard), MarkerB), start - 50.0f);
}

TEST_F(SampleCharactersTest, TheGuardHoldsARifleOfTheArmouryThatTakesItsAmmunition) {
  ASSERT_NE(guard, nullptr) << log.text();
  const std::string armoury = std::string(WeaponWriter::ArmouryName) + "\\";
  auto* rifle = dynamic_cast<ZItemTemplateWeapon*>(Find((armoury + WeaponWriter::RifleName).c_str()));
  auto* ammo = dynamic_cast<ZItemTemplateAmmo*>(Find((armoury + WeaponWriter::AmmoName).c_str()));
  ASSERT_TRUE(rifle && ammo);
  EXPECT_EQ(rifle->GetType(), ZItemTemplateWeapon::Rifle);
  EXPECT_EQ(rifle->GetHands(), IH_TWOHANDED);
  ASSERT_EQ(rifle->GetAmmoTemplates()->GetCount(), 1);
  EXPECT_EQ(rifle->GetAmmoTemplate(0), ammo);
  ZItemWeapon* weapon = guard->GetWeapon(false);
  ASSERT_NE(weapon, nullptr) << log.text();
  EXPECT_EQ(weapon->GetTemplate(), rifle);
  EXPECT_TRUE(guard->IsWeaponInHand(weapon));
  EXPECT_EQ(member->GetWeapon(false), nullptr);
  // The pickup holds its rounds of the rifle's ammunition.
  auto* clip = dynamic_cast<ZItemAmmo*>(Find("Floor\\Clip"));
  ASSERT_NE(clip, nullptr) << log.text();
  EXPECT_EQ(clip->GetTemplate(), ammo);
  EXPECT_EQ(clip->GetCount(), 20);
}

TEST_F(SampleCharactersTest, EveryBoneKindTheCharacterCodeLooksUpIsOnEveryCharacter) {
  ASSERT_TRUE(hero && member && guard) << log.text();
  const BoneId kinds[] = {
      BoneId::GROUND,          BoneId::PELVIS,        BoneId::SPINE,      BoneId::SPINE_1,
      BoneId::SPINE_2,         BoneId::NECK,          BoneId::HEAD,       BoneId::LEFT_CLAVICLE,
      BoneId::LEFT_UPPER_ARM,  BoneId::LEFT_FOREARM,  BoneId::LEFT_HAND,  BoneId::RIGHT_CLAVICLE,
      BoneId::RIGHT_UPPER_ARM, BoneId::RIGHT_FOREARM, BoneId::RIGHT_HAND, BoneId::LEFT_THIGH,
      BoneId::LEFT_CALF,       BoneId::LEFT_FOOT,     BoneId::LEFT_TOE,   BoneId::RIGHT_THIGH,
      BoneId::RIGHT_CALF,      BoneId::RIGHT_FOOT,    BoneId::RIGHT_TOE};
  for (ZIKLNKOBJ* character : std::vector<ZIKLNKOBJ*>{hero, member, guard}) {
    SCOPED_TRACE(character->GetShownName());
    for (BoneId kind : kinds) {
      EXPECT_GE(FigureWriter::IndexOf(u8(kind)), 0) << int(kind);
      EXPECT_EQ(character->GetBoneIndex(int(kind)), FigureWriter::IndexOf(u8(kind))) << int(kind);
    }
    for (int bone : {character->GetHeadBone(), character->GetNeckBone(), character->GetPelvisBone(),
                     character->GetLeftHandBone(), character->GetRightHandBone(), character->GetLeftToeBone(),
                     character->GetRightToeBone()})
      EXPECT_GE(bone, 0);
  }
}

TEST_F(SampleCharactersTest, EveryAnimationTheCharacterCodeAsksForIsInTheSet) {
  ASSERT_TRUE(hero && member && guard) << log.text();
  for (ZLNKWHANDS* character : std::vector<ZLNKWHANDS*>{hero, member, guard}) {
    SCOPED_TRACE(character->GetShownName());
    for (int i = 0; i < HANDANIM_COUNT; i++) EXPECT_NE(character->GetHandAnim(ZHandAnim(i)), nullptr) << i;
  }
  for (int i = 0; i < ZLWHERO::HeroAnimCount; i++)
    EXPECT_NE(hero->GetHeroAnim(ZLWHERO::HeroAnim(i)), nullptr) << i;
  // The hero's reaction to a hit in each zone, from the front and from behind.
  for (u8 zone = 0; zone < 10; zone++)
    for (u8 front : {0, 1}) {
      const char* name = hero->HitAnimName({zone, front});
      ASSERT_NE(name, nullptr) << int(zone);
      EXPECT_NE(hero->FindAnim(name), nullptr) << name;
    }
  for (ZLWActor* actor : {member, guard}) {
    SCOPED_TRACE(actor->GetShownName());
    for (int i = 0; i < ZLWActor::DieAnimCount; i++) EXPECT_NE(actor->GetDieAnim(i), 0) << i;
    for (u32 zone = 0; zone < 10; zone++) EXPECT_NE(actor->GetHitAnim(zone), nullptr) << zone;
    for (const char* name : {"CC_Kick_01", "CC_Punch_Head_01", "Throw", "Aim_MachineGunPKMSN2",
                             "CC_Hit_Head_Front_01", "UB_CC_Stand", "UB_Hold_Rifle"})
      EXPECT_NE(actor->FindAnim(name), nullptr) << name;
  }
  // Every name of the set is one animation, and the hero's are all among them.
  const std::vector<std::string> names = CharacterAnimWriter::Names();
  for (const HeroWriter::Anim& anim : HeroWriter::Anims())
    EXPECT_NE(std::find(names.begin(), names.end(), anim.name), names.end()) << anim.name;
  for (const std::string& name : names) {
    const ZAnimRecord* found = guard->FindAnim(name.c_str());
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(std::string(found->Name()), name);
  }
}

// A reaction to a hit flinches the hero's upper body alone: the root and the legs stay with his
// movement, so a hit does not hold up his walk.
TEST_F(SampleCharactersTest, TheHerosHitReactionsTakeTheUpperBodyAndLeaveTheRootToHisMovement) {
  ASSERT_NE(hero, nullptr) << log.text();
  const int spine = hero->GetBoneIndex(int(BoneId::SPINE));
  const int thigh = hero->GetBoneIndex(int(BoneId::LEFT_THIGH));
  for (u8 zone = 0; zone < 10; zone++)
    for (u8 front : {0, 1}) {
      const char* name = hero->HitAnimName({zone, front});
      ASSERT_NE(name, nullptr) << int(zone);
      SCOPED_TRACE(name);
      ASSERT_NE(hero->PlayAnimNamed(name, LNKANIM_STARTNOW), nullptr);
      EXPECT_TRUE(hero->IsBoneInUse(spine));
      EXPECT_FALSE(hero->IsBoneInUse(0)) << "the root";
      EXPECT_FALSE(hero->IsBoneInUse(thigh));
      EngineFrames(1);
      ASSERT_NE(hero->GetCurrentMovement(), nullptr);
      EXPECT_NE(hero->GetCurrentMovement()->GetType(), ZMovement::TypeRootMotion);
      hero->StopAnims(false);
    }
}

TEST_F(SampleCharactersTest, TheGuardWalksFromItsFirstMarkerToItsSecondOverTheWalkableSpace) {
  ASSERT_TRUE(guard && pathfinder) << log.text();
  ZGEOM* second = Find("Floor\\GuardB");
  ASSERT_NE(second, nullptr);
  const ZVec3 goal = PositionOf(second);
  const float start = Flat(PositionOf(guard), goal);
  // As its script sends it: MoveTo at the walking speed.
  guard->SetSpeedFactor(1.0f);
  guard->MoveTo(goal, nullptr);
  // It walks at its walk record's speed: the walk's stride of 60 over its second.
  EXPECT_FLOAT_EQ(guard->GetForwardSpeed(), 60.0f);
  Frames(100, {guard});  // 2 s
  const float after = Flat(PositionOf(guard), goal);
  EXPECT_LT(after, start - 50.0f) << log.text();
  Frames(1000, {guard});  // 20 s more: 6 m at a walk takes 10
  EXPECT_LT(Flat(PositionOf(guard), goal), 30.0f) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The actor's own record (its place is the scene's nodes' part of a saved game).
TEST_F(SampleCharactersTest, AGuardSavedOnItsWayComesBackWholeAfterMoreFrames) {
  ASSERT_TRUE(guard && pathfinder) << log.text();
  guard->MoveTo(MarkerB, nullptr);
  Frames(50, {guard});
  guard->SetHitPoints(70);
  const std::vector<u8> saved = SavedRecord(guard);
  Frames(100, {guard});
  guard->SetHitPoints(40);
  ASSERT_NE(SavedRecord(guard), saved);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(guard->Load(&reader)) << log.text();
  EXPECT_EQ(guard->GetHitPoints(), 70);
  EXPECT_EQ(SavedRecord(guard), saved);
}

TEST_F(SampleCharactersTest, TheGuardSeesTheHeroInFrontOfItAndFiresItsRifleAtHim) {
  ASSERT_TRUE(hero && guard) << log.text();
  CCheckVisible* checker = guard->GetVisibilityChecker();
  ASSERT_NE(checker, nullptr);
  // The guard at (300, 600) looks along -z: the hero at the origin stands in its view.
  ASSERT_GE(checker->FindObject(ZGEOM::RefOf(hero)), 0);
  int frames = 0;
  while (!guard->CanSee(hero) && frames++ < 200) {
    checker->OnFrameUpdate();
    Frames(1, {guard});
  }
  EXPECT_TRUE(guard->CanSee(hero)) << log.text();
  // The squad member, of the hero's team, is in its view as well.
  EXPECT_TRUE(guard->CanSee(member));

  // Turned on him, it fires a burst: the loaded rifle starts firing.
  ZItemWeapon* rifle = guard->GetWeapon(false);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetAmmoLeft(), WeaponWriter::Magazine);
  guard->SetLinkTarget(ZGEOM::RefOf(hero), {0, 120, 0}, 0.0f, nullptr);
  guard->Fire(false, 3);
  EXPECT_EQ(rifle->GetState(), IS_ACTIVATE) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleCharactersTest, AKilledGuardDropsItsRifleAndFallsWithoutAMissingAnimation) {
  ASSERT_TRUE(hero && guard) << log.text();
  ZItemWeapon* rifle = guard->GetWeapon(false);
  ASSERT_NE(rifle, nullptr);
  const ZVec3 at = PositionOf(guard);
  // Shot from the hero's side: pushed against its facing (-z), it falls backwards.
  guard->OnDieMessage(at + ZVec3{0, 120, 0}, {0, 0, 1}, 100, ZGEOM::RefOf(hero));
  EXPECT_FALSE(guard->IsAlive());
  EXPECT_FALSE(guard->IsWeaponInHand(rifle));
  Frames(50, {guard});
  EXPECT_FALSE(log.Contains("Unable to play die anim")) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleCharactersTest, TheSquadMemberFollowsTheHeroToTheSlotHeGivesIt) {
  ASSERT_TRUE(hero && member) << log.text();
  ASSERT_TRUE(hero->AddFollower(member));
  // The hero moves 4 m along -z; the member walks where the hero's slots send it, as its script
  // does on each "FollowUpdate".
  ZMat3 mat;
  mat.SetIdentity();
  hero->PlaceAt(mat, {0, 0, -400});
  for (int step = 0; step < 40; step++) {
    Frames(25, {member});  // half a second
    HeroFollowStep::Run(hero);
    const ZLWHeroFollower& record = hero->GetFollowerRecord(0);
    ASSERT_GE(record.slot, 0);
    member->MoveTo(hero->GetFollowSlot(record.slot).position, nullptr);
  }
  EXPECT_LT(Flat(PositionOf(member), PositionOf(hero)), 300.0f) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

}  // namespace
