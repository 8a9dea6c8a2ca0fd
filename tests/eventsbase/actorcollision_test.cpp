// Actor collision on a floor of boxes: actors stand on the floor's top (y 0), enter the game data's
// actor list in the order made and count as drawn; a frame runs the routine's update with the time
// step the test sets.
#include "engine/eventsbase/actorcollision.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zactor.h"
#include "tests/eventsbase/projectiletest.h"

namespace {

class CollidingActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

ZGEOM_CLASSINFO(CollidingActor, "ZActor", 0x2F7A01, 0);

namespace {

constexpr u32 GroundClass = 32;
constexpr float Step = 0.1f;

class ActorCollisionTest : public GeomTest {
 protected:
  ActorCollisionTest() : GeomTest(128, 1u << 22) {
    room = static_cast<BoxRoom*>(Add("Yard", "BoxRoom"));
    database->SetRootGroup(room);
    GameData = &data;
    Box("Floor", {-1000, -10, -1000}, {1000, 0, 1000});
    ZGEOM* list = Add("TrackLinkObjects", "ZLIST", room);
    routine = dynamic_cast<ZLIST_ActorCollision*>(list->CreateEvent("ActorCollision", 9999));
    system->SetTimeDelta(Step);
  }
  ~ActorCollisionTest() override { GameData = nullptr; }

  void Box(const char* name, const ZVec3& low, const ZVec3& high) {
    ZGEOM* box = Add(name, "ShotTarget", room);
    box->GetNode()->ModifyFlags(GroundClass, 0);
    room->boxes.push_back({box, low, high});
  }
  // A drawn actor at the position, facing along the matrix's first row, under a group of its own
  // (which carries its placement); it enters the game data's actor list as it is made.
  ZActor* Actor(const ZVec3& at, const ZVec3& facing = {0, 0, 1}) {
    const std::string name = "A" + std::to_string(data.actors.Size());
    ZGROUP* group = AddGroup((name + "Group").c_str(), room);
    auto* actor = static_cast<ZActor*>(Add(name.c_str(), "CollidingActor", group));
    actor->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
    ZMat3 mat;
    mat.r[0] = facing;
    mat.r[1] = {0, 1, 0};
    mat.r[2] = Vec3Cross(mat.r[1], facing);
    actor->SetTransform(mat, at);
    return actor;
  }
  static void Follow(ZActor* actor) { actor->SetMoveTarget({0, 0, 5000}, {0, 0, 1}); }
  void Frame() { routine->FrameUpdate(); }

  ZGameData data;
  BoxRoom* room;
  ZLIST_ActorCollision* routine;
};

void ExpectAt(ZActor* actor, const ZVec3& expected) {
  ZMat3 mat;
  ZVec3 pos;
  actor->GetTransform(&mat, &pos);
  EXPECT_NEAR(pos.x, expected.x, 1e-4f) << actor->GetShownName();
  EXPECT_NEAR(pos.y, expected.y, 1e-4f) << actor->GetShownName();
  EXPECT_NEAR(pos.z, expected.z, 1e-4f) << actor->GetShownName();
}

// Who gives way between two actors 40 apart in x. A follower pushed once still overlaps the stander
// (whose full radius counts) and is pushed again in the next pass, until its own shrunk radius no
// longer reaches the centre.
struct GiveWayCase {
  const char* name;
  bool followsA, followsB;
  ZVec3 a, b;
  float radiusA, radiusB;
};

class GiveWayTest : public ActorCollisionTest, public ::testing::WithParamInterface<GiveWayCase> {};

TEST_P(GiveWayTest, MovesTheActorsThatGiveWayAwayFromTheirCentre) {
  const GiveWayCase& c = GetParam();
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({40, 0, 0});
  if (c.followsA) Follow(a);
  if (c.followsB) Follow(b);
  Frame();
  ExpectAt(a, c.a);
  ExpectAt(b, c.b);
  EXPECT_FLOAT_EQ(a->GetCollisionRadius(), c.radiusA);
  EXPECT_FLOAT_EQ(b->GetCollisionRadius(), c.radiusB);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, GiveWayTest,
    ::testing::Values(GiveWayCase{"BothStanding", false, false, {-10, 0, 0}, {50, 0, 0}, 27, 27},
                      GiveWayCase{"FirstFollows", true, false, {-12, 0, 0}, {40, 0, 0}, 24, 30},
                      GiveWayCase{"SecondFollows", false, true, {0, 0, 0}, {52, 0, 0}, 30, 24},
                      GiveWayCase{"BothFollow", true, true, {-10, 0, 0}, {50, 0, 0}, 27, 27}),
    [](const ::testing::TestParamInfo<GiveWayCase>& info) { return std::string(info.param.name); });

TEST_F(ActorCollisionTest, AnActorPushedForwardStepsAside) {
  // Facing away from the other: the push runs along its facing and it slides along its third row.
  ZActor* a = Actor({0, 0, 0}, {-1, 0, 0});
  ZActor* b = Actor({35, 0, 0});
  b->SetCollisionRadius(7.5f);  // 10 once grown this frame: one push parts them
  Follow(a);
  Frame();
  ZMat3 mat;
  ZVec3 pos;
  a->GetTransform(&mat, &pos);
  const ZVec3 expected = ZVec3{-12.5f, 0, 0} + mat.r[2] * (0.3f * 12.5f * 2.0f);
  ASSERT_NEAR(mat.r[2].z, 1.0f, 1e-6f);
  ExpectAt(a, expected);
  ExpectAt(b, {35, 0, 0});
}

TEST_F(ActorCollisionTest, ActorsFarApartInHeightAreNeverPushed) {
  Box("Balcony", {30, 190, -100}, {100, 201, 100});
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({40, 201, 0});
  Frame();
  ExpectAt(a, {0, 0, 0});
  ExpectAt(b, {40, 201, 0});
}

TEST_F(ActorCollisionTest, CoincidentActorsPartAlongTheDrawnDirection) {
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({0, 0, 0});
  // The first draw of a side goes to z, the second to x.
  system->Push({0.6f, 0.8f, -0.6f, -0.8f});
  Frame();
  EXPECT_EQ(system->Draws(), 4);
  // a: along (0.8, 0, 0.6) by 30 - 1, then a side step, as it faces partly along the push.
  ExpectAt(a, {0.8f * 29.0f + 0.3f * 29.0f, 0, 0.6f * 29.0f});
  ExpectAt(b, {-0.8f * 29.0f, 0, -0.6f * 29.0f});
}

TEST_F(ActorCollisionTest, ARadiusShrinksByPushesAndGrowsBackSlightlyPastItsFullSize) {
  ZActor* alone = Actor({500, 0, 0});
  alone->SetCollisionRadius(29.0f);
  Frame();
  EXPECT_FLOAT_EQ(alone->GetCollisionRadius(), 29.0f + 25.0f * Step);
  Frame();
  EXPECT_FLOAT_EQ(alone->GetCollisionRadius(), 29.0f + 25.0f * Step) << "no growth at or above 30";
  alone->SetCollisionRadius(0.1f);
  ZActor* other = Actor({501, 0, 0});
  Frame();
  EXPECT_FLOAT_EQ(other->GetCollisionRadius(), 30.0f - 30.0f * Step);
  EXPECT_FLOAT_EQ(alone->GetCollisionRadius(), 0.0f) << "grown by 2.5, then pushed by 3: never below 0";
}

// A push that would end in a wall or above a drop is not applied.
struct BlockedCase {
  const char* name;
  ZVec3 low, high;   // a box added to the floor
  float floorStart;  // the floor begins at this x
};

class BlockedPushTest : public ActorCollisionTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedPushTest, LeavesTheActorWhereItStood) {
  const BlockedCase& c = GetParam();
  room->boxes[0].low.x = c.floorStart;
  if (c.high.y > c.low.y) Box("Wall", c.low, c.high);
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({40, 0, 0});
  Frame();
  ExpectAt(a, {0, 0, 0});
  EXPECT_FLOAT_EQ(a->GetCollisionRadius(), 30.0f);
  // The other side moves, twice: the first push leaves the pair overlapping.
  ExpectAt(b, {52, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(Moves, BlockedPushTest,
                         ::testing::Values(BlockedCase{"IntoAWall", {-3, 0, -50}, {-1, 300, 50}, -1000},
                                           BlockedCase{"OverADrop", {}, {}, -1}),
                         [](const ::testing::TestParamInfo<BlockedCase>& info) {
                           return std::string(info.param.name);
                         });

// An actor left out of the gathering neither moves nor blocks.
struct IgnoredCase {
  const char* name;
  void (*leaveOut)(ZActor* actor);
};

class IgnoredActorTest : public ActorCollisionTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredActorTest, NeitherMovesNorBlocks) {
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({40, 0, 0});
  b->SetCollisionRadius(20.0f);
  GetParam().leaveOut(b);
  Frame();
  ExpectAt(a, {0, 0, 0});
  ExpectAt(b, {40, 0, 0});
  EXPECT_FLOAT_EQ(b->GetCollisionRadius(), 20.0f) << "not gathered: no growth";
  EXPECT_EQ(routine->GetRecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Actors, IgnoredActorTest,
    ::testing::Values(IgnoredCase{"Dead", [](ZActor* actor) { actor->Die(); }},
                      IgnoredCase{"InACutSequence", [](ZActor* actor) { actor->SetInCutSequence(true); }},
                      IgnoredCase{
                          "NotDrawn",
                          [](ZActor* actor) { actor->GetNode()->ModifyFlags(0, ZBaseGeom::HasDrawEntry); }},
                      IgnoredCase{"CollisionOff", [](ZActor* actor) { actor->SetCollisionEnabled(0); }}),
    [](const ::testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

TEST_F(ActorCollisionTest, The61stActorIsLeftOutWithAWarning) {
  for (int i = 0; i <= ZLIST_ActorCollision::MAX_ACTIVE_ACTORS; ++i)
    Actor({float(i) * 100.0f - 900.0f, 0, 0});
  ZActor* last = data.actors.entries[ZLIST_ActorCollision::MAX_ACTIVE_ACTORS];
  last->SetCollisionRadius(10.0f);
  Frame();
  EXPECT_EQ(routine->GetRecordCount(), ZLIST_ActorCollision::MAX_ACTIVE_ACTORS);
  const std::string warning =
      "Warning: ActorCollision cannot handle so many characters, increase MAX_ACTIVE_ACTORS";
  const size_t first = log.text().find(warning);
  ASSERT_NE(first, std::string::npos) << log.text();
  EXPECT_EQ(log.text().find(warning, first + 1), std::string::npos) << "once a frame";
  EXPECT_FLOAT_EQ(last->GetCollisionRadius(), 10.0f);
}

TEST_F(ActorCollisionTest, ActorsMoreThanTheSweepWindowApartInXAreNotTested) {
  ZActor* a = Actor({0, 0, 0});
  ZActor* b = Actor({61, 0, 0});
  a->SetCollisionRadius(40.0f);
  b->SetCollisionRadius(40.0f);
  Frame();
  ExpectAt(a, {0, 0, 0});
  ExpectAt(b, {61, 0, 0});
}

}  // namespace
