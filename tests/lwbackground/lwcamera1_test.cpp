// The hero's game camera on a loaded scene: the hero with its aiming helper, the main camera with
// the game camera, camera boxes and walls the probes meet. The clock is set by the test and the
// camera's frame is run directly; the helper's view and pivot are set by hand before each frame.
#include "LWBackground/lwcamera1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/camerashakerecord.h"
#include "LWBackground/ccamerabox.h"
#include "LWBackground/zcamhelper.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/herotestsupport.h"

namespace {

// Hero type used by these tests, with its own type id. It adds no behaviour to ZLWHERO: the
// registration below ties the class name, the base "ZLWHERO" and the id together, and Load hands
// the same id to HeroScene to place the hero.
class CameraHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0E63;
  CameraHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWHERO(info, name, node) {}
};

}  // namespace

ZGEOM_CLASSINFO(CameraHero, "ZLWHERO", CameraHero::TypeId, 0);

namespace {

// Radians in one degree, so 90 * Deg is about 1.5708. The camera and the helper take radians,
// while the cases are written in degrees.
constexpr float Deg = 3.14159265f / 180.0f;
constexpr u32 CameraTypeId = 0x400003;  // ZCAMERA
// Seconds per frame. The system's frame duration and the clock step in Frame both come from it, so
// ten frames make one second unless a test sets another duration.
constexpr float Dt = 0.1f;
// The pivot the helper hands the camera; the view looks along +z, so the camera stands at -z.
const ZVec3 Pivot{0.0f, 200.0f, 0.0f};
// Bound size given to each box on all three axes. Taken as a half-size, a box at x = 100 reaches
// from -100 to 300 and overlaps one at the origin from -100 to 200, so a hero near the origin is
// inside both.
constexpr float BoxHalf = 200.0f;

// Describes either a camera box or a plain object for Load. The distance is written into a box's
// properties; for a plain object it is ignored.
struct BoxSpec {
  const char* name;
  ZVec3 position;
  float distance;
};

class GameCameraTest : public HeroSceneTest {
 protected:
  // The multiplayer mode lives in the system, not in the fixture. Resetting it in the destructor
  // also covers a test that a fatal assertion ended early.
  ~GameCameraTest() override { system->MultiplayerMode = 0; }

  // The scene: the boxes first (they register as they initialise), the hero with its helper, the
  // main camera with the game camera, and a second camera to carry the main camera control.
  // Further plain objects by name and position.
  void Load(const std::vector<BoxSpec>& boxes = {}, const std::vector<BoxSpec>& objects = {}) {
    // HeroScene fills both: heroIndex is needed to hang the helper on the hero's entry, and place
    // goes on to LoadHeroScene once the scene is complete.
    int place = 0, heroIndex = 0;
    SceneWriter scene = HeroScene(CameraHero::TypeId, &place, &heroIndex);
    scene[heroIndex].routines = {{"ZGEOM_ZCamHelper", 0.0f}};
    for (const BoxSpec& object : objects)
      scene[scene.Add(object.name, TestTypeStdObj)].position = object.position;
    for (const BoxSpec& box : boxes) {
      const int index = scene.Add(box.name, TestTypeStdObj);
      scene[index].position = box.position;
      scene[index].routines = {{"ZGEOM_CCameraBox", 0.0f}};
      scene[index].properties = SceneWriter::Block([&](DBLKWriter& w) {
        w.WriteFloat(box.distance);
        w.WriteGroup();
      });
    }
    const int camera = scene.Add("MainCamera", CameraTypeId);
    scene[camera].position = {0.0f, 300.0f, -800.0f};
    scene[camera].routines = {{"ZCAMERA_LWCamera1", 0.0f}};
    // The second camera gets no routine here. Tests hang on it whatever they need: the main camera
    // control, a follow camera of its own or a late camera box. It also lends its node to the
    // walls.
    scene.Add("Director", CameraTypeId);
    hero = LoadHeroScene(scene, place);
    // The frame the scene loaded in is over: routines may be made again.
    system->ClearBusyFlag();
    // A failed fatal assertion returns from Load only, so the test body would go on with whatever
    // pointers were set by then.
    ASSERT_NE(hero, nullptr) << log.text();
    helper = hero->GetCamHelper();
    game = hero->GetCamera();
    ASSERT_TRUE(helper && game) << log.text();
    // The bounds are not part of the written properties, so they are set on the loaded nodes. This
    // has to come before Activate, whose box pass runs at once and tests the hero against them.
    for (const BoxSpec& box : boxes) Find(box.name)->GetNode()->SetBoundSize({BoxHalf, BoxHalf, BoxHalf});
    now = system->GetEngineTime();
    system->SetFrameDuration(Dt);
  }
  // The main camera control on the second camera, following the hero.
  ZCAMERA_MainCameraControl* Control() {
    ZGEOM* director = Find("Director");
    auto* control = static_cast<ZCAMERA_MainCameraControl*>(director->CreateEvent("MainCameraControl", 0));
    DBLKWriter writer(nullptr, 0);
    // A property block with empty links: one geom reference, four messages and another geom
    // reference, all zero. The order must match what ReadProperties takes.
    writer.WriteGeomRef(0);
    for (int i = 0; i < 4; ++i) writer.WriteMsg(0);
    writer.WriteGeomRef(0);
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    control->ReadProperties(&reader);
    // The written buffer is released here by hand, and only after ReadProperties is done, because
    // the block and its reader were built on it.
    EngineFree(writer.GetBlock());
    director->CallEvent(EVENT_INIT, 0, 0, nullptr);
    control->SetFollowGeom(ZGEOM::RefOf(hero));
    return control;
  }
  // The control's activation message to the game camera.
  void Activate() {
    ZCAMERA_MainCameraControl* control = Control();
    // The record must stay alive for the whole ReceiveMessage call: a data word counts as a record
    // only within such a scope, as the shake tests show with a bare address.
    ZMsgRecord<ZCAMERA_MainCameraControl> record(control);
    Find("MainCamera")
        ->ReceiveMessage(EngineMessageId("MainCameraControl_ActivateCamera"), record.Data(), nullptr);
  }
  // The helper's view (yaw, pitch) and pivot, then one frame of the camera; the clock moves on.
  void Frame(float pitch = 0.0f) {
    // View and target get the same angles, so the helper has no turn left to ease and the camera
    // sees exactly this pitch. A yaw of 90 degrees looks along +z.
    helper->SetViewYawPitch(90.0f * Deg, pitch);
    helper->SetTargetYawPitch(90.0f * Deg, pitch);
    helper->UpdateTransition();
    helper->SetPivot(Pivot);
    game->OnFrameUpdate();
    // The clock moves after the camera has run, so the first Frame still runs at the time the
    // scene was loaded.
    now += ZTimeSecondsToTicks(Dt);
    system->SetEngineTime(now);
  }
  void Frames(int n, float pitch = 0.0f) {
    for (int i = 0; i < n; i++) Frame(pitch);
  }
  // The walls the probes meet, as boxes of the world.
  void Walls(std::initializer_list<std::pair<ZVec3, ZVec3>> boxes) {
    // Replaces all earlier walls. The renderer takes the object over, while the test keeps the
    // pointer to read the query masks. Load must have run, since each wall names Director's node.
    walls = new WallCollision();  // the renderer's from now on
    for (const auto& [low, high] : boxes) walls->walls.push_back({Find("Director")->GetNode(), low, high});
    renderer->SetCollisionObject(walls);
  }
  ZVec3 CameraPosition() { return game->GetPosition(); }
  float CameraToPivot() { return (CameraPosition() - Pivot).Length(); }
  void MoveHero(const ZVec3& position) {
    ZMat3 mat;
    mat.SetIdentity();
    hero->SetMatPos(mat, position);
  }
  // The camera's record as bytes. A fresh writer is used each time, so the buffer holds this one
  // record and two results can be compared directly.
  std::vector<u8> Saved() {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    game->SaveState(&writer);
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }

  ZLWHERO* hero = nullptr;
  ZCamHelper* helper = nullptr;
  LWCamera1* game = nullptr;
  // Null until Walls is called, so a test must set up walls before it reads the masks.
  WallCollision* walls = nullptr;
  ZTime now = 0;
};

// ---- Follow, probes and water ------------------------------------------------------------------

TEST_F(GameCameraTest, AWallBehindTheHeroPullsTheCameraInOnTheFrameOfTheHit) {
  Load();
  Activate();
  Frame();
  EXPECT_NEAR(CameraToPivot(), 500.0f, 1e-2f);
  // The near face stands at z = -300, between the pivot at z = 0 and the camera at z = -500. The
  // hit is therefore 300 from the pivot, the collision limit comes out 8 shorter at 292, and the
  // camera stops 5 short of the wall at 295.
  Walls({{{-1000.0f, -1000.0f, -310.0f}, {1000.0f, 1000.0f, -300.0f}}});
  // A single frame has to bring the camera from 500 to 295. If the pull were eased like a change
  // of resting distance, the camera would still stand behind the wall here.
  Frame();
  EXPECT_TRUE(game->IsHit());
  EXPECT_NEAR(game->GetNearestHit(), 300.0f, 1e-2f);
  EXPECT_NEAR(game->GetCollisionLimit(), 292.0f, 1e-2f);
  EXPECT_NEAR(CameraToPivot(), 295.0f, 1e-2f);
  EXPECT_NEAR(CameraPosition().z, -295.0f, 1e-2f);
  EXPECT_NEAR(helper->GetCameraDistance(), 295.0f, 1e-2f);
  // The hero and the probes' lines stay out of each other: every query asked for class 0x40.
  for (u32 mask : walls->masks) EXPECT_EQ(mask, LWCam::ProbeMask);
}

TEST_F(GameCameraTest, AHitNearerThanTheProbeRadiusLeavesTheCameraAtThePivotNeverInFront) {
  Load();
  Activate();
  Frame();
  // The near face is only 3 behind the pivot. Taking off the same 8 as in the wall test would give
  // -5, which would put the camera in front of the pivot, so the limit has to stop at 0.
  Walls({{{-1000.0f, -1000.0f, -6.0f}, {1000.0f, 1000.0f, -3.0f}}});
  Frames(3);
  EXPECT_EQ(game->GetCollisionLimit(), 0.0f);
  EXPECT_LE(CameraPosition().z, 0.0f);
  EXPECT_LE(game->GetOffsets().z, 0.0f);
}

TEST_F(GameCameraTest, ASwimmingHerosCameraNeverGoesBelowTheWaterPlane) {
  Load();
  Activate();
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagSwimming);
  // The height is checked on each frame because the camera eases into place. With the pivot at 200
  // and 500 behind it, a pitch of 30 degrees aims for roughly 200 - 250 = -50.
  for (int i = 0; i < 40; i++) {
    Frame(30.0f * Deg);  // looking up puts the camera low behind
    ASSERT_GE(CameraPosition().y, LWCamera1::WaterPlaneHeight) << "frame " << i;
  }
  EXPECT_EQ(game->GetWaterPlane(), LWCamera1::WaterPlaneHeight);
  hero->SetControlFlags(hero->GetControlFlags() & ~ZLWHERO::FlagSwimming);
  // With the flag cleared the same view does sink below the plane, which shows that the swimming
  // rule held the camera up and not the pitch or the distance.
  Frames(60, 30.0f * Deg);
  EXPECT_LT(CameraPosition().y, LWCamera1::WaterPlaneHeight);
}

TEST_F(GameCameraTest, TheFirstPersonViewPutsTheCameraJustBehindAndBelowThePivot) {
  Load();
  Activate();
  hero->SetFirstPersonView(true);
  // Six seconds of frames let the offsets finish easing. What remains is 15 below and 1 behind the
  // pivot, with nothing to the side.
  Frames(60);
  EXPECT_NEAR(CameraPosition().x, Pivot.x, 1e-2f);
  EXPECT_NEAR(CameraPosition().y, Pivot.y - 15.0f, 1e-2f);
  EXPECT_NEAR(CameraPosition().z, Pivot.z - 1.0f, 1e-2f);
}

TEST_F(GameCameraTest, APivotThatIsNotANumberLeavesTheCameraWhereItWas) {
  Load();
  Activate();
  Frames(2);
  const ZVec3 before = CameraPosition();
  helper->SetPivot({std::nanf(""), 0.0f, 0.0f});
  // The frame is run directly, since Frame would first put a good pivot back. The good frame
  // afterwards must return to 500, which shows that the bad value did not stay in any eased state.
  game->OnFrameUpdate();
  EXPECT_EQ(CameraPosition(), before);
  Frame();
  EXPECT_NEAR(CameraToPivot(), 500.0f, 1e-2f);
}

// ---- Aim view and zoom -------------------------------------------------------------------------

struct PitchCase {
  float pitchDegrees;
  bool walk;
  float side, up;  // added to the aim view's 20 and -15
};

class GameCameraPitchTest : public GameCameraTest, public testing::WithParamInterface<PitchCase> {};

TEST_P(GameCameraPitchTest, TheViewPitchWidensTheAimViewsSideAndUpTargets) {
  const PitchCase& c = GetParam();
  Load();
  Activate();
  // Without the modifier all control flags are cleared; with it the flag is added to those already
  // set. This comes before the frame that works out the targets.
  hero->SetControlFlags(c.walk ? hero->GetControlFlags() | ZLWHERO::FlagWalkModifier : 0u);
  game->SetAimView(true);
  Frame(c.pitchDegrees * Deg);
  // The targets are read, not the eased values, so one frame is enough.
  EXPECT_NEAR(game->GetSmoothing(LWCamera1::SmoothSide).GetTarget(), 20.0f + c.side, 1e-3f);
  EXPECT_NEAR(game->GetSmoothing(LWCamera1::SmoothUp).GetTarget(), -15.0f + c.up, 1e-3f);
}

// At 30 degrees the pitch is 0.5236 radians. Looking down, the side gains 12 times that, 6.283,
// and the up value 10 times, or 5 when walking. Looking up, the side gains 10 times and the up
// value 20 times, or 40 when walking. Half a degree adds nothing at all, although 20 times it
// would be 0.17, so small pitches are ignored.
INSTANTIATE_TEST_SUITE_P(Pitches, GameCameraPitchTest,
                         testing::Values(PitchCase{-30.0f, false, 6.2831855f, 5.2359877f},
                                         PitchCase{-30.0f, true, 6.2831855f, 2.6179938f},
                                         PitchCase{30.0f, false, 5.2359877f, 10.471975f},
                                         PitchCase{30.0f, true, 5.2359877f, 20.943951f},
                                         PitchCase{0.5f, false, 0.0f, 0.0f}));

struct ScopeCase {
  bool multiplayer;
  bool heroHidden;
};

class GameCameraScopeTest : public GameCameraTest, public testing::WithParamInterface<ScopeCase> {};

TEST_P(GameCameraScopeTest, TheScopeComesCloseNarrowsAndZoomsAndHidesTheHeroOnlyInSinglePlayer) {
  Load();
  Activate();
  // Mode and pointer are set before the aim view, because the aim distance, the target angle and
  // the hidden hero are checked right after SetAimView, before a frame has run.
  system->MultiplayerMode = GetParam().multiplayer ? 1 : 0;
  game->SetPointerMode(4);
  game->SetAimView(true);
  EXPECT_EQ(game->GetAimDistance(), 2.0f);
  EXPECT_FLOAT_EQ(game->GetTargetViewAngle(), LWCamera1::ScopeMaxAngle);
  EXPECT_EQ(hero->GetNode()->Has(ZBaseGeom::Hidden), GetParam().heroHidden);
  Frames(60);
  EXPECT_FALSE(game->IsEntering());
  // Once settled the camera stands 2 behind the pivot and 10 off it at a right angle, so its
  // distance is the square root of 4 + 100, about 10.2.
  EXPECT_NEAR(CameraToPivot(), std::hypot(2.0f, 10.0f), 1e-2f);
  EXPECT_NEAR(game->GetViewAngle(), LWCamera1::ScopeMaxAngle, 1e-4f);
  game->ZoomInStep();
  EXPECT_NEAR(game->GetTargetViewAngle(), 22.0f * Deg, 1e-5f);
  // Held: 30 degrees a second, 3 a frame, down to 4 degrees.
  game->ZoomIn();
  // The held zoom works from the current angle of 24 degrees, not from the target of 22 the step
  // has just set: 24 - 3 = 21. Ten more calls would pass zero, so both the angle and its target
  // have to stop at 4.
  EXPECT_NEAR(game->GetViewAngle(), 21.0f * Deg, 1e-5f);
  for (int i = 0; i < 10; i++) game->ZoomIn();
  EXPECT_NEAR(game->GetViewAngle(), 4.0f * Deg, 1e-6f);
  EXPECT_NEAR(game->GetTargetViewAngle(), 4.0f * Deg, 1e-6f);
  game->ZoomInStep();
  EXPECT_NEAR(game->GetTargetViewAngle(), 4.0f * Deg, 1e-6f);
  // Twenty steps of 2 degrees from 4 would reach 44. The target stops at 24, the angle the scope
  // opened with.
  for (int i = 0; i < 20; i++) game->ZoomOutStep();
  EXPECT_NEAR(game->GetTargetViewAngle(), 24.0f * Deg, 1e-5f);
  // Leaving the aim view shows the hero again.
  game->SetAimView(false);
  EXPECT_FALSE(hero->GetNode()->Has(ZBaseGeom::Hidden));
}

INSTANTIATE_TEST_SUITE_P(Players, GameCameraScopeTest,
                         testing::Values(ScopeCase{false, true}, ScopeCase{true, false}),
                         [](const auto& info) {
                           return std::string(info.param.multiplayer ? "Multi" : "Single");
                         });

struct TurnCase {
  s32 pointerMode;
  bool turns;
};

class GameCameraTurnTest : public GameCameraTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(GameCameraTurnTest, EnteringTheAimViewTurnsTheHelperTowardTheAimPointUnlessOnAMountedGun) {
  Load();
  Activate();
  Frame();
  EXPECT_FALSE(helper->IsTurning());
  // The aim point lies along +x while the view looks along +z, so there is a quarter turn to make.
  // With a point straight ahead, IsTurning could not tell the pointer modes apart.
  game->SetAimPoint({1000.0f, 200.0f, 0.0f});
  game->SetPointerMode(GetParam().pointerMode);
  game->SetAimView(true);
  EXPECT_TRUE(game->IsEntering());
  // Run without Frame, so the helper's view stays as the first frame left it and the clock does
  // not move.
  game->OnFrameUpdate();
  EXPECT_EQ(helper->IsTurning(), GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(PointerModes, GameCameraTurnTest,
                         testing::Values(TurnCase{0, true}, TurnCase{4, true}, TurnCase{5, false}));

// ---- Activation, quality and view angle --------------------------------------------------------

TEST_F(GameCameraTest, ActivationResetsTheHelperAndAppliesAFullBoxPassAtOnce) {
  // The hero stands in both boxes and the smaller distance wins, so activation must give 150
  // straight away. No frame runs in this test, so nothing could have eased there.
  Load({{"Wide", {0.0f, 0.0f, 0.0f}, 300.0f}, {"Narrow", {100.0f, 0.0f, 0.0f}, 150.0f}});
  // A pitch other than zero, so the reset to zero on activation can be seen.
  helper->SetViewYawPitch(10.0f * Deg, 20.0f * Deg);
  Activate();
  EXPECT_TRUE(game->IsActive());
  EXPECT_EQ(game->GetTarget(), hero);
  EXPECT_EQ(helper->GetViewPitch(), 0.0f);
  EXPECT_EQ(game->GetRestingDistance(), 150.0f);
  EXPECT_EQ(game->GetOffsets().z, -150.0f);
  EXPECT_EQ(game->GetDistance(), 150.0f);
}

TEST_F(GameCameraTest, AnActivationAfterALoadKeepsTheHelpersViewAndTheCollisionLimit) {
  Load();
  Activate();
  Walls({{{-1000.0f, -1000.0f, -310.0f}, {1000.0f, 1000.0f, -300.0f}}});
  Frames(3);
  helper->SetViewYawPitch(0.0f, 20.0f * Deg);
  // PostLoad marks the camera for a new start, and the next activation uses the mark up. In that
  // one activation the helper's pitch and the limit of 292 survive, where an ordinary activation
  // would set the pitch to zero.
  game->PostLoad(0);
  EXPECT_TRUE(game->IsReinitPending());
  Activate();
  EXPECT_FALSE(game->IsReinitPending());
  EXPECT_NEAR(helper->GetViewPitch(), 20.0f * Deg, 1e-6f);
  EXPECT_NEAR(game->GetCollisionLimit(), 292.0f, 1e-2f);
  // The box pass still runs at once: without boxes the camera rests at 500.
  EXPECT_EQ(game->GetDistance(), 500.0f);
}

struct QualityCase {
  const char* className;
  float quality;
};

class CameraQualityTest : public GameCameraTest, public testing::WithParamInterface<QualityCase> {};

TEST_P(CameraQualityTest, AnswersTheQualityRequest) {
  Load();
  ZGEOM* camera = Find("Director");
  // The routine goes on Director, which has no other one, so the answer can only come from the
  // class under test.
  ASSERT_NE(camera->CreateEvent(GetParam().className, 0), nullptr);
  camera->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // The request carries the address of this float and the camera writes into it. Starting at -1
  // keeps an unanswered request from passing as the follow camera's 0.
  float answer = -1.0f;
  ZMsgRecord<float> record(&answer);
  camera->ReceiveMessage(EngineMessageId("Camera_RequestQuality"), record.Data(), nullptr);
  EXPECT_EQ(answer, GetParam().quality);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraQualityTest,
                         testing::Values(QualityCase{"ZCAMERA_LWCamera1", 5001.0f},
                                         QualityCase{"ZCAMERA_LWCam", 0.0f}));

struct AngleCase {
  const char* name;
  bool wideScreen;
  bool threeScreens;
  float angle;
};

class DefaultViewAngleTest : public GameCameraTest, public testing::WithParamInterface<AngleCase> {
 protected:
  DefaultViewAngleTest() { system->InstallConfiguration(&configuration); }
  // The configuration is taken out of the system here, before the member itself is destroyed, so
  // the system is not left with a dangling pointer.
  ~DefaultViewAngleTest() override { system->InstallConfiguration(nullptr); }
  CConfiguration configuration;
};

TEST_P(DefaultViewAngleTest, ComesFromTheUsersAndTheWindowsSettings) {
  const AngleCase& c = GetParam();
  // Both settings come before Load, because the default view angle is expected to be right as soon
  // as the scene is loaded, without a frame.
  configuration.SetWideScreen(c.wideScreen);
  window->SetSplitFlag(c.threeScreens);
  Load();
  EXPECT_FLOAT_EQ(game->GetDefaultViewAngle(), c.angle);
  EXPECT_FLOAT_EQ(game->GetTargetViewAngle(), c.angle);
  EXPECT_EQ(window->GetWideFlag() != 0, c.wideScreen);
  // Out of the aim view the camera's own view angle eases to it.
  Activate();
  Frames(40);
  EXPECT_NEAR(static_cast<ZCAMERA*>(Find("MainCamera"))->GetFov(), c.angle, 1e-4f);
}

// In degrees the angles are 81 for a wide screen, 127 for three screens and 67 otherwise. With
// both settings on the result is 81, so the wide screen is asked first.
INSTANTIATE_TEST_SUITE_P(Settings, DefaultViewAngleTest,
                         testing::Values(AngleCase{"Wide", true, false, 1.4137168f},
                                         AngleCase{"WideOverThree", true, true, 1.4137168f},
                                         AngleCase{"ThreeScreens", false, true, 2.2165682f},
                                         AngleCase{"Narrow", false, false, 1.1693706f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Camera boxes ------------------------------------------------------------------------------

TEST_F(GameCameraTest, OverlappingBoxesRestAtTheSmallerDistanceAndLeavingThemAt500AfterTheNextPass) {
  Load({{"Wide", {0.0f, 0.0f, 0.0f}, 300.0f}, {"Narrow", {100.0f, 0.0f, 0.0f}, 150.0f}});
  Activate();
  Frames(3);  // a whole pass: two boxes and its end
  EXPECT_EQ(game->GetRestingDistance(), 150.0f);
  // Far outside both boxes, whose bounds end at 300 along x, so only the resting distance used
  // without a box is left.
  MoveHero({5000.0f, 0.0f, 0.0f});
  // The pass under way may still have held the hero; the next complete one (n + 1 frames) did not.
  Frames(3);
  Frames(3);
  EXPECT_EQ(game->GetRestingDistance(), 500.0f);
}

TEST_F(GameCameraTest, ANewRestingDistanceIsEasedOverThreeSeconds) {
  Load({{"Room", {0.0f, 0.0f, 0.0f}, 300.0f}});
  // Activation takes the box result at once, so the hero starts outside to fix the distance at
  // 500. Only the later move into the box gives something to ease.
  MoveHero({5000.0f, 0.0f, 0.0f});
  Activate();
  EXPECT_EQ(game->GetDistance(), 500.0f);
  MoveHero({0.0f, 0.0f, 0.0f});
  Frames(2);
  Frame();  // the pass ends: rest at 300
  EXPECT_EQ(game->GetRestingDistance(), 300.0f);
  EXPECT_EQ(game->GetSmoothingTime(), LWCamera1::DriftSmoothing);
  // Together with the frame that ended the pass this makes 15 frames of 0.1 s, half of the three
  // seconds. The bounds of 310 and 490 show that the distance has neither jumped nor arrived; 20
  // frames more take it past the end.
  Frames(14);  // 1.5 seconds
  EXPECT_GT(game->GetDistance(), 310.0f);
  EXPECT_LT(game->GetDistance(), 490.0f);
  Frames(20);
  EXPECT_NEAR(game->GetDistance(), 300.0f, 1e-3f);
}

TEST_F(GameCameraTest, ADeletedBoxIsSkipped) {
  Load({{"Wide", {0.0f, 0.0f, 0.0f}, 300.0f}, {"Narrow", {100.0f, 0.0f, 0.0f}, 150.0f}});
  Activate();
  Find("Narrow")->GetNode()->Delete();
  // Six frames cover the pass under way and a complete one after it. The deleted box must drop out
  // without an error, leaving the 300 of the other.
  Frames(6);
  EXPECT_EQ(game->GetRestingDistance(), 300.0f);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(GameCameraTest, BoxesAreHiddenByTheCameraAndABoxAddedLaterCountsFromTheNextPass) {
  Load({{"Wide", {0.0f, 0.0f, 0.0f}, 300.0f}});
  ZLIST* list = CCameraBox::FindList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetMemberCount(), 1);
  Activate();
  EXPECT_TRUE(Find("Wide")->GetNode()->Has(ZBaseGeom::Hidden));
  Frames(2);
  EXPECT_EQ(game->GetRestingDistance(), 300.0f);
  // A box made while the scene runs, around the hero.
  ZGEOM* later = Find("Director");
  auto* box = static_cast<CCameraBox*>(later->CreateEvent("ZGEOM_CCameraBox", 0));
  ASSERT_NE(box, nullptr);
  box->SetDistance(120.0f);
  later->GetNode()->SetBoundSize({BoxHalf, BoxHalf, BoxHalf});
  // Registering only adds the box to the list, so the resting distance stays at 300 until a pass
  // has met it. Its distance and bounds are set first and are ready by then.
  box->Register();
  EXPECT_EQ(list->GetMemberCount(), 2);
  EXPECT_EQ(game->GetRestingDistance(), 300.0f);
  Frames(6);  // the pass under way meets it; the next one starts with its result
  EXPECT_EQ(game->GetRestingDistance(), 120.0f);
}

TEST_F(GameCameraTest, WithoutABoxListTheCameraRestsAt500) {
  Load();
  EXPECT_EQ(CCameraBox::FindList(), nullptr);
  Activate();
  Frames(3);
  EXPECT_EQ(game->GetRestingDistance(), 500.0f);
}

// ---- Saved record ------------------------------------------------------------------------------

TEST_F(GameCameraTest, SaveLoadSaveIsByteIdentical) {
  Load({{"Wide", {0.0f, 0.0f, 0.0f}, 300.0f}});
  Activate();
  Walls({{{-1000.0f, -1000.0f, -310.0f}, {1000.0f, 1000.0f, -300.0f}}});
  game->SetPointerMode(4);
  game->SetAimView(true);
  Frames(5, -10.0f * Deg);
  const std::vector<u8> first = Saved();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, first);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // The live state is moved away from the saved one on purpose. Without this the second save would
  // match even if LoadState restored nothing.
  game->SetAimView(false);
  Frames(5);
  ASSERT_TRUE(game->LoadState(&reader));
  EXPECT_EQ(Saved(), first);
  EXPECT_TRUE(game->IsAimView());
  EXPECT_EQ(game->GetTarget(), hero);
}

// ---- The follow camera on its own --------------------------------------------------------------

TEST_F(GameCameraTest, TheFollowCameraOnItsOwnProbesOneCornerAFrameWithTheCentre) {
  Load();
  ZGEOM* camera = Find("Director");
  auto* follow = static_cast<LWCam*>(camera->CreateEvent("ZCAMERA_LWCam", 0));
  ASSERT_NE(follow, nullptr);
  camera->CallEvent(EVENT_INIT, 0, 0, nullptr);
  ZCAMERA_MainCameraControl* control = Control();
  ZMsgRecord<ZCAMERA_MainCameraControl> record(control);
  camera->ReceiveMessage(EngineMessageId("MainCameraControl_ActivateCamera"), record.Data(), nullptr);
  EXPECT_TRUE(follow->GetRegistrations() & EVENT_FRAME) << "an active camera follows its target every frame";
  ZMat3 mat;
  mat.SetIdentity();
  // The camera starts behind the wall at z = -300, so the centre probe has to cross it.
  camera->SetRootTM(mat, {0.0f, 245.0f, -500.0f});
  Walls({{{-1000.0f, -1000.0f, -310.0f}, {1000.0f, 1000.0f, -300.0f}}});
  // The corner due next after each frame: the first frame moves on to 2, and after 4 the count
  // wraps to 1. Each frame may ask just two queries, the centre and one corner.
  const s32 corners[] = {2, 3, 4, 1, 2};
  for (s32 next : corners) {
    const size_t asked = walls->masks.size();
    follow->OnFrameUpdate();
    EXPECT_EQ(walls->masks.size() - asked, 2u);
    EXPECT_EQ(follow->GetNextCorner(), next);
  }
  // The pivot stands 45 above the hero; the centre's hit pulled the camera to the wall.
  EXPECT_NEAR(follow->GetPivot().y, helper->GetPivot().y + 45.0f, 1e-3f);
  EXPECT_TRUE(follow->IsHit());
  // This camera stops on the wall itself, where the game camera would stay 5 in front of it.
  EXPECT_NEAR(follow->GetPosition().z, -300.0f, 1e-2f);
}

}  // namespace

// ---- Shake -------------------------------------------------------------------------------------

ZVec3 WorldPosition(ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 position{};
  geom->GetWorldMatPos(&mat, &position);
  return position;
}

class GameCameraShakeTest : public GameCameraTest {
 protected:
  // "msgShakeCamera" to the main camera from a source at the distance beside the hero.
  void Shake(float distance, float amplitude, float radius) {
    // The source is moved along x only, so its distance from the hero is exactly the number given.
    CameraShakeRecord shake{amplitude, WorldPosition(hero) + ZVec3{distance, 0.0f, 0.0f}, radius};
    ZMsgRecord<CameraShakeRecord> record(&shake);
    SendShake(record.Data());
  }
  // Takes the bare data word, so a test can also send something that is not a live record.
  void SendShake(uword data) {
    Find("MainCamera")->ReceiveMessage(EngineMessageId("msgShakeCamera"), data, nullptr);
  }
  // One shake step on a still position: the height it adds.
  float Lift() {
    ZVec3 position{};
    game->StepShake(&position);
    return position.y;
  }
};

struct ShakeCase {
  const char* name;
  float distance, amplitude, radius;
  float strength;  // 0: no shake
};

class GameCameraShakeReachTest : public GameCameraShakeTest, public testing::WithParamInterface<ShakeCase> {};

TEST_P(GameCameraShakeReachTest, ShakesWithinTheRadiusWeakerFartherAway) {
  const ShakeCase& c = GetParam();
  Load();
  Activate();
  Shake(c.distance, c.amplitude, c.radius);
  EXPECT_EQ(game->GetShakeTime(), c.strength != 0.0f ? LWCamera1::ShakeSeconds : 0.0f);
  EXPECT_NEAR(game->GetShakeAmplitude(), c.strength, 1e-4f);
  if (c.strength != 0.0f) EXPECT_NEAR(game->GetShakeDelay(), 0.05f + c.distance * 0.00005f, 1e-5f);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

// A radius of zero means a reach of 4000: 3999 still shakes at about a tenth of the amplitude and
// 4000 no longer does. A given radius takes its place, so 1500 is out of reach at 1000. Close by,
// the amplitude arrives whole, and a NaN amplitude or position starts nothing.
INSTANTIATE_TEST_SUITE_P(Shakes, GameCameraShakeReachTest,
                         testing::Values(ShakeCase{"RadiusZeroJustInside", 3999.0f, 1.0f, 0.0f, 0.1000288f},
                                         ShakeCase{"RadiusZeroAtTheEdge", 4000.0f, 1.0f, 0.0f, 0.0f},
                                         ShakeCase{"CloseIsFull", 200.0f, 2.0f, 0.0f, 2.0f},
                                         ShakeCase{"TenthAtTheRadius", 999.99f, 1.0f, 1000.0f, 0.1000017f},
                                         ShakeCase{"GivenRadiusLimits", 1500.0f, 1.0f, 1000.0f, 0.0f},
                                         ShakeCase{"AmplitudeNotANumber", 100.0f, NaN, 0.0f, 0.0f},
                                         ShakeCase{"SourceNotANumber", NaN, 1.0f, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameCameraShakeTest, AnyDataWordThatIsNoShakeRecordShakesNothing) {
  Load();
  Activate();
  CameraShakeRecord shake{1.0f, WorldPosition(hero), 0.0f};
  // The address points at a good record, yet it must be refused because no ZMsgRecord is alive
  // around it. The camera cannot tell a good address from 12345 in any other way.
  SendShake(uword(&shake));  // a record's address outside a record scope
  SendShake(12345);
  EXPECT_EQ(game->GetShakeTime(), 0.0f);
}

TEST_F(GameCameraShakeTest, AWeakerSecondShakeKeepsTheAmplitudeAndRestartsTheTime) {
  Load();
  Activate();
  system->SetFrameDuration(0.01f);
  Shake(200.0f, 2.0f, 0.0f);
  for (int i = 0; i < 10; i++) Lift();
  EXPECT_LT(game->GetShakeTime(), LWCamera1::ShakeSeconds);
  // Read after the ten steps, so the weaker shake is compared with what is left by then and not
  // with the 2 it began with.
  const float amplitude = game->GetShakeAmplitude();
  Shake(200.0f, 0.1f, 0.0f);
  EXPECT_EQ(game->GetShakeTime(), LWCamera1::ShakeSeconds);
  EXPECT_EQ(game->GetShakeAmplitude(), amplitude);
  Shake(200.0f, 3.0f, 0.0f);
  EXPECT_EQ(game->GetShakeAmplitude(), 3.0f);
}

TEST_F(GameCameraShakeTest, TheHeightFlipsEvery30To45MsAndHalvesOnEverySecondFlipAfterTheDelay) {
  Load();
  Activate();
  // A fixed seed makes the random flip times and heights the same on each run.
  system->SeedRandom(7, __FILE__, __LINE__);
  constexpr float Step = 0.001f;
  system->SetFrameDuration(Step);
  Shake(1000.0f, 1.0f, 0.0f);
  // 0.05 + 1000 x 0.00005 = 0.1 s of stillness.
  int step = 0;
  while (Lift() == 0.0f && step < 1000) step++;
  // The loop above ends at the first step that lifts, so step counts the still ones: about 100 of
  // 1 ms. Its limit of 1000 keeps a shake that never starts from hanging the test.
  EXPECT_NEAR(step * Step, 0.1f, 2.5f * Step);
  float expected = game->GetShakeAmplitude();  // the magnitude of the lift's factor
  EXPECT_NEAR(expected, 0.4641589f, 1e-5f);    // (1000 / 500)^(-ln 10 / ln 8)
  float lift = Lift();
  int lastFlip = step, flips = 0;
  for (step++; game->GetShakeTime() > 0.0f; step++) {
    // The height changes at random between 50 and 75 times the current strength, so only a range
    // can be checked. At 0.464 that is about 23 to 35 units.
    ASSERT_GE(std::fabs(lift), 50.0f * expected - 1e-3f) << "step " << step;
    ASSERT_LE(std::fabs(lift), 75.0f * expected + 1e-3f) << "step " << step;
    const float next = Lift();
    if ((next > 0.0f) != (lift > 0.0f)) {
      const float since = (step - lastFlip) * Step;
      EXPECT_GE(since, 0.030f - 1e-4f) << "flip " << flips;
      // A flip is noticed only at the end of a step, hence the 2.5 steps of slack on the upper
      // bound.
      EXPECT_LE(since, 0.045f + 2.5f * Step) << "flip " << flips;
      if (next > 0.0f) expected *= 0.5f;  // a flip up halves
      lastFlip = step, flips++;
    }
    lift = next;
  }
  // 0.8 s of flips every 30-45 ms.
  EXPECT_GE(flips, 17);
  EXPECT_LE(flips, 27);
  EXPECT_EQ(Lift(), 0.0f);
}

TEST_F(GameCameraShakeTest, TheFrameLiftsThePlacedCamera) {
  Load();
  Activate();
  // Four seconds let the camera settle, so any later change in height comes from the shake alone.
  Frames(40);
  const float still = CameraPosition().y;
  Shake(0.0f, 1.0f, 0.0f);
  Frame();  // the 0.05 s delay runs out within the 0.1 s frame
  EXPECT_NEAR(CameraPosition().y, still, 1e-3f);
  Frame();
  EXPECT_GE(CameraPosition().y - still, 50.0f - 1e-2f);
  EXPECT_LE(CameraPosition().y - still, 75.0f + 1e-2f);
}

TEST_F(GameCameraShakeTest, AShakingCameraSavesLoadsAndSavesAlike) {
  Load();
  Activate();
  Shake(600.0f, 1.5f, 0.0f);
  // 0.3 s in, the delay of 0.05 + 600 x 0.00005 = 0.08 s is over and the shake is still running,
  // so the record holds a shake in progress.
  Frames(3);
  const std::vector<u8> first = Saved();
  const float amplitude = game->GetShakeAmplitude(), time = game->GetShakeTime();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, first);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  Frames(20);  // the shake runs out
  ASSERT_TRUE(game->LoadState(&reader));
  EXPECT_EQ(Saved(), first);
  EXPECT_EQ(game->GetShakeAmplitude(), amplitude);
  EXPECT_EQ(game->GetShakeTime(), time);
}

// ---- Test camera -------------------------------------------------------------------------------

class TestCameraTest : public GameCameraTest {
 protected:
  // The console takes the commands registered from now on.
  TestCameraTest() : console(std::make_unique<ZConsole>()) { system->SetConsole(console.get()); }
  // Detached before the member is destroyed, so the system does not keep a pointer to a console
  // that is gone.
  ~TestCameraTest() override { system->SetConsole(nullptr); }
  // The scene with two crates; the list "TestCamList" names them when asked.
  void LoadWithCrates(bool listed) {
    Load({}, {{"Crate1", {1000.0f, 0.0f, 0.0f}, 0.0f}, {"Crate2", {0.0f, 0.0f, 1000.0f}, 0.0f}});
    if (!listed) return;
    ZROOM* root = EngineDataBase()->GetRootGroup();
    auto* list = dynamic_cast<ZLIST*>(root->CreateChild("TestCamList", "ZLIST", false, true));
    ASSERT_NE(list, nullptr);
    // The list is made after the scene was loaded, so its start-up is done by hand: PreInit, the
    // flag on its node, then EVENT_INIT. Only after that are the crates added.
    list->PreInit();
    list->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    list->CallEvent(EVENT_INIT, 0, 0, nullptr);
    list->AddGeom(Find("Crate1"));
    list->AddGeom(Find("Crate2"));
  }
  // The point the camera orbits: 50 above the geom.
  ZVec3 Orbited(ZGEOM* geom) { return WorldPosition(geom) + ZVec3{0.0f, LWCamera1::TestCamHeight, 0.0f}; }
  // The camera looks along its z axis (the first row).
  ZVec3 LookDirection() {
    ZMat3 mat;
    ZVec3 position{};
    Find("MainCamera")->GetWorldMatPos(&mat, &position);
    return mat.r[0];
  }

  std::unique_ptr<ZConsole> console;
};

TEST_F(TestCameraTest, TheConsoleSwitchOrbitsTheOwnTargetWithNothingElseListed) {
  LoadWithCrates(false);
  Activate();
  system->ExecuteConsoleLine("TestCam 1");
  ASSERT_TRUE(game->IsTestCam());
  // Stepping on with no list to walk has to come back to the hero.
  game->NextTestCamTarget();
  Frame();
  EXPECT_EQ(game->GetTestTarget(), hero);
  const ZVec3 toPivot = Orbited(hero) - CameraPosition();
  EXPECT_NEAR(toPivot.Length(), 500.0f, 1e-2f);
  ZVec3 direction = toPivot;
  direction.NormalizeUnlessZero();
  EXPECT_NEAR((LookDirection() - direction).Length(), 0.0f, 1e-4f);
  system->ExecuteConsoleLine("TestCam 0");
  EXPECT_FALSE(game->IsTestCam());
}

struct TestCamDistanceCase {
  bool forward;
  float limit;
};

class TestCameraDistanceTest : public TestCameraTest,
                               public testing::WithParamInterface<TestCamDistanceCase> {};

TEST_P(TestCameraDistanceTest, TheDistanceStaysWithin100To2000) {
  Load();
  Activate();
  game->SetTestCam(true);
  if (GetParam().forward)
    helper->MoveForward(127);
  else
    helper->MoveBackward(127);
  // 15 units a frame from 500.
  for (int i = 0; i < 150; i++) {
    Frame();
    const float distance = (Orbited(hero) - CameraPosition()).Length();
    ASSERT_GE(distance, LWCamera1::TestCamNearest - 1e-2f) << "frame " << i;
    ASSERT_LE(distance, LWCamera1::TestCamFarthest + 1e-1f) << "frame " << i;
  }
  EXPECT_NEAR((Orbited(hero) - CameraPosition()).Length(), GetParam().limit, 1e-1f);
}

INSTANTIATE_TEST_SUITE_P(Directions, TestCameraDistanceTest,
                         testing::Values(TestCamDistanceCase{true, 100.0f},
                                         TestCamDistanceCase{false, 2000.0f}));

TEST_F(TestCameraTest, NextTargetWalksTheListWrapsAndSkipsWhatIsGone) {
  LoadWithCrates(true);
  Activate();
  game->SetTestCam(true);
  const int count = game->GetTestCount();
  ASSERT_GE(count, 3);  // the characters, the two crates, the own target
  std::vector<ZGEOM*> seen;
  // Notes each entry and then steps on. After count steps the walk has wrapped, so the current
  // entry is 0 again and the hero, the camera's own target, was the last one seen.
  for (int i = 0; i < count; i++) {
    seen.push_back(game->GetTestTarget());
    game->NextTestCamTarget();
  }
  EXPECT_EQ(game->GetTestEntry(), 0);
  EXPECT_EQ(seen.back(), hero);
  const auto crate1 = std::find(seen.begin(), seen.end(), Find("Crate1"));
  ASSERT_NE(crate1, seen.end());
  EXPECT_EQ(*(crate1 + 1), Find("Crate2"));
  // The camera orbits whichever entry is current.
  while (game->GetTestTarget() != Find("Crate1")) game->NextTestCamTarget();
  Frame();
  EXPECT_NEAR((Orbited(Find("Crate1")) - CameraPosition()).Length(), 500.0f, 1e-2f);
  delete Find("Crate2");
  game->NextTestCamTarget();
  // Crate2 was next and is gone, so the step must land two places after Crate1. The remainder
  // wraps the index if that runs past the last entry.
  EXPECT_EQ(game->GetTestTarget(), seen[(crate1 - seen.begin() + 2) % count]);
}
