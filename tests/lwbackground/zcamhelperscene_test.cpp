// The aiming helper on a hero of a loaded scene: it is made from its class name, finds the hero's
// main camera, HUD display and game camera by the hero's own look-ups, collects the scene's
// waypoints, copies the placements every frame, turns back to the zoomed point on leaving precision
// aim, runs the look-at transition, places the view anew and keeps its references across a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/herotestsupport.h"

namespace {

class SceneHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0E60;
  SceneHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWHERO(info, name, node) {}
};

class CrossHairDisplay : public ZOnScreenDisplay {
 public:
  void SetCrossHairMode(s32 kind) override { modes.push_back(kind); }
  void SetCrossHairOffset(float x, float y) override { offsets.push_back({x, y, 0.0f}); }
  std::vector<s32> modes;
  std::vector<ZVec3> offsets;
};

class CrossHairHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  CrossHairDisplay display;
};

}  // namespace

ZGEOM_CLASSINFO(SceneHero, "ZLWHERO", SceneHero::TypeId, 0);

namespace {

constexpr float Deg = 3.14159265f / 180.0f;
constexpr u32 CameraTypeId = 0x400003;  // ZCAMERA
constexpr float Dt = 0.02f;
const ZVec3 CameraStart{0.0f, 200.0f, 6000.0f};
// Where the main camera's reference stands in the helper's record.
constexpr size_t MainCameraOffset = 208;

class CamHelperSceneTest : public HeroSceneTest {
 protected:
  CamHelperSceneTest() {
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
    system->SetOption("LWControlMode", "a");
  }
  ~CamHelperSceneTest() override {
    system->MultiplayerMode = 0;
    if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, nullptr);
  }
  // The hero with the helper, its main camera with the game camera, two waypoints and a tree.
  void Load(u32 cameraType = TestTypeStdObj) {
    int place = 0, heroIndex = 0;
    SceneWriter scene = HeroScene(SceneHero::TypeId, &place, &heroIndex);
    AddFlagPole(scene);
    scene[heroIndex].routines = {{"ZGEOM_ZCamHelper", 0.0f}};
    const int camera = scene.Add("MainCamera", cameraType);
    scene[camera].position = CameraStart;
    scene[camera].routines = {{"TestGameCamera", 0.0f}};
    const int north = scene.Add("WayPoint_North", TestTypeStdObj);
    scene[north].position = {100.0f, 0.0f, 900.0f};
    scene[scene.Add("Tree", TestTypeStdObj)].position = {5.0f, 0.0f, 5.0f};
    const int ford = scene.Add("ford_waypoint_2", TestTypeStdObj, place);
    scene[ford].position = {-300.0f, 10.0f, 40.0f};
    hero = dynamic_cast<SceneHero*>(LoadHeroScene(scene, place));
    // The scene brings its own game data; the HUD joins it.
    if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, &hud);
    helper = hero ? hero->GetCamHelper() : nullptr;
    gameCamera = hero ? dynamic_cast<TestGameCamera*>(hero->GetCamera()) : nullptr;
    system->SetFrameDuration(Dt);
    now = system->GetEngineTime();
  }
  // A flagpole at (100, 0, 0) whose camera point stands 300 above it.
  static void AddFlagPole(SceneWriter& scene) {
    const int pole = scene.Add("Pole", TestTypeGroup);
    scene[pole].position = {100.0f, 0.0f, 0.0f};
    scene[pole].routines = {{"ZGEOM_EnemyFlag", 0.0f}};
    scene[pole].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      w.WriteString("Hill");
      for (int value : {0, 0, 0, 0}) w.WriteLong(value);
      w.WriteGroup();
    });
    scene.Add("MO_Flag_Vertical_01_Mast", TestTypeStdObj, pole);
    scene[scene.Add("PoleCamPos", TestTypeStdObj, pole)].position = {0.0f, 300.0f, 0.0f};
  }
  // UpdateTransition and Update as the hero runs them, the clock moved on by a frame.
  void Frame() {
    helper->UpdateTransition();
    helper->Update();
    now += ZTimeSecondsToTicks(Dt);
    system->SetEngineTime(now);
  }
  static ZVec3 WorldPosition(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 position{};
    geom->GetWorldMatPos(&mat, &position);
    return position;
  }
  std::vector<u8> Saved() {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    helper->SaveRecord(&writer);
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  bool Loaded(const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return helper->LoadRecord(&reader);
  }

  CrossHairHud hud;
  SceneHero* hero = nullptr;
  ZCamHelper* helper = nullptr;
  TestGameCamera* gameCamera = nullptr;
  ZTime now = 0;
};

TEST_F(CamHelperSceneTest, TheSceneMakesTheHelperWhichTakesTheHerosMainCameraAndPivot) {
  Load();
  ASSERT_NE(hero, nullptr) << log.text();
  ASSERT_NE(helper, nullptr) << log.text();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  EXPECT_EQ(helper->GetControlMode(), ZCamHelper::ControlClassic);
  EXPECT_EQ(helper->GetMainCameraRef(), hero->GetCameraRef());
  EXPECT_NE(helper->GetMainCameraRef(), 0u);
  const ZVec3 camera = helper->GetMainCameraPosition();
  EXPECT_FLOAT_EQ(camera.z, CameraStart.z);
  const ZVec3 pivot = helper->GetPivot();
  const ZVec3 heroAt = WorldPosition(hero);
  EXPECT_FLOAT_EQ(pivot.x, heroAt.x);
  EXPECT_FLOAT_EQ(pivot.z, heroAt.z);
  EXPECT_FLOAT_EQ(helper->GetCameraDistance(), 500.0f);
  EXPECT_FALSE(helper->IsMultiplayer());
  // The hero's question finds this helper.
  ZCamHelper* found = nullptr;
  {
    ZMsgRecord<ZCamHelper*> slot(&found);
    hero->ReceiveMessage(EngineMessageId(ZCamHelper::RefMessageName), slot.Data(), hero);
  }
  EXPECT_EQ(found, helper);
}

TEST_F(CamHelperSceneTest, WithoutAMainCameraTheInitialisationWarnsAndKeepsItsDefaults) {
  int place = 0, heroIndex = 0;
  SceneWriter scene = HeroScene(SceneHero::TypeId, &place, &heroIndex);
  scene[heroIndex].routines = {{"ZGEOM_ZCamHelper", 0.0f}};
  hero = dynamic_cast<SceneHero*>(LoadHeroScene(scene, place));
  ASSERT_NE(hero, nullptr) << log.text();
  helper = hero->GetCamHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_NE(log.text().find("WARNING: ZLWHERO::ClassInit2() ... No Main camera !!!"), std::string::npos);
  EXPECT_EQ(helper->GetMainCameraRef(), 0u);
  ZMat3 identity;
  identity.SetIdentity();
  EXPECT_EQ(helper->GetMainCameraMatrix(), identity);
  EXPECT_EQ(helper->GetPivot(), ZVec3{});
}

TEST_F(CamHelperSceneTest, WaypointsAreTheGeomsNamedSoWithTheirPositions) {
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  const std::vector<ZCamWaypoint>& points = helper->GetWaypoints();
  ASSERT_EQ(points.size(), 2u);
  std::vector<ZGEOM*> geoms;
  for (const ZCamWaypoint& point : points) {
    ZGEOM* geom = ZGEOM::GeomOf(point.geom);
    ASSERT_NE(geom, nullptr);
    geoms.push_back(geom);
    const ZVec3 at = WorldPosition(geom);
    EXPECT_EQ(point.position, at) << geom->GetName();
  }
  EXPECT_NE(std::find(geoms.begin(), geoms.end(), Find("WayPoint_North")), geoms.end());
  EXPECT_NE(std::find(geoms.begin(), geoms.end(), Find("HeroPlace\\ford_waypoint_2")), geoms.end());
  // Collecting again starts from an empty table.
  helper->CollectWaypoints();
  EXPECT_EQ(helper->GetWaypoints().size(), 2u);
}

class WaypointMarkerTest : public CamHelperSceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaypointMarkerTest, TheShowWayPointsOptionMarksTheWaypoints) {
  if (GetParam()) system->SetOption("ShowWayPoints", "1");
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  EXPECT_EQ(database->GetRootGroup()->GetDebugGeom() != nullptr, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Option, WaypointMarkerTest, ::testing::Bool());

TEST_F(CamHelperSceneTest, ThePointerStepReachesTheHerosDisplayAndGameCamera) {
  Load();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  hero->SetFirstPersonView(true);
  helper->SetPointerMode(3);
  Frame();
  EXPECT_EQ(hud.display.modes, (std::vector<s32>{0, 18}));
  EXPECT_EQ(gameCamera->GetPointerMode(), 3);
  EXPECT_TRUE(helper->IsAutoAim());
  // The weapon in the hero's hand turns auto aim off.
  hero->SetWeaponKind(11);
  Frame();
  EXPECT_FALSE(helper->IsAutoAim());
  helper->SetCrossHairOffset(0.25f, -0.5f);
  ASSERT_EQ(hud.display.offsets.size(), 1u);
  EXPECT_FLOAT_EQ(hud.display.offsets[0].x, 0.25f);
  EXPECT_FLOAT_EQ(hud.display.offsets[0].y, -0.5f);
}

TEST_F(CamHelperSceneTest, TheFrameCopiesTheMainCameraAndTakesTheAimOriginFromTheGameCamera) {
  Load();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  ZGEOM* camera = Find("MainCamera");
  ZMat3 mat;
  mat.SetIdentity();
  camera->SetMatPos(mat, {10.0f, 20.0f, 30.0f});
  Frame();
  EXPECT_EQ(helper->GetMainCameraPosition(), (ZVec3{10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(helper->GetAimOrigin(), (ZVec3{10.0f, 20.0f, 30.0f}));
  // In pointer mode 5 the origin lies the camera distance and 150 further along the aim.
  helper->SetPointerMode(5);
  Frame();
  ZVec3 along = helper->GetAimOrigin() - ZVec3{10.0f, 20.0f, 30.0f};
  EXPECT_NEAR(along.Length(), 650.0f, 1e-2f);
  ZVec3 aim = helper->GetAimDirection();
  aim.NormalizeUnlessZero();
  EXPECT_NEAR(Vec3Dot(along, aim), 650.0f, 1e-2f);
}

TEST_F(CamHelperSceneTest, ADeadHerosViewSinksAtThreeHundredDegreesASecondToItsFloor) {
  Load();
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(ZLWHERO::FlagDead);
  helper->SetPointerMode(3);
  Frame();
  EXPECT_NEAR(helper->GetViewPitch(), -6.0f * Deg, 1e-4f);
  EXPECT_EQ(hud.display.modes.back(), 0);
  EXPECT_FALSE(gameCamera->IsAimView());
  for (int i = 0; i < 20; i++) Frame();
  EXPECT_NEAR(helper->GetViewPitch(), -70.0f * Deg, 1e-5f);
}

// From a pivot at the hero (the origin) the zoomed point lies 10500 along the view from the main
// camera; with the camera 6000 to the side that is about 29.7 degrees away.
TEST_F(CamHelperSceneTest, LeavingPrecisionAimTurnsToTheZoomedPointAtSixtyDegreesASecond) {
  Load();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  Frame();
  helper->SetPrecisionAim(true);
  const ZVec3 zoomed = gameCamera->GetAimPoint();
  EXPECT_NEAR(zoomed.x, 10500.0f, 1e-2f);
  EXPECT_NEAR(zoomed.z, CameraStart.z, 1e-2f);
  helper->SetPrecisionAim(false);
  ASSERT_TRUE(helper->IsTurning());
  Frame();
  EXPECT_NEAR(helper->GetViewYaw(), 1.2f * Deg, 1e-4f);
  for (int i = 0; i < 40 && helper->IsTurning(); i++) Frame();
  EXPECT_FALSE(helper->IsTurning());
  const float expected = std::atan2(zoomed.z - helper->GetPivot().z, zoomed.x - helper->GetPivot().x);
  EXPECT_NEAR(helper->GetViewYaw(), expected, 1e-3f);
  EXPECT_NEAR(helper->GetTargetYaw(), helper->GetViewYaw(), 1e-6f);
}

TEST_F(CamHelperSceneTest, AStickAfterAFifthOfASecondStopsTheTurnBack) {
  Load();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  Frame();
  helper->SetPrecisionAim(true);
  helper->SetPrecisionAim(false);
  for (int i = 0; i < 5; i++) {
    helper->MoveForward(127);  // within the first 0.2 s the stick does not stop it
    Frame();
  }
  EXPECT_TRUE(helper->IsTurning());
  for (int i = 0; i < 6; i++) Frame();
  const float yaw = helper->GetViewYaw();
  helper->MoveForward(127);
  Frame();
  EXPECT_FALSE(helper->IsTurning());
  EXPECT_NEAR(helper->GetViewYaw(), yaw, 1e-6f);
}

TEST_F(CamHelperSceneTest, ALookAtEasesUpAndBackAndPausesTheInput) {
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  Frame();
  const ZVec3 pivot = helper->GetPivot();
  const ZVec3 forward = helper->GetViewMatrix().ZAxis();
  hero->BeginLookAt(Find("Tree"));
  EXPECT_TRUE(helper->IsLookingAt());
  EXPECT_TRUE(helper->IsTransitionRunning());
  for (int i = 0; i < 150; i++) {
    helper->MoveRight(127);
    Frame();
  }
  EXPECT_TRUE(helper->IsTransitionRunning());
  for (int i = 0; i < 160; i++) Frame();
  EXPECT_FALSE(helper->IsTransitionRunning());
  EXPECT_NEAR(helper->GetPivot().y, pivot.y + 400.0f, 1e-2f);
  EXPECT_NEAR(Vec3Dot(helper->GetViewMatrix().ZAxis(), forward), -1.0f, 1e-4f);
  // The stick turned nothing meanwhile.
  EXPECT_EQ(helper->GetTargetYaw(), 0.0f);
  hero->EndLookAt();
  EXPECT_FALSE(helper->IsLookingAt());
  // A tenth of a second: the frame it starts on and five more of 20 ticks reach 100 of its 102.
  for (int i = 0; i < 6; i++) Frame();
  EXPECT_TRUE(helper->IsTransitionRunning());
  Frame();
  EXPECT_FALSE(helper->IsTransitionRunning());
  EXPECT_NEAR(Vec3Distance(helper->GetPivot(), pivot), 0.0f, 1e-2f);
  EXPECT_NEAR(Vec3Dot(helper->GetViewMatrix().ZAxis(), forward), 1.0f, 1e-4f);
}

TEST_F(CamHelperSceneTest, ALookAtAFlagEasesToThePolesCameraPointAtTheCameraDistance) {
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  Frame();
  hero->BeginLookAt(Find("Pole"));
  for (int i = 0; i < 310; i++) Frame();
  EXPECT_FALSE(helper->IsTransitionRunning());
  EXPECT_TRUE(helper->IsLookingAt());
  // The camera point's frame is the identity: 500 back along its forward, looking the other way.
  const ZVec3 pivot = helper->GetPivot();
  EXPECT_NEAR(pivot.x, 100.0f, 1e-2f);
  EXPECT_NEAR(pivot.y, 300.0f, 1e-2f);
  EXPECT_NEAR(pivot.z, -500.0f, 1e-2f);
  EXPECT_NEAR(helper->GetViewMatrix().ZAxis().z, -1.0f, 1e-4f);
}

TEST_F(CamHelperSceneTest, ALookAtChangesNothingInMultiplayerAndAnEndWithoutABeginNothingEither) {
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  hero->EndLookAt();
  EXPECT_FALSE(helper->IsTransitionRunning());
  system->MultiplayerMode = 1;
  hero->BeginLookAt(Find("Tree"));
  EXPECT_FALSE(helper->IsLookingAt());
  EXPECT_FALSE(helper->IsTransitionRunning());
}

TEST_F(CamHelperSceneTest, PlacingTheViewAnewFacesTheHerosWayLevelAndResetsTheGameCamera) {
  Load();
  ASSERT_NE(gameCamera, nullptr) << log.text();
  helper->SetViewYawPitch(1.0f, 0.4f);
  helper->PointerUp(127);
  Frame();
  // The hero faces along its matrix's first row, negated: here along +x.
  ZMat3 mat;
  ZVec3 facing{-1.0f, 0.0f, 0.0f};
  Mat3FromDirection(mat, &facing, nullptr);
  hero->SetMatPos(mat, {});
  helper->ResetView();
  EXPECT_NEAR(helper->GetViewYaw(), 0.0f, 1e-5f);
  EXPECT_EQ(helper->GetViewPitch(), 0.0f);
  EXPECT_EQ(helper->GetTargetPitch(), 0.0f);
  EXPECT_EQ(helper->GetPitchRate(), 0.0f);
  EXPECT_EQ(gameCamera->resets, 1);
}

TEST_F(CamHelperSceneTest, SavedReferencesSurviveALoadWhileTheirGeomsDoAndTheDistanceStaysAsSaved) {
  Load();
  ASSERT_NE(helper, nullptr) << log.text();
  Frame();
  const u32 camera = helper->GetMainCameraRef();
  helper->SetCameraDistance(120.0f);
  const std::vector<u8> saved = Saved();
  ASSERT_TRUE(Loaded(saved));
  EXPECT_EQ(helper->GetMainCameraRef(), camera);
  EXPECT_EQ(Saved(), saved);
  EXPECT_FLOAT_EQ(helper->GetCameraDistance(), 120.0f);
  helper->PostLoad(0);
  helper->PostLoad(1);
  EXPECT_FLOAT_EQ(helper->GetCameraDistance(), 120.0f);
  EXPECT_EQ(Saved(), saved) << "the load ended, the helper saves what it was saved with";
  // A record naming a geom this scene does not have names nothing once loaded.
  std::vector<u8> stale = saved;
  ASSERT_GE(stale.size(), MainCameraOffset + 4);
  u32 written = 0;
  std::memcpy(&written, &stale[MainCameraOffset], 4);
  ASSERT_EQ(written, camera);
  const u32 nowhere = 0x1FF0;
  std::memcpy(&stale[MainCameraOffset], &nowhere, 4);
  ASSERT_TRUE(Loaded(stale));
  EXPECT_EQ(helper->GetMainCameraRef(), 0u);
}

}  // namespace

// ---- Aim rays ----------------------------------------------------------------------------------

// The aim side meets a floor 10 thick below height 0 and, when asked for, a wall across the z axis
// between the main camera (z 6000) and the hero.
class CamHelperAimTest : public CamHelperSceneTest {
 protected:
  void LoadWorld(bool wall, u32 cameraType = TestTypeStdObj) {
    Load(cameraType);
    ASSERT_NE(helper, nullptr) << log.text();
    world = new WallCollision();  // the renderer's from now on
    ZBaseGeom* node = Find("Tree")->GetNode();
    world->walls.push_back({node, {-9000.0f, -10.0f, -9000.0f}, {9000.0f, 0.0f, 9000.0f}});
    if (wall) world->walls.push_back({node, {-1000.0f, -10.0f, -10.0f}, {1000.0f, 1000.0f, 10.0f}});
    renderer->SetCollisionObject(world);
  }
  // Aims along the yaw, level, and runs a frame so that the aim ray follows.
  void AimAt(float yaw) {
    helper->SetTargetYawPitch(yaw, 0.0f);
    helper->SetViewYawPitch(yaw, 0.0f);
    Frame();
  }
  WallCollision* world = nullptr;
};

TEST_F(CamHelperAimTest, TheViewRayMeetsTheWallAndDropsToTheGroundElseItReportsNothing) {
  LoadWorld(true);
  AimAt(-90.0f * Deg);  // from the camera toward the wall
  ZVec3 point{1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(helper->TraceAimRay(&point));
  // Met at the wall's near face, moved 50 on along the aim and dropped onto the floor.
  EXPECT_NEAR(point.x, 0.0f, 1e-3f);
  EXPECT_NEAR(point.y, 0.0f, 1e-3f);
  EXPECT_NEAR(point.z, -40.0f, 1e-2f);
  EXPECT_NEAR(helper->GetAimEnd().z, 10.0f, 1e-2f);
  ZVec3 normal{};
  EXPECT_TRUE(helper->GetHitSurfaceNormal(&normal));

  AimAt(90.0f * Deg);  // away from everything
  point = {1.0f, 2.0f, 3.0f};
  EXPECT_FALSE(helper->TraceAimRay(&point));
  EXPECT_EQ(point, (ZVec3{1.0f, 2.0f, 3.0f}));
}

TEST_F(CamHelperAimTest, TheFramesAimRayStopsAtTheWallAndItsGroundPointLiesOnTheFloorBeyond) {
  LoadWorld(true);
  // The frame's ray reaches the camera distance and the auto-aim range from the main camera.
  gameCamera->SetDistance(6000.0f);
  AimAt(-90.0f * Deg);
  EXPECT_NEAR(helper->GetAimEnd().z, 10.0f, 1e-2f);
  EXPECT_NEAR(helper->GetAimHit().y, 0.0f, 1e-3f);
  EXPECT_NEAR(helper->GetAimHit().z, -40.0f, 1e-2f);
  // The weapon's aim without a target in the cone runs to the same wall.
  ZVec3 target{};
  ASSERT_TRUE(helper->GetAimTargetPos(&target));
  EXPECT_NEAR(target.z, 10.0f, 1e-2f);
  EXPECT_FALSE(helper->IsTargetFound());
}

struct WaypointCase {
  float distance;    // from the pivot to the waypoint
  float offDegrees;  // of the aim from the waypoint's direction
  bool taken;
};

class CamHelperWaypointTest : public CamHelperAimTest, public ::testing::WithParamInterface<WaypointCase> {};

TEST_P(CamHelperWaypointTest, AWaypointCountsFrom800AwayAndWithin15DegreesOfTheAim) {
  const WaypointCase c = GetParam();
  LoadWorld(false);
  Frame();
  const ZVec3 north{100.0f, 0.0f, 900.0f};
  const ZVec3 to = north - helper->GetAimOrigin();
  AimAt(std::atan2(to.z, to.x) + c.offDegrees * Deg);
  helper->SetPivot(north - ZVec3{0.0f, 0.0f, c.distance});
  ZVec3 point{};
  ASSERT_TRUE(helper->GetAimPoint(&point));
  EXPECT_EQ(point == north, c.taken) << point.x << " " << point.y << " " << point.z;
}

INSTANTIATE_TEST_SUITE_P(Ranges, CamHelperWaypointTest,
                         ::testing::Values(WaypointCase{799.0f, 0.0f, false},
                                           WaypointCase{800.0f, 0.0f, true},
                                           WaypointCase{1000.0f, 14.9f, true},
                                           WaypointCase{1000.0f, -14.9f, true},
                                           WaypointCase{1000.0f, 16.0f, false}));

TEST_F(CamHelperAimTest, WithoutWaypointAheadOrPathfinderTheLowGroundTraceGivesTheSquadPoint) {
  LoadWorld(false);
  AimAt(180.0f * Deg);  // toward -x: no waypoint ahead
  helper->SetPivot({0.0f, 0.0f, 0.0f});
  ZVec3 point{};
  ASSERT_TRUE(helper->GetAimPoint(&point));
  // The low trace starts 30 below the pivot, under the floor, and finds no ground there; the high
  // one would have ended on the floor at height 0.
  EXPECT_FLOAT_EQ(point.y, -30.0f);
  EXPECT_NEAR(point.x, -6650.0f, 1e-1f);
}

TEST_F(CamHelperAimTest, TheTargetQueryWidensTheRangeUntilTheNextPointerStep) {
  LoadWorld(false);
  Frame();
  EXPECT_EQ(helper->FindAimTarget(), 0u);
  EXPECT_EQ(helper->GetDisplayTarget(), 0u);
  EXPECT_FLOAT_EQ(helper->GetAutoAimRange(), 25000.0f);
  EXPECT_NEAR(helper->GetAutoAimCone(), 24.0f * Deg, 1e-6f);
  helper->SetPrecisionAim(true);
  helper->FindAimTarget();
  EXPECT_NEAR(helper->GetAutoAimCone(), 2.0f * Deg, 1e-6f);
  helper->SetPrecisionAim(false);
  Frame();
  EXPECT_FLOAT_EQ(helper->GetAutoAimRange(), 3000.0f);
  EXPECT_FLOAT_EQ(helper->GetAutoAimCone(), helper->GetAutoAimAngle());
}

// The main camera is a real camera at (0, 200, 6000) looking along +z.
TEST_F(CamHelperAimTest, TheCrosshairIsClampedToTheScreenAndCentredWithoutLag) {
  LoadWorld(false, CameraTypeId);
  auto* camera = dynamic_cast<ZCAMERA*>(Find("MainCamera"));
  ASSERT_NE(camera, nullptr);
  camera->SetupProjection(1.0f, 10.0f, 100000.0f, 640.0f, 480.0f, 1.0f);
  struct Case {
    ZVec3 point;
    float x, y;
  };
  const Case cases[] = {{{100000.0f, 200.0f, 7000.0f}, 0.44f, 0.0f},
                        {{-100000.0f, 200.0f, 7000.0f}, -0.44f, 0.0f},
                        {{0.0f, 100200.0f, 7000.0f}, 0.0f, -0.46f},
                        {{0.0f, -99800.0f, 7000.0f}, 0.0f, 0.46f}};
  for (const Case& c : cases) {
    ZVec3 offset{};
    ASSERT_TRUE(helper->ProjectToCrossHair(&offset, c.point));
    EXPECT_FLOAT_EQ(offset.x, c.x);
    EXPECT_FLOAT_EQ(offset.y, c.y);
  }
  // Lags 0: the crosshair stays centred whatever the point.
  Frame();
  ASSERT_FALSE(hud.display.offsets.empty());
  EXPECT_EQ(hud.display.offsets.back(), (ZVec3{}));
  helper->SetCrossHairAt(cases[0].point);
  EXPECT_EQ(hud.display.offsets.back(), (ZVec3{}));
  // Precision aim lags the view: the crosshair shows where the aim points.
  helper->SetPrecisionAim(true);
  Frame();
  helper->SetCrossHairAt(cases[0].point);
  EXPECT_FLOAT_EQ(hud.display.offsets.back().x, 0.44f);
}

// ---- Mounted gun -------------------------------------------------------------------------------

void DirectionToAnglesOf(const ZVec3& direction, float* yaw, float* pitch) {
  ZVec3 unit = direction;
  unit.NormalizeUnlessZero();
  ZCamHelper::DirectionToAngles(unit, yaw, pitch);
}

TEST_F(CamHelperSceneTest, AMountedGunSwingsTheAimOntoItAtOneTurnASecondThenHoldsItInItsArc) {
  Load();
  ASSERT_NE(hero, nullptr) << log.text();
  Frame();
  float gunYaw = 0.0f, gunPitch = 0.0f;
  DirectionToAnglesOf(-helper->GetHeroMatrix().ZAxis(), &gunYaw, &gunPitch);
  helper->SetTargetYawPitch(ZCamHelper::WrapAngle(gunYaw + 90.0f * Deg), 0.0f);
  helper->SetViewYawPitch(ZCamHelper::WrapAngle(gunYaw + 90.0f * Deg), 0.0f);
  hero->SetWeaponKind(9);
  Frame();
  // A fiftieth of a second at one turn a second: 7.2 degrees closer.
  EXPECT_NEAR(ZCamHelper::WrapAngle(helper->GetTargetYaw() - gunYaw), 82.8f * Deg, 1e-3f);
  for (int i = 0; i < 20; i++) Frame();
  EXPECT_NEAR(ZCamHelper::WrapAngle(helper->GetTargetYaw() - gunYaw), 0.0f, 1e-3f);

  // Mounted: without a gun group the aim keeps within 20 degrees of the gun, 30 down and 18 up.
  struct Case {
    float yaw, pitch, keptYaw, keptPitch;
  };
  const Case cases[] = {
      {40.0f, 40.0f, 20.0f, 18.0f}, {-40.0f, -40.0f, -20.0f, -30.0f}, {10.0f, 5.0f, 10.0f, 5.0f}};
  for (const Case& c : cases) {
    helper->SetTargetYawPitch(ZCamHelper::WrapAngle(gunYaw + c.yaw * Deg), gunPitch + c.pitch * Deg);
    Frame();
    EXPECT_NEAR(ZCamHelper::WrapAngle(helper->GetTargetYaw() - gunYaw), c.keptYaw * Deg, 1e-3f) << c.yaw;
    EXPECT_NEAR(helper->GetTargetPitch() - gunPitch, c.keptPitch * Deg, 1e-3f) << c.pitch;
  }
}
