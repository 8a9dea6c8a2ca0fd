// Actors walking their paths on a floor of boxes: move types with a walk cycle of 30 frames at 30
// frames a second (100 units a cycle), frames of 1/25 s driven by the clock, and the events the
// actor sends itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactorlocomotion.h"
#include "engine/pathfinder/zpathfinderblocker.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsextend/actortestsupport.h"

namespace {

// A door that refuses every character.
class LockedDoor : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  void* OnMessage(u32 message, uword data) override {
    if (message == EngineMessageId("CanOpen")) {
      if (u32* allowed = ZMsgRecord<u32>::From(data)) *allowed = 0;
    }
    return ZSTDOBJ::OnMessage(message, data);
  }
};

// A pathfinder whose every door is the one the test gives.
class DoorPathfinder : public TestPathfinder {
 public:
  using TestPathfinder::TestPathfinder;
  DoorRecord* GetDoorRecord(s32) override { return &door; }
  DoorRecord door;
};

}  // namespace

ZGEOM_CLASSINFO(LockedDoor, "ZSTDOBJ", 0x2F7A21, 0);
ZGEOM_CLASSINFO(DoorPathfinder, "ZPathfinder3", 0x2F7A22, 0);

namespace {

using namespace ActorLocomotion;

constexpr u32 FloorClass = 0x21;  // ground probes and corner lines both meet it
constexpr u32 WallClass = 0x20;
constexpr s32 FrameTicks = 41;  // about 1/25 s

enum Anim : s32 { WalkCycle = 1, RunCycle, StopAnim, TurnAnim, TurnRoundAnim, ClimbAnim };

class ActorWalkTest : public ActorTest {
 protected:
  ActorWalkTest()
      : walkCycle({0, 0, 100}, 0, 29, 30),
        runCycle({0, 0, 200}, 0, 29, 30),
        stop({0, 0, 60}, 0, 14, 30),
        turn({0, 0, 0}, 0, 14, 30),
        turnRound({0, 0, 0}, 0, 14, 30),
        climb({0, 0, 0}, 0, 19, 20) {
    room = static_cast<BoxRoom*>(Add("Yard", "BoxRoom"));
    database->SetRootGroup(room);
    Box(FloorClass, {-5000, -10, -5000}, {5000, 0, 5000});
    ZPathwayReservations::Clear();
    walk.moveType = ZActor::MOVE_WALK;
    walk.columns[Forward] = {WalkCycle, 0};
    run = walk;
    run.moveType = ZActor::MOVE_RUN;
    run.columns[Forward] = {RunCycle, 0};
  }
  ~ActorWalkTest() override {
    database->SetRootGroup(root);
    ZPathwayReservations::Clear();
  }

  void Box(u32 classes, const ZVec3& low, const ZVec3& high) {
    ZGEOM* box = Add("Box", "ZSTDOBJ", room);
    box->GetNode()->ModifyFlags(classes, 0);
    room->boxes.push_back({box, low, high});
  }
  // A started, walking actor standing at the position, facing -z (its matrix unturned).
  TestActor* Walker(const char* name, const ZVec3& at = {}) {
    TestActor* actor = MakeActor(name, at);
    actor->walks = true;
    for (auto [offset, anim] : {std::pair<s32, const TestAnim*>{WalkCycle, &walkCycle},
                                {RunCycle, &runCycle},
                                {StopAnim, &stop},
                                {TurnAnim, &turn},
                                {TurnRoundAnim, &turnRound},
                                {ClimbAnim, &climb}})
      actor->anims[offset] = anim;
    actor->SetMoveTypeEntry(&walk);
    actor->SetMoveTypeEntry(&run);
    Start(actor);
    return actor;
  }
  // Frames until the test holds (at most the limit); how many ran.
  template <class Until>
  int FramesUntil(std::vector<TestActor*> actors, Until until, int limit = 500) {
    for (int frame = 1; frame <= limit; ++frame) {
      now += FrameTicks;
      ClockAt(now);
      for (TestActor* actor : actors) actor->FrameUpdate();
      if (until()) return frame;
    }
    return limit + 1;
  }
  static bool Heard(TestActor* actor, const char* name) {
    for (const ActorEvent& event : actor->events)
      if (event.name == name) return true;
    return false;
  }
  static ZVec3 At(ZActor* actor) {
    ZMat3 mat;
    ZVec3 pos;
    actor->GetTransform(&mat, &pos);
    return pos;
  }

  TestAnim walkCycle, runCycle, stop, turn, turnRound, climb;
  ZMoveTypeRecord walk{};
  ZMoveTypeRecord run{};
  BoxRoom* room;
  s32 now = 1024;
};

// In view the actor steers, out of view it runs behind the steering point; both arrive.
class ArrivalTest : public ActorWalkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArrivalTest, AnActorWalking500UnitsArrivesAndReportsTheWalkFinished) {
  TestActor* actor = Walker("Walker");
  if (!GetParam()) actor->ReceiveMessage(EngineMessageId("CAM_LEAVECAMERA"), 0, nullptr);
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 250}, {0, 0, 500}}), false);
  const int frames = FramesUntil({actor}, [&] { return Heard(actor, "PATHFINISHED"); });
  ASSERT_LE(frames, 500) << "never arrived";
  // 100 units a second, frames of 1/25 s: about five seconds.
  EXPECT_GT(frames, 110);
  EXPECT_NEAR(At(actor).z, 500.0f, 1.0f);
  EXPECT_NEAR(At(actor).y, 0.0f, 1e-3f) << "on the floor";
  EXPECT_FALSE(actor->IsFollowing());
  EXPECT_EQ(actor->GetLocomotionState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Views, ArrivalTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InView" : "OutOfView");
                         });

// A walk shorter than 100 runs at walking pace.
struct ShortWalkCase {
  float length;
  s32 moveType;
};

class ShortWalkTest : public ActorWalkTest, public ::testing::WithParamInterface<ShortWalkCase> {};

TEST_P(ShortWalkTest, ARunShorterThan100BecomesAWalk) {
  TestActor* actor = Walker("Runner");
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_RUN, false));
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, GetParam().length}}), false);
  FramesUntil({actor}, [] { return true; });
  EXPECT_EQ(actor->GetMoveType(), GetParam().moveType);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortWalkTest,
                         ::testing::Values(ShortWalkCase{90.0f, ZActor::MOVE_WALK},
                                           ShortWalkCase{100.0f, ZActor::MOVE_RUN}));

TEST_F(ActorWalkTest, TheSteeringPointStaysAboutOneLookAheadInFront) {
  TestActor* actor = Walker("Walker");
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 2000}}), false);
  FramesUntil(
      {actor}, [] { return false; }, 40);
  const float ahead = actor->GetMoveTargetPosition()->z - At(actor).z;
  EXPECT_NEAR(ahead, 100.0f, 12.0f);
  EXPECT_GT(At(actor).z, 50.0f) << "the body walks";
}

TEST_F(ActorWalkTest, AWallNearACornerShortensTheLookAhead) {
  walk.columns[Stop] = {StopAnim, 0};  // the largest stop distance becomes 60
  TestActor* actor = Walker("Walker");
  ASSERT_FLOAT_EQ(actor->GetStopDistance(3), 60.0f);
  // The corner at (0, 300) turns to +x; the line across it runs along (1, 0, -1) from 10 up.
  const ZVec3 across = ZVec3{1, 0, -1} * (1.0f / std::sqrt(2.0f));
  const ZVec3 wall = ZVec3{0, 10, 300} + across * 30.0f;
  Box(WallClass, wall - ZVec3{0.01f, 20, 0.01f}, wall + ZVec3{0.01f, 20, 0.01f});
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 300}, {300, 0, 300}}), false);
  FramesUntil({actor}, [&] { return actor->GetPathDistance() > 300.0f; });
  EXPECT_NEAR(actor->GetLookAheadDistance(), 50.0f, 0.5f);
}

// A body facing nearly away from where it must go.
class TurnRoundTest : public ActorWalkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TurnRoundTest, TurnsRoundInPlaceWhenItHasTheAnimation) {
  if (GetParam()) walk.columns[TurnRound] = {TurnRoundAnim, 0};
  TestActor* actor = Walker("Walker");
  // Facing -z turned by 5 degrees; the path runs +z.
  ZMat3 mat;
  const ZVec3 back{std::sin(0.0872665f), 0, std::cos(0.0872665f)};
  Mat3FromDirection(mat, &back, nullptr);
  actor->SetTransform(mat, {});
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 1000}}), false);
  FramesUntil({actor}, [] { return true; });
  EXPECT_EQ(actor->GetLocomotionState(), GetParam() ? 9 : 3);
  EXPECT_EQ(actor->GetMoveAnim(), GetParam() ? s32(TurnRound) : s32(Forward));
}

INSTANTIATE_TEST_SUITE_P(Columns, TurnRoundTest, ::testing::Bool());

TEST_F(ActorWalkTest, ArrivingWithAFaceDirectionTurnsOnTheSpot) {
  walk.columns[TurnLeft90] = {TurnAnim, 0};
  walk.columns[TurnLeft135] = {TurnAnim, 0};
  TestActor* actor = Walker("Walker");
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 150}}), false);
  // Walking +z, the face direction 100 degrees to the side the turns call left.
  const float a = 100.0f * 3.14159265f / 180.0f;
  const ZVec3 face{std::sin(a), 0, std::cos(a)};
  actor->SetFaceDirection(&face);
  std::vector<s32> columns;
  FramesUntil({actor}, [&] {
    columns.push_back(actor->GetMoveAnim());
    return Heard(actor, "PATHFINISHED");
  });
  EXPECT_NE(std::find(columns.begin(), columns.end(), s32(TurnLeft90)), columns.end());
  EXPECT_EQ(std::find(columns.begin(), columns.end(), s32(TurnLeft135)), columns.end());
}

class PathwayWalkTest : public ActorWalkTest {
 protected:
  // A ledge 170 high from z 240 on.
  PathwayWalkTest() { Box(FloorClass, {-500, 0, 240}, {500, 170, 600}); }
  // A path over a climb of the kind: along z to 200, up 170 to 250, on to 500, offset in x.
  ZPfPath* Climb(float x, u16 kind) {
    ZPfPath* path = PathThrough({{x, 0, 0}, {x, 0, 100}, {x, 0, 200}, {x, 170, 250}, {x, 170, 500}});
    traversal.flags = kind;
    traversal.pathway = 5;
    path->pathwayTags[2] = &traversal;
    path->pathwayTags[3] = &traversal;
    return path;
  }
  ZPfTraversal traversal{};
};

TEST_F(PathwayWalkTest, TheSecondActorAtAPathwayWaitsUntilTheFirstHasCrossed) {
  walk.columns[22] = {ClimbAnim, 0};
  TestActor* first = Walker("First");
  TestActor* second = Walker("Second", {100, 0, -40});
  first->FollowPath(Climb(0, 0), false);
  second->FollowPath(Climb(100, 0), false);
  bool waited = false, firstCrossed = false;
  const int frames = FramesUntil({first, second}, [&] {
    if (second->GetLocomotionState() == ZActor::StateWaitingForPathway) {
      EXPECT_EQ(first->GetLocomotionState(), ZActor::StateOnPathway);
      EXPECT_EQ(ZPathwayReservations::HolderOf(5), first);
      waited = true;
    }
    if (second->GetLocomotionState() == ZActor::StateOnPathway)
      firstCrossed = ZPathwayReservations::HolderOf(5) == second;
    return Heard(first, "PATHFINISHED") && Heard(second, "PATHFINISHED");
  });
  ASSERT_LE(frames, 500);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(firstCrossed) << "then crosses itself";
  EXPECT_NEAR(At(second).y, 170.0f, 1e-3f);
  EXPECT_EQ(ZPathwayReservations::Count(), 0);
}

TEST_F(PathwayWalkTest, APathwayOfKind4IsWalkedAndReleasedAtOnce) {
  TestActor* actor = Walker("Walker");
  actor->FollowPath(Climb(0, u16(PathwayKindWalked)), false);
  bool climbed = false;
  FramesUntil({actor}, [&] {
    climbed |= actor->GetLocomotionState() == ZActor::StateOnPathway ||
               actor->GetLocomotionState() == ZActor::StateWaitingForPathway;
    EXPECT_EQ(ZPathwayReservations::Count(), 0);
    return Heard(actor, "PATHFINISHED");
  });
  EXPECT_FALSE(climbed);
}

// A walker saved in mid-walk and loaded into a fresh actor standing where it stood walks on as the
// one never saved, frame by frame: on its path, and on the last stretch once the path is over. The
// path runs along +x, across the direction a fresh actor starts with.
struct SavedWalkCase {
  const char* name;
  int framesBeforeTheSave;
  bool pathOver;
};

class SavedWalkTest : public ActorWalkTest, public ::testing::WithParamInterface<SavedWalkCase> {};

TEST_P(SavedWalkTest, AWalkerLoadedInMidWalkKeepsStepWithTheOneNeverSaved) {
  TestActor* unbroken = Walker("Unbroken");
  unbroken->FollowPath(PathThrough({{0, 0, 0}, {40, 0, 0}, {600, 0, 0}}), false);
  FramesUntil(
      {unbroken}, [] { return false; }, GetParam().framesBeforeTheSave);
  ASSERT_TRUE(unbroken->IsFollowing());
  ASSERT_EQ(unbroken->GetPath() == nullptr, GetParam().pathOver);
  const std::vector<u8> bytes = SavedRecord(unbroken);

  TestActor* loaded = Walker("Loaded");
  ZMat3 mat;
  ZVec3 pos;
  unbroken->GetTransform(&mat, &pos);
  loaded->SetTransform(mat, pos);
  ASSERT_TRUE(LoadRecord(loaded, bytes));
  loaded->PostLoad();
  float apart = 0.0f;
  const int frames = FramesUntil(
      {unbroken, loaded},
      [&] {
        apart = std::max(apart, (At(loaded) - At(unbroken)).Length());
        return !unbroken->IsFollowing();
      },
      40);
  EXPECT_GT(frames, 5) << "walked on after the load";
  EXPECT_LT(apart, 1e-3f) << "the widest gap between the two";
  EXPECT_EQ(loaded->IsFollowing(), unbroken->IsFollowing());
}

INSTANTIATE_TEST_SUITE_P(Stretches, SavedWalkTest,
                         ::testing::Values(SavedWalkCase{"OnThePath", 40, false},
                                           SavedWalkCase{"PastThePath", 135, true}),
                         [](const ::testing::TestParamInfo<SavedWalkCase>& info) { return info.param.name; });

TEST_F(ActorWalkTest, ALockedDoorCancelsTheWalk) {
  auto* pathfinder = static_cast<DoorPathfinder*>(Add("PathFinder", "DoorPathfinder"));
  ZGEOM* door = Add("Door", "LockedDoor");
  pathfinder->door.SetDoor(Ref(door));
  TestActor* actor = Walker("Walker");
  actor->SetPathfinder(pathfinder);
  ZPfPath* path = PathThrough({{0, 0, 0}, {0, 0, 200}, {0, 0, 400}});
  path->doorNumbers[1] = 1;
  actor->FollowPath(path, false);
  FramesUntil({actor}, [&] { return !actor->IsFollowing(); });
  EXPECT_TRUE(Heard(actor, "PATHCANCELEDLOCKEDDOOR"));
  EXPECT_FALSE(Heard(actor, "PATHFINISHED"));
  EXPECT_LT(At(actor).z, 200.0f) << "stopped before the door";
}

// The floor's surface material, looked up through its primitive, tells the actor how its steps sound
// and what dust they raise.
class SurfacePrims : public ZPrimControlWintel {
 public:
  bool GetPrimMaterialIndex(u32 primitive, u32* index) override {
    if (primitive != FloorPrimitive || !floorType) return false;
    *index = floorType;
    return true;
  }
  static constexpr u32 FloorPrimitive = 5;
  u32 floorType = 0;
};

class GroundSurfaceTest : public ActorWalkTest {
 protected:
  static constexpr u32 MudType = 7;
  GroundSurfaceTest() {
    renderer->SetPrimControl(prims);
    system->InstallRenderer(renderer);
    floor = room->boxes[0].geom;
    floor->GetNode()->SetPrimitive(SurfacePrims::FloorPrimitive);
    mud = static_cast<ZMaterialDesc*>(Add("Mud", "ZMaterialDesc"));
    mud->Type = MudType;
    mud->SoundMaterial = 33;
    mud->FootDust = 44;
    mud->RegisterMaterial();
  }
  ~GroundSurfaceTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  SurfacePrims* prims = new SurfacePrims();
  ZGEOM* floor = nullptr;
  ZMaterialDesc* mud = nullptr;
};

TEST_F(GroundSurfaceTest, AProbeThatLooksForTheRoomTakesTheSurfaceMaterial) {
  prims->floorType = MudType;
  TestActor* actor = Walker("Walker");
  actor->SetGroundMaterial(5);
  actor->SetParticleSource(6);
  ZVec3 at{0, 50, 0};
  EXPECT_EQ(actor->ShootIntoGround(&at, true, false), Ref(floor)) << "ground following: the geom";
  EXPECT_EQ(actor->GetGroundMaterial(), 5u);
  EXPECT_EQ(actor->GetParticleSource(), 6u);
  EXPECT_EQ(actor->ShootIntoGround(&at, true, true), Ref(mud));
  EXPECT_EQ(actor->GetGroundMaterial(), 33u);
  EXPECT_EQ(actor->GetParticleSource(), 44u);
  EXPECT_FLOAT_EQ(at.y, 0.0f);
}

TEST_F(GroundSurfaceTest, ArrivingOnASurfaceTakesItsMaterialAndAnUnknownOneKeepsTheLast) {
  TestActor* actor = Walker("Walker");
  actor->SetGroundMaterial(5);
  ZVec3 at{0, 50, 0};
  EXPECT_EQ(actor->ShootIntoGround(&at, true, true), Ref(floor)) << "no surface material";
  EXPECT_EQ(actor->GetGroundMaterial(), 5u);
  prims->floorType = MudType;
  actor->ReceiveMessage(EngineMessageId("CAM_LEAVECAMERA"), 0, nullptr);  // arrives on the ground
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 150}}), false);
  ASSERT_LE(FramesUntil({actor}, [&] { return Heard(actor, "PATHFINISHED"); }), 500);
  EXPECT_EQ(actor->GetGroundMaterial(), 33u);
  EXPECT_EQ(actor->GetParticleSource(), 44u);
}

// Step sounds at the foot frames of the cycle while the hero is nearer than 2000: the walker's hero
// stands across from the path, which runs along +z. (The walker first turns round from -z; the
// turned frame leaves a hero at exactly 2000 a rounding error either side, hence 2000.5.)
struct StepCase {
  const char* name;
  s32 moveType;
  ZVec3 hero;
  float bodyRise;               // the actor's node above the group that carries its placement
  float rightFrame, leftFrame;  // 0: no steps
};

class StepSoundTest : public ActorWalkTest,
                      public TestSoundModule,
                      public ::testing::WithParamInterface<StepCase> {
 protected:
  StepSoundTest() : TestSoundModule(system) {}
};

TEST_P(StepSoundTest, StepsFallOnTheFootFramesNearTheHero) {
  const StepCase& c = GetParam();
  TestActor* actor = Walker("Walker");
  ZGROUP* hero = AddGroup("Hero");
  hero->GetNode()->SetPos(c.hero);
  actor->GetNode()->SetPos({0, c.bodyRise, 0});
  actor->SetHeroRef(Ref(hero));
  ASSERT_TRUE(actor->SetMoveType(c.moveType, false));
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 2000}}), false);
  FramesUntil(
      {actor}, [] { return false; }, 100);  // four walk cycles
  if (c.rightFrame == 0.0f) {
    EXPECT_TRUE(actor->footsteps.empty());
    return;
  }
  ASSERT_GE(actor->footsteps.size(), 6u);
  // A cycle of 30 frames advances 1.2 frames an update: a step comes on the update that passed its frame.
  for (size_t i = 0; i < actor->footsteps.size(); ++i) {
    const TestActor::Footstep& step = actor->footsteps[i];
    EXPECT_EQ(step.right, i % 2 == 0) << "step " << i;
    const float frame = (step.phase - std::floor(step.phase)) * 30.0f;
    const float foot = step.right ? c.rightFrame : c.leftFrame;
    EXPECT_GE(frame, foot) << "step " << i;
    EXPECT_LT(frame, foot + 1.3f) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepSoundTest,
    ::testing::Values(StepCase{"Walking", ZActor::MOVE_WALK, {1000, 0, 0}, 0.0f, 7.0f, 20.0f},
                      StepCase{"Running", ZActor::MOVE_RUN, {1000, 0, 0}, 0.0f, 6.0f, 14.0f},
                      StepCase{"HeroJustPast2000", ZActor::MOVE_WALK, {2000.5f, 0, 0}, 0.0f, 0.0f, 0.0f},
                      StepCase{"HeroFarther", ZActor::MOVE_RUN, {2600, 0, 0}, 0.0f, 0.0f, 0.0f},
                      // 1200 below the body and at most 1000 along: within 2000 of it.
                      StepCase{"RaisedBody", ZActor::MOVE_WALK, {0, 0, 1000}, 1200.0f, 7.0f, 20.0f}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Cloth and step sounds from a bank: the sound set "Guard" holds "Clothes_Xlow" (volume 80), and a
// shoe on the default ground sounds "Step" (volume 60). The hero stands 1000 from the walk.
class MoveSoundTest : public ActorWalkTest, public TestSoundModule {
 protected:
  static constexpr float ClothVolume = 80.0f;
  static constexpr float StepVolume = 60.0f;

  MoveSoundTest() : TestSoundModule(system) {
    SoundBankWriter bank;
    const u32 wave = bank.AddWave("Rustle", 0x100, 1.0f);
    clothes = bank.AddSound("Clothes_Xlow", wave, 10.0f, ClothVolume);
    guard = bank.AddSet("Guard", SOUNDSET_SEQUENTIAL, {bank.AddSound("Shout", wave, 10.0f, 100.0f), clothes});
    step = bank.AddSound("Step", wave, 10.0f, StepVolume);
    bank.AddMapping("ShoeOnDefault", step, bank.AddMaterial("default"), bank.AddMaterial("shoe"));
    SetBank(bank);
  }
  TestActor* DressedWalker(bool clothSound, bool soundSet) {
    TestActor* actor = Walker("Walker");
    ZGROUP* hero = AddGroup("Hero");
    hero->GetNode()->SetPos({1000, 0, 0});
    actor->SetHeroRef(Ref(hero));
    actor->SetClothSound(clothSound);
    if (soundSet) actor->soundSet = s32(guard);
    return actor;
  }
  // The records of the sounds started since the playing list held the count, oldest first.
  std::vector<ZSoundObject*> StartedSince(int count) {
    std::vector<ZSoundObject*> records;
    REFTAB* playing = sound->GetPlayingList();
    for (int i = count; i < playing->GetCount(); ++i)
      records.push_back(sound->GetSoundObject(u32(playing->GetAt(i))));
    return records;
  }
  int StartedCount() { return sound->GetPlayingList()->GetCount(); }

  u32 clothes = 0, guard = 0, step = 0;
};

// Where in a 30-frame cycle the clothes and feet sound; cloth 0: the clothes stay silent. A sound
// comes on the update that passed its frame, and an update moves the cycle on by less than the
// advance: 1.2 frames in view, about twice that out of view, where the actor takes every other frame.
struct ClothCase {
  const char* name;
  s32 moveType;
  bool clothSound, soundSet, inView;
  float cloth, right, left;
  float advance;
};

class ClothSoundTest : public MoveSoundTest, public ::testing::WithParamInterface<ClothCase> {};

TEST_P(ClothSoundTest, ClothesRustleAtFrameZeroAndTheirOwnFrame) {
  const ClothCase& c = GetParam();
  TestActor* actor = DressedWalker(c.clothSound, c.soundSet);
  ASSERT_TRUE(actor->SetMoveType(c.moveType, false));
  if (!c.inView) actor->ReceiveMessage(EngineMessageId("CAM_LEAVECAMERA"), 0, nullptr);
  actor->FollowPath(PathThrough({{0, 0, 0}, {0, 0, 2000}}), false);
  std::vector<float> clothFrames, stepFrames;
  int seen = 0;
  FramesUntil(
      {actor},
      [&] {
        const float frame = (actor->GetPhase() - std::floor(actor->GetPhase())) * 30.0f;
        for (ZSoundObject* record : StartedSince(seen)) {
          if (record->requestedSound == clothes) clothFrames.push_back(frame);
          if (record->requestedSound == step) stepFrames.push_back(frame);
        }
        seen = StartedCount();
        return false;
      },
      100);  // four walk cycles
  auto onFrame = [&](float frame, float k) { return frame >= k && frame < k + c.advance; };
  ASSERT_GE(stepFrames.size(), 6u);
  for (size_t i = 0; i < stepFrames.size(); ++i)
    EXPECT_TRUE(onFrame(stepFrames[i], i % 2 == 0 ? c.right : c.left))
        << "step " << i << " at " << stepFrames[i];
  if (c.cloth == 0.0f) {
    EXPECT_TRUE(clothFrames.empty());
    return;
  }
  ASSERT_GE(clothFrames.size(), 6u);
  for (size_t i = 0; i < clothFrames.size(); ++i)
    EXPECT_TRUE(onFrame(clothFrames[i], i % 2 == 0 ? c.cloth : 0.0f))
        << "rustle " << i << " at " << clothFrames[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClothSoundTest,
    ::testing::Values(ClothCase{"Walking", ZActor::MOVE_WALK, true, true, true, 14.0f, 7.0f, 20.0f, 1.3f},
                      ClothCase{"Running", ZActor::MOVE_RUN, true, true, true, 10.0f, 6.0f, 14.0f, 1.3f},
                      // Out of view the phase wraps at the end of each cycle.
                      ClothCase{"OutOfView", ZActor::MOVE_WALK, true, true, false, 14.0f, 7.0f, 20.0f, 2.6f},
                      ClothCase{"ClothSoundOff", ZActor::MOVE_WALK, false, true, true, 0.0f, 7.0f, 20.0f,
                                1.3f},
                      ClothCase{"NoSoundSet", ZActor::MOVE_WALK, true, false, true, 0.0f, 7.0f, 20.0f, 1.3f}),
    [](const ::testing::TestParamInfo<ClothCase>& info) { return std::string(info.param.name); });

// One update of the walk cycle from a frame to another: the sound varied (pitch offset, volume scaled
// to the move-sound percent) is the step when one started, else the rustle.
struct AdjustCase {
  const char* name;
  bool clothSound, shoes;
  float from, to;  // frames of the cycle
  bool stepStarts, clothStarts, stepVaried;
};

class MoveSoundAdjustTest : public MoveSoundTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(MoveSoundAdjustTest, TheStepIsVariedElseTheRustle) {
  const AdjustCase& c = GetParam();
  TestActor* actor = DressedWalker(c.clothSound, true);
  if (!c.shoes) actor->SetFootWear(0);
  actor->SetMoveSoundPercent(50);
  ASSERT_TRUE(actor->SetMoveAnim(Forward, true));
  actor->SetLocomotionState(3);
  actor->SetPhase(c.from / 30.0f);
  actor->PlayMoveSounds();
  const int before = StartedCount();
  system->Push({0.75f});  // a pitch offset of 12.5
  actor->SetPhase(c.to / 30.0f);
  actor->PlayMoveSounds();
  ZSoundObject* stepRecord = nullptr;
  ZSoundObject* clothRecord = nullptr;
  for (ZSoundObject* record : StartedSince(before)) {
    if (record->requestedSound == clothes) clothRecord = record;
    if (record->requestedSound == step) stepRecord = record;
  }
  ASSERT_EQ(stepRecord != nullptr, c.stepStarts);
  ASSERT_EQ(clothRecord != nullptr, c.clothStarts);
  ZSoundObject* varied = c.stepVaried ? stepRecord : clothRecord;
  ZSoundObject* plain = c.stepVaried ? clothRecord : stepRecord;
  EXPECT_EQ(varied->pitch, 12);
  EXPECT_EQ(varied->pitchChange, 12) << "from no offset";
  EXPECT_FLOAT_EQ(varied->volume, (c.stepVaried ? StepVolume : ClothVolume) * 0.5f);
  if (!plain) return;
  EXPECT_EQ(plain->pitch, 0);
  EXPECT_EQ(plain->pitchChange, 0);
  EXPECT_FLOAT_EQ(plain->volume, c.stepVaried ? ClothVolume : StepVolume);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveSoundAdjustTest,
    ::testing::Values(AdjustCase{"StepAndRustle", true, true, 6.0f, 15.5f, true, true, true},
                      AdjustCase{"RustleAlone", true, true, 12.0f, 15.0f, false, true, false},
                      AdjustCase{"SilentStepAndRustle", true, false, 6.0f, 15.5f, false, true, false},
                      AdjustCase{"StepAlone", false, true, 6.0f, 8.0f, true, false, true}),
    [](const ::testing::TestParamInfo<AdjustCase>& info) { return std::string(info.param.name); });

}  // namespace
