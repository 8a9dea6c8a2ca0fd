// The hero's punches, flag raising and mounted gun, driven directly: the states' polls with the
// hero where the test put it, the clock at the animation frames the test names (25 a second).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/enemyflag.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwheromovementclosecombat.h"
#include "LWBackground/zlwheromovementmachinegun.h"
#include "LWBackground/zlwheromovementraiseflag.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/heroactionstatetestsupport.h"

namespace {

float Across(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Close combat ------------------------------------------------------------------------------------------

class HeroCloseCombatTest : public HeroStateTest {
 protected:
  HeroCloseCombatTest() {
    for (const char* name : {"CC_Punch_Head_01", "CC_Punch_Stomach_01", "CC_Combo_Head_01",
                             "CC_Punch_Head_Rifle_01", "CC_Punch_Stomach_Rifle_01"})
      book.Add(name, 20);
  }
  // The hero started, its punch state made and the characters added so far tracked.
  bool Ready() {
    if (!StartStateHero()) return false;
    punch = std::make_unique<ZLWHeroMovementCloseCombat>(hero);
    punch->FindAnims();
    return StartTracking();
  }
  // A punch from frame 0 to its hit at frame 12.
  void PunchToTheHit() {
    AtFrame(0);
    punch->Enter();
    AtFrame(12);
    punch->PostMove();
  }
  // A punch played to its end and let go.
  void WholePunch(float startFrame) {
    AtFrame(startFrame);
    punch->Enter();
    AtFrame(startFrame + 21);
    const ZAnimRecord* header = nullptr;
    punch->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
    EXPECT_FALSE(punch->IsActionBusy()) << "the punch ends past its last frame";
    punch->Leave(false);
  }
  std::unique_ptr<ZLWHeroMovementCloseCombat> punch;
};

enum class Hand { Empty, Wrench, Rifle };

struct PunchKindCase {
  Hand hand;
  const char* anim;
};

class HeroPunchKindTest : public HeroCloseCombatTest, public testing::WithParamInterface<PunchKindCase> {};

TEST_P(HeroPunchKindTest, EveryPunchPlaysTheFirstHeadPunchOfItsKind) {
  ASSERT_TRUE(Ready());
  if (GetParam().hand == Hand::Wrench) {
    ASSERT_NE(HeldItem("MonkeyWrench"), nullptr);
  } else if (GetParam().hand == Hand::Rifle) {
    auto* rifle = MakeAt<ZItemTemplateWeapon>("Rifle", "ZItemTemplateWeapon", {}, root);
    auto* item = MakeAt<ZItemWeapon>("RifleItem", "ZItemWeapon", {}, root);
    ASSERT_TRUE(rifle && item);
    rifle->SetHands(IH_TWOHANDED);
    item->SetTemplate(ZGEOM::RefOf(rifle));
    hero->SetHandItem(item, true);
  }
  for (float start : {0.0f, 30.0f, 60.0f}) WholePunch(start);
  EXPECT_EQ(stateHero->played, std::vector<std::string>(3, GetParam().anim));
}

INSTANTIATE_TEST_SUITE_P(Hands, HeroPunchKindTest,
                         testing::Values(PunchKindCase{Hand::Empty, "CC_Punch_Head_01"},
                                         PunchKindCase{Hand::Wrench, "CC_Punch_Head_01"},
                                         PunchKindCase{Hand::Rifle, "CC_Punch_Head_Rifle_01"}));

struct PunchHitCase {
  float distance;
  bool wrench;
  float damage;  // 0: not hit
};

class HeroPunchHitTest : public HeroCloseCombatTest, public testing::WithParamInterface<PunchHitCase> {};

TEST_P(HeroPunchHitTest, ATargetBelowTheReachTakesTheBlowAtFrameTwelve) {
  const PunchHitCase& c = GetParam();
  RecordingActor* target = Character("Target", {0.0f, 0.0f, c.distance});
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(Ready());
  if (c.wrench) ASSERT_NE(HeldItem("MonkeyWrench"), nullptr);
  AtFrame(0);
  punch->Enter();
  AtFrame(11.5f);
  punch->PostMove();
  EXPECT_TRUE(target->received.Named("DamageInfo").empty()) << "not before frame 12";
  AtFrame(12);
  punch->PostMove();
  punch->PostMove();
  const auto hits = target->received.Named("DamageInfo");
  if (c.damage == 0.0f) {
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(punch->GetTarget(), 0u);
    return;
  }
  ASSERT_EQ(hits.size(), 1u);
  const DamageInfo damage = hits[0].As<DamageInfo>();
  EXPECT_EQ(damage.rOwner, ZGEOM::RefOf(hero));
  EXPECT_EQ(damage.bUseHitZones, 0u);
  EXPECT_EQ(damage.iKind, 1);
  EXPECT_EQ(damage.iSource, 0u);
  EXPECT_EQ(damage.fAmount, c.damage);
  EXPECT_NEAR(damage.vPosition.y, 120.0f, 1e-3f) << "the target's position raised by 120";
  EXPECT_NEAR(damage.vDirection.z, 1.0f, 1e-5f) << "along the punch";
}

INSTANTIATE_TEST_SUITE_P(Distances, HeroPunchHitTest,
                         testing::Values(PunchHitCase{169.0f, false, 35.0f},
                                         PunchHitCase{170.0f, false, 0.0f},
                                         PunchHitCase{169.0f, true, 60.0f}));

struct ClosingCase {
  float distance;
  float stand;
};

class HeroPunchClosingTest : public HeroCloseCombatTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(HeroPunchClosingTest, TheHeroClosesToBetween84And129FromTheTarget) {
  Character("Target", {GetParam().distance, 0.0f, 0.0f});
  ASSERT_TRUE(Ready());
  AtFrame(0);
  punch->Enter();
  const ZVec3 point = punch->GetClosingPoint();
  EXPECT_NEAR(Across(point, {GetParam().distance, 0.0f, 0.0f}), GetParam().stand, 1e-3f);
  EXPECT_NEAR(point.z, 0.0f, 1e-4f) << "on the line to the target";
  // Moving through the blend (frame 4) brings the hero there, facing the target.
  ZMat3 mat = HeroMat();
  ZVec3 pos = HeroPos(), velocity{};
  punch->SetStep(0.04f, 0.04f);
  for (float frame : {1.0f, 2.0f, 3.0f, 4.0f}) {
    AtFrame(frame);
    ZMat3 newMat;
    ZVec3 newPos;
    punch->Move(mat, pos, &newMat, &newPos, &velocity);
    mat = newMat;
    pos = newPos;
  }
  EXPECT_NEAR(Across(pos, point), 0.0f, 1.0f);
  EXPECT_NEAR(-mat.r[0].x, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Distances, HeroPunchClosingTest,
                         testing::Values(ClosingCase{40.0f, 84.0f}, ClosingCase{100.0f, 100.0f},
                                         ClosingCase{160.0f, 129.0f}));

struct StanceCase {
  u32 flags;
  uword stance;
};

class HeroPunchStanceTest : public HeroCloseCombatTest, public testing::WithParamInterface<StanceCase> {};

TEST_P(HeroPunchStanceTest, TheTargetHearsTheAttackWithOneWhileSneakingElseTwo) {
  RecordingActor* target = Character("Target", {0.0f, 0.0f, 100.0f});
  ASSERT_TRUE(Ready());
  hero->SetControlFlags(GetParam().flags);
  punch->Enter();
  const auto heard = target->received.Named("CloseCombatAttackBegin");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].data, GetParam().stance);
  EXPECT_NE(hero->GetControlFlags() & ZLWHeroMovement::FlagCloseCombat, 0u);
  punch->Leave(false);
  EXPECT_EQ(hero->GetControlFlags() & ZLWHeroMovement::FlagCloseCombat, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flags, HeroPunchStanceTest,
                         testing::Values(StanceCase{0, 2}, StanceCase{ZLWHERO::FlagWalkModifier, 1},
                                         StanceCase{ZLWHERO::FlagWalkModifier | ZLWHeroMovement::FlagAirborne,
                                                    2}));

struct NoPunchCase {
  const char* name;
  u32 flags;
  bool punches;
};

class HeroNoPunchTest : public HeroCloseCombatTest, public testing::WithParamInterface<NoPunchCase> {};

TEST_P(HeroNoPunchTest, APunchRequestIsRefusedInPrecisionAimAndInWater) {
  ASSERT_TRUE(Ready());
  hero->SetCloseCombatRequest(true);
  hero->SetControlFlags(GetParam().flags);
  EXPECT_EQ(punch->TryEnter(HeroMat(), HeroPos(), {}), GetParam().punches) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Flags, HeroNoPunchTest,
                         testing::Values(NoPunchCase{"standing", 0, true},
                                         NoPunchCase{"precision aim", ZLWHERO::FlagPrecisionAim, false},
                                         NoPunchCase{"wading", ZLWHERO::FlagWading, false},
                                         NoPunchCase{"swimming", ZLWHERO::FlagSwimming, false},
                                         NoPunchCase{"at a gun", ZLWHERO::FlagMountedGun, false}));

TEST_F(HeroCloseCombatTest, TheNextPunchWaitsATenthOfASecondAfterTheLast) {
  ASSERT_TRUE(Ready());
  hero->SetCloseCombatRequest(true);
  WholePunch(0.0f);
  AtFrame(21.0f + 2.0f);
  EXPECT_FALSE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "0.08 s after the last punch ended";
  AtFrame(21.0f + 2.6f);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {}));
}

TEST_F(HeroCloseCombatTest, FireWithEmptyHandsOrTheWrenchPunchesAndALoadedWeaponDoesNot) {
  ASSERT_TRUE(Ready());
  hero->SetFirePressed(true);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "empty hands";
  ZItem* wrench = HeldItem("MonkeyWrench");
  ASSERT_NE(wrench, nullptr);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "the wrench";
  auto* pistol = MakeAt<ZItemTemplateWeapon>("Pistol", "ZItemTemplateWeapon", {}, root);
  auto* item = MakeAt<ZItemWeapon>("PistolItem", "ZItemWeapon", {}, root);
  ASSERT_TRUE(pistol && item);
  item->SetTemplate(ZGEOM::RefOf(pistol));
  item->SetAmmoLeft(0);
  hero->SetHandItem(item, true);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "an empty weapon with nothing to reload";
  item->SetAmmoLeft(5);
  EXPECT_FALSE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "a loaded weapon fires instead";
}

TEST_F(HeroCloseCombatTest, APunchTargetOfAnotherClassFailsItsCheckAndTakesNoDamage) {
  auto* other = MakeAt<ZPlayer>("Other", "SquadHero", {0.0f, 0.0f, 100.0f}, root);
  ASSERT_NE(other, nullptr);
  delete other->GetTeamMember();
  other->SetTeamMember(new TeamMember(other, 1));
  tracked->AddGeom(other);
  Attach(other, "DamageLog");
  g_heard.clear();
  ASSERT_TRUE(Ready());
  ScopedFatalHook hook(ScopedFatalHook::Count);
  PunchToTheHit();
  EXPECT_EQ(punch->GetTarget(), ZGEOM::RefOf(other));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"a punch target is a game actor or a hero"});
  EXPECT_TRUE(HeardOf("DamageInfo").empty());
}

}  // namespace
