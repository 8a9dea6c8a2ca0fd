// The aiming helper's view turning: control modes, input axes, the dead view, stick and pointer
// turning with their limits and wrap, the crosshair and aim style of each pointer mode, precision
// aim, auto level, turn-to requests and the message that finds the helper.
#include "LWBackground/zcamhelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "LWBackground/lwcamera1.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

constexpr float Deg = 3.14159265f / 180.0f;

// Keeps each crosshair code in call order, so a test can check the last code, the whole sequence,
// or that nothing was sent at all.
class CrossHairDisplay : public ZOnScreenDisplay {
 public:
  void SetCrossHairMode(s32 kind) override { modes.push_back(kind); }
  std::vector<s32> modes;
};

// A HUD that shows its crosshair on the test's display, when it has one.
class CrossHairHud : public ZGameOSD {
 public:
  // Returns null while no display is set, which is how a test gets a HUD without a crosshair
  // display.
  ZOnScreenDisplay* GetDisplay() override { return display; }
  CrossHairDisplay* display = nullptr;
};

// A helper whose hero, display and game camera are set by the test.
class TestHelper : public ZCamHelper {
 public:
  using ZCamHelper::UpdatePointerMode;
  bool dead = false;
  s32 weaponKind = 0;
  bool firstPerson = false;
  CrossHairDisplay* display = nullptr;
  LWCamera1* camera = nullptr;
  CrossHairHud hud;

 protected:
  bool HeroDead() override { return dead; }
  s32 HeroWeaponKind() override { return weaponKind; }
  bool HeroFirstPerson() override { return firstPerson; }
  ZPlayerHud* Hud() override {
    // The pointer is copied on each call rather than once, so a test may change the helper's
    // display at any moment and the next Hud() call picks it up.
    hud.display = display;
    return &hud;
  }
  LWCamera1* GameCamera() override { return camera; }
};

class CamHelperTest : public SceneTest {
 protected:
  CamHelperTest() {
    // Frames last 0.1 s unless a test changes this, so a turn rate of 200 degrees per second shows
    // up as 20 degrees per frame in the expected values.
    system->SetFrameDuration(0.1f);
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
    system->SetEngineTime(now);
    system->SetConsole(&console);
  }
  // The members of this class are destroyed before the base class is torn down, so the system has
  // to let go of the console here or it would hold a dangling pointer during that teardown.
  ~CamHelperTest() override { system->SetConsole(nullptr); }
  void Attach(TestHelper& helper) {
    helper.display = &display;
    helper.camera = &camera;
  }
  // One frame of dt seconds, the clock moved on.
  void Frame(ZCamHelper& helper) {
    // The transition step runs before the update, and the clock moves only after both, so a test's
    // first frame runs at time 0. The clock has 1024 ticks per second: a 0.1 s frame adds 102
    // ticks (102.4 rounded), a 0.01 s frame adds 10.
    helper.UpdateTransition();
    helper.Update();
    now += static_cast<ZTime>(std::lround(system->GetFrameDuration() * 1024.0f));
    system->SetEngineTime(now);
  }
  ZConsole console;
  CrossHairDisplay display;
  LWCamera1 camera;
  ZTime now = 0;
};

struct ControlCase {
  const char* option;
  bool controller;
  s32 expected;
};

class ControlModeTest : public CamHelperTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlModeTest, OptionAndControllerChooseTheMode) {
  const ControlCase& c = GetParam();
  // A null option is left unset, which lets the last case check the default mode. Option and
  // controller flag must both be in place before OnInit, since the mode is read after that call.
  if (c.option) system->SetOption("LWControlMode", c.option);
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, c.controller);
  TestHelper helper;
  helper.OnInit();
  EXPECT_EQ(helper.GetControlMode(), c.expected);
}

// The letter's case does not matter. "a" gives mode 0 with a controller but mode 3 without one,
// while "b" and an unset option both give mode 1 when a controller is present.
INSTANTIATE_TEST_SUITE_P(Modes, ControlModeTest,
                         ::testing::Values(ControlCase{"a", true, 0}, ControlCase{"A", true, 0},
                                           ControlCase{"a", false, 3}, ControlCase{"b", true, 1},
                                           ControlCase{nullptr, true, 1}));

TEST_F(CamHelperTest, InputAxesScaleKeepTheFirstMoveAndFallBackWhenNotRefreshed) {
  TestHelper helper;
  Attach(helper);
  // Input values run up to 127, so 127 reads as 1.0.
  helper.PointerRight(127);
  EXPECT_FLOAT_EQ(helper.GetLookHorizontal(), 1.0f);
  helper.PointerLeft(0);  // no value: no change
  EXPECT_FLOAT_EQ(helper.GetLookHorizontal(), 1.0f);
  EXPECT_FALSE(helper.MoveForward(127));
  // The second move call before a frame returns true and changes nothing, so the 1.0 from
  // MoveForward stays. The first call returned false.
  EXPECT_TRUE(helper.MoveBackward(64));
  EXPECT_FLOAT_EQ(helper.GetMoveForward(), 1.0f);
  Frame(helper);
  // An axis value outlives the frame that used it. It is dropped only by a following frame in
  // which no input call has set it again.
  EXPECT_FLOAT_EQ(helper.GetLookHorizontal(), 1.0f);
  // Not refreshed this frame: the step reads 0.
  Frame(helper);
  EXPECT_EQ(helper.GetLookHorizontal(), 0.0f);
  EXPECT_EQ(helper.GetMoveForward(), 0.0f);
  EXPECT_EQ(helper.GetYawRate(), 0.0f);
}

TEST_F(CamHelperTest, DeadHeroViewSinksToItsFloorAndStops) {
  TestHelper helper;
  Attach(helper);
  helper.dead = true;
  // A pointer mode and a raised stick are set on purpose: the dead view must override both, giving
  // mode 0, crosshair 0 and a vertical look of 0.
  helper.SetPointerMode(3);
  helper.PointerUp(127);
  Frame(helper);
  // The view drops 30 degrees in one 0.1 s frame. At that pace it would be past -70 degrees on the
  // third frame, so the later frames check that it is held at the floor.
  EXPECT_NEAR(helper.GetViewPitch(), -30.0f * Deg, 1e-4f);
  EXPECT_EQ(helper.GetPointerMode(), 0);
  EXPECT_EQ(display.modes.back(), 0);
  EXPECT_EQ(helper.GetLookVertical(), 0.0f);
  Frame(helper);
  Frame(helper);
  Frame(helper);
  EXPECT_NEAR(helper.GetViewPitch(), -70.0f * Deg, 1e-5f);
}

struct StickCase {
  s32 value;
  bool turns;
};

class StickDeadZoneTest : public CamHelperTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickDeadZoneTest, SideStickTurnsOnlyPastItsDeadZone) {
  TestHelper helper;
  Attach(helper);
  // In this control mode the side move stick turns the view.
  helper.SetControlMode(ZCamHelper::ControlClassic);
  helper.MoveRight(GetParam().value);
  Frame(helper);
  const float side = static_cast<float>(GetParam().value) / 127.0f;
  // Moving right turns toward negative yaw. The dead zone is a threshold and is not subtracted: 39
  // gives 39/127 * 200, about 61 degrees per second, at once instead of starting again from 0.
  // Over a 0.1 s frame that is about 6.1 degrees.
  const float rate = GetParam().turns ? -side * 200.0f * Deg : 0.0f;
  EXPECT_NEAR(helper.GetYawRate(), rate, 1e-5f);
  // Target and view must move by the same amount in the same frame, so no smoothing lags between
  // them here.
  EXPECT_NEAR(helper.GetTargetYaw(), rate * 0.1f, 1e-5f);
  EXPECT_NEAR(helper.GetViewYaw(), rate * 0.1f, 1e-5f);
}

// 37/127 is just under 0.3, 39/127 just over (about 61 degrees per second).
INSTANTIATE_TEST_SUITE_P(Values, StickDeadZoneTest,
                         ::testing::Values(StickCase{37, false}, StickCase{39, true}, StickCase{-127, true}));

TEST(CamHelperAngles, YawPastPiWrapsAndHugeStepsCountAsHalfATurn) {
  EXPECT_FLOAT_EQ(ZCamHelper::WrapAngle(ZCamHelper::Pi + 0.25f), -ZCamHelper::Pi + 0.25f);
  EXPECT_FLOAT_EQ(ZCamHelper::WrapAngle(-ZCamHelper::Pi - 0.25f), ZCamHelper::Pi - 0.25f);
  // A step longer than half a turn is cut to Pi instead of being wrapped. Wrapping 3.2 would give
  // about -3.08 and reverse the direction of the turn.
  EXPECT_FLOAT_EQ(ZCamHelper::LimitStep(3.2f), ZCamHelper::Pi);
  EXPECT_FLOAT_EQ(ZCamHelper::LimitStep(-1.0f), -1.0f);
  // The distance is taken the short way across the seam at Pi: 2 * Pi - 6 is about 0.283, where
  // plain subtraction would give a size of 6.
  EXPECT_NEAR(ZCamHelper::AngleDist(-3.0f, 3.0f), 2.0f * ZCamHelper::Pi - 6.0f, 1e-5f);
  // The four yaws fall in the four quadrants, so a sign lost in the conversion would show up.
  for (float yaw : {0.5f, 2.0f, -2.5f, -0.1f})
    for (float pitch : {0.0f, 0.4f, -0.9f}) {
      float y = 0, p = 0;
      // The factor 7 makes the vector longer than a unit vector: the angles must depend on its
      // direction alone.
      ZCamHelper::DirectionToAngles(ZCamHelper::AnglesToDirection(yaw, pitch) * 7.0f, &y, &p);
      EXPECT_NEAR(y, yaw, 1e-4f) << yaw << " " << pitch;
      EXPECT_NEAR(p, pitch, 1e-4f) << yaw << " " << pitch;
    }
}

TEST_F(CamHelperTest, TurningPastPiWrapsTheTargetAndTheView) {
  TestHelper helper;
  Attach(helper);
  helper.SetControlMode(ZCamHelper::ControlClassic);
  helper.SetTargetYawPitch(3.1f, 0.0f);
  helper.SetViewYawPitch(3.1f, 0.0f);
  helper.MoveLeft(127);  // turns toward positive yaw at 200 degrees per second
  Frame(helper);
  // 3.1 plus 20 degrees (0.349) is 3.449, which is past Pi, so the result is about -2.834. Target
  // and view both start at 3.1 and both have to wrap, or they would end up a full turn apart.
  const float expected = 3.1f + 20.0f * Deg - 2.0f * ZCamHelper::Pi;
  EXPECT_NEAR(helper.GetTargetYaw(), expected, 1e-5f);
  EXPECT_NEAR(helper.GetViewYaw(), expected, 1e-5f);
}

TEST_F(CamHelperTest, PrecisionStickApproachesItsLimitWithoutOvershootAndRestartsWhenReversed) {
  TestHelper helper;
  Attach(helper);
  // Short frames make the build-up of the rate visible: 400 of them cover 4 s, enough to come
  // within 2 percent of the limit.
  system->SetFrameDuration(0.01f);
  helper.SetPrecisionAim(true);
  // The limit scales with the stick, here 64/127. std::log is the natural logarithm, so the limit
  // comes to about 0.547 radians per second.
  const float limit = 0.25f * (64.0f / 127.0f) * 10.0f / std::log(10.0f);
  float last = 0.0f;
  for (int i = 0; i < 400; i++) {
    helper.PointerRight(64);
    Frame(helper);
    // Turning right gives a negative yaw rate, so it is negated to compare a rising positive value
    // with the limit.
    const float rate = -helper.GetYawRate();
    EXPECT_GE(rate, last - 1e-6f) << i;
    EXPECT_LE(rate, limit) << i;
    last = rate;
  }
  EXPECT_NEAR(last, limit, limit * 0.02f);
  helper.PointerLeft(64);
  Frame(helper);
  // The first frame with the stick reversed drops the rate to exactly 0, so none of the old speed
  // carries over. The next frame starts building up the other way from a small value, well below
  // the limit of 0.547.
  EXPECT_EQ(helper.GetYawRate(), 0.0f);
  helper.PointerLeft(64);
  Frame(helper);
  EXPECT_GT(helper.GetYawRate(), 0.0f);
  EXPECT_LT(helper.GetYawRate(), 0.1f);
}

struct PitchCase {
  bool precision;
  s32 pointerMode;
  float low, high;  // degrees
};

class PitchLimitTest : public CamHelperTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchLimitTest, ViewPitchStaysInsideItsLimits) {
  const PitchCase& c = GetParam();
  for (bool up : {true, false}) {
    TestHelper helper;
    Attach(helper);
    helper.SetPrecisionAim(c.precision);
    // Holds the target pitch of the latest frame. The view is checked on every frame, but the
    // target only at the end, when it must sit exactly on the limit and so prove that the limit
    // was reached.
    float extreme = 0.0f;
    for (int i = 0; i < 60; i++) {
      helper.SetPointerMode(c.pointerMode);
      if (up)
        helper.PointerUp(127);
      else
        helper.PointerDown(127);
      Frame(helper);
      EXPECT_GE(helper.GetViewPitch(), c.low * Deg - 1e-5f);
      EXPECT_LE(helper.GetViewPitch(), c.high * Deg + 1e-5f);
      extreme = helper.GetTargetPitch();
    }
    EXPECT_NEAR(extreme, (up ? c.high : c.low) * Deg, 1e-5f);
  }
}

// The normal range is uneven, -70 to 60 degrees. Either precision aim or pointer mode 5 alone
// widens it to 75 degrees both ways.
INSTANTIATE_TEST_SUITE_P(Modes, PitchLimitTest,
                         ::testing::Values(PitchCase{false, 0, -70, 60}, PitchCase{true, 0, -75, 75},
                                           PitchCase{false, 5, -75, 75}));

struct CrossHairCase {
  bool precision;
  s32 pointerMode;
  bool firstPerson;
  s32 controlMode;
  // The exact codes expected on the display, in order. An empty list means that nothing may be
  // sent.
  std::vector<s32> codes;
  float gain, sensitivity;
  bool aimView;
};

class CrossHairTest : public CamHelperTest, public ::testing::WithParamInterface<CrossHairCase> {};

TEST_P(CrossHairTest, PointerModeChoosesCrossHairAndAimStyle) {
  const CrossHairCase& c = GetParam();
  TestHelper helper;
  Attach(helper);
  helper.firstPerson = c.firstPerson;
  helper.SetControlMode(c.controlMode);
  helper.SetPrecisionAim(c.precision);
  helper.SetPointerMode(c.pointerMode);
  // The step is called directly instead of through a frame, and the whole code list is compared,
  // so a code sent by one of the setters above would fail the test too.
  helper.UpdatePointerMode();
  EXPECT_EQ(display.modes, c.codes);
  EXPECT_FLOAT_EQ(helper.GetGain(), c.gain);
  EXPECT_FLOAT_EQ(helper.GetSensitivity(), c.sensitivity);
  EXPECT_EQ(camera.IsAimView(), c.aimView);
  EXPECT_EQ(camera.GetPointerMode(), c.pointerMode);
}

// With precision aim at most one code is sent, and none for mode 5. Without it a 0 comes first,
// and a second code may follow. Mode 1 adds its code only in first person or in control mode 3,
// while modes 5 and 7 add theirs without either. The same mode can differ between the two styles:
// mode 4 sends 16 with precision aim and 3 without.
INSTANTIATE_TEST_SUITE_P(Modes, CrossHairTest,
                         ::testing::Values(CrossHairCase{true, 0, false, 1, {0}, 0.3f, 0.25f, true},
                                           CrossHairCase{true, 2, false, 1, {3}, 0.3f, 0.25f, true},
                                           CrossHairCase{true, 3, false, 1, {18}, 0.3f, 0.25f, true},
                                           CrossHairCase{true, 4, false, 1, {16}, 1.0f, 0.1f, true},
                                           CrossHairCase{true, 5, false, 1, {}, 0.3f, 0.25f, true},
                                           CrossHairCase{true, 11, false, 1, {13}, 0.3f, 0.25f, true},
                                           CrossHairCase{true, 12, false, 1, {17}, 1.0f, 0.25f, true},
                                           CrossHairCase{false, 1, false, 1, {0}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 1, true, 1, {0, 1}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 1, false, 3, {0, 1}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 3, true, 1, {0, 18}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 4, true, 1, {0, 3}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 5, false, 1, {0, 5}, 0.3f, 0.35f, true},
                                           CrossHairCase{false, 7, false, 1, {0, 7}, 1.0f, 1.0f, false},
                                           CrossHairCase{false, 8, false, 1, {0}, 1.0f, 1.0f, false}));

TEST_F(CamHelperTest, AutoAimFollowsModeAndWeapon) {
  TestHelper helper;
  Attach(helper);
  helper.UpdatePointerMode();
  EXPECT_TRUE(helper.IsAutoAim());
  helper.weaponKind = 11;
  helper.UpdatePointerMode();
  EXPECT_FALSE(helper.IsAutoAim());
  // The weapon is put back first, so that only the control mode can be what turns auto aim off.
  helper.weaponKind = 0;
  helper.SetControlMode(ZCamHelper::ControlMouse);
  helper.UpdatePointerMode();
  EXPECT_FALSE(helper.IsAutoAim());
}

TEST_F(CamHelperTest, WithoutDisplayThePointerStepLeavesEverythingAlone) {
  TestHelper helper;
  helper.camera = &camera;
  // With a display, mode 5 would turn the aim view on. Here both that and the camera's pointer
  // mode have to stay as they were.
  helper.SetPointerMode(5);
  helper.UpdatePointerMode();
  EXPECT_FALSE(camera.IsAimView());
  EXPECT_EQ(camera.GetPointerMode(), 0);
}

TEST_F(CamHelperTest, PrecisionPointerModeTenKeepsAimViewOffAndCallsTheFatalHook) {
  // The hook is a plain function pointer, so its lambda cannot capture anything and the counter
  // has to be static. It is set to 0 again because a static keeps its value if the test is run
  // more than once in a process.
  static int calls = 0;
  calls = 0;
  const FatalErrorHookFn saved = FatalErrorHook;
  FatalErrorHook = [] { calls++; };
  TestHelper helper;
  Attach(helper);
  // Turned on beforehand, so that finding it off afterwards proves the step cleared it.
  camera.SetAimView(true);
  helper.SetPrecisionAim(true);
  helper.SetPointerMode(10);
  helper.UpdatePointerMode();
  FatalErrorHook = saved;
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(camera.IsAimView());
  EXPECT_TRUE(display.modes.empty());
}

TEST_F(CamHelperTest, TurnToTurnsAtItsSpeedAndAStickAfterTheGraceStopsIt) {
  TestHelper helper;
  Attach(helper);
  helper.UpdateTransition();
  // Yaw is measured from the x axis toward z, so a vector along z lies at 90 degrees. At 60
  // degrees per second each 0.1 s frame covers 6 degrees, far from arriving within this test.
  helper.TurnViewTo(ZVec3{0.0f, 0.0f, 1000.0f}, 60.0f * Deg, false);  // yaw 90 degrees
  Frame(helper);
  EXPECT_NEAR(helper.GetViewYaw(), 6.0f * Deg, 1e-4f);
  EXPECT_NEAR(helper.GetTargetYaw(), helper.GetViewYaw(), 1e-6f);
  // A move within the first 0.2 s does not stop it.
  helper.MoveForward(127);
  Frame(helper);
  EXPECT_TRUE(helper.IsTurning());
  EXPECT_NEAR(helper.GetViewYaw(), 12.0f * Deg, 1e-4f);
  const float yaw = helper.GetViewYaw();
  // The clock now stands at 204 ticks, about 0.2 s after the request. The same move that was
  // ignored a frame earlier ends the turn, and the view stays at 12 degrees without taking another
  // step.
  helper.MoveForward(127);
  Frame(helper);
  EXPECT_FALSE(helper.IsTurning());
  EXPECT_FLOAT_EQ(helper.GetViewYaw(), yaw);
}

TEST_F(CamHelperTest, TurnToEndsOnArrival) {
  TestHelper helper;
  Attach(helper);
  helper.UpdateTransition();
  // The yaw asked for is about 10/1000 = 0.01 radians, less than the 0.105 radians one frame could
  // cover. The turn must land on it without overshooting and end in that same frame.
  helper.TurnViewTo(ZVec3{1000.0f, 0.0f, 10.0f}, 60.0f * Deg, false);
  Frame(helper);
  EXPECT_FALSE(helper.IsTurning());
  EXPECT_NEAR(helper.GetViewYaw(), 0.01f, 1e-4f);
}

TEST_F(CamHelperTest, LeavingPrecisionAimWithAControllerRequestsATurn) {
  for (bool controller : {true, false}) {
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, controller);
    TestHelper helper;
    Attach(helper);
    helper.SetViewYawPitch(0.5f, 0.1f);
    helper.SetPrecisionAim(true);
    // Entering precision aim brings the target yaw to the view's yaw, so aiming starts from where
    // the view already points.
    EXPECT_NEAR(helper.GetTargetYaw(), 0.5f, 1e-6f);
    EXPECT_FALSE(helper.IsTurning());
    helper.SetPrecisionAim(false);
    EXPECT_EQ(helper.IsTurning(), controller);
    EXPECT_FALSE(helper.IsPrecisionAim());
  }
}

TEST_F(CamHelperTest, AutoLevelEasesBothPitchesOnceTheTimerRunsOutWhileMoving) {
  TestHelper helper;
  Attach(helper);
  helper.SetControlMode(ZCamHelper::ControlClassic);
  helper.SetMoving(true);
  // Eleven frames cover about 1.1 s. The 21 frames after them cover about 2.1 s, one frame more
  // than the ease needs, so both pitches have settled when they are checked.
  for (int i = 0; i < 11; i++) Frame(helper);  // the level timer runs out
  for (int i = 0; i < 21; i++) Frame(helper);  // the two-second ease
  EXPECT_NEAR(helper.GetViewPitch(), ZCamHelper::LevelPitch, 1e-4f);
  EXPECT_NEAR(helper.GetTargetPitch(), ZCamHelper::LevelPitch, 1e-4f);
}

TEST_F(CamHelperTest, AutoLevelWaitsWhileStandingOrTurning) {
  for (bool turning : {false, true}) {
    TestHelper helper;
    Attach(helper);
    helper.SetControlMode(ZCamHelper::ControlClassic);
    helper.SetMoving(turning);
    helper.UpdateTransition();
    // A turn that cannot move (speed 0) and never arrives.
    if (turning) helper.TurnViewTo(ZVec3{0.0f, 0.0f, 1000.0f}, 0.0f, false);
    // Forty frames are more than the 32 in which levelling finishes in the test above, so a pitch
    // still at exactly 0 means that levelling never began.
    for (int i = 0; i < 40; i++) Frame(helper);
    EXPECT_EQ(helper.GetViewPitch(), 0.0f) << turning;
    EXPECT_EQ(helper.GetTargetPitch(), 0.0f) << turning;
  }
}

TEST_F(CamHelperTest, NonFiniteMouseDeltasAreNoInput) {
  TestHelper helper;
  Attach(helper);
  helper.SetControlMode(ZCamHelper::ControlMouse);
  // A NaN added to an angle would stay there for good. Both axes must count as 0, and the finite
  // deltas below must then work as usual.
  helper.SetMouseDelta(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  Frame(helper);
  EXPECT_EQ(helper.GetViewYaw(), 0.0f);
  EXPECT_EQ(helper.GetViewPitch(), 0.0f);
  helper.SetMouseDelta(0.1f, -0.2f);
  Frame(helper);
  // Mouse deltas are applied directly as radians with the sign reversed. They are not scaled by
  // the frame time, which would have turned 0.1 into 0.01.
  EXPECT_NEAR(helper.GetViewYaw(), -0.1f, 1e-6f);
  EXPECT_NEAR(helper.GetViewPitch(), 0.2f, 1e-6f);
}

TEST_F(CamHelperTest, EachHelperKeepsItsOwnAutoAimAngle) {
  // Routines are deleted through their geom; here the first one is only destroyed.
  std::optional<TestHelper> first(std::in_place);
  TestHelper second;
  Attach(second);
  EXPECT_NEAR(second.GetAutoAimAngle(), 18.0f * Deg, 1e-6f);
  // One console command has to reach every living helper, not just the one created first or last.
  console.ExecuteText("AutoAimAngle 0.5");
  EXPECT_FLOAT_EQ(first->GetAutoAimAngle(), 0.5f);
  EXPECT_FLOAT_EQ(second.GetAutoAimAngle(), 0.5f);
  // The older helper goes away while the newer one lives on. The next command must still find the
  // remaining helper.
  first.reset();
  console.ExecuteText("AutoAimAngle 0.25");
  EXPECT_FLOAT_EQ(second.GetAutoAimAngle(), 0.25f);
  second.UpdatePointerMode();
  // The cone takes on the console's angle when the pointer step runs.
  EXPECT_FLOAT_EQ(second.GetAutoAimCone(), 0.25f);
}

std::vector<u8> Saved(ZCamHelper& helper) {
  ZSaveGame writer;
  // The buffer is selected before the record is written, and the same one is read back, so the
  // bytes returned are the helper's record.
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  helper.SaveRecord(&writer);
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

bool Loaded(ZCamHelper& helper, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  return helper.LoadRecord(&reader);
}

TEST_F(CamHelperTest, ASavedHelperLoadsAndSavesTheSameBytes) {
  TestHelper helper;
  Attach(helper);
  helper.SetControlMode(ZCamHelper::ControlClassic);
  // A frame with both sticks in use gives yaw and pitch values other than 0, so fields that were
  // not restored would differ from those of a new helper.
  helper.MoveRight(127);
  helper.PointerUp(127);
  Frame(helper);
  helper.SetPointerMode(5);
  helper.SetPrecisionAim(true);
  helper.TurnViewTo(ZVec3{5, 6, 7}, 1.0f, true);
  const std::vector<u8> saved = Saved(helper);

  TestHelper copy;
  ASSERT_TRUE(Loaded(copy, saved));
  EXPECT_EQ(copy.GetControlMode(), ZCamHelper::ControlClassic);
  EXPECT_FLOAT_EQ(copy.GetViewYaw(), helper.GetViewYaw());
  EXPECT_FLOAT_EQ(copy.GetTargetPitch(), helper.GetTargetPitch());
  EXPECT_EQ(copy.GetPointerMode(), 5);
  EXPECT_TRUE(copy.IsPrecisionAim());
  EXPECT_TRUE(copy.IsTurning());
  // Comparing the bytes also covers saved state that the getters above do not reach.
  EXPECT_EQ(Saved(copy), saved);

  // A record one byte short has to be refused, not accepted with its last field incomplete.
  std::vector<u8> cut(saved.begin(), saved.end() - 1);
  EXPECT_FALSE(Loaded(copy, cut));
}

TEST_F(CamHelperTest, ALoadedYawBeyondHalfATurnReadsAsPiAndABadPitchAsZero) {
  TestHelper helper;
  helper.SetTargetYawPitch(3.2f, std::numeric_limits<float>::quiet_NaN());
  helper.SetViewYawPitch(std::numeric_limits<float>::quiet_NaN(), 0.5f);
  TestHelper copy;
  ASSERT_TRUE(Loaded(copy, Saved(helper)));
  // A yaw outside the range is cut to Pi, not wrapped: wrapping 3.2 would give about -3.08. A NaN
  // yaw also reads as Pi, while the valid pitch of 0.5 passes through unchanged.
  EXPECT_FLOAT_EQ(copy.GetTargetYaw(), ZCamHelper::Pi);
  EXPECT_FLOAT_EQ(copy.GetViewYaw(), ZCamHelper::Pi);
  EXPECT_EQ(copy.GetTargetPitch(), 0.0f);
  EXPECT_FLOAT_EQ(copy.GetViewPitch(), 0.5f);
}

TEST_F(CamHelperTest, RefMessageFillsARegisteredSlotAndLeavesOtherDataAlone) {
  TestHelper helper;
  ZCamHelper* found = nullptr;
  {
    // The slot is registered only inside this block. The helper writes its own address through it
    // into found, which outlives the slot.
    ZMsgRecord<ZCamHelper*> slot(&found);
    helper.OnMessage(EngineMessageId(ZCamHelper::RefMessageName), slot.Data());
  }
  EXPECT_EQ(found, &helper);
  uword plain = 42;
  // This is the address of an ordinary variable that no record has registered, so the helper must
  // not write to it. The 42 would reveal any write.
  helper.OnMessage(EngineMessageId(ZCamHelper::RefMessageName), reinterpret_cast<uword>(&plain));
  EXPECT_EQ(plain, 42u);
}

}  // namespace
