/*
 * Sends an actor walking with MoveTo and checks how its path is obtained, shortened, refused,
 * followed and given up. The path is either a straight line made by the actor itself or the answer
 * of a test pathfinder, which can come inside the request or later. Stop-short, maximum length,
 * notify distance and the area-cut skip are set before a walk and are used up by it. What became
 * of the walk is read from the events the actor sent, by name and value, and reading them empties
 * the list. Begin has to run first in each test, since it makes the actor and, if wanted, the
 * pathfinder.
 */
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsextend/actortestsupport.h"

namespace {

// The event list expected when exactly one event was sent; comparing whole lists also catches
// extra events.
std::vector<ActorEvent> One(const char* name, uword value) { return {{name, value}}; }

// An actor at the origin; with the test's pathfinder in the level when asked.
class ActorPathTest : public ActorTest {
 protected:
  void Begin(bool withPathfinder) {
    // Added before the actor is started, so that it is in the level by the time the actor has to
    // know it. Without it the member stays null, and the check below then requires the actor to
    // have none either.
    if (withPathfinder) pathfinder = static_cast<TestPathfinder*>(Add("PathFinder", "TestPathfinder"));
    actor = MakeActor("Guard");
    Start(actor);
    // Throws away whatever starting up reported, so a test sees only the events of its own steps.
    Events(actor);
    ASSERT_EQ(actor->GetPathfinder(), pathfinder);
    ASSERT_EQ(actor->IsPathfinderEnabled(), withPathfinder);
  }
  // Asks the pathfinder, which answers at once with a path through the points.
  void WalkThrough(const std::vector<ZVec3>& points) {
    pathfinder->immediate = true;
    pathfinder->nextPath = PathThrough(points);
    actor->MoveTo(points.back(), nullptr);
  }
  // Valid only while the actor has a path, so callers check GetPath first.
  ZVec3 End() const { return actor->GetPath()->vertices[actor->GetPath()->count - 1].position; }

  TestPathfinder* pathfinder = nullptr;
  TestActor* actor = nullptr;
};

TEST_F(ActorPathTest, WithPathfindingOffMoveToWalksAStraightTwoVertexPath) {
  Begin(false);
  actor->MoveTo({300, 0, 400}, nullptr);
  ZPfPath* path = actor->GetPath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->count, 2);
  // The legs 300 and 400 give a straight distance of 500. No pathfinder is asked, so no request is
  // pending either.
  EXPECT_FLOAT_EQ(path->totalLength, 500.0f);
  EXPECT_FLOAT_EQ(path->vertices[1].length, 500.0f);
  EXPECT_TRUE(actor->IsFollowing());
  EXPECT_EQ(actor->GetPendingRequest(), 0);
  EXPECT_TRUE(Events(actor).empty());
}

TEST_F(ActorPathTest, AnImmediateAnswerIsAcceptedFromInsideTheRequest) {
  Begin(true);
  actor->SetNoGoalPoint(1);
  WalkThrough({{0, 0, 0}, {0, 0, 200}, {200, 0, 200}});
  EXPECT_EQ(pathfinder->requests, 1);
  EXPECT_TRUE(pathfinder->lastNoGoalPoint);
  ASSERT_NE(actor->GetPath(), nullptr);
  EXPECT_EQ(actor->GetPath()->count, 3);
  // The answer arrives before the request call has returned its number. Storing that number
  // afterwards would leave a finished request pending.
  EXPECT_EQ(actor->GetPendingRequest(), 0) << "nothing is pending after the answer";
  // Overrides the no-goal-point setting of 1 for the next request, though that setting itself was
  // not changed.
  actor->SkipAreaCutOnce();
  WalkThrough({{0, 0, 0}, {0, 0, 100}});
  EXPECT_FALSE(pathfinder->lastNoGoalPoint) << "skipping the area cut asks for the goal point";
}

TEST_F(ActorPathTest, AResponseForAStoppedRequestIsDropped) {
  Begin(true);
  actor->MoveTo({0, 0, 400}, nullptr);
  EXPECT_EQ(actor->GetPendingRequest(), pathfinder->nextNumber);
  actor->StopPathFollow(2, 0, false);
  EXPECT_EQ(Events(actor), One("PATHCANCELED", 0));
  // The answer comes late, with the number of the stopped request and a perfectly usable path. The
  // number no longer matches a pending one, so the actor takes neither the path nor sends an
  // event.
  pathfinder->Answer(s32(Ref(actor)), pathfinder->nextNumber, PathThrough({{0, 0, 0}, {0, 0, 400}}));
  EXPECT_EQ(actor->GetPath(), nullptr);
  EXPECT_TRUE(Events(actor).empty());
}

TEST_F(ActorPathTest, NoPathIsPathErrorZero) {
  Begin(true);
  // The pathfinder answers at once but has been given no path to hand out.
  pathfinder->immediate = true;
  actor->MoveTo({0, 0, 400}, nullptr);
  EXPECT_EQ(Events(actor), One("PATHERROR", 0));
  EXPECT_EQ(actor->GetPath(), nullptr);
}

TEST_F(ActorPathTest, PathfindingOnWithoutAPathfinderIsAnErrorLineAndNoEvent) {
  Begin(false);
  // Being enabled and having a pathfinder are separate states. This mismatch appears only in the
  // log, so a script waiting for PATHERROR hears nothing.
  actor->SetPathfinderEnabled(true);
  actor->MoveTo({0, 0, 400}, nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Path finder enabled but no path finder found"));
  EXPECT_TRUE(Events(actor).empty());
  EXPECT_EQ(actor->GetPendingRequest(), 0);
}

// Shaping the path ---------------------------------------------------------------------------------------

struct StopShortCase {
  float stopShort;
  bool refused;
  ZVec3 end;
  int count;
};

class StopShortTest : public ActorPathTest, public testing::WithParamInterface<StopShortCase> {};

TEST_P(StopShortTest, TheStopShortDistanceEndsThePathThatFarBeforeItsGoal) {
  Begin(true);
  const ZVec3 face{1, 0, 0};
  actor->SetStopShort(GetParam().stopShort);
  pathfinder->immediate = true;
  pathfinder->nextPath = PathThrough({{0, 0, 0}, {0, 0, 200}, {200, 0, 200}});
  actor->MoveTo({200, 0, 200}, &face);
  // Checked ahead of the refused branch: the distance is used up even when the path is turned
  // down.
  EXPECT_FLOAT_EQ(actor->GetStopShort(), 0.0f) << "used up";
  if (GetParam().refused) {
    EXPECT_EQ(Events(actor), One("PATHERROR", 1));
    EXPECT_EQ(actor->GetPath(), nullptr);
    return;
  }
  ASSERT_NE(actor->GetPath(), nullptr);
  EXPECT_EQ(actor->GetPath()->count, GetParam().count);
  // The path has two legs of 200. Stopping 100 short ends halfway along the second leg and keeps
  // three vertices; stopping 300 short ends at z = 100 on the first leg, so the corner goes and
  // two remain.
  EXPECT_FLOAT_EQ(actor->GetPath()->totalLength, 400.0f - GetParam().stopShort);
  EXPECT_NEAR((End() - GetParam().end).Length(), 0.0f, 1e-3f);
  // The face direction passed to MoveTo belonged to the goal, which a shortened path does not
  // reach, so it is not kept.
  EXPECT_FALSE(actor->IsFaceDirectionSet());
}

// 399 leaves a path of length 1, which is accepted. 399.9999 leaves next to nothing and is refused
// just like the full 400.
INSTANTIATE_TEST_SUITE_P(Distances, StopShortTest,
                         testing::Values(StopShortCase{400.0f, true, {}, 0},
                                         StopShortCase{399.9999f, true, {}, 0},
                                         StopShortCase{399.0f, false, {0, 0, 1}, 2},
                                         StopShortCase{100.0f, false, {100, 0, 200}, 3},
                                         StopShortCase{300.0f, false, {0, 0, 100}, 2}));

TEST_F(ActorPathTest, AMaximumLengthRefusesALongerPathOnceAndIsThenUsedUp) {
  Begin(false);
  actor->SetMaxPathLength(500.0f);
  actor->MoveTo({0, 0, 600}, nullptr);
  EXPECT_EQ(Events(actor), One("PATHERROR", 2));
  EXPECT_EQ(actor->GetPath(), nullptr);
  EXPECT_FLOAT_EQ(actor->GetMaxPathLength(), 0.0f);
  // The same walk again: the refusal used up the limit, and a limit of 0 means none.
  actor->MoveTo({0, 0, 600}, nullptr);
  EXPECT_NE(actor->GetPath(), nullptr);
  EXPECT_TRUE(Events(actor).empty());
}

TEST_F(ActorPathTest, ANegativeNotifyDistanceCountsFromTheEnd) {
  Begin(false);
  // The distance becomes 400 - 500 = -100, a point already passed at the start, so the event is
  // sent from MoveTo itself.
  actor->SetNotifyDistance(-500.0f);
  actor->MoveTo({0, 0, 400}, nullptr);
  EXPECT_EQ(Events(actor), One("PATHNOTIFY", 0)) << "farther than the path: at once";
  EXPECT_FLOAT_EQ(actor->GetNotifyDistance(), 0.0f);

  actor->SetNotifyDistance(-100.0f);
  actor->MoveTo({0, 0, 400}, nullptr);
  // Turned into a distance from the start once the length is known: 400 - 100 = 300. The two
  // updates below therefore try 299 and 301.
  EXPECT_FLOAT_EQ(actor->GetNotifyDistance(), 300.0f);
  actor->SetPathDistance(299.0f);
  ClockAt(2048);
  actor->FrameUpdate();
  EXPECT_TRUE(Events(actor).empty());
  actor->SetPathDistance(301.0f);
  ClockAt(2088);
  actor->FrameUpdate();
  EXPECT_EQ(Events(actor), One("PATHNOTIFY", 0));
  EXPECT_FLOAT_EQ(actor->GetNotifyDistance(), 0.0f) << "once";
}

TEST_F(ActorPathTest, NotifyingOnStepWaitsForAFootDown) {
  Begin(false);
  actor->MoveTo({0, 0, 400}, nullptr);
  actor->SetNotifyDistance(100.0f);
  actor->SetNotifyOnStep(1);
  // 150 is already past the notify distance of 100, so only the foot is still missing. The first
  // update sends nothing; going from phase 0.5 to 0.9 passes a foot down and releases the event.
  actor->SetPathDistance(150.0f);
  actor->SetPhase(0.5f);
  actor->FrameUpdate();
  EXPECT_TRUE(Events(actor).empty());
  actor->SetPhase(0.9f);
  ClockAt(2048);
  actor->FrameUpdate();
  EXPECT_EQ(Events(actor), One("PATHNOTIFY", 0));
}

class TargetAreaTest : public ActorPathTest {
 protected:
  // Needs the actor, so Begin has to come first.
  void Area(const ZVec3& centre) {
    ZGEOM* area = Add("Area", "ZSTDOBJ");
    area->GetNode()->SetPos(centre);
    // The size counts from the centre to each side: a box centred at z = 500 is left at z = 600.
    area->GetNode()->SetBoundSize({100, 100, 100});
    actor->SetTargetArea(Ref(area));
  }
};

TEST_F(TargetAreaTest, APathThatNeverReachesTheAreaIsPathErrorThreeUnlessTheCutIsSkipped) {
  Begin(true);
  // The path runs along z at x = 0, far outside this box.
  Area({1000, 0, 0});
  WalkThrough({{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
  EXPECT_EQ(Events(actor), One("PATHERROR", 3));
  EXPECT_EQ(actor->GetPath(), nullptr);
  actor->SkipAreaCutOnce();
  WalkThrough({{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
  EXPECT_TRUE(Events(actor).empty());
  ASSERT_NE(actor->GetPath(), nullptr);
  EXPECT_FALSE(actor->IsSkippingAreaCutOnce()) << "one path only";
  EXPECT_FALSE(actor->IsPathCutAtArea());
}

TEST_F(TargetAreaTest, APathThroughTheAreaEndsWhereItLeavesIt) {
  Begin(true);
  Area({0, 0, 500});
  WalkThrough({{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
  ASSERT_NE(actor->GetPath(), nullptr);
  EXPECT_TRUE(actor->IsPathCutAtArea());
  EXPECT_EQ(actor->GetPath()->count, 3);
  // The path enters the box at 400 and leaves it at 600. The middle vertex at 500 stays, and the
  // last one moves back from 1000 to 600, so there are still three.
  EXPECT_NEAR((End() - ZVec3{0, 0, 600}).Length(), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(actor->GetPath()->totalLength, 600.0f);
}

// Following, stopping and destinations ----------------------------------------------------------------

TEST_F(ActorPathTest, PlacingAWalkingActorCancelsItsWalkWithTwo) {
  Begin(false);
  actor->MoveTo({0, 0, 400}, nullptr);
  ZMat3 mat;
  mat.SetIdentity();
  actor->PlaceAt(mat, {50, 0, 50});
  EXPECT_EQ(Events(actor), One("PATHCANCELED", 2));
  EXPECT_FALSE(actor->IsFollowing());
  EXPECT_EQ(actor->GetPath(), nullptr);
  // The move target goes along to the new place; keeping the old one would leave the actor aiming
  // at a spot it was taken away from.
  EXPECT_FLOAT_EQ(actor->GetMoveTargetPosition()->x, 50.0f);
}

TEST_F(ActorPathTest, AWalkEndingAtItsGoalIsReportedAsFinished) {
  Begin(false);
  actor->MoveTo({0, 0, 400}, nullptr);
  // Ending takes two steps: this call reports nothing while the actor comes to a halt, and
  // FinishPathFollow then sends the event and ends the following.
  actor->StopPathFollow(1, 0, false);
  EXPECT_TRUE(Events(actor).empty()) << "the walking actor stops first";
  actor->FinishPathFollow(true);
  EXPECT_EQ(Events(actor), One("PATHFINISHED", 0));
  EXPECT_FALSE(actor->IsFollowing());
}

TEST_F(ActorPathTest, ADestinationMovedFarFromThePathsEndMakesANewPath) {
  Begin(false);
  actor->MoveTo({0, 0, 1000}, nullptr);
  ZPfPath* first = actor->GetPath();
  // The path ends at {0, 0, 1000}, so this destination is 599 away from its end and the path is
  // kept. The next one, at 601, is too far and replaces it.
  const ZVec3 near{599, 0, 1000};
  actor->SetDestination(&near);
  EXPECT_EQ(actor->GetPath(), first);
  EXPECT_TRUE(actor->IsDestinationSet());
  const ZVec3 far{601, 0, 1000};
  actor->SetDestination(&far);
  ASSERT_NE(actor->GetPath(), nullptr);
  // The end point shows that the path is new. Its address would not, since memory that was freed
  // can be handed out again.
  EXPECT_NEAR((End() - far).Length(), 0.0f, 1e-3f);
  EXPECT_TRUE(Events(actor).empty());
}

TEST_F(ActorPathTest, WithoutADestinationTheScriptIsAskedForTheNextWalk) {
  Begin(false);
  // The number passed in comes back as the value of the event.
  actor->UpdateDestination(5);
  EXPECT_EQ(Events(actor), One("PATHREQUEST", 5));
}

TEST_F(ActorPathTest, DyingWhileWalkingCancelsTheWalkWithFour) {
  Begin(false);
  actor->MoveTo({0, 0, 400}, nullptr);
  EXPECT_EQ(actor->Die(), 1);
  // The order matters: the walk is cancelled before the death is announced, so a listener to the
  // second event finds no walk in progress.
  EXPECT_EQ(Events(actor), (std::vector<ActorEvent>{{"PATHCANCELED", 4}, {"InventoryOwnerDied", 0}}));
  EXPECT_EQ(actor->GetPath(), nullptr);
}

}  // namespace
