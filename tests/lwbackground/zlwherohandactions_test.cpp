// The hero's own hand actions on the item suite's hero (no animation set: actions without their
// animation do their work at once), the throw driven frame by frame on the scene clock.
#include "LWBackground/zlwherohandactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/zstdlib/zanimfile.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/heroitemtestsupport.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

namespace {

// A linked character that notes the damage it is sent.
class StrikeTarget : public ZCTRLIKLNKOBJ {
 public:
  // Every test class needs an id of its own, because the registrations further down pass it on
  // next to the class name.
  static constexpr u32 TypeId = 0x2F0EC8;
  using ZCTRLIKLNKOBJ::ZCTRLIKLNKOBJ;
  // The record is copied into the list, so a test can inspect it after the sender's data is gone.
  // Data that does not yield a DamageInfo is skipped, and the message goes on to the base class
  // either way, so the character still reacts as usual.
  int ReceiveMessage(u32 message, uword data, ZGEOM* sender) override {
    if (message == EngineMessageId("DamageInfo"))
      if (const DamageInfo* record = ZMsgRecord<DamageInfo>::From(data)) damage.push_back(*record);
    return ZCTRLIKLNKOBJ::ReceiveMessage(message, data, sender);
  }
  // One entry per blow in order of arrival; an empty list means that the character was not struck.
  std::vector<DamageInfo> damage;
};

// The hero noting the animations it plays.
class GestureHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0EC9;
  using ZLWHERO::ZLWHERO;
  // The pointer is noted before the call is passed on, so an animation counts as played whatever
  // the base class returns.
  ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                        float speed) override {
    played.push_back(header);
    return ZLWHERO::PlayAnim(header, flags, startFrame, endFrame, speed);
  }
  std::vector<const ZAnimRecord*> played;
};

// A hero without an animation set that notes the animations it is asked to play (stand-ins) and plays
// none.
class StandInAnimHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0ECA;
  using ZLWHERO::ZLWHERO;
  // The header must not be read or handed to the base class: the sewer tests pass a pointer to a
  // plain u32 here. The null result tells the caller that no animation job was started.
  ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32, float, float, float) override {
    played.push_back(header);
    return nullptr;
  }
  std::vector<const ZAnimRecord*> played;
};

}  // namespace

// The tests create these classes through their registration, so the strings here and there must
// agree: "StrikeTarget" goes through Add, "StandInAnimHero" through MakeAt, while GestureHero is
// asked for by its TypeId.
ZGEOM_CLASSINFO(StrikeTarget, "ZCTRLIKLNKOBJ", StrikeTarget::TypeId, 0);
ZGEOM_CLASSINFO(GestureHero, "ZLWHERO", GestureHero::TypeId, 0);
ZGEOM_CLASSINFO(StandInAnimHero, "ZLWHERO", StandInAnimHero::TypeId, 0);

namespace {

// Being slightly longer than one animation frame of 0.04 s, n steps of the clock cover at least n
// animation frames, so the frame counts expected below do not slip by one through rounding.
constexpr s32 FrameTicks = 41;  // a little over 0.04 s

// Most hand actions here are run through Run, which gives them to the hero. The throw, the strike
// and the kit without an item are instead built on the stack and driven by hand, so the hero does
// not update them as well.
class HeroHandActionTest : public HeroItemsTest {
 protected:
  // A carried item of the template in the hero's hand.
  ZItem* InHand(ZItemTemplate* itemTemplate) {
    ZItem* item = controller.GetBridge()->MakeCarried(itemTemplate);
    lw->AttachFirstHand(Ref(item));
    return item;
  }
  // Starts the hero's action of the type; whether it still runs afterwards.
  bool Run(s32 type) {
    // False normally means that the action finished inside its start. A type without an action
    // also gives false, but has then failed the test already. The hero is asked for its current
    // type instead of the action, whose pointer must not be relied on once a finished action may
    // be gone.
    ZHandAction* action = lw->CreateHandAction(type);
    EXPECT_NE(action, nullptr);
    if (!action) return false;
    lw->StartHandAction(action);
    return lw->GetHandActionType() == type;
  }
  // The hero looks along the negated first row of its world matrix. The throw and strike tests
  // measure directions and place targets by this axis.
  ZVec3 Facing() {
    ZMat3 mat;
    ZVec3 pos{};
    lw->GetWorldMatPos(&mat, &pos);
    return -mat.r[0];
  }
};

TEST_F(HeroHandActionTest, AKitAtFullHealthShowsHealthFullAndStaysInTheHand) {
  ZItem* kit = InHand(medkit);
  lw->SetHealth(lw->GetMaxHealth());
  // The refusal ends the action too, so the false result alone does not tell it from a healing;
  // the notice and the kit still in the hand do.
  EXPECT_FALSE(Run(CLWHeroHandAction::FirstAidSmall));
  ASSERT_EQ(lw->notices.size(), 1u);
  EXPECT_EQ(lw->notices[0], "HealthFull");
  EXPECT_EQ(lw->GetFirstHandItem(), kit);
}

TEST_F(HeroHandActionTest, EveryKitHealsFullyAndIsUsedUp) {
  // The loop relies on the first aid types having consecutive values. All of them use the same
  // medkit template, so the full healing does not depend on the kit matching the type.
  for (s32 type = CLWHeroHandAction::FirstAidSmall; type <= CLWHeroHandAction::FirstAidLarge; type++) {
    // The reference is taken while the kit exists. Using the kit up destroys it, after which Alive
    // may be asked about the reference but the item pointer must not be touched.
    const u32 kit = Ref(InHand(medkit));
    lw->SetHealth(10.0f);
    EXPECT_FALSE(Run(type));
    EXPECT_EQ(lw->GetHealth(), lw->GetMaxHealth()) << type;
    EXPECT_EQ(lw->GetFirstHandItem(), nullptr) << type;
    EXPECT_FALSE(Alive(kit)) << type;
  }
  EXPECT_TRUE(lw->notices.empty());
}

// The hero's kits on player 1's HUD, whose level statistics count the kits used.
class HeroKitHudTest : public HeroHandActionTest {
 protected:
  // The game data must exist before the display can be entered in it. The hud member is already
  // constructed when this body runs.
  HeroKitHudTest() {
    ZLWGameData::Create();
    ZLWGameData::Get()->SetGameOSD(0, &hud);
  }
  // The steps run in reverse: slot 0 is emptied first, so the game data does not hold a pointer to
  // the hud member, which is destroyed right after this body.
  ~HeroKitHudTest() override {
    ZLWGameData::Get()->SetGameOSD(0, nullptr);
    ZLWGameData::Destroy();
  }
  // GetStats fills a whole array, so the buffer must have StatCount entries even though one is
  // read.
  u32 KitsUsed() {
    u32 stats[ZOnScreenDisplay::StatCount];
    hud.display.GetStats(stats);
    return stats[KitsUsedStat];
  }
  static constexpr int KitsUsedStat = 6;
  LevelHud hud;
};

// Both runs use the same kit. The first leaves it in the hand and the count at 0, the second heals
// from 10 and consumes it, so the count of 1 comes from the second run alone.
TEST_F(HeroKitHudTest, AKitUsedCountsOnceAndAKitKeptAtFullHealthNot) {
  InHand(medkit);
  lw->SetHealth(lw->GetMaxHealth());
  EXPECT_FALSE(Run(CLWHeroHandAction::FirstAidSmall));
  EXPECT_EQ(KitsUsed(), 0u);
  lw->SetHealth(10.0f);
  EXPECT_FALSE(Run(CLWHeroHandAction::FirstAidSmall));
  EXPECT_EQ(KitsUsed(), 1u);
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
}

// The action is built directly with no item in the hand. Start must cope with the empty hand,
// report that nothing runs on and leave the health at 10.
TEST_F(HeroHandActionTest, AKitGoneBeforeItsEventIsLeftAlone) {
  CLWHeroFirstAid aid(CLWHeroHandAction::FirstAidSmall, lw, nullptr);
  lw->SetHealth(10.0f);
  EXPECT_FALSE(aid.Start()) << "no kit in the hand";
  EXPECT_EQ(lw->GetHealth(), 10.0f);
}

// The throw of a grenade from the hand, the fire button held or not; answers the frame (from 1) it
// was thrown in, 0 when it was not within 30 frames.
struct ThrowCase {
  bool held;
  // The expected frame, counted from 1 as the loop counts; 0 would stand for no throw at all.
  int frame;
  float speed;
};

class HeroThrowTest : public HeroHandActionTest, public ::testing::WithParamInterface<ThrowCase> {};

// Without a wind-up animation the button does not change the moment of the throw, frame 9 in both
// cases, but it does change the power: released, the grenade leaves at BaseSpeed; held through the
// nine frames, it reaches MaxSpeed.
TEST_P(HeroThrowTest, TheThrowLeavesNineFramesAfterTheWindUpAtItsCharge) {
  const ThrowCase& c = GetParam();
  controller.GetBridge()->GiveWeapon(ThrowableKind, 5, true, false);
  ASSERT_NE(lw->GetFirstHandWeapon(), nullptr);
  lw->SetFirePressed(c.held);
  CLWHeroThrow thrown(lw, nullptr, nullptr);
  ASSERT_TRUE(thrown.Start());
  EXPECT_TRUE(thrown.Update(0)) << "the first frame only goes on";
  int frame = 0;
  // Frame moves the scene clock on and the test then updates the action itself. The loop stops at
  // the first frame that reports the throw, and the limit of 30 turns a throw that does not happen
  // into a failed comparison instead of an endless loop.
  for (int n = 1; n <= 30 && !frame; n++) {
    Frame(FrameTicks);
    thrown.Update(0);
    if (thrown.HasThrown()) frame = n;
  }
  EXPECT_EQ(frame, c.frame);
  const ZVec3 velocity = thrown.GetLaunchVelocity();
  EXPECT_NEAR(velocity.Length(), c.speed, 0.01f);
  // The expected direction is the facing with Lift added to its height, brought back to length 1.
  // The dot product of two unit vectors is 1 just when they agree, so direction is checked apart
  // from speed.
  ZVec3 expected = Facing();
  expected.y += CLWHeroThrow::Lift;
  expected.NormalizeUnlessZero();
  EXPECT_NEAR(Vec3Dot(velocity * (1.0f / velocity.Length()), expected), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroThrowTest,
                         ::testing::Values(ThrowCase{false, 9, CLWHeroThrow::BaseSpeed},
                                           ThrowCase{true, 9, CLWHeroThrow::MaxSpeed}));

// With the target at the start there is no direction to aim along, and dividing by the zero
// distance would give non-finite values. The facing is used instead, raised by 0.3: (0, 0.3, 1)
// has length 1.044, so z is 0.958 of the speed, which stays 450. For real targets the speed may
// rise by a quarter, 1000 to 1250, but a charge of 1500 would give 1875 and is cut to 1500.
TEST(HeroThrowVelocity, APreciseThrowReachesItsTargetWithinItsSpeedAndATargetAtTheStartTakesTheDirection) {
  const ZVec3 start{0, 100, 0}, facing{0, 0, 1};
  const ZVec3 same = CLWHeroThrow::LaunchVelocity(start, 450.0f, true, start, facing);
  EXPECT_TRUE(std::isfinite(same.x) && std::isfinite(same.y) && std::isfinite(same.z));
  EXPECT_NEAR(same.z / same.Length(), 1.0f / std::sqrt(1.0f + 0.09f), 1e-5f);
  EXPECT_NEAR(same.Length(), 450.0f, 0.01f);
  // The flight at full speed is held to a quarter above the charged speed.
  EXPECT_NEAR(CLWHeroThrow::LaunchVelocity(start, 1000.0f, true, {0, 100, 10}, facing).Length(), 1250.0f,
              0.01f);
  // Never faster than a full throw.
  EXPECT_NEAR(CLWHeroThrow::LaunchVelocity(start, 1500.0f, true, {0, 100, 100000}, facing).Length(), 1500.0f,
              0.01f);
}

TEST_F(HeroHandActionTest, ABatSwingHitsOnlyTheFirstCharacterInReachInFront) {
  // Each target is a child of the room and also an entry of this list; the strike tests need both,
  // so a new target should go through the lambda below.
  auto* list = static_cast<ZLIST*>(room->CreateChild("TrackLinkObjects", "ZLIST", false, true));
  auto target = [&](const char* name, const ZVec3& at) {
    auto* geom = static_cast<StrikeTarget*>(Add(name, "StrikeTarget", room));
    geom->GetNode()->SetPos(at);
    list->AddGeom(geom);
    return geom;
  };
  // The targets lie at multiples of the facing, measured from the room's origin, so these numbers
  // are distances from the hero just while it stands there. One is behind, one is too far at 200,
  // and two are ahead at 100 and 120.
  const ZVec3 ahead = Facing();
  StrikeTarget* behind = target("Behind", ahead * -100.0f);
  StrikeTarget* far = target("Far", ahead * 200.0f);
  // This target is both nearer than the one at 120 and earlier in the list, so the expectation
  // does not tell which of the two decides.
  StrikeTarget* first = target("First", ahead * 100.0f);
  StrikeTarget* second = target("Second", ahead * 120.0f);
  CLWHeroStrike swing(CLWHeroHandAction::BatSwing, lw, nullptr);
  // The callback delivers the blow directly, with no start and no animation, and its false result
  // says that nothing follows.
  EXPECT_FALSE(swing.Callback(0));
  EXPECT_TRUE(behind->damage.empty());
  EXPECT_TRUE(far->damage.empty());
  EXPECT_TRUE(second->damage.empty());
  ASSERT_EQ(first->damage.size(), 1u);
  const DamageInfo& blow = first->damage[0];
  EXPECT_EQ(blow.rOwner, Ref(lw));
  EXPECT_EQ(blow.bUseHitZones, 0u);
  EXPECT_EQ(blow.iKind, 0);
  EXPECT_EQ(blow.fAmount, CLWHeroStrike::Damage);
  // The point of impact is taken from the struck character, 100 along the facing, and raised by
  // HitRaise. The direction of the blow is the hero's facing.
  EXPECT_NEAR(blow.vPosition.y, ahead.y * 100.0f + CLWHeroStrike::HitRaise, 1e-3f);
  EXPECT_NEAR(Vec3Dot(blow.vDirection, ahead), 1.0f, 1e-5f);
}

// The throw that drops the charge leaves an item in its normal state and without an owner.
TEST_F(HeroHandActionTest, PlacedC4IsInStateThreeAndStaysTheHeros) {
  // A grenade item serves as the charge; the action works on whatever item is in the first hand.
  ZItem* charge = InHand(nade);
  const u32 ref = Ref(charge);
  EXPECT_FALSE(Run(CLWHeroHandAction::PlaceC4));
  ASSERT_TRUE(Alive(ref));
  // Because dropping resets both state and owner, the action has to set them after the drop; done
  // before, these two checks would fail.
  EXPECT_EQ(charge->GetState(), IS_ACTIVATE);
  EXPECT_EQ(charge->GetOwnerRef(), Ref(lw));
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
}

// The sequence matters: the second weapon finds the back taken by the first and goes to the
// inventory, which empties the hand. The first can then be fetched, leaving the back free again.
TEST_F(HeroHandActionTest, AWeaponGoesOnAFreeBackAndToTheInventoryWhenTheBackIsTaken) {
  ZItem* first = InHand(rifle);
  EXPECT_FALSE(Run(CLWHeroHandAction::PutOnBack));
  EXPECT_EQ(lw->GetBackItem(), first);
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
  ZItem* second = InHand(smg);
  EXPECT_FALSE(Run(CLWHeroHandAction::PutOnBack));
  EXPECT_EQ(lw->GetBackItem(), first);
  EXPECT_EQ(second->GetState(), 1) << "carried in the inventory";
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
  EXPECT_FALSE(Run(CLWHeroHandAction::GetFromBack));
  EXPECT_EQ(lw->GetFirstHandItem(), first);
  EXPECT_EQ(lw->GetBackItem(), nullptr);
}

TEST_F(HeroHandActionTest, SwitchingFromAHeavyWeaponPutsItOnTheBackThroughTheHerosOwnAction) {
  // The hold kind is what makes this weapon go on the back when switching; an ordinary gun takes
  // its place in the hand.
  ZItemTemplateWeapon* heavy = MakeGun("Heavy", {.type = ZLWHERO::HeavyHoldKind, .shotsPerMagazine = 20});
  ZItem* launcher = InHand(heavy);
  ZItem* gun = controller.GetBridge()->MakeCarried(rifle);
  // Fatal errors are counted here instead of ending the test run. A count of 0 after each switch
  // shows that the hero supplied an action for putting on the back and for taking from it.
  ScopedFatalHook hook(ScopedFatalHook::Mode::Count);
  lw->PutIntoHand(Ref(gun));
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(lw->GetBackItem(), launcher);
  EXPECT_EQ(lw->GetFirstHandItem(), gun);
  lw->PutIntoHand(Ref(launcher));
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(lw->GetFirstHandItem(), launcher) << "taken from the back";
  EXPECT_EQ(lw->GetBackItem(), nullptr);
}

// The launcher is recognised by its full name: "Rpg7VX" gets the offset of other items. The flag
// changes just the x value, from -20 to -23.5 for the launcher and from -20 to -25 for the rest.
struct BackCase {
  const char* name;
  bool backOffset;
  ZVec3 offset;
};

class HeroBackPlacementTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(HeroBackPlacementTest, TheLauncherAndOtherItemsHangAtTheirOwnOffsets) {
  ZMat3 rotation;
  ZVec3 offset{};
  // The placement is a static function and needs no hero or scene. It also fills in the rotation,
  // which this test does not check.
  ZLWHERO::BackPlacement(GetParam().name, GetParam().backOffset, &rotation, &offset);
  EXPECT_EQ(offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroBackPlacementTest,
                         ::testing::Values(BackCase{"Rpg7V", true, {-23.5f, 0.0f, 30.0f}},
                                           BackCase{"Rpg7V", false, {-20.0f, 0.0f, 30.0f}},
                                           BackCase{"Rpg7VX", true, {-25.0f, -15.0f, 12.0f}},
                                           BackCase{"Rifle", true, {-25.0f, -15.0f, 12.0f}},
                                           BackCase{"Rifle", false, {-20.0f, -15.0f, 12.0f}}));

TEST_F(HeroHandActionTest, TheHerosTypesAreItsOwnAndTheOthersTheEngines) {
  // These actions are created but not started, so the test still owns them and deletes them
  // itself, unlike those given to StartHandAction in Run.
  for (s32 type : {4, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}) {
    ZHandAction* action = lw->CreateHandAction(type);
    EXPECT_NE(dynamic_cast<CLWHeroHandAction*>(action), nullptr) << type;
    delete action;
  }
  ZHandAction* engine = lw->CreateHandAction(HANDACTION_PUT_R);
  EXPECT_EQ(dynamic_cast<CLWHeroHandAction*>(engine), nullptr);
  delete engine;
  // 16 lies just below the hero's run of 17 to 29 and belongs to neither side. The result is null,
  // so callers must check it before starting an action.
  EXPECT_EQ(lw->CreateHandAction(16), nullptr);
}

// The mark outlives the action that set it and has to be cleared separately. It is cleared here
// before the second gesture, which shows that GestureGetBack does not set it.
TEST_F(HeroHandActionTest, TheAttackGestureMarksTheHeroAndEndsAtOnce) {
  EXPECT_FALSE(Run(CLWHeroHandAction::GestureAttack));
  EXPECT_TRUE(lw->IsAttackGesture());
  lw->SetAttackGesture(false);
  EXPECT_FALSE(Run(CLWHeroHandAction::GestureGetBack));
  EXPECT_FALSE(lw->IsAttackGesture());
}

// A climb that cannot play must not stay on as the current action; type 0 is the state with no
// action running.
TEST_F(HeroHandActionTest, WithoutItsAnimationTheSewerClimbLeavesTheHandsFree) {
  EXPECT_FALSE(Run(CLWHeroHandAction::SewerClimb));
  EXPECT_EQ(lw->GetHandActionType(), 0);
}

// The hero of a loaded scene with a few of its upper-body animations.
class HeroHandAnimTest : public HeroSceneTest {
 protected:
  HeroHandAnimTest() {
    int place = 0;
    hero = dynamic_cast<GestureHero*>(LoadHeroScene(HeroScene(GestureHero::TypeId, &place), place));
  }
  // The comparison is by record pointer. A name that is not in the hero's set counts as not
  // played, so a misspelt name would satisfy an EXPECT_FALSE.
  bool Played(const char* name) {
    const ZAnimRecord* anim = hero->FindAnim(name);
    return anim && std::find(hero->played.begin(), hero->played.end(), anim) != hero->played.end();
  }
  // Null when the loaded scene gave no GestureHero, which is why each test asserts it before use.
  GestureHero* hero = nullptr;
};

// The kept records are the same pointers that a search by name gives. The pistol pair shares the
// single pistol's first-person animation, and an animation missing from the set is kept as null,
// which users of GetHeroAnim must expect.
TEST_F(HeroHandAnimTest, TheHeroKeepsItsHandAnimationsFoundAtTheStart) {
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(hero->GetHeroAnim(ZLWHERO::AnimCommandAttack), nullptr);
  EXPECT_EQ(hero->GetHeroAnim(ZLWHERO::AnimCommandAttack), hero->FindAnim("UB_Command_Attack"));
  EXPECT_EQ(hero->GetHeroAnim(ZLWHERO::AnimCommandAttackRifle), hero->FindAnim("UB_Command_Attack_Rifle"));
  EXPECT_EQ(hero->GetHeroAnim(ZLWHERO::AnimAimPistolFirstPersonPair),
            hero->GetHeroAnim(ZLWHERO::AnimAimPistolFirstPerson));
  EXPECT_EQ(hero->GetHeroAnim(ZLWHERO::AnimThrow), nullptr) << "not in the set";
}

TEST_F(HeroHandAnimTest, TheHoldAnimationIsNoneWhenDeadAndTheMountedGunsWhileManningOne) {
  ASSERT_NE(hero, nullptr);
  hero->SetControlFlags(ZLWHERO::FlagMountedGun);
  EXPECT_EQ(hero->GetAimAnim(), hero->FindAnim("Aim_MachineGunPKMSN2"));
  hero->SetControlFlags(ZLWHERO::FlagDead);
  EXPECT_EQ(hero->GetAimAnim(), nullptr);
}

TEST_F(HeroHandAnimTest, AnUnarmedHeroGesturesWithTheUnarmedVariant) {
  ASSERT_NE(hero, nullptr);
  hero->PlayCommandGesture(0);
  EXPECT_TRUE(Played("UB_Command_Attack"));
  EXPECT_FALSE(Played("UB_Command_Attack_Rifle"));
  EXPECT_TRUE(hero->IsAttackGesture());
}

// The gesture by the weapon in the first hand: weapons of hold kinds 2 to 7 take the rifle variant.
struct GestureCase {
  // The kind is given to the weapon's template, from which the gesture's variant follows.
  s32 kind;
  const char* anim;
  // The variant that must not have been played, so playing both would fail.
  const char* other;
};

class HeroGestureVariantTest : public HeroHandAnimTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(HeroGestureVariantTest, TheHeldWeaponsKindChoosesTheGestureVariant) {
  const GestureCase& c = GetParam();
  ASSERT_NE(hero, nullptr);
  // The frame the scene loaded in is over: new objects may take references.
  system->ClearBusyFlag();
  ZROOM* root = database->GetRootGroup();
  auto* gun =
      dynamic_cast<ZItemTemplateWeapon*>(root->CreateChild("Gun", "ZItemTemplateWeapon", false, true));
  ASSERT_NE(gun, nullptr);
  // The kind is set on the template before the item is created from it, so the weapon has its
  // final kind from the start.
  gun->SetType(c.kind);
  ZItem* weapon = gun->CreateItem(nullptr, ZItemTemplate::ItemTag);
  ASSERT_NE(weapon, nullptr);
  hero->AttachFirstHand(ZGEOM::RefOf(weapon));
  // Without this check a failed attachment would go unnoticed in the cases that expect
  // "UB_Command_Attack", since an empty hand gives the same gesture.
  ASSERT_EQ(hero->GetFirstHandWeapon(), weapon);
  hero->PlayCommandGesture(0);
  EXPECT_TRUE(Played(c.anim)) << c.kind;
  EXPECT_FALSE(Played(c.other)) << c.kind;
  EXPECT_TRUE(hero->IsAttackGesture());
}

// Two kinds lie inside the rifle range and two outside it, so a change at either variant shows up.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HeroGestureVariantTest,
    ::testing::Values(
        GestureCase{ZItemTemplateWeapon::Revolver, "UB_Command_Attack", "UB_Command_Attack_Rifle"},
        GestureCase{ZItemTemplateWeapon::SubMachineGun, "UB_Command_Attack_Rifle", "UB_Command_Attack"},
        GestureCase{ZItemTemplateWeapon::RocketLauncher, "UB_Command_Attack_Rifle", "UB_Command_Attack"},
        GestureCase{ZItemTemplateWeapon::Knife, "UB_Command_Attack", "UB_Command_Attack_Rifle"}));

// A grenade thrown by the scene's hero with the set's "Stand" (24 frames, 0.96 s) as its wind-up and
// its release: let go at once it leaves 9 frames after the start at the least speed; held, 9 frames
// after the last frame of the wind-up at (nearly, the frames being a little over 0.04 s) full power.
struct WindUpCase {
  bool held;
  int frame;
  float speed;
};

class HeroThrowWindUpTest : public HeroHandAnimTest, public ::testing::WithParamInterface<WindUpCase> {};

// Letting go skips the rest of the wind-up, while holding plays it to its last frame before the
// release begins. The same animation serves for both parts, and its 24 frames therefore set the
// waiting time.
TEST_P(HeroThrowWindUpTest, TheThrowWaitsForTheWindUpOnlyWhileTheButtonIsHeld) {
  const WindUpCase& c = GetParam();
  ASSERT_NE(hero, nullptr);
  system->ClearBusyFlag();
  auto* nade = dynamic_cast<ZItemTemplateWeapon*>(
      database->GetRootGroup()->CreateChild("Nade", "ZItemTemplateWeapon", false, true));
  ASSERT_NE(nade, nullptr);
  nade->SetType(ZItemTemplateWeapon::Grenade);
  ZItem* grenade = nade->CreateItem(nullptr, ZItemTemplate::ItemTag);
  ASSERT_NE(grenade, nullptr);
  hero->AttachFirstHand(ZGEOM::RefOf(grenade));
  const ZAnimRecord* stand = hero->FindAnim("Stand");
  ASSERT_NE(stand, nullptr);
  hero->SetFirePressed(c.held);
  CLWHeroThrow thrown(hero, stand, stand);
  ASSERT_TRUE(thrown.Start());
  thrown.Update(0);
  int frame = 0;
  for (int n = 1; n <= 60 && !frame; n++) {
    // Just the clock is moved; the hero was not given this action, so the explicit Update is its
    // one step per frame.
    system->SetEngineTime(system->GetEngineTime() + FrameTicks);
    thrown.Update(0);
    if (thrown.HasThrown()) frame = n;
  }
  EXPECT_EQ(frame, c.frame);
  // Within the charge of one frame over the whole charging time (wind-up and release).
  const float oneFrame =
      CLWHeroThrow::ChargeSpeed * CLWHeroThrow::FrameSeconds /
      (24.0f * CLWHeroThrow::FrameSeconds + CLWHeroThrow::ReleaseFrames * CLWHeroThrow::FrameSeconds);
  // The frame length cancels out of the tolerance, leaving ChargeSpeed divided by 24 plus the
  // release frames. With nine release frames that is 33, while the held throw leaves at frame 32,
  // so it may be about one thirty-third of the charge short of MaxSpeed.
  EXPECT_NEAR(thrown.GetLaunchVelocity().Length(), c.speed, oneFrame);
}

// The 24 frames of the wind-up count from 0, so the last is 23, and nine more give 32. That lies
// within the loop's limit of 60.
INSTANTIATE_TEST_SUITE_P(Cases, HeroThrowWindUpTest,
                         ::testing::Values(WindUpCase{false, 9, CLWHeroThrow::BaseSpeed},
                                           WindUpCase{true, 23 + 9, CLWHeroThrow::MaxSpeed}));

// Climbing out of the sewer: the hero's placement group below the root, the level's current sewer
// entrance two groups deep below "SewerSite", the hero's place "MO_Sewer_HeroPos_07" beside them.
class HeroSewerClimbTest : public LevelControllerTest {
 protected:
  // The hero stands in a group of its own at x 120, because the climb moves that group and not the
  // hero inside it. The scene must name the hero in "VanguardGround" before the level starts.
  HeroSewerClimbTest() {
    heroPlace = MakeAt("HeroPlace", "ZGROUP", {120, 0, 0}, root);
    hero = MakeAt<StandInAnimHero>("Hero", "StandInAnimHero", {}, heroPlace);
    database->GetSceneCom()->SetLongTyped("VanguardGround", s32(ZGEOM::RefOf(hero)), COMTYPE_GEOMREF);
    site = MakeAt("SewerSite", "ZGROUP", {}, root);
    ZGEOM* frame = MakeAt("SewerFrame", "ZGROUP", {}, site);
    sewer = MakeAt("Manhole07", "ZGEOM", {100, -80, 0}, frame);
    // The recorder has to get its init before StartLevel runs, so that the controller can find
    // this entrance.
    sewer->CreateEvent("LevelSewerRecorder", 0)->CallTimed(EVENT_INIT, 0, 0);
  }
  // The level started with no entrance remembered: the one nearest the hero opens.
  ZLWLevelController* StartLevel() {
    ZLWLevelController* controller = Controller("xxC02A");
    controller->CallTimed(EVENT_INIT, 0, 0);
    ZMat3 orientation;
    orientation.SetIdentity();
    // This belongs between the two events: the start event chooses the entrance, and StateNone
    // makes it look for the nearest instead of returning to a remembered one.
    controller->GetProfile()->GetSewers()->SetEntrance("C02A", ZSewerControl::StateNone, {}, orientation);
    controller->CallTimed(EVENT_START, 0, 0);
    return controller;
  }
  ZVec3 HeroPlacePosition() { return heroPlace->GetNode()->GetPos(); }
  // The sewer climb with a stand-in animation; whether it still runs after its start.
  bool Climb(bool withAnim = true) {
    CLWHeroSewerClimb climb(hero, withAnim ? ClimbAnim() : nullptr);
    return climb.Start();
  }

  // The pointer serves as an identity to compare with and must not be dereferenced, since there is
  // no animation record behind it. StandInAnimHero can take it because it just stores it.
  const ZAnimRecord* ClimbAnim() const { return reinterpret_cast<const ZAnimRecord*>(&standIn); }

  StandInAnimHero* hero = nullptr;
  ZGEOM* site = nullptr;
  ZGEOM* sewer = nullptr;
  u32 standIn = 0;
};

// The place hangs under the site, beside the frame that holds the entrance, so it has to be looked
// for above the entrance's own parent. The group takes over its position and also its orientation,
// a quarter turn about the vertical axis.
TEST_F(HeroSewerClimbTest, TheHerosGroupMovesToTheHeroPlaceBesideTheEntranceAndTheClimbPlays) {
  ZGEOM* place = MakeAt("MO_Sewer_HeroPos_07", "ZGEOM", {300, 10, -40}, site);
  ZMat3 turned;
  turned.SetIdentity();
  turned.r[0] = {0.0f, 0.0f, 1.0f};
  turned.r[2] = {-1.0f, 0.0f, 0.0f};
  place->SetMatPos(turned, place->GetNode()->GetPos());
  ASSERT_EQ(StartLevel()->GetSewerController(), sewer);
  EXPECT_FALSE(Climb()) << "the animation plays on its own";
  EXPECT_EQ(HeroPlacePosition(), (ZVec3{300, 10, -40}));
  ZMat3 mat;
  ZVec3 pos{};
  heroPlace->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR(Vec3Dot(mat.r[0], turned.r[0]), 1.0f, 1e-5f);
  ASSERT_EQ(hero->played.size(), 1u);
  EXPECT_EQ(hero->played[0], ClimbAnim());
}

// With no hero place under the site, the entrance's own position (100, -80, 0) is the fallback.
TEST_F(HeroSewerClimbTest, WithoutAHeroPlaceTheHeroComesOutAtTheEntranceItself) {
  ASSERT_EQ(StartLevel()->GetSewerController(), sewer);
  Climb();
  EXPECT_EQ(HeroPlacePosition(), (ZVec3{100, -80, 0}));
}

// The two attempts fail for different reasons: first there is no level controller, then there is
// an entrance but no animation. The group must still be at x 120 after both, so the climb has to
// check for its animation before it moves anything.
TEST_F(HeroSewerClimbTest, WithoutAnEntranceOrTheAnimationTheHeroStays) {
  MakeAt("MO_Sewer_HeroPos_07", "ZGEOM", {300, 10, -40}, site);
  EXPECT_FALSE(Climb()) << "no level controller";
  ASSERT_NE(StartLevel()->GetSewerController(), nullptr);
  EXPECT_FALSE(Climb(false));
  EXPECT_EQ(HeroPlacePosition(), (ZVec3{120, 0, 0}));
  EXPECT_TRUE(hero->played.empty());
}

}  // namespace
