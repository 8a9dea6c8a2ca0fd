// The hero's weapon step: reloading and chambering, firing through the hands' aim and the shot's
// target, the aim held after a shot and the precision aim at rest, with an aiming helper whose
// target and precision aim the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "LWBackground/zcamhelper.h"
#include "engine/geomsbase/zclassinfo.h"
#include "tests/lwbackground/heroitemtestsupport.h"

namespace {

// Answers both aiming questions from plain fields, so a test can switch precision aim on or off
// between two steps and know exactly where a shot should land.
class TestAimHelper : public ZCamHelper {
 public:
  bool IsPrecisionAim() override { return precision; }
  bool GetAimTargetPos(ZVec3* out) override {
    *out = target;
    return true;
  }
  bool precision = false;
  ZVec3 target{0.0f, 150.0f, 800.0f};
};

}  // namespace

ZROUT_CLASSINFO(TestAimHelper, "TestAimHelper", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

class HeroWeaponTest : public HeroItemsTest {
 protected:
  // ASSERT cannot be used in a constructor, so the pointers are only stored here and each test
  // that uses gun checks it for null first.
  HeroWeaponTest() {
    helper = static_cast<TestAimHelper*>(lw->CreateEvent("TestAimHelper", 0));
    controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
    gun = lw->GetFirstHandWeapon();
    lw->performHandActions = false;
  }
  // Overwrites whatever the fixture's rifle was given. The 30 rounds fit the clip and leave no
  // ammunition item, so AmmoOrNew has to make one before the reserve can be set.
  void Arm(s32 clip, s32 reserve, bool chambered) {
    gun->SetAmmoLeft(clip);
    controller.GetBridge()->AmmoOrNew(gun)->SetCount(reserve);
    gun->SetChambered(chambered);
  }
  // Keeps the order and any repeats, so comparing the result also catches an action requested
  // twice.
  std::vector<s32> ActionTypes() {
    std::vector<s32> types;
    for (const auto& action : lw->handActions) types.push_back(action.first);
    return types;
  }

  TestAimHelper* helper = nullptr;
  ZItemWeapon* gun = nullptr;
};

struct StepCase {
  s32 clip, reserve;
  bool chambered, fire;
  s32 running;  // the hand action that runs; -1 none
  std::vector<s32> actions;
  int cancels;
  bool fires;
};

class HeroWeaponStepTest : public HeroWeaponTest, public ::testing::WithParamInterface<StepCase> {};

// A shot shows up as an aim in progress, not as a spent round, because the step only starts the
// aim and the hands have to reach it first.
TEST_P(HeroWeaponStepTest, TheStepReloadsChambersOrFires) {
  const StepCase& c = GetParam();
  ASSERT_NE(gun, nullptr);
  Arm(c.clip, c.reserve, c.chambered);
  lw->SetFirePressed(c.fire);
  lw->runningAction = c.running;
  lw->WeaponStep();
  EXPECT_EQ(ActionTypes(), c.actions);
  EXPECT_EQ(lw->cancels, c.cancels);
  EXPECT_EQ(lw->IsAimInProgress(), c.fires);
}

constexpr s32 Reload = HANDACTION_RELOAD_R, Chamber = HANDACTION_CHAMBER_R;

// The clip holds 30. With 0 rounds and 10 in reserve the reload wins over the trigger; with 0 and
// 0 there is nothing to load, so the trigger goes through even though the weapon is not chambered.
// Firing with 5 rounds during a reload cancels it once and starts the aim in the same step.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroWeaponStepTest,
    ::testing::Values(StepCase{0, 10, false, false, -1, {Reload}, 0, false},  // an empty clip reloads
                      StepCase{0, 10, true, true, -1, {Reload}, 0, false},    // also while firing
                      StepCase{5, 10, false, true, -1, {Chamber}, 0, false},  // not chambered
                      StepCase{5, 10, true, false, -1, {Reload}, 0, false},   // topped up at rest
                      StepCase{30, 10, true, false, -1, {}, 0, false},        // a full clip rests
                      StepCase{0, 0, false, true, -1, {}, 0, true},           // empty: the trigger clicks
                      StepCase{5, 10, true, true, Reload, {}, 1, true},       // firing ends a reload
                      StepCase{5, 10, true, false, Reload, {}, 0, false},     // a reload runs on
                      StepCase{0, 10, false, false, Reload, {}, 0, false}));  // one at a time

TEST_F(HeroWeaponTest, AShotAimsFiresAtTheHelpersTargetAndHoldsTheAimASecond) {
  ASSERT_NE(gun, nullptr);
  Arm(30, 0, true);
  helper->precision = true;
  lw->now = 5.0f;
  lw->SetFirePressed(true);
  lw->WeaponStep();
  ASSERT_TRUE(lw->IsAimInProgress());
  EXPECT_EQ(lw->GetAimTime(), 5.0f);
  EXPECT_TRUE(lw->IsLinkTargetActive());
  EXPECT_EQ(gun->GetRecoilDamping(), ZLWHERO::PrecisionKickDamping);
  lw->now = 5.1f;
  // Ends the aim that the step began and restarts the aim time at 5.1, so the hold is counted from
  // the shot and not from the trigger pull at 5.0.
  lw->UpdateItemInfo();  // the hands reached the aim
  EXPECT_FALSE(lw->IsAimInProgress());
  EXPECT_EQ(lw->GetAimTime(), 5.1f);
  const ZVec3& aimed = gun->GetAimTargetRef();
  EXPECT_EQ(aimed.x, helper->target.x);
  EXPECT_EQ(aimed.y, helper->target.y);
  EXPECT_EQ(aimed.z, helper->target.z) << "nothing lies between the hero and the target";
  lw->SetFirePressed(false);
  // 6.0 is 0.9 seconds after the shot and still holds the aim; 6.2 is 1.1 seconds after it and
  // lets go, which resets the aim time to 0.
  lw->now = 6.0f;
  lw->WeaponStep();
  EXPECT_TRUE(lw->IsLinkTargetActive()) << "within a second of the shot";
  EXPECT_EQ(gun->GetState(), 0);
  lw->now = 6.2f;
  lw->WeaponStep();
  EXPECT_FALSE(lw->IsLinkTargetActive());
  EXPECT_EQ(lw->GetAimTime(), 0.0f);
}

// The target lies at z 800 and the wall spans z 400 to 420, so the aim must end on the near face
// at 400. No trigger is needed: updating the item info under precision aim already moves the aim
// target.
TEST_F(HeroWeaponTest, TheShotStopsAtTheFirstThingBetweenTheHeroAndTheTarget) {
  ASSERT_NE(gun, nullptr);
  AddTarget("Wall", {-200.0f, 0.0f, 400.0f}, {200.0f, 400.0f, 420.0f}, 16);
  helper->precision = true;
  lw->UpdateItemInfo();
  EXPECT_NEAR(gun->GetAimTargetRef().z, 400.0f, 1.0f);
}

TEST_F(HeroWeaponTest, OutsidePrecisionAimAShotHasNoKick) {
  ASSERT_NE(gun, nullptr);
  Arm(30, 0, true);
  lw->SetFirePressed(true);
  lw->WeaponStep();
  EXPECT_EQ(gun->GetRecoilDamping(), 1.0f);
}

// No shot is fired, so no hold is running and the aim drops on the first step after precision aim
// ends. The full, chambered clip keeps reloading and chambering out of the way.
TEST_F(HeroWeaponTest, AtRestOnlyPrecisionAimWithAReadyWeaponAims) {
  ASSERT_NE(gun, nullptr);
  Arm(30, 0, true);
  lw->WeaponStep();
  EXPECT_FALSE(lw->IsLinkTargetActive());
  helper->precision = true;
  lw->WeaponStep();
  EXPECT_TRUE(lw->IsLinkTargetActive());
  helper->precision = false;
  lw->WeaponStep();
  EXPECT_FALSE(lw->IsLinkTargetActive());
}

// The trigger is pressed so that the step has a reason to act; an empty hand must still neither
// queue an action nor start an aim.
TEST_F(HeroWeaponTest, NothingHappensWithAnEmptyHand) {
  lw->DetachFirstHand();
  lw->SetFirePressed(true);
  lw->WeaponStep();
  EXPECT_TRUE(lw->handActions.empty());
  EXPECT_FALSE(lw->IsAimInProgress());
}

}  // namespace
