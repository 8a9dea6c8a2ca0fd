// The messages the hero answers itself: a dead hero's pass-through, instant death and the
// invulnerability switch, charisma, the operate question, armour, safe zones, the dress value and
// the weapon kick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "LWBackground/zcamhelper.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/heroactiontestsupport.h"

namespace {

// An aiming helper whose precision aim and aim mode the test sets.
class KickCamHelper : public ZCamHelper {
 public:
  // Both answers come from plain members, so a kick case can choose any pairing of precision aim
  // and aim mode without a real camera state.
  bool IsPrecisionAim() override { return precision; }
  s32 GetAimMode() override { return mode; }
  bool precision = false;
  s32 mode = 0;
};

// A weapon whose template the test gives.
class KickWeapon : public ZItemWeapon {
 public:
  using ZItemWeapon::ZItemWeapon;
  // Returns null until a test sets the member, so the template has to be given before the weapon
  // is fired.
  ZItemTemplateWeapon* GetWeaponTemplate() override { return weaponTemplate; }
  ZItemTemplateWeapon* weaponTemplate = nullptr;
};

}  // namespace

// The registrations stand outside the unnamed namespace, which is closed above and opened again
// below. They let the tests create both classes by name, as Attach and MakeAt do in the kick test.
ZROUT_CLASSINFO(KickCamHelper, "KickCamHelper", "ZGEOM", 0, EVENT_MESSAGE);
ZGEOM_CLASSINFO(KickWeapon, "ZItemWeapon", 0x2F0EC1, 0);

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

class HeroMessageTest : public HeroActionTest {
 protected:
  HeroMessageTest() { hudGeom = Recorder("HudGeom2"); }
  // The invulnerability switch is shared by all players and outlives the fixture, so it is turned
  // off here; otherwise a test that sets it would protect the hero of the next one.
  ~HeroMessageTest() override { ZPlayer::GodMode() = 0.0f; }

  // The message carries a record that points at the value, not the value itself. Both are locals
  // and last only until the method returns.
  void SendPoints(float points) {
    ZMsgRecord<float> record(&points);
    Send("CharismaAdd", record.Data());
  }
  // Returns null when the item could not be made, and then the hand is left as it was.
  ZItem* HoldItem(const char* name) {
    ZItem* item = MakeAt<ZItem>(name, "ZItem", {}, root);
    if (item) hero->AttachFirstHand(ZGEOM::RefOf(item));
    return item;
  }

  LevelMessageRecorder* hudGeom = nullptr;
};

// A dead hero ------------------------------------------------------------------------------------------

class HeroDeadMessageTest : public HeroMessageTest, public testing::WithParamInterface<const char*> {};

// Only the dead flag is set, without a real death, so health, hand and charisma keep their values
// and any change must come from the message. Each message is checked against all the effects, not
// just its own.
TEST_P(HeroDeadMessageTest, ADeadHeroLeavesTheMessageToTheEnginePlayer) {
  ASSERT_NE(StartHero(), nullptr);
  ZItem* rifle = HoldItem("Rifle");
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagDead);
  const float health = hero->GetHealth();
  // This message needs its points in a record; the other two are sent bare.
  if (std::string(GetParam()) == "CharismaAdd") {
    SendPoints(10.0f);
  } else {
    Send(GetParam());
  }
  EXPECT_FLOAT_EQ(hero->GetCharisma(), 20.0f);
  EXPECT_EQ(hero->GetHideReasons(), 0u);
  EXPECT_EQ(hero->GetFirstHandItem(), rifle);
  EXPECT_FLOAT_EQ(hero->GetHealth(), health);
  EXPECT_FALSE(log.Contains("Instant death"));
}

INSTANTIATE_TEST_SUITE_P(Messages, HeroDeadMessageTest,
                         testing::Values("CharismaAdd", "EnterSafeZone", "MSG_InstantDeath"));

// Instant death ----------------------------------------------------------------------------------------

class HeroInstantDeathTest : public HeroMessageTest, public testing::WithParamInterface<bool> {};

// The log line appears in both cases, so the message is answered either way and the switch stops
// only the damage.
TEST_P(HeroInstantDeathTest, InstantDeathKillsUnlessTheInvulnerabilitySwitchIsOn) {
  ASSERT_NE(StartHero(), nullptr);
  ZPlayer::GodMode() = GetParam() ? 1.0f : 0.0f;
  const float health = hero->GetHealth();
  Send("MSG_InstantDeath");
  EXPECT_TRUE(log.Contains("Instant death"));
  if (GetParam()) {
    EXPECT_FLOAT_EQ(hero->GetHealth(), health);
    EXPECT_FALSE(hero->IsDead());
  } else {
    // The damage is twenty times the maximum health and the result is not stopped at zero: with
    // health and maximum both at 100 it would end at -1900.
    EXPECT_FLOAT_EQ(hero->GetHealth(), health - 20.0f * hero->GetMaxHealth());
    EXPECT_TRUE(hero->IsDead());
  }
}

INSTANTIATE_TEST_SUITE_P(God, HeroInstantDeathTest, testing::Bool());

// Charisma ---------------------------------------------------------------------------------------------

struct CharismaCase {
  float points;
  float expected;
};

class HeroCharismaTest : public HeroMessageTest, public testing::WithParamInterface<CharismaCase> {};

TEST_P(HeroCharismaTest, CharismaPointsAddUpToTheMaximumAndOnlyFiniteOnesCount) {
  ASSERT_NE(StartHero(), nullptr);
  SendPoints(GetParam().points);
  EXPECT_FLOAT_EQ(hero->GetCharisma(), GetParam().expected);
}

// The hero starts with 20. Adding 40 would make 60 and is held at 50; 5 gives 25, and negative
// points subtract. NaN and infinity are dropped before the sum, so infinity does not count as
// reaching the maximum.
INSTANTIATE_TEST_SUITE_P(Points, HeroCharismaTest,
                         testing::Values(CharismaCase{40.0f, 50.0f}, CharismaCase{5.0f, 25.0f},
                                         CharismaCase{-5.0f, 15.0f},
                                         CharismaCase{std::numeric_limits<float>::quiet_NaN(), 20.0f},
                                         CharismaCase{std::numeric_limits<float>::infinity(), 20.0f}));

TEST_F(HeroMessageTest, CharismaAndOperateQuestionsWithoutARecordAreIgnored) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* panel = MakeAt("Panel", "ZGEOM", {}, root);
  // None of the three values is a record: zero, a small number and a valid reference to an object.
  // They must be turned away before being read as a pointer.
  for (uword data : {uword(0), uword(40), uword(ZGEOM::RefOf(panel))}) {
    Send("CharismaAdd", data);
    Send("CanOperateObject", data);
  }
  EXPECT_FLOAT_EQ(hero->GetCharisma(), 20.0f);
}

// The operate question -----------------------------------------------------------------------------------

TEST_F(HeroMessageTest, TheOperateQuestionAnswersOneOnlyForAnActionInReach) {
  ASSERT_NE(StartHero(), nullptr);
  // The two actions stand at 99 and 150 units on different axes, so the test places the limit of
  // reach between those distances without fixing it exactly.
  CAction* near = ActionAt("Near", "ZGEOM", {99.0f, 0.0f, 0.0f}, 1);
  CAction* far = ActionAt("Far", "ZGEOM", {0.0f, 0.0f, 150.0f}, 1);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(AskCanOperate(near->GetRef()), 1u);
  EXPECT_EQ(AskCanOperate(far->GetRef()), 0u);
  // A handle of anything but an action is refused, not taken for one.
  EXPECT_EQ(AskCanOperate(ZLIST_ActionController::GetRefForPointer(hero)), 0u);
  EXPECT_EQ(AskCanOperate(0), 0u);
}

TEST_F(HeroMessageTest, ActivatingAnActionInReachRunsItForTheHeroAndOneOutOfReachNot) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* crate = MakeAt("Crate", "ZItem", {40.0f, -20.0f, 0.0f}, root);
  ZGEOM* far = MakeAt("FarCrate", "ZItem", {400.0f, 0.0f, 0.0f}, root);
  CAction* take = CAction::AttachToGeom(crate, "Take", "Take", 0, 0, 0, 0, 0);
  CAction* takeFar = CAction::AttachToGeom(far, "Take", "Take", 0, 0, 0, 0, 0);
  ASSERT_NE(take, nullptr);
  ASSERT_NE(takeFar, nullptr);
  // The two requests to be refused go first, the second with a handle that is valid but names the
  // hero instead of an action. The single entry at the end then shows that neither left a request
  // behind.
  Send("ActivateObject", takeFar->GetRef());
  Send("ActivateObject", ZLIST_ActionController::GetRefForPointer(hero));
  Send("ActivateObject", take->GetRef());
  EXPECT_EQ(hero->requests, std::vector<std::string>{"pickup Crate"});
}

// Armour, dress, safe zones ----------------------------------------------------------------------------

TEST_F(HeroMessageTest, ArmourPointsSetBothValuesAndTheHudGeomHearsFullArmour) {
  // The recorder's object becomes the owner of the HUD before the hero starts, so that what the
  // hero sends to the HUD ends up in the recorder's list.
  actionHud.owner = hudGeom->GetAttachedGeom();
  ASSERT_NE(StartHero(), nullptr);
  Send("MSG_SETARMORPOINTS", 60);
  EXPECT_EQ(hero->GetArmour(), 60);
  EXPECT_EQ(hero->GetMaxArmour(), 60);
  // The HUD is told a share of the maximum, not the points. As the message raises the maximum to
  // 60 as well, 60 of 60 arrives as 100.
  EXPECT_EQ(hudGeom->received, std::vector<std::string>{MessageText("MSG_SETARMORPOINTS", 100)});
}

TEST_F(HeroMessageTest, TheDressValueHoldsTheHerosName) {
  ASSERT_NE(StartHero(), nullptr);
  Send("StoreVanguardGlobalValues");
  const char* dress = EngineDataBase()->GetGlobalCom()->GetText("strVanguardDress");
  ASSERT_NE(dress, nullptr);
  EXPECT_STREQ(dress, "Hero");
  // The value lives in the engine's global store, which other tests share, so it is removed after
  // the check.
  EngineDataBase()->GetGlobalCom()->Remove("strVanguardDress", 0);
}

// The hidden rifle is remembered by reference while the hand is empty. Leaving the zone clears
// only the zone's own reason, so the rifle returns at once in the first half, but in the second
// only when swimming ends too.
TEST_F(HeroMessageTest, ASafeZoneHidesTheWeaponUntilTheLastReasonIsGone) {
  ASSERT_NE(StartHero(), nullptr);
  ZItem* rifle = HoldItem("Rifle");
  ASSERT_NE(rifle, nullptr);
  Send("EnterSafeZone");
  EXPECT_EQ(hero->GetHideReasons(), ZLWHERO::HideSafeZone);
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr);
  EXPECT_EQ(hero->GetHiddenItem(), ZGEOM::RefOf(rifle));
  Send("LeaveSafeZone");
  EXPECT_EQ(hero->GetHideReasons(), 0u);
  EXPECT_EQ(hero->GetFirstHandItem(), rifle);

  // Still swimming when the safe zone ends: the rifle stays away.
  hero->SetWeaponHidden(true, ZLWHERO::HideSwimming);
  Send("EnterSafeZone");
  Send("LeaveSafeZone");
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr);
  hero->SetWeaponHidden(false, ZLWHERO::HideSwimming);
  EXPECT_EQ(hero->GetFirstHandItem(), rifle);
}

// The weapon kick -------------------------------------------------------------------------------------

TEST_F(HeroMessageTest, AShotRecoilsTheHandsAndCountsForThePlayer) {
  ASSERT_NE(StartHero(), nullptr);
  hero->SetRecoil(0.2f);
  Send("WeaponFired");
  EXPECT_FLOAT_EQ(hero->GetRecoil(), 1.0f);
  u32 stats[ZOnScreenDisplay::StatCount] = {};
  actionHud.display.GetStats(stats);
  EXPECT_EQ(stats[4], 1u);
}

struct KickCase {
  bool precision;
  s32 mode;
  float recoilAngle;  // degrees; negative: no weapon in hand
  float startYaw;
  float draws[2];
  float yaw, pitch;  // expected after the kick
};

class HeroKickTest : public HeroMessageTest, public testing::WithParamInterface<KickCase> {};

// Without precision aim, and in an aim mode other than 5, the shot leaves the view as it was.
// Otherwise one strength scales both angles: the weapon's recoil angle times its damping, or a
// fixed 0.01 with an empty hand.
TEST_P(HeroKickTest, TheViewKicksByTheDrawsOnlyInPrecisionAimOrModeFive) {
  ASSERT_NE(StartHero(), nullptr);
  auto* helper = dynamic_cast<KickCamHelper*>(Attach(hero, "KickCamHelper"));
  ASSERT_NE(helper, nullptr);
  helper->precision = GetParam().precision;
  helper->mode = GetParam().mode;
  helper->SetViewYawPitch(GetParam().startYaw, 0.1f);
  // The view and its target start equal and must move by the same amount. If only the view moved,
  // it would be drawn back to the old target.
  helper->SetTargetYawPitch(GetParam().startYaw, 0.1f);
  if (GetParam().recoilAngle >= 0.0f) {
    auto* weaponTemplate = MakeAt<ZItemTemplateWeapon>("RifleTemplate", "ZItemTemplateWeapon", {}, root);
    auto* weapon = MakeAt<KickWeapon>("Rifle", "KickWeapon", {}, root);
    ASSERT_NE(weaponTemplate, nullptr);
    ASSERT_NE(weapon, nullptr);
    weaponTemplate->SetRecoilAngle(GetParam().recoilAngle);
    weapon->weaponTemplate = weaponTemplate;
    weapon->SetRecoilDamping(0.5f);
    hero->AttachFirstHand(ZGEOM::RefOf(weapon));
  }
  // The random draws are queued in the order the kick uses them, yaw first and pitch second. The
  // yaw moves by the first draw less 0.5, the pitch by the second less 0.2, each times the
  // strength.
  system->Push({GetParam().draws[0], GetParam().draws[1]});
  Send("WeaponFired");
  EXPECT_NEAR(helper->GetViewYaw(), GetParam().yaw, 1e-5f);
  EXPECT_NEAR(helper->GetTargetYaw(), GetParam().yaw, 1e-5f);
  EXPECT_NEAR(helper->GetViewPitch(), GetParam().pitch, 1e-5f);
  EXPECT_NEAR(helper->GetTargetPitch(), GetParam().pitch, 1e-5f);
}

// A 20-degree weapon damped by half kicks by 10 degrees' worth; bare hands by 0.01.
constexpr float Ten = 10.0f * Pi / 180.0f;
// Draws of 0 give -0.5 and -0.2 of the strength, so the pitch range leans upwards in value. Bare
// hands with 1.0 and 0.7 give 0.5 times 0.01, or 0.005, on both angles. In the last case 60
// degrees damped by half is 30, so the yaw goes from 3.0 to about 3.262, passes pi and becomes
// about -3.021, while a draw of 0.2 leaves the pitch alone.
INSTANTIATE_TEST_SUITE_P(
    Kicks, HeroKickTest,
    testing::Values(KickCase{true, 0, 20.0f, 0.0f, {0.0f, 0.0f}, -0.5f * Ten, 0.1f - 0.2f * Ten},
                    KickCase{true, 0, 20.0f, 0.0f, {0.999f, 0.999f}, 0.499f * Ten, 0.1f + 0.799f * Ten},
                    KickCase{false, 5, -1.0f, 0.0f, {1.0f, 0.7f}, 0.005f, 0.1f + 0.005f},
                    KickCase{false, 2, 20.0f, 0.0f, {0.0f, 0.0f}, 0.0f, 0.1f},
                    // Past half a turn the yaw comes round to the other side.
                    KickCase{
                        true, 0, 60.0f, 3.0f, {1.0f, 0.2f}, 3.0f + 0.5f * 3.0f * Ten - 2.0f * Pi, 0.1f}));

}  // namespace
