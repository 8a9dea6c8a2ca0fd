// The aiming helper with a hero and characters of a loaded scene: the pivot that follows the hero's
// view point and the jump pitch, the manned gun's arc, the movement and turn bits, desired velocity
// and turn amount of the classic and the aiming steps, squaring up to a foe in close combat, and
// auto aim choosing among real characters (order, walls, teams, the pointer's friendly target).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/entitytracker.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

class SteeredHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0E61;
  using ZLWHERO::ZLWHERO;
};

}  // namespace

ZGEOM_CLASSINFO(SteeredHero, "ZLWHERO", SteeredHero::TypeId, 0);

namespace {

constexpr float Deg = 3.14159265f / 180.0f;
constexpr ZTime StepTicks = 64;  // a sixteenth of a second
constexpr u32 Walk = 0x1, RunBit = 0x2, Back = 0x4, Side8 = 0x8, Side10 = 0x10, TurnLeft = 0x20,
              TurnRight = 0x40;
constexpr u32 Wading = 0x4000000, Swimming = 0x8000000, CloseCombat = 0x10000000, Airborne = 0x20000000;

// A hero matrix whose facing (its first row, negated) is the horizontal direction at the yaw.
ZMat3 FacingYaw(float yaw) {
  ZVec3 back = -ZCamHelper::AnglesToDirection(yaw, 0.0f);
  ZMat3 mat;
  Mat3FromDirection(mat, &back, nullptr);
  return mat;
}

// A character for the scene: its name, team and position.
struct SceneCharacter {
  std::string name;
  s32 team;
  ZVec3 position;
};

class CamHelperSteerTest : public HeroSceneTest {
 protected:
  CamHelperSteerTest() {
    system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
    system->SetOption("LWControlMode", "a");
  }
  // The hero with the helper at the origin facing +x, its main camera with the game camera, and
  // the characters below "TrackLinkObjects"; a gun group whose half-arc is gunArc degrees.
  void Load(const std::vector<SceneCharacter>& characters = {}, float gunArc = 0.0f, bool track = true) {
    int place = 0, heroIndex = 0;
    SceneWriter scene = HeroScene(SteeredHero::TypeId, &place, &heroIndex);
    scene[heroIndex].routines = {{"ZGEOM_ZCamHelper", 0.0f}};
    const int camera = scene.Add("MainCamera", TestTypeStdObj);
    scene[camera].position = {0.0f, 200.0f, 6000.0f};
    scene[camera].routines = {{"TestGameCamera", 0.0f}};
    if (gunArc > 0.0f) AddGun(scene, gunArc);
    scene.Add("Wall", TestTypeStdObj);
    // Each character stands in a group of its own, which is where it stands.
    for (const SceneCharacter& c : characters) {
      const int holder = scene.Add(c.name + "Group", TestTypeGroup);
      scene[holder].position = c.position;
      scene[scene.Add(c.name, RecordingActor::TypeId, holder)].properties = ActorBlock({.team = c.team});
    }
    hero = dynamic_cast<SteeredHero*>(LoadHeroScene(scene, place));
    ASSERT_NE(hero, nullptr) << log.text();
    if (track) TrackCharacters(characters);
    helper = hero->GetCamHelper();
    gameCamera = dynamic_cast<TestGameCamera*>(hero->GetCamera());
    ASSERT_NE(helper, nullptr) << log.text();
    ASSERT_NE(gameCamera, nullptr) << log.text();
    hero->SetMatPos(FacingYaw(0.0f), {});
    system->SetTimeDelta(0.0f);
    system->SetFrameDuration(ZTimeToSeconds(StepTicks));
    now = system->GetEngineTime();
  }
  // The level's tracked list with the characters in it, and its tracker built from them.
  void TrackCharacters(const std::vector<SceneCharacter>& characters) {
    if (characters.empty()) return;
    // New objects take references, which the engine hands out only between frames.
    const bool busy = system->GetBusyFlag();
    system->ClearBusyFlag();
    auto* list = dynamic_cast<ZLIST*>(
        database->GetRootGroup()->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
    ASSERT_NE(list, nullptr);
    for (const SceneCharacter& c : characters) {
      auto* actor = dynamic_cast<RecordingActor*>(Find((c.name + "Group\\" + c.name).c_str()));
      ASSERT_NE(actor, nullptr) << c.name;
      actor->fixedBone = 0;  // the head and pelvis stand at the origin
      list->AddGeom(actor);
    }
    auto* tracker = dynamic_cast<EntityTracker*>(list->CreateEvent("ZLIST_EntityTracker", 0));
    ASSERT_NE(tracker, nullptr);
    tracker->OnInit();
    if (busy) system->SetBusyFlag();
  }
  static void AddGun(SceneWriter& scene, float arcDegrees) {
    const int gun = scene.Add("MG", TestTypeGroup);
    scene[gun].routines = {{"MachinegunControlGroup", 0.0f}};
    scene[gun].properties = SceneWriter::Block([arcDegrees](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      w.WriteGeomRef(0);
      w.WriteGeomRef(0);
      w.WriteFloat(arcDegrees);
      w.WriteGroup();
    });
  }
  // One frame as the hero runs it, a sixteenth of a second after the last.
  void Frame() {
    system->SetPreviousEngineTime(now);
    now += StepTicks;
    system->SetEngineTime(now);
    helper->UpdateTransition();
    helper->Update();
  }
  // Looks along the yaw and pitch.
  void Look(float yaw, float pitch = 0.0f) {
    helper->SetTargetYawPitch(yaw, pitch);
    helper->SetViewYawPitch(yaw, pitch);
  }
  u32 MoveBits() { return hero->GetControlFlags() & 0x7F; }
  ZVec3 DesiredVelocity() {
    ZVec3 velocity{};
    hero->GetDesiredVelocity(&velocity);
    return velocity;
  }
  ZVec3 ViewPoint() {
    ZVec3 point{};
    hero->GetEyePosition(&point);
    return point;
  }

  SteeredHero* hero = nullptr;
  ZCamHelper* helper = nullptr;
  TestGameCamera* gameCamera = nullptr;
  ZTime now = 0;
};

// ---- Pivot -------------------------------------------------------------------------------------

struct PivotCase {
  s32 controlMode;
  bool sneaking;
  float pitch;
  float ahead;  // of the view point along the horizontal view
};

class PivotTest : public CamHelperSteerTest, public ::testing::WithParamInterface<PivotCase> {};

TEST_P(PivotTest, ThePivotLeadsTheViewPointLookingDownAndFallsBackLookingUp) {
  const PivotCase c = GetParam();
  Load();
  helper->SetControlMode(c.controlMode);
  if (c.sneaking) hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagWalkModifier);
  const float yaw = 30.0f * Deg;
  Look(yaw, c.pitch);
  helper->UpdateTransition();  // the view turns
  helper->UpdateTransition();  // the pivot follows the turned view
  const ZVec3 offset = helper->GetPivot() - ViewPoint();
  const ZVec3 ahead = ZCamHelper::AnglesToDirection(yaw, 0.0f);
  EXPECT_NEAR(Vec3Dot(offset, ahead), c.ahead, 1e-3f);
  EXPECT_NEAR((offset - ahead * c.ahead).Length(), 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Pitches, PivotTest,
                         ::testing::Values(PivotCase{ZCamHelper::ControlClassic, false, -0.5f, 10.0f},
                                           PivotCase{ZCamHelper::ControlClassic, true, -0.5f, 10.0f},
                                           PivotCase{ZCamHelper::ControlClassic, false, 0.5f, -7.5f},
                                           PivotCase{ZCamHelper::ControlClassic, true, 0.5f, -12.5f},
                                           PivotCase{ZCamHelper::ControlMouse, true, 0.5f, -7.5f},
                                           PivotCase{ZCamHelper::ControlMouse, false, -0.5f, 10.0f},
                                           PivotCase{ZCamHelper::ControlClassic, false, 0.0f, 0.0f}));

struct JumpCase {
  u32 flags;
  float pitch, cameraDistance, keptPitch;
};

class JumpPitchTest : public CamHelperSteerTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpPitchTest, AJumpWithTheCameraCloseLiftsALowViewToThreeDegrees) {
  const JumpCase c = GetParam();
  Load();
  hero->SetControlFlags(hero->GetControlFlags() | c.flags);
  gameCamera->SetDistance(c.cameraDistance);
  Look(0.0f, c.pitch * Deg);
  helper->UpdateTransition();
  EXPECT_NEAR(helper->GetViewPitch(), c.keptPitch * Deg, 1e-5f);
  EXPECT_NEAR(helper->GetTargetPitch(), c.keptPitch * Deg, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, JumpPitchTest,
                         ::testing::Values(JumpCase{Airborne, -20.0f, 100.0f, 3.0f},
                                           JumpCase{Airborne, 2.0f, 100.0f, 3.0f},
                                           JumpCase{Airborne, 4.0f, 100.0f, 4.0f},
                                           JumpCase{Airborne, -20.0f, 110.0f, -20.0f},
                                           JumpCase{0, -20.0f, 100.0f, -20.0f}));

// ---- Manned gun --------------------------------------------------------------------------------

struct GunCase {
  bool manned;    // the hero names the gun
  float keptYaw;  // of a target 60 degrees off the gun
};

class MannedGunTest : public CamHelperSteerTest, public ::testing::WithParamInterface<GunCase> {};

TEST_P(MannedGunTest, TheMannedGunsGroupSetsTheArcElseItIsTwentyDegrees) {
  const GunCase c = GetParam();
  Load({}, 40.0f);
  if (c.manned) hero->SetMannedGun(ZGEOM::RefOf(Find("MG")));
  hero->SetWeaponKind(9);
  Look(0.0f);
  for (int i = 0; i < 8; i++) Frame();  // the aim has swung onto the gun
  helper->SetTargetYawPitch(60.0f * Deg, 0.0f);
  Frame();
  EXPECT_NEAR(helper->GetTargetYaw(), c.keptYaw * Deg, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Guns, MannedGunTest, ::testing::Values(GunCase{true, 40.0f}, GunCase{false, 20.0f}));

TEST_F(CamHelperSteerTest, AGunThatIsGoneLeavesTheDefaultArc) {
  Load({}, 40.0f);
  ZGEOM* gun = Find("MG");
  hero->SetMannedGun(ZGEOM::RefOf(gun));
  EXPECT_EQ(hero->GetMannedGunGeom(), gun);
  hero->SetMannedGun(0x1FF0);  // names nothing in this scene
  EXPECT_EQ(hero->GetMannedGunGeom(), nullptr);
  hero->SetWeaponKind(9);
  Look(0.0f);
  for (int i = 0; i < 8; i++) Frame();
  helper->SetTargetYawPitch(-60.0f * Deg, 0.0f);
  Frame();
  EXPECT_NEAR(helper->GetTargetYaw(), -20.0f * Deg, 1e-4f);
}

// ---- Movement bits -----------------------------------------------------------------------------

// The stick: forward (negative: backward) and side values of 0-127.
void Stick(ZCamHelper* helper, s32 forward, s32 side) {
  if (forward > 0) helper->MoveForward(forward);
  if (forward < 0) helper->MoveBackward(-forward);
  if (side > 0) helper->MoveRight(side);
}

struct StrafeCase {
  s32 look;  // the horizontal look value (0-127)
  bool strafes;
};

class ClassicStrafeTest : public CamHelperSteerTest, public ::testing::WithParamInterface<StrafeCase> {};

TEST_P(ClassicStrafeTest, TheHorizontalLookStrafesOnlyFromHalfWay) {
  const StrafeCase c = GetParam();
  Load();
  Look(0.0f);
  helper->PointerRight(c.look);
  Frame();
  EXPECT_EQ(MoveBits() & (Walk | RunBit), c.strafes ? Walk : 0u);
  EXPECT_NEAR(DesiredVelocity().Length(), c.strafes ? float(c.look) / 127.0f : 0.0f, 1e-5f);
  EXPECT_EQ(helper->IsMoving(), c.strafes);
}

// 63/127 is just below one half, 64/127 just above.
INSTANTIATE_TEST_SUITE_P(Values, ClassicStrafeTest,
                         ::testing::Values(StrafeCase{63, false}, StrafeCase{64, true}));

struct GaitCase {
  s32 forward, side;
  u32 flags;  // set on the hero before the frame
  bool cannotSteer, locked;
  u32 bits;     // the movement bits after it
  float speed;  // of the desired velocity
};

class ClassicGaitTest : public CamHelperSteerTest, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(ClassicGaitTest, TheStickChoosesWalkRunAndBackUnlessTheHeroIsHeld) {
  const GaitCase c = GetParam();
  Load();
  Look(0.0f);
  hero->SetDesiredVelocity({});
  hero->SetControlFlags(hero->GetControlFlags() | c.flags);
  hero->SetCanSteer(!c.cannotSteer);
  hero->SetMovementLocked(c.locked);
  Stick(helper, c.forward, c.side);
  Frame();
  EXPECT_EQ(MoveBits() & (Walk | RunBit | Back), c.bits);
  EXPECT_NEAR(DesiredVelocity().Length(), c.speed, 1e-5f);
  // The start of the move is stamped once.
  EXPECT_FLOAT_EQ(hero->GetMoveStartTime(), c.bits ? ZTimeToSeconds(now) : 0.0f);
  Stick(helper, c.forward, c.side);
  Frame();
  EXPECT_FLOAT_EQ(hero->GetMoveStartTime(), c.bits ? ZTimeToSeconds(now - StepTicks) : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, ClassicGaitTest,
    ::testing::Values(GaitCase{127, 0, 0, false, false, RunBit, 1.0f},
                      GaitCase{89, 0, 0, false, false, RunBit, 89 / 127.0f},
                      GaitCase{88, 0, 0, false, false, Walk, 88 / 127.0f},
                      // The raw stick counts: the side axis turns the view here but runs the hero.
                      GaitCase{64, 127, 0, false, false, RunBit, 64 / 127.0f},
                      GaitCase{-127, 0, 0, false, false, RunBit | Back, 1.0f},
                      GaitCase{127, 0, Wading, false, false, Walk, 1.0f},
                      GaitCase{127, 0, 0, true, false, 0, 0.0f},
                      GaitCase{127, 0, 0x200, false, false, 0, 0.0f},
                      GaitCase{127, 0, 0, false, true, 0, 0.0f}));

struct CreepCase {
  s32 forward;
  float speed;
};

class PrecisionCreepTest : public CamHelperSteerTest, public ::testing::WithParamInterface<CreepCase> {};

TEST_P(PrecisionCreepTest, ThroughTheScopeAFullStickCreepsAndALightOneStands) {
  const CreepCase c = GetParam();
  Load();
  helper->SetControlMode(ZCamHelper::ControlAim);
  Look(0.0f);
  helper->SetPrecisionAim(true);
  helper->MoveForward(c.forward);
  Frame();
  EXPECT_NEAR(DesiredVelocity().Length(), c.speed, 1e-5f);
  EXPECT_EQ(MoveBits() & (Walk | RunBit), c.speed > 0.0f ? Walk : 0u);
}

INSTANTIATE_TEST_SUITE_P(Sticks, PrecisionCreepTest,
                         ::testing::Values(CreepCase{127, 0.3f}, CreepCase{89, 0.3f}, CreepCase{88, 0.0f}));

// ---- Turning -----------------------------------------------------------------------------------

struct TurnCase {
  s32 controlMode;
  u32 flags;
  float offset;  // degrees of the view from the hero's facing
  u32 bit;       // 0: no turn, the amount kept
  float factor;  // of the angle the hero turns a sixtieth of a second
};

class TurnRuleTest : public CamHelperSteerTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnRuleTest, TheHeroClosesAShareOfTheAngleEachSixtiethUnlessNearlyFacing) {
  const TurnCase c = GetParam();
  Load();
  helper->SetControlMode(c.controlMode);
  hero->SetControlFlags(hero->GetControlFlags() | c.flags);
  hero->SetTurnAmount(0.123f);
  Look(c.offset * Deg);
  Frame();
  // The aiming step turns the hero only toward where it moves.
  if (c.controlMode == ZCamHelper::ControlAim) helper->MoveForward(127);
  Frame();
  EXPECT_EQ(MoveBits() & (TurnLeft | TurnRight), c.bit);
  EXPECT_NEAR(hero->GetTurnAmount(), c.bit ? std::fabs(c.offset) * Deg * c.factor : 0.123f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnRuleTest,
    ::testing::Values(TurnCase{ZCamHelper::ControlClassic, 0, 90.0f, TurnRight, 0.2f},
                      TurnCase{ZCamHelper::ControlClassic, 0, -90.0f, TurnLeft, 0.2f},
                      TurnCase{ZCamHelper::ControlClassic, Swimming, 90.0f, TurnRight, 0.03f},
                      TurnCase{ZCamHelper::ControlClassic, 0, 8.0f, 0, 0.0f},
                      TurnCase{ZCamHelper::ControlClassic, 0, 9.0f, TurnRight, 0.2f},
                      TurnCase{ZCamHelper::ControlAim, 0, -60.0f, TurnLeft, 0.2f},
                      TurnCase{ZCamHelper::ControlAim, Swimming, 60.0f, TurnRight, 0.03f},
                      TurnCase{ZCamHelper::ControlAim, 0x400000, 60.0f, 0, 0.0f}));

// The stick steers along the ground. A hero in the air keeps the vertical speed of his jump or fall,
// which the movement carries from step to step; one on the ground has none.
class SteeredVerticalTest : public CamHelperSteerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SteeredVerticalTest, TheSteeringKeepsTheVerticalSpeedOnlyOffTheGround) {
  const bool onGround = GetParam();
  Load();
  Look(0.0f);
  hero->SetOnGround(onGround);
  hero->SetDesiredVelocity({0.0f, 12.0f, 0.0f});
  Stick(helper, 127, 0);
  Frame();
  const ZVec3 velocity = DesiredVelocity();
  EXPECT_FLOAT_EQ(velocity.y, onGround ? 0.0f : 12.0f);
  EXPECT_NEAR(std::hypot(velocity.x, velocity.z), 1.0f, 1e-5f) << "the stick's whole speed";
}

INSTANTIATE_TEST_SUITE_P(Ground, SteeredVerticalTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OnTheGround" : "InTheAir");
                         });

TEST_F(CamHelperSteerTest, ALongFrameTurnsTheWholeWayAtOnce) {
  Load();
  Look(90.0f * Deg);
  system->SetPreviousEngineTime(now);
  now += 1024;  // one second: the share is capped at the whole angle
  system->SetEngineTime(now);
  helper->UpdateTransition();
  helper->Update();
  EXPECT_NEAR(hero->GetTurnAmount(), 90.0f * Deg / 60.0f, 1e-5f);
}

TEST_F(CamHelperSteerTest, TheGaitWordRestartsWhenWalkingAndRunningSwap) {
  Load();
  helper->SetControlMode(ZCamHelper::ControlAim);
  Look(0.0f);
  const struct {
    s32 forward;
    s32 word;  // after the frame
  } steps[] = {{127, 0}, {127, 5}, {40, 0}, {40, 5}, {0, 0}};
  for (const auto& step : steps) {
    hero->SetGaitWord(5);
    Stick(helper, step.forward, 0);
    Frame();
    EXPECT_EQ(hero->GetGaitWord(), step.word) << step.forward;
  }
}

// ---- Close combat ------------------------------------------------------------------------------

class SquareUpTest : public CamHelperSteerTest {
 protected:
  // Two foes in front of the hero (the one farther along x comes later in the tracker's order), one
  // behind it and one in front beyond 500.
  void LoadFoes() {
    Load({{"Near", 1, {200.0f, 0.0f, 100.0f}},
          {"Later", 1, {300.0f, 0.0f, -100.0f}},
          {"Behind", 1, {-100.0f, 0.0f, 0.0f}},
          {"Far", 1, {520.0f, 0.0f, 0.0f}}});
    ZLWGameData* data = ZLWGameData::Get();
    ASSERT_TRUE(data && data->entityTracker) << log.text();
    ASSERT_EQ(data->entityTracker->GetCount(), 4);
    helper->SetControlMode(ZCamHelper::ControlAim);
    hero->SetControlFlags(hero->GetControlFlags() | CloseCombat);
    Look(0.0f);
  }
};

TEST_F(SquareUpTest, TheLastFoeInFrontWithin500IsFacedAndItsDistanceKept) {
  LoadFoes();
  Frame();
  EXPECT_NEAR(helper->GetNearestCharacterDistance(), std::sqrt(300.0f * 300.0f + 100.0f * 100.0f), 1e-2f);
  // "Later" lies to the left of the facing (+x), "Near" would lie to the right.
  EXPECT_EQ(MoveBits() & (TurnLeft | TurnRight), TurnLeft);
}

TEST_F(SquareUpTest, WithoutAFoeInFrontTheDistanceIs500) {
  Load({{"Behind", 1, {-100.0f, 0.0f, 0.0f}}});
  helper->SetControlMode(ZCamHelper::ControlAim);
  hero->SetControlFlags(hero->GetControlFlags() | CloseCombat);
  Look(0.0f);
  helper->MoveForward(127);
  Frame();
  EXPECT_FLOAT_EQ(helper->GetNearestCharacterDistance(), 500.0f);
  EXPECT_EQ(MoveBits() & (Walk | RunBit | Back | Side8 | Side10), Walk);
}

TEST_F(SquareUpTest, AFoeStraightAboveGivesNoDirectionAndTheTurnIsLeftAlone) {
  Load({{"Above", 1, {0.0f, 300.0f, 0.0f}}});
  helper->SetControlMode(ZCamHelper::ControlAim);
  hero->SetControlFlags(hero->GetControlFlags() | CloseCombat);
  hero->SetTurnAmount(0.123f);
  Look(0.0f);
  Frame();
  EXPECT_NEAR(helper->GetNearestCharacterDistance(), 300.0f, 0.1f);
  EXPECT_EQ(MoveBits() & (TurnLeft | TurnRight), 0u);
  EXPECT_FLOAT_EQ(hero->GetTurnAmount(), 0.123f);
}

TEST_F(SquareUpTest, TheStickAgainstTheFoeStepsForwardBackOrToEitherSideAndNeverRuns) {
  LoadFoes();
  struct Case {
    s32 forward, side;
    u32 bits;
  };
  // The foe lies 18 degrees off the view's forward: a full forward stick stays forward.
  const Case cases[] = {{127, 0, Walk}, {-127, 0, Walk | Back}};
  for (const Case& c : cases) {
    Stick(helper, c.forward, c.side);
    Frame();
    EXPECT_EQ(MoveBits() & (Walk | RunBit | Back | Side8 | Side10), c.bits) << c.forward;
  }
  helper->MoveRight(127);
  Frame();
  const u32 right = MoveBits() & (Back | Side8 | Side10);
  helper->MoveLeft(127);
  Frame();
  const u32 left = MoveBits() & (Back | Side8 | Side10);
  EXPECT_TRUE((right == Side8 && left == Side10) || (right == Side10 && left == Side8))
      << right << " " << left;
}

// ---- Auto aim ----------------------------------------------------------------------------------

// Walls answer the queries for static geometry, bodies (the characters) those for moving geometry.
class BodyCollision : public WallCollision {
 public:
  bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surfaceKind, bool testStatic, bool testMoving) override {
    bool found = testStatic &&
                 WallCollision::CollideSegment(hit, kind, start, delta, classMask, surfaceKind, true, false);
    if (testMoving) {
      std::swap(walls, bodies);
      found = WallCollision::CollideSegment(hit, kind, start, delta, classMask, surfaceKind, true, false) ||
              found;
      std::swap(walls, bodies);
    }
    return found;
  }
  std::vector<Wall> bodies;
};

// The main camera stands at (0, 200, 6000) and the view looks along +x; characters stand 2000
// ahead at the camera's height (their head 10 above their origin).
class AutoAimTest : public CamHelperSteerTest {
 protected:
  void LoadCharacters(const std::vector<SceneCharacter>& characters) {
    Load(characters, 0.0f, false);
    world = new BodyCollision();  // the renderer's from now on
    renderer->SetCollisionObject(world);
    Look(0.0f);
    Frame();
  }
  RecordingActor* Character(const std::string& name) {
    auto* actor = dynamic_cast<RecordingActor*>(Find((name + "Group\\" + name).c_str()));
    if (actor) actor->fixedBone = 0;
    return actor;
  }
  // Admits the character to the auto-aim search.
  RecordingActor* Searched(const std::string& name) {
    RecordingActor* actor = Character(name);
    if (actor) actor->GetNode()->ModifyFlags(0x1000, 0);
    return actor;
  }
  static ZVec3 Ahead(float side = 0.0f) { return {2000.0f, 190.0f, 6000.0f + side}; }
  BodyCollision* world = nullptr;
};

class FirstMetTest : public AutoAimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstMetTest, OfTwoEnemiesAtOneAngleTheFirstOfTheRegistryWins) {
  // Mirror images about the view: both at exactly the same angle, either side first.
  const float side = GetParam() ? 300.0f : -300.0f;
  LoadCharacters({{"First", 1, Ahead(side)}, {"Second", 1, Ahead(-side)}});
  RecordingActor* first = Searched("First");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Searched("Second"), nullptr);
  ZVec3 target{};
  ASSERT_TRUE(helper->GetAimTargetPos(&target));
  ASSERT_TRUE(helper->IsTargetFound());
  EXPECT_EQ(helper->GetAimTarget(), ZGEOM::RefOf(first));
  // The weapon aims at the pelvis.
  EXPECT_NEAR(Vec3Distance(target, Ahead(side)), 0.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Sides, FirstMetTest, ::testing::Bool());

class AimWallTest : public AutoAimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AimWallTest, AnEnemyBehindAWallIsChosenOnlyThroughTheScope) {
  const bool precision = GetParam();
  LoadCharacters({{"Hidden", 1, Ahead()}});
  RecordingActor* hidden = Searched("Hidden");
  ASSERT_NE(hidden, nullptr);
  world->walls.push_back({Find("Wall")->GetNode(), {1000.0f, -10.0f, 5000.0f}, {1020.0f, 1000.0f, 7000.0f}});
  if (precision) helper->SetPrecisionAim(true);
  ZVec3 target{};
  ASSERT_TRUE(helper->GetAimTargetPos(&target));
  EXPECT_EQ(helper->IsTargetFound(), precision);
  EXPECT_EQ(helper->GetAimTarget(), precision ? ZGEOM::RefOf(hidden) : 0u);
  // Without a target the weapon aims where the ray meets the wall.
  if (!precision) {
    EXPECT_NEAR(target.x, 1000.0f, 1e-2f);
  }
}

INSTANTIATE_TEST_SUITE_P(Precision, AimWallTest, ::testing::Bool());

struct TeamCase {
  s32 team;  // -1: no team record
  bool chosen;
};

class AimTeamTest : public AutoAimTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(AimTeamTest, OnlyHostileTeamsAreChosenAndACharacterWithoutATeamIsNotRejected) {
  const TeamCase c = GetParam();
  LoadCharacters({{"Someone", c.team < 0 ? 1 : c.team, Ahead()}});
  RecordingActor* someone = Searched("Someone");
  ASSERT_NE(someone, nullptr);
  if (c.team < 0) {
    delete someone->GetTeamMember();
    someone->SetTeamMember(nullptr);
  }
  EXPECT_EQ(helper->FindAimTarget(), c.chosen ? ZGEOM::RefOf(someone) : 0u);
  ZVec3 target{};
  helper->GetAimTargetPos(&target);
  EXPECT_EQ(helper->IsTargetFound(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Teams, AimTeamTest,
                         ::testing::Values(TeamCase{1, true}, TeamCase{0, false}, TeamCase{2, false},
                                           TeamCase{-1, true}));

TEST_F(AutoAimTest, ACharacterOutsideTheSearchOrTheConeIsNotChosen) {
  LoadCharacters({{"Unlisted", 1, Ahead()}, {"Aside", 1, Ahead(2000.0f)}});
  ASSERT_NE(Character("Unlisted"), nullptr);
  ASSERT_NE(Searched("Aside"), nullptr);  // 45 degrees off the view
  ZVec3 target{};
  helper->GetAimTargetPos(&target);
  EXPECT_FALSE(helper->IsTargetFound());
}

struct PointerCase {
  s32 team;
  bool taken;
};

class PointerTargetTest : public AutoAimTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerTargetTest, ThePointerTakesTheActorUnderTheRayOnlyWhenItIsNotHostile) {
  const PointerCase c = GetParam();
  LoadCharacters({{"Under", c.team, Ahead()}});
  RecordingActor* under = Character("Under");  // not in the auto-aim search
  ASSERT_NE(under, nullptr);
  world->bodies.push_back(
      {under->GetNode(), Ahead() - ZVec3{30.0f, 100.0f, 30.0f}, Ahead() + ZVec3{30.0f, 100.0f, 30.0f}});
  EXPECT_EQ(helper->CheckPointerTarget(), c.taken);
  EXPECT_EQ(helper->GetAimTarget(), c.taken ? ZGEOM::RefOf(under) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Teams, PointerTargetTest,
                         ::testing::Values(PointerCase{0, true}, PointerCase{2, true},
                                           PointerCase{1, false}));

}  // namespace
