// Path following on spline shapes: starting at an end, speed parameters, braking for the
// destination, handing over to a next spline, stop requests, the parameter's range, splines
// without length or of the wrong class, curve watching, geometry and the save record.
#include "engine/shared/moveutils/cmovealongpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/enginedata/zbasegeom.h"
#include "tests/moveutils/movetestsupport.h"

namespace {

// Drives a path follower along spline shapes of known length and checks where it is, how fast it
// goes and which state it reports. A test puts the path on a spline, sets the speeds and then a
// destination, and an Update after each Frame moves it along a parameter from 0 to 1. Arrival ends
// the trip or hands over to the next spline, while braking and stop requests derive the
// deceleration from the speed and a distance. The last cases cover geometry queries, their answers
// without a spline, and a reloaded copy running in step with the path it was saved from.
void ExpectNear(const ZVec3& actual, const ZVec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool IsFinite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class PathTest : public SceneClockTest {
 protected:
  // 400 units along x.
  ZSHAPE* AddLine(const char* name = "line") {
    // The keys are evenly spaced, so the parameter converts directly to units: x is 400 times it,
    // and 0.25 stands for 100 units.
    return AddShape(name, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}});
  }
  // Frames until the condition holds (at most the count); returns whether it did.
  template <class F>
  bool DriveUntil(F condition, int frames = 2000) {
    // The condition is tested before each step, so one that already holds costs no frame, and the
    // path stays exactly as it was when the condition came true.
    for (int i = 0; i < frames; ++i) {
      if (condition()) return true;
      Frame();
      path.Update();
    }
    return condition();
  }

  CMoveAlongPath path;
};

// Start parameter -> destination and direction.
class InitAtTest : public PathTest, public ::testing::WithParamInterface<std::tuple<float, float, float>> {};

TEST_P(InitAtTest, AnEndHeadsForTheOtherAnythingElseKeepsTheWay) {
  auto [start, destination, direction] = GetParam();
  ZSHAPE* line = AddLine();
  path.SetPath(line, 1.0f);
  path.SetSpeedParams(50.0f, 50.0f, 50.0f);
  path.SetDestination(0.8f, false);
  Frame();
  path.Update();
  // One frame has already been driven, so InitAt has a motion to clear: the checks expect speed 0
  // and the idle state. For 0.5 the direction stays -1 although 0.8 lies ahead, because a start
  // between the ends does not work out the way anew.
  path.InitAt(start);
  EXPECT_EQ(path.GetDestination(), destination);
  EXPECT_EQ(path.GetDirection(), direction);
  EXPECT_EQ(path.GetSplinePos(), start);
  ExpectNear(path.GetWorldPos(), {400.0f * start, 0, 0});
  EXPECT_EQ(path.GetSpeed(), 0.0f);
  EXPECT_EQ(path.GetMovingState(), MOVE_IDLE);
  EXPECT_FALSE(path.IsArrived());
  EXPECT_EQ(log.Contains("WARNING: Initializing a spline at a non-end-point (0.500000)"), start == 0.5f);
}

// At 0.5 the way set toward 0.8 from the end at 1 (backward) stays.
INSTANTIATE_TEST_SUITE_P(Starts, InitAtTest,
                         ::testing::Values(std::make_tuple(0.0f, 1.0f, 1.0f),
                                           std::make_tuple(1.0f, 0.0f, -1.0f),
                                           std::make_tuple(0.5f, 0.8f, -1.0f)));

TEST_F(PathTest, SpeedParametersBelowOneRiseToOne) {
  path.SetPath(AddLine(), 0.0f);
  path.SetSpeedParams(0.5f, -3.0f, 0.0f);
  EXPECT_EQ(path.GetCruiseSpeed(), 1.0f);
  EXPECT_EQ(path.GetAccelerationRate(), 1.0f);
  EXPECT_EQ(path.GetDecelerationRate(), 1.0f);
  // While driving the new cruise speed applies at once.
  path.SetDestination(1.0f, false);
  path.SetSpeedParams(50.0f, 10.0f, 10.0f);
  EXPECT_EQ(path.GetTargetSpeed(), 50.0f);
  EXPECT_EQ(path.GetAcc(), 10.0f);
}

TEST_F(PathTest, ADestinationAtThePositionIsReachedAtOnce) {
  path.SetPath(AddLine(), 1.0f);
  path.SetSplinePos(0.5f);
  path.SetDestination(0.5f, true);
  // Starting at the end 1 had set the way backward. A destination at no distance turns it forward.
  EXPECT_EQ(path.GetDirection(), 1.0f);
  EXPECT_EQ(path.GetDistToDest(), 0.0f);
  EXPECT_TRUE(path.IsArrived());
}

TEST_F(PathTest, BrakingForTheDestinationBeginsWhenTheStoppingDistanceReachesIt) {
  path.SetPath(AddLine(), 0.0f);
  path.SetSpeedParams(100.0f, 200.0f, 50.0f);
  path.SetDestination(0.5f, true);
  bool braked = false;
  for (int i = 0; i < 2000 && !braked; ++i) {
    Frame();
    float speed = path.GetSpeed();
    float distance = (path.GetDestination() - path.GetSplinePos()) * path.GetLength() * path.GetDirection();
    // This is computed before Update, from the same speed and position Update will decide on. At
    // the cruise speed of 100 the stopping distance is 100 * 100 / 50 * 0.5 = 100 units, so
    // braking is due about halfway to the destination at 200 units.
    bool due = speed * speed / 50.0f * 0.5f >= distance;
    path.Update();
    braked = path.GetMovingState() == MOVE_BRAKING;
    ASSERT_EQ(braked, due) << "frame " << i;
    // Aimed to come to rest 10 units past the destination.
    if (braked) {
      // Aiming past the destination makes the braking milder than the set rate: at speed 100 with
      // 100 units left it is 10000 / 220, about 45 instead of 50. It also means the path arrives
      // still moving, at a speed of about 30, and does not come to rest just short of its goal.
      EXPECT_FLOAT_EQ(path.GetAcc(), -(speed * speed / (2.0f * (distance + 10.0f))));
    }
  }
  EXPECT_TRUE(braked);
  EXPECT_TRUE(DriveUntil([&] { return path.IsArrived(); }));
  EXPECT_GT(path.GetSpeed(), 0.0f);
}

// Start parameter of the next spline -> destination and direction there.
class NextPathTest : public PathTest,
                     public ::testing::WithParamInterface<std::tuple<float, float, float>> {};

TEST_P(NextPathTest, ArrivalSwitchesToTheNextSplineWithinTheFrame) {
  auto [start, destination, direction] = GetParam();
  ZSHAPE* first = AddLine();
  ZSHAPE* next = AddShape("next", {{0, 0, 500}, {100, 0, 500}});
  path.SetPath(first, 0.0f);
  path.SetNextPath(Ref(next), start);
  path.SetSpeedParams(1000.0f, 5000.0f, 1.0f);
  path.SetDestination(1.0f, false);
  // The destination was set without a stop, so the path reaches the end at speed. The switch uses
  // up the next spline, which is why GetNextSpline is null afterwards.
  ASSERT_TRUE(DriveUntil([&] { return path.GetSpline() == next; }));
  EXPECT_TRUE(log.Contains("ChangePath"));
  EXPECT_EQ(path.GetNextSpline(), nullptr);
  EXPECT_EQ(path.GetMovingState(), MOVE_PATHCHANGED);
  EXPECT_NEAR(path.GetLength(), 100.0f, 1e-3f);
  EXPECT_EQ(path.GetDestination(), destination);
  EXPECT_EQ(path.GetDirection(), direction);
  // The new spline's first update ran in the same frame.
  EXPECT_NE(path.GetSplinePos(), start);
  EXPECT_NEAR(path.GetWorldPos().z, 500.0f, 1e-3f);
}

// Here a start between the ends does not keep the old way, as it does with InitAt: 0.3 heads back
// to 0, just as a start at 1 does.
INSTANTIATE_TEST_SUITE_P(Starts, NextPathTest,
                         ::testing::Values(std::make_tuple(0.0f, 1.0f, 1.0f),
                                           std::make_tuple(1.0f, 0.0f, -1.0f),
                                           std::make_tuple(0.3f, 0.0f, -1.0f)));

TEST_F(PathTest, AWeakerStopChangesNothingAndAHarderOneWins) {
  path.SetPath(AddLine(), 0.0f);
  path.SetSpeedParams(40.0f, 1000.0f, 1.0f);
  path.SetDestination(1.0f, false);
  ASSERT_TRUE(DriveUntil([&] { return path.GetSpeed() == 40.0f; }));
  ZTime first = system->GetEngineTime();
  path.Stop(20.0f);
  // Stop takes a distance and brakes at speed squared over twice that distance: 1600 / 40 = 40 for
  // 20 units. A request for 100 units would need only 8 and is ignored, while one for 5 units
  // needs 160 and replaces the first.
  EXPECT_TRUE(path.IsStopping());
  EXPECT_EQ(path.GetAcc(), -40.0f);
  EXPECT_EQ(path.GetStopTime(), float(first) / 1024.0f);
  // The clock moves but the path is not updated, so the speed is still 40 for the next requests,
  // and a stop time taken anew would differ from the first.
  Frame();
  path.Stop(100.0f);
  EXPECT_EQ(path.GetAcc(), -40.0f);
  path.Stop(5.0f);
  EXPECT_EQ(path.GetAcc(), -160.0f);
  // The stop began with the first request.
  EXPECT_EQ(path.GetStopTime(), float(first) / 1024.0f);
  ASSERT_TRUE(DriveUntil([&] { return path.GetSpeed() == 0.0f; }));
  path.Resume();
  EXPECT_FALSE(path.IsStopping());
  EXPECT_EQ(path.GetMovingState(), MOVE_DRIVING);
  EXPECT_EQ(path.GetTargetSpeed(), 40.0f);
}

TEST_F(PathTest, ARestShortOfTheDestinationIsRepaired) {
  path.SetPath(AddLine(), 0.0f);
  path.SetSpeedParams(100.0f, 100000.0f, 1.0f);
  path.SetDestination(0.5f, true);
  // With a deceleration rate of 1, stopping from speed 100 would take 5,000 units. Only 200 lie
  // ahead, so braking starts within a few frames and far from the destination.
  ASSERT_TRUE(DriveUntil([&] { return path.GetMovingState() == MOVE_BRAKING; }, 10));
  // Brought to rest long before the destination.
  path.Stop(0.01f);
  ASSERT_TRUE(DriveUntil([&] { return path.GetMovingState() != MOVE_BRAKING; }, 10));
  EXPECT_TRUE(log.Contains("WARNING CMoveAlongPath : DistToDest: "));
  EXPECT_TRUE(log.Contains(". Trying to fix ..."));
  EXPECT_EQ(path.GetMovingState(), MOVE_DRIVING);
  EXPECT_FALSE(path.IsStopping());
}

TEST_F(PathTest, TheParameterNeverLeavesItsRange) {
  path.SetPath(AddLine(), 0.0f);
  path.SetSpeedParams(5000.0f, 100000.0f, 1.0f);
  path.SetDestination(1.0f, false);
  for (int i = 0; i < 20; ++i) {
    Frame();
    path.Update();
    EXPECT_LE(path.GetSplinePos(), 1.0f);
  }
  EXPECT_EQ(path.GetSplinePos(), 1.0f);
  ExpectNear(path.GetWorldPos(), {400, 0, 0});
  path.SetSplinePos(0.5f);
  EXPECT_EQ(path.ParamAtDistance(1e6f), 1.0f);
  EXPECT_EQ(path.ParamAtDistance(-1e6f), 0.0f);
  // From 0.5, which is 200 units along, 100 more make 300 of 400, or 0.75. Distances past either
  // end are held at 1 and 0.
  EXPECT_EQ(path.ParamAtDistance(100.0f), 0.75f);
  path.SetDestination(-3.0f, false);
  EXPECT_EQ(path.GetDestination(), 0.0f);
}

// Shapes of no length: two keys on one point, and a shape whose spline was never built.
class NoLengthTest : public PathTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoLengthTest, ASplineWithoutLengthMovesNothing) {
  // The parameter is the number of keys. In both cases the length is 0, so dividing a distance by
  // it would give infinity or NaN, which the finite checks below would catch.
  ZSHAPE* shape = GetParam() == 2 ? AddShape("dot", {{5, 5, 5}, {5, 5, 5}}) : AddShape("empty", {});
  path.SetPath(shape, 0.0f);
  EXPECT_EQ(path.GetLength(), 0.0f);
  path.SetSpeedParams(50.0f, 50.0f, 50.0f);
  // Curve states change only with a look-ahead, so setting one brings the curve watching into this
  // case as well.
  path.SetLookAheadTime(4.0f);
  path.SetDestination(1.0f, true);
  for (int i = 0; i < 10; ++i) {
    Frame();
    path.Update();
  }
  EXPECT_EQ(path.GetSplinePos(), 0.0f);
  EXPECT_TRUE(path.IsArrived());
  EXPECT_EQ(path.GetDistToDest(), 0.0f);
  EXPECT_TRUE(std::isfinite(path.GetSpeed()));
  EXPECT_TRUE(IsFinite(path.GetWorldPos()));
  EXPECT_EQ(path.ParamAtDistance(10.0f), 0.0f);
  ZVec3 chord;
  path.GetChord(&chord, 0.5f, 10.0f);
  EXPECT_TRUE(IsFinite(chord));
  EXPECT_TRUE(std::isfinite(path.TurnAngle(0.5f, 50.0f)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, NoLengthTest, ::testing::Values(0, 2));

TEST_F(PathTest, AGeomThatIsNotASplineCallsTheHookAndMovesNothing) {
  ZGEOM* box = Add("box");
  box->SetPos({7, 8, 9});
  ZSHAPE* line = AddLine();
  path.SetPath(line, 0.0f);
  {
    ScopedFatalHook fatal;
    // The failed check must leave the path untouched: the line is still its spline, and no next
    // spline is set.
    EXPECT_CHECK_FAILS(path.SetPathByRef(Ref(box), 0.0f), "the path geom is a spline");
    EXPECT_EQ(path.GetSpline(), line);
    EXPECT_CHECK_FAILS(path.SetNextPath(Ref(box), 0.0f), "the path geom is a spline");
    EXPECT_EQ(path.GetNextSpline(), nullptr);
  }
  EXPECT_TRUE(log.Contains("box is not a spline. Vehicle cannot move!!!"));
  // Should the hook return, the geom is followed as a spline without length at its origin.
  ScopedFatalHook counting(ScopedFatalHook::Count);
  path.SetPathByRef(Ref(box), 0.0f);
  EXPECT_EQ(counting.calls(), 1);
  EXPECT_EQ(path.GetSpline(), box);
  EXPECT_EQ(path.GetLength(), 0.0f);
  path.SetSpeedParams(50.0f, 50.0f, 50.0f);
  path.SetDestination(1.0f, false);
  Frame();
  path.Update();
  EXPECT_EQ(path.GetSplinePos(), 0.0f);
  ExpectNear(path.GetWorldPos(), {7, 8, 9});
  EXPECT_EQ(path.ParamNearestTo({0, 0, 0}, 0.1f), 0.0f);
}

TEST_F(PathTest, ReferencesToNothingLeaveThePathAsItWas) {
  ZSHAPE* line = AddLine();
  ZSHAPE* next = AddShape("next", {{0, 0, 0}, {0, 0, 100}});
  ZGEOM* gone = AddShape("gone", {{0, 0, 0}, {0, 0, 100}});
  u32 goneRef = Ref(gone);
  gone->GetNode()->Delete();
  ASSERT_FALSE(Alive(goneRef));
  path.SetPathByRef(Ref(line), 1.0f);
  path.SetNextPath(Ref(next), 0.0f);
  // Neither reference resolves, and both calls must then change nothing. The start of 0 passed
  // here would show if it were taken, since the path stands at 1. The query answers -1, which lies
  // outside the range of the parameter and so cannot be mistaken for a place on the spline.
  for (u32 ref : {0u, goneRef}) {
    path.SetPathByRef(ref, 0.0f);
    path.SetNextPath(ref, 1.0f);
    EXPECT_EQ(path.GetSpline(), line);
    EXPECT_EQ(path.GetNextSpline(), next);
    EXPECT_EQ(path.GetSplinePos(), 1.0f);
    EXPECT_EQ(path.ParamNearestToGeom(ref, 0.1f), -1.0f);
  }
  // A null geom clears the spline, and the path then stands still.
  path.SetPath(nullptr, 0.0f);
  EXPECT_EQ(path.GetSpline(), nullptr);
}

TEST_F(PathTest, CurveStatesFollowACornerOnlyWithALookAhead) {
  for (float lookAhead : {0.0f, 4.0f}) {
    // A right angle halfway: along +x, then along +z.
    CMoveAlongPath corner;
    corner.SetPath(AddShape("corner", {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}}), 0.0f);
    corner.SetLookAheadTime(lookAhead);
    corner.SetSpeedParams(20.0f, 1000.0f, 1.0f);
    corner.SetDestination(1.0f, false);
    std::vector<s32> states = {corner.GetCurveState()};
    for (int i = 0; i < 2000 && !corner.IsArrived(); ++i) {
      // At speed 20 a step of 64 ticks covers 1.25 units, so the 400 units take roughly 320 steps,
      // and no state is jumped over on the way.
      Frame(64);
      corner.Update();
      // Only changes are recorded, so the list gives the order of the states, however many frames
      // each one lasts.
      if (corner.GetCurveState() != states.back()) states.push_back(corner.GetCurveState());
    }
    EXPECT_TRUE(corner.IsArrived());
    if (lookAhead == 0.0f)
      EXPECT_EQ(states, std::vector<s32>({CURVE_NONE}));
    else
      EXPECT_EQ(states, std::vector<s32>(
                            {CURVE_NONE, CURVE_AHEAD, CURVE_APPROACH, CURVE_IN, CURVE_ENDED, CURVE_NONE}));
  }
}

TEST_F(PathTest, GeometryInWorldSpaceAlongTheWayOfTravel) {
  ZSHAPE* line = AddLine();
  line->SetPos({0, 50, 0});
  path.SetPath(line, 1.0f);
  ExpectNear(path.GetWorldPos(), {400, 50, 0});
  ZVec3 v, point;
  path.GetTangent(&v);
  ExpectNear(v, {-1, 0, 0});
  path.GetTangentAt(&v, 0.2f);
  ExpectNear(v, {-1, 0, 0});
  // Toward a parameter: by where it lies, not by the way of travel.
  path.GetTangentToward(&v, 0.9f);
  ExpectNear(v, {-1, 0, 0});
  // The path stands at 1 itself, and a parameter equal to its own counts as lying ahead, so the
  // tangent points along +x.
  path.GetTangentToward(&v, 1.0f);
  ExpectNear(v, {1, 0, 0});
  path.GetPointTangent(&point, &v, 0.25f);
  ExpectNear(point, {100, 50, 0});
  ExpectNear(v, {-1, 0, 0});
  // Backward, the chord runs from ahead of the parameter to behind it.
  path.GetChord(&v, 0.5f, 50.0f);
  ExpectNear(v, {-100, 0, 0}, 0.05f);
  // The second argument is the step of the search. The closest place would be 205 / 400 = 0.5125,
  // but the answer is the nearest step, 0.5.
  EXPECT_EQ(path.ParamNearestTo({205, 50, 0}, 0.05f), 0.5f);
  ZGEOM* marker = Add("marker");
  marker->SetPos({300, 60, 0});
  EXPECT_EQ(path.ParamNearestToGeom(Ref(marker), 0.05f), 0.75f);
  // Turning from +x to +z is negative, to -z positive.
  CMoveAlongPath left, right;
  left.SetPath(AddShape("left", {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}}), 0.0f);
  right.SetPath(AddShape("right", {{0, 0, 0}, {200, 0, 0}, {200, 0, -200}}), 0.0f);
  // 0.25 is 100 units along the first leg and the corner is at 200, so a reach of 200 takes in the
  // whole right angle.
  EXPECT_NEAR(left.TurnAngle(0.25f, 200.0f), -MathHalfPi, 1e-3f);
  EXPECT_NEAR(right.TurnAngle(0.25f, 200.0f), MathHalfPi, 1e-3f);
  EXPECT_TRUE(left.InCurve() == false);
  // 0.45 is 180 units along, still 20 short of the corner, so the curve begins before the corner
  // itself.
  left.SetSplinePos(0.45f);
  EXPECT_TRUE(left.InCurve());
}

TEST_F(PathTest, WithoutASplineQueriesAnswerFixedValues) {
  ZVec3 v, point;
  path.GetTangent(&v);
  // The fixed answers differ by query: this one gives +z, the tangent toward a parameter and the
  // chord give +x, and the others give zero. A caller cannot test for one value to learn that
  // there is no spline.
  EXPECT_EQ(v, (ZVec3{0, 0, 1}));
  path.GetTangentAt(&v, 0.5f);
  EXPECT_EQ(v, (ZVec3{0, 0, 0}));
  path.GetTangentToward(&v, 0.5f);
  EXPECT_EQ(v, (ZVec3{1, 0, 0}));
  path.GetPointTangent(&point, &v, 0.5f);
  EXPECT_EQ(point, (ZVec3{0, 0, 0}));
  EXPECT_EQ(v, (ZVec3{0, 0, 0}));
  path.GetChord(&v, 0.5f, 10.0f);
  EXPECT_EQ(v, (ZVec3{1, 0, 0}));
  EXPECT_EQ(path.TurnAngle(0.5f, 10.0f), 0.0f);
  EXPECT_EQ(path.ParamNearestTo({1, 2, 3}, 0.1f), 0.0f);
  Frame();
  path.Update();
  EXPECT_EQ(path.GetSplinePos(), 0.0f);
  EXPECT_EQ(path.GetWorldPos(), (ZVec3{1, 1, 1}));
  path.SetSplinePos(0.5f);
  EXPECT_EQ(path.GetWorldPos(), (ZVec3{0, 0, 0}));
}

TEST_F(PathTest, AReloadedPathContinuesExactly) {
  ZSHAPE* line = AddLine();
  ZSHAPE* next = AddShape("next", {{0, 0, 500}, {100, 0, 500}});
  path.SetPath(line, 0.0f);
  path.SetNextPath(Ref(next), 0.0f);
  path.SetLookAheadTime(3.0f);
  path.SetSpeedParams(80.0f, 40.0f, 20.0f);
  path.SetDestination(0.9f, true);
  ASSERT_TRUE(DriveUntil([&] { return path.GetSplinePos() > 0.3f; }));
  // The path is saved in the middle of a stop. At speed 80 a stop within 500 units needs a
  // deceleration of only 6.4, so it is still under way when the copy takes over.
  path.Stop(500.0f);
  std::vector<u8> record = SavedRecord(path);
  EXPECT_EQ(record.size(), 83u);
  CMoveAlongPath copy;
  ASSERT_TRUE(LoadRecord(copy, record));
  EXPECT_EQ(copy.GetSpline(), line);
  EXPECT_EQ(copy.GetNextSpline(), next);
  EXPECT_TRUE(copy.IsStopping());
  // The stop's start time is not part of the record.
  EXPECT_EQ(copy.GetStopTime(), 0.0f);
  EXPECT_EQ(SavedRecord(copy), record);
  for (int i = 0; i < 200; ++i) {
    Frame();
    path.Update();
    copy.Update();
    // Exact equality is meant, with no tolerance: both paths see the same clock and get one update
    // a frame, so a state field lost in the record would let them drift apart.
    ASSERT_EQ(copy.GetSplinePos(), path.GetSplinePos());
    ASSERT_EQ(copy.GetSpeed(), path.GetSpeed());
    ASSERT_EQ(copy.GetSpline(), path.GetSpline());
  }
  record.resize(40);
  EXPECT_FALSE(LoadRecord(copy, record));
}

}  // namespace
