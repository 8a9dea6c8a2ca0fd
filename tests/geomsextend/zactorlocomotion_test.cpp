// The parts of an actor's walk that stand alone: pathway reservations shared by all actors, the
// pathway and turn animations chosen, rate-limited turning, foot frames, and points along a path.
#include "engine/geomsextend/zactorlocomotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpfpath.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// A ZActor that adds nothing of its own; the fixture needs a class it can ask for by name in Add,
// and ZGEOM_CLASSINFO below ties this one to its base "ZActor".
class ReservingActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

ZGEOM_CLASSINFO(ReservingActor, "ZActor", 0x2F7A11, 0);

namespace {

using namespace ActorLocomotion;

constexpr float Degrees = 3.14159265f / 180.0f;

class PathwayReservationTest : public GeomTest {
 protected:
  // Reservations are static and outlive the actors of a test, so they are cleared on both sides; a
  // pathway left held would make the next test's first Reserve return Held or use up a slot.
  PathwayReservationTest() : GeomTest(64, 1u << 20) { ZPathwayReservations::Clear(); }
  ~PathwayReservationTest() override { ZPathwayReservations::Clear(); }
  // The display name is set because the log lines checked in the tests call the actor by it.
  ZActor* Actor(const char* name) {
    auto* actor = static_cast<ZActor*>(Add(name, "ReservingActor"));
    actor->SetDisplayName(name);
    return actor;
  }
};

TEST_F(PathwayReservationTest, APathwayIsCrossedByOneActorAtATime) {
  ZActor* first = Actor("First");
  ZActor* second = Actor("Second");
  EXPECT_EQ(ZPathwayReservations::Reserve(first, 7), ZPathwayReservations::Result::Reserved);
  EXPECT_EQ(ZPathwayReservations::Reserve(second, 7), ZPathwayReservations::Result::Held);
  // Reserve does not recognise its own holder: a second call for the same pathway returns Held,
  // just as it does for another actor. A caller must remember that it holds the pathway and not
  // ask again each frame.
  EXPECT_EQ(ZPathwayReservations::Reserve(first, 7), ZPathwayReservations::Result::Held) << "its own too";
  // Made while the first is on the pathway: the reservation stays.
  Actor("Latecomer");
  EXPECT_EQ(ZPathwayReservations::HolderOf(7), first);

  // A release by an actor that is not the holder is logged and changes nothing, so First still
  // holds 7 afterwards.
  ZPathwayReservations::Release(second, 7);
  EXPECT_TRUE(log.Contains("ERROR: Second is trying to release pathway 7 that is owned by First"))
      << log.text();
  EXPECT_EQ(ZPathwayReservations::HolderOf(7), first);
  ZPathwayReservations::Release(first, 7);
  EXPECT_FALSE(ZPathwayReservations::IsHeld(7));
  // The pathway is free by now, so the release takes the other error branch, with no owner to
  // name. The failed release leaves nothing behind: Second can reserve 7 at once.
  ZPathwayReservations::Release(first, 7);
  EXPECT_TRUE(log.Contains("ERROR: First is trying to release pathway 7 it has not previsouly reserved"));
  EXPECT_EQ(ZPathwayReservations::Reserve(second, 7), ZPathwayReservations::Result::Reserved);
}

TEST_F(PathwayReservationTest, AnEleventhReservationWaitsWithAWarning) {
  ZActor* actor = Actor("Climber");
  // One actor may hold several different pathways, so a single climber fills the table with 1 to
  // 10. Pathway 11 is free itself but finds no slot, which gives Full and not Held.
  for (s32 pathway = 1; pathway <= ZPathwayReservations::Capacity; ++pathway)
    ASSERT_EQ(ZPathwayReservations::Reserve(actor, pathway), ZPathwayReservations::Result::Reserved);
  EXPECT_EQ(ZPathwayReservations::Reserve(actor, 11), ZPathwayReservations::Result::Full);
  EXPECT_TRUE(log.Contains("WARNING: Climber waits for pathway 11: all 10 pathway reservations are taken"));
  EXPECT_EQ(ZPathwayReservations::Count(), ZPathwayReservations::Capacity);
  // The freed slot is in the middle of those taken, which shows that a slot is reused wherever it
  // lies. The count is back at Capacity until Clear drops the reservations without asking their
  // holders.
  ZPathwayReservations::Release(actor, 4);
  EXPECT_EQ(ZPathwayReservations::Reserve(actor, 11), ZPathwayReservations::Result::Reserved);
  ZPathwayReservations::Clear();
  EXPECT_EQ(ZPathwayReservations::Count(), 0);
}

// One row of the climb table: the pathway's kind and signed height, and the animation column
// expected for them.
struct PathwayColumnCase {
  u32 kind;
  float height;
  s32 column;
};

class PathwayColumnTest : public ::testing::TestWithParam<PathwayColumnCase> {};

TEST_P(PathwayColumnTest, ChoosesTheClimbByKindAndHeight) {
  EXPECT_EQ(PathwayColumn(GetParam().kind, GetParam().height), GetParam().column);
}

// For kind 0 the sign picks the direction and the size picks the band: 140, 170 and 200.5 give 20,
// 22 and 24, while -140, -170 and -201 give 21, 23 and 25. A height of exactly 200 still belongs
// to the middle band, and 0 counts as going down. Kind 3 gives 26 even at height 500, and kind 4
// has no climb, so its column is 0.
INSTANTIATE_TEST_SUITE_P(
    Climbs, PathwayColumnTest,
    ::testing::Values(PathwayColumnCase{0, 170.0f, 22}, PathwayColumnCase{0, -170.0f, 23},
                      PathwayColumnCase{0, 0.0f, 21}, PathwayColumnCase{0, 140.0f, 20},
                      PathwayColumnCase{0, 200.0f, 22}, PathwayColumnCase{0, 200.5f, 24},
                      PathwayColumnCase{0, -140.0f, 21}, PathwayColumnCase{0, -200.0f, 23},
                      PathwayColumnCase{0, -201.0f, 25}, PathwayColumnCase{3, 500.0f, 26},
                      PathwayColumnCase{4, 170.0f, 0}));

TEST(PathwayWindowTest, CarriesTheBodyOnlyInsideTheColumnsFrames) {
  // Progress is 0 before the body starts to move and 1 once it has arrived, and each column has
  // frames of its own. Frame 3 is still 0 in column 20 but already halfway in column 21.
  EXPECT_FLOAT_EQ(PathwayProgress(20, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(PathwayProgress(20, 10.5f), 0.5f);
  EXPECT_FLOAT_EQ(PathwayProgress(22, 14.0f), 1.0f);
  EXPECT_FLOAT_EQ(PathwayProgress(26, 33.0f), 0.5f);
  EXPECT_FLOAT_EQ(PathwayProgress(21, 3.0f), 0.5f);
}

// The turn on the spot for a face direction at an angle to the left (positive) or right.
struct TurnCase {
  const char* name;
  float degrees;
  std::set<s32> columns;  // the turns the move type has
  // 0 stands for no turn at all.
  s32 chosen;
};

class TurnColumnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnColumnTest, TakesTheClosestTurnItHas) {
  const TurnCase& c = GetParam();
  const ZVec3 facing{0, 0, 1};
  // Left is the side where facing x face direction points up.
  const float a = c.degrees * Degrees;
  const ZVec3 face{std::sin(a), 0, std::cos(a)};
  // With facing along +z, the y of the cross product is sin(a), positive for angles between 0 and
  // 180. This proves the table's sign convention before the choice is judged by it.
  ASSERT_EQ(Vec3Cross(facing, face).y > 0.0f, c.degrees > 0.0f);
  // The lambda captures nothing and gets the set through the untyped pointer, so the chooser needs
  // to know nothing about how the available columns are stored.
  auto has = [](void* columns, s32 column) {
    return static_cast<std::set<s32>*>(columns)->count(column) > 0;
  };
  // A copy, because the parameter is const and its address would not convert to a plain void
  // pointer.
  std::set<s32> columns = c.columns;
  EXPECT_EQ(ChooseTurnColumn(facing, face, has, &columns), c.chosen);
}

const std::set<s32> AllTurns{13, 14, 15, 16, 17, 18};

// At 110 degrees the choice is 14 when it is there and 15 when that is the only turn. Turns 13 to
// 15 go left, so a right turn of 90 with only those gives 0: a missing turn is never replaced by
// one to the wrong side.
INSTANTIATE_TEST_SUITE_P(
    Turns, TurnColumnTest,
    ::testing::Values(TurnCase{"Left100", 100.0f, AllTurns, 14}, TurnCase{"Left110", 110.0f, AllTurns, 14},
                      TurnCase{"Left110Only135", 110.0f, {15}, 15}, TurnCase{"Left30", 30.0f, AllTurns, 13},
                      TurnCase{"Right120", -120.0f, AllTurns, 18},
                      TurnCase{"RightWithoutRightTurns", -90.0f, {13, 14, 15}, 0}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(TurnTowardsTest, ATurnFromRestStartsSlowlyAndSpeedsUp) {
  ZVec3 facing{0, 0, 1};
  const ZVec3 wanted{1, 0, 0};
  float rate = 0.0f;
  float previousStep = 0.0f;
  for (int frame = 0; frame < 3; ++frame) {
    TurnResult r = TurnTowards(facing, wanted, 2.0f, 0.1f, rate, false);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN; the clamp prevents that.
    const float step = std::acos(std::clamp(Vec3Dot(facing, r.facing), -1.0f, 1.0f));
    EXPECT_GE(step, previousStep);
    EXPECT_GT(r.turnRate, rate) << "towards the wanted turn";
    EXPECT_GE(r.facing.x, facing.x) << "towards +x";
    // The returned rate goes back in with the new facing. Without that each frame would start from
    // rest and the step could not grow.
    facing = r.facing, rate = r.turnRate, previousStep = step;
  }
  EXPECT_GT(previousStep, 0.0f);
  EXPECT_NEAR(facing.Length(), 1.0f, 1e-5f);
}

TEST(TurnTowardsTest, NearlyStraightSnapsAndARestingRateDecays) {
  const ZVec3 facing{0, 0, 1};
  const float a = 1.0f * Degrees;
  // One degree is close enough to take the wanted direction at once. The rate then falls towards 0
  // by 2.0 * 0.1 = 0.2, from 0.5 to 0.3.
  TurnResult snapped = TurnTowards(facing, {std::sin(a), 0, std::cos(a)}, 2.0f, 0.1f, 0.5f, false);
  EXPECT_NEAR(snapped.facing.x, std::sin(a), 1e-6f);
  EXPECT_FLOAT_EQ(snapped.turnRate, 0.3f);
  // The height of the wanted direction is ignored: {0, 5, 3} lies straight ahead on the ground. A
  // step of 0.2 would carry the rate from -0.1 to 0.1, so it stops at 0.
  TurnResult same = TurnTowards(facing, {0, 5, 3}, 2.0f, 0.1f, -0.1f, false);
  EXPECT_EQ(same.facing, facing);
  EXPECT_FLOAT_EQ(same.turnRate, 0.0f) << "decays to 0 without passing it";
  // With the last argument true, a wanted direction straight behind leaves the facing as it is.
  TurnResult backwards = TurnTowards({0, 0, -1}, {0, 0, 1}, 2.0f, 0.1f, 0.0f, true);
  EXPECT_EQ(backwards.facing, (ZVec3{0, 0, -1}));
}

TEST(FootFrameTest, AWalkCycleOfThirtyFramesStepsAtSevenAndTwenty) {
  const FootFrames walk = FootFramesFor(false);
  const FootFrames run = FootFramesFor(true);
  std::vector<int> walkSteps, runSteps;
  for (int f = 1; f <= 30; ++f) {
    // Each sweep runs from half a frame before f to half a frame after it, so a whole foot frame
    // lies inside exactly one sweep and is counted once. The last sweep, 29.5 to 30.5, runs over
    // the end of the cycle.
    if (FrameCrossed(float(f - 1) + 0.5f, float(f) + 0.5f, walk.right, 30.0f) ||
        FrameCrossed(float(f - 1) + 0.5f, float(f) + 0.5f, walk.left, 30.0f))
      walkSteps.push_back(f);
    if (FrameCrossed(float(f - 1) + 0.5f, float(f) + 0.5f, run.right, 30.0f) ||
        FrameCrossed(float(f - 1) + 0.5f, float(f) + 0.5f, run.left, 30.0f))
      runSteps.push_back(f);
  }
  EXPECT_EQ(walkSteps, (std::vector<int>{7, 20}));
  EXPECT_EQ(runSteps, (std::vector<int>{6, 14}));
  // Wrapping round the cycle crosses frame 0.
  EXPECT_TRUE(FrameCrossed(29.5f, 0.5f + 30.0f, 0.0f, 30.0f));
  EXPECT_FALSE(FrameCrossed(1.0f, 2.0f, 7.0f, 0.0f)) << "an empty cycle crosses nothing";
}

// Out of view the phase keeps only its fraction: from frame 29.5 to 0.5 the cycle went on round.
TEST(FootFrameTest, AWrappedPhaseCrossesFrameZeroAndNoOther) {
  const FootFrames walk = FootFramesFor(false);
  for (float k : {walk.right, walk.left, walk.cloth}) EXPECT_FALSE(FrameCrossed(29.5f, 0.5f, k, 30.0f)) << k;
  EXPECT_TRUE(FrameCrossed(29.5f, 0.5f, 0.0f, 30.0f));
  // A smaller end position means the cycle wrapped, not that it ran backwards: 6.5 to 0.5 covers
  // 6.5 to 30 and then 0 to 0.5, which includes 20.
  EXPECT_TRUE(FrameCrossed(6.5f, 0.5f, 20.0f, 30.0f)) << "on round the end of the cycle";
  EXPECT_FALSE(FrameCrossed(8.0f, 8.0f, 8.0f, 30.0f)) << "standing still crosses nothing";
}

class PathPointTest : public ::testing::Test {
 protected:
  // An L-shaped path: 100 along z, then 50 along x. Each vertex stores its distance from the
  // start, so these values must rise and the last must equal totalLength.
  PathPointTest() {
    path = ZPfPath::Create(3);
    const ZVec3 points[] = {{0, 0, 0}, {0, 0, 100}, {50, 0, 100}};
    path->vertices[0] = {0.0f, points[0]};
    path->vertices[1] = {100.0f, points[1]};
    path->vertices[2] = {150.0f, points[2]};
    path->totalLength = 150.0f;
  }
  ~PathPointTest() override { ZPfPath::Release(path); }
  // Owned by the fixture, which releases it in the destructor.
  ZPfPath* path;
};

TEST_F(PathPointTest, PointsAlongThePathInterpolateTheirSegment) {
  EXPECT_EQ(path->PointAt(-5.0f), (ZVec3{0, 0, 0}));
  EXPECT_EQ(path->PointAt(40.0f), (ZVec3{0, 0, 40}));
  // The cursor is the index of the vertex that ends the segment found last, so 40 lies between
  // vertices 0 and 1.
  EXPECT_EQ(path->cursor, 1);
  // 125 is 25 past vertex 1, half of the last segment, hence x = 25.
  EXPECT_EQ(path->PointAt(125.0f), (ZVec3{25, 0, 100}));
  EXPECT_EQ(path->cursor, 2);
  EXPECT_EQ(path->FindSegment(100.0f), 2) << "the first vertex beyond the distance";
  EXPECT_EQ(path->FindSegment(10.0f), 1) << "the cursor moves back";
  // No vertex lies beyond the full length, so the last one is returned; distances below 0 give the
  // first in the same way.
  EXPECT_EQ(path->PointAt(150.0f), (ZVec3{50, 0, 100}));
  EXPECT_EQ(path->SegmentDirection(2), (ZVec3{1, 0, 0}));
  // A segment is named by its end vertex. Vertex 0 ends none, so index 0 gives the direction of
  // the first segment.
  EXPECT_EQ(path->SegmentDirection(0), (ZVec3{0, 0, 1}));
}

}  // namespace
