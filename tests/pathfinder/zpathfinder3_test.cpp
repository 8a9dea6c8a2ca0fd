// The level's pathfinder in a loaded scene: answers at once and over frames, one answer per
// requester, the full queue, corrupt data, saved games, the first vertex moved to the requester,
// door crossings and gates at the end of a path.
#include "engine/pathfinder/zpathfinder3.h"

#include <cmath>
#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgate.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/timeslicing.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/common/savedrecord.h"
#include "tests/pathfinder/pathfinderscene.h"

namespace {

// Counts matches that do not overlap, since the search resumes behind each match. The part must
// not be empty: an empty one is found again at the same place and the loop would not end.
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Loads the wall level before each test. A test that needs more objects or damaged data loads its
// own scene on top of that, and sets the walker's callbacks only after its own load.
class PathfinderTest : public PathfinderSceneTest {
 protected:
  void SetUp() override { LoadLevel(WallGrid()); }

  // Around the wall: never a straight walk.
  const ZVec3 start = At(2.5f, 2.5f);
  // Both points lie in the same row, eleven cells apart with the wall between them. A request from
  // one to the other is therefore queued and gets a positive number, where a straight walk is
  // answered inside the call and gives -1.
  const ZVec3 goal = At(13.5f, 2.5f);
};

TEST_F(PathfinderTest, IsFoundUnderItsSceneValue) {
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("rEnemyPathFinder3", &ref);
  EXPECT_EQ(ref, Ref(pathfinder));
  EXPECT_NE(pathfinder->GetOctree(), nullptr);
  EXPECT_EQ(pathfinder->GetOctree()->GetPoolSize(), 20000);
  EXPECT_FALSE(pathfinder->IsCorrupt());
}

TEST_F(PathfinderTest, AStraightWalkIsAnsweredAtOnceAndCancelsTheQueuedRequest) {
  const s32 queued = Request(start, goal);
  EXPECT_EQ(queued, 1);
  EXPECT_TRUE(walker->answers.empty());
  EXPECT_EQ(Request(start, At(4.5f, 8.5f)), -1);
  // No frame has run yet, so this answer was delivered inside the Request call itself.
  ASSERT_EQ(walker->answers.size(), 1u);
  const HeardResponse& now = walker->answers[0];
  EXPECT_EQ(now.number, -1);
  ASSERT_TRUE(now.hasPath);
  // A straight walk needs no corners: the two vertices are its ends.
  EXPECT_EQ(now.vertices.size(), 2u);
  // Raised as the search uses them.
  EXPECT_EQ(now.start, (start + ZVec3{0.0f, 30.0f, 0.0f}));
  // The cancelled request is skipped without a search and without an answer.
  EXPECT_EQ(RunFrames(), 1);
  EXPECT_EQ(walker->answers.size(), 1u);
}

// The walker asks again from inside its own answer. The older queued request has to be cancelled
// before the answer is delivered; cancelled afterwards, the request just made would be lost with
// it.
TEST_F(PathfinderTest, ARequestMadeOnHearingAnAnswerGivenAtOnceIsKept) {
  walker->onAnswer = [&](const HeardResponse& heard) {
    // Only the answer given at once asks again. Without this test the queued answer would make yet
    // another request, and there would be more than two answers.
    if (heard.number == -1) Request(start, goal);
  };
  EXPECT_EQ(Request(start, At(4.5f, 8.5f)), -1);
  EXPECT_EQ(pathfinder->GetRequestQueue()->Count(), 1);
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 2u);
  // The answer given at once used up no request number, so the first request that is queued still
  // gets 1.
  EXPECT_EQ(walker->answers[1].number, 1);
  EXPECT_EQ(walker->answers[1].goal, goal);
  EXPECT_TRUE(walker->answers[1].hasPath) << log.text();
}

// A requester has one place in the queue. The second request takes over that place, so the count
// stays 1, but it gets the next number. The requester can tell by the number which request an
// answer belongs to, and the first number is never answered.
TEST_F(PathfinderTest, TwoRequestsBeforeAnAnswerBecomeOneWithANewNumber) {
  const s32 first = Request(start, goal);
  const s32 second = Request(start, At(13.5f, 4.5f));
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(pathfinder->GetRequestQueue()->Count(), 1);
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 1u);
  EXPECT_EQ(walker->answers[0].number, second);
  EXPECT_EQ(walker->answers[0].goal, At(13.5f, 4.5f));
  EXPECT_TRUE(walker->answers[0].hasPath);
}

// A budget of one cycle makes the search yield at nearly every chance, so it must carry its state
// over frames. The path that comes out is then checked against the grid, because state lost
// between two slices could show as a segment that cuts through the wall.
TEST_F(PathfinderTest, WithAOneCycleBudgetAQueuedAnswerTakesSeveralFramesAndCrossesNoWall) {
  pathfinder->GetTimeSlice()->Init(1, ZPathfinder3::SliceCount);
  EXPECT_GT(Request(start, goal), 0);
  EXPECT_GT(RunFrames(), 3);
  ASSERT_EQ(walker->answers.size(), 1u);
  const HeardResponse& answer = walker->answers[0];
  ASSERT_TRUE(answer.hasPath) << log.text();
  PathfinderWriter grid = WallGrid();
  for (size_t v = 0; v + 1 < answer.vertices.size(); ++v) {
    const ZVec3 a = answer.vertices[v].position, b = answer.vertices[v + 1].position;
    // Each segment is sampled at 101 points, both ends included, so that a wall cell between two
    // good vertices is noticed.
    for (int s = 0; s <= 100; ++s) {
      // World height is y, but the grid keeps height as its third index, so world x and z become
      // the first two. The cast rounds down because no coordinate is negative: with cells 100
      // wide, x = 250 falls in cell 2.
      ZVec3 p = a + (b - a) * (float(s) / 100.0f);
      EXPECT_NE(grid.Value(int(p.x / Cell), int(p.z / Cell), 0), 0u) << "segment " << v;
    }
  }
  // The slice's state is back after every call.
  EXPECT_TRUE(pathfinder->GetTimeSlice()->IsEnabled());
}

// Covers both ends of a path's ownership: a receiver that keeps the response still has its path
// after the frames have run, and a request whose requester has gone is dropped without delivering
// anything.
TEST_F(PathfinderTest, AResponseIsTheReceiversOnlyWhenItKeepsIt) {
  walker->keep = true;
  Request(start, goal);
  RunFrames();
  ASSERT_EQ(walker->kept.size(), 1u);
  EXPECT_NE(walker->kept[0]->path, nullptr);
  // A requester that went gets nothing; its path is freed with the request.
  Request(start, goal);
  walker->GetNode()->Delete();
  // The node's deletion leaves this pointer dangling, so it is cleared before any more frames run.
  walker = nullptr;
  RunFrames();
  // A request without a requester must still leave the queue, or it would block those behind it.
  EXPECT_TRUE(pathfinder->GetRequestQueue()->IsEmpty());
}

// The two updates with a tiny budget leave the search half done when the new request takes its
// place. Search state kept from the old goal would give a path to the wrong place under the new
// number.
TEST_F(PathfinderTest, ARequestReplacedWhileItIsSearchedIsSearchedAgain) {
  pathfinder->GetTimeSlice()->Init(1, ZPathfinder3::SliceCount);
  Request(start, goal);
  pathfinder->UpdateRequests(false);
  pathfinder->UpdateRequests(false);
  const s32 newer = Request(start, At(13.5f, 6.5f));
  RunFrames();
  ASSERT_FALSE(walker->answers.empty());
  // Only the last answer is held to the newer request; the test does not say how many answers come
  // before it.
  EXPECT_EQ(walker->answers.back().number, newer);
  EXPECT_EQ(walker->answers.back().goal, At(13.5f, 6.5f));
}

TEST_F(PathfinderTest, TheFiftiethPendingRequestRunsTheQueueOnce) {
  SceneWriter scene = LevelScene(WithData(WallGrid().Data()));
  // Fifty separate requesters are needed, because repeated requests from one of them would share a
  // single place.
  for (int i = 0; i < CPathRequestQueue::Capacity; ++i)
    scene.Add("Asker" + std::to_string(i), TestTypeStdObj);
  Load(scene);
  // The loop stops one short of the capacity: 49 requests, from Asker0 to Asker48, already make
  // the queue full. One of the 50 slots stays unused.
  for (int i = 0; i + 1 < CPathRequestQueue::Capacity; ++i)
    EXPECT_GT(Request(start, goal, Find(("Asker" + std::to_string(i)).c_str())), 0);
  EXPECT_TRUE(pathfinder->GetRequestQueue()->IsFull());
  EXPECT_FALSE(log.Contains("queue is full"));
  const s32 last = Request(start, goal, Find("Asker49"));
  EXPECT_EQ(last, CPathRequestQueue::Capacity);
  EXPECT_TRUE(log.Contains("WARNING: Path request queue is full.")) << log.text();
  // The fiftieth request first runs the queue, which takes one request out, and is then added
  // itself: 49 - 1 + 1 = 49.
  EXPECT_EQ(pathfinder->GetRequestQueue()->Count(), CPathRequestQueue::Capacity - 1);
}

TEST_F(PathfinderTest, CorruptDataAnswersEachRequestOnceWithNoPath) {
  std::vector<u8> data = WallGrid().Data();
  // Flipping the bits of the first byte spoils the magic that the data starts with.
  data[0] ^= 0xFF;
  Load(LevelScene(WithData(data)));
  EXPECT_TRUE(pathfinder->IsCorrupt());
  EXPECT_TRUE(log.Contains("WARNING! Pathfinder info is corrupt! Please recalculate."));
  // The load has already reported the damage once. Clearing the log lets the count below cover
  // only what the request causes.
  log.Clear();
  Request(start, goal);
  EXPECT_EQ(RunFrames(5), 1);
  ASSERT_EQ(walker->answers.size(), 1u);
  EXPECT_FALSE(walker->answers[0].hasPath);
  EXPECT_EQ(Occurrences(log.text(), "Pathfinder info is corrupt"), 1);
  // Frames without requests say nothing more.
  pathfinder->UpdateRequests(false);
  pathfinder->UpdateRequests(false);
  EXPECT_EQ(Occurrences(log.text(), "Pathfinder info is corrupt"), 1);
}

// The first in the queue asks again whenever it is answered: its request takes its own place, so a
// full run frees no slot.
TEST_F(PathfinderTest, AQueueThatStaysFullAfterARunCallsTheHook) {
  SceneWriter scene = LevelScene(WithData(WallGrid().Data()));
  for (int i = 0; i < CPathRequestQueue::Capacity; ++i)
    scene.Add("Asker" + std::to_string(i), TestTypeStdObj);
  Load(scene);
  // The walker must be first in the queue for this to work: the run answers it, and its new
  // request fills the place before the caller can use it.
  walker->onAnswer = [&](const HeardResponse&) { Request(start, goal); };
  Request(start, goal);
  // These are 48 requests, from Asker0 to Asker47. With the walker's they make the 49 that fill
  // the queue.
  for (int i = 0; i + 2 < CPathRequestQueue::Capacity; ++i)
    Request(start, goal, Find(("Asker" + std::to_string(i)).c_str()));
  ASSERT_TRUE(pathfinder->GetRequestQueue()->IsFull());
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(Request(start, goal, Find("Asker49")), 0);
  // The queue was run once and not again until a place came free. With a requester that always
  // asks again, such a loop would not end.
  EXPECT_EQ(walker->answers.size(), 1u);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"a run of the request queue frees a place"});
  EXPECT_TRUE(log.Contains("WARNING: ZPathFinder3::RequestPath(..); queue still full.")) << log.text();
}

TEST_F(PathfinderTest, QueuedRequestsSaveAndLoadTheSameBytes) {
  Request(start, goal);
  // The second request comes from another object, since one from the walker would replace the
  // first. Only one of the two answers is later heard by the walker.
  Request(At(1.5f, 1.5f), At(14.5f, 1.5f), Find("PathFinder"), 500.0f);
  std::vector<u8> saved = SavedRecord(pathfinder, SAVEBUFFER_EVENTSDATA);
  // The next number, capacity, head and tail, then 50 requests of 52 bytes.
  const size_t queueAt = saved.size() - (3 * 4 + 50 * 52);
  // The queue is the last 2612 bytes of the record: 12 for its three words and 2600 for the
  // requests. The next request number is the four bytes in front of it.
  s32 next, capacity;
  memcpy(&next, &saved[queueAt - 4], 4);
  memcpy(&capacity, &saved[queueAt], 4);
  // Two requests took the numbers 1 and 2.
  EXPECT_EQ(next, 3);
  EXPECT_EQ(capacity, 50);
  // The reserved words of a request are not kept.
  std::vector<u8> damaged = saved;
  // Changes byte 32 of the first request, behind the 12 bytes of the queue's own words. The load
  // has to accept this and drop the value, which is why the second save is compared with the
  // undamaged record.
  damaged[queueAt + 12 + 32] = 7;

  // Empties the queue first, so that the two requests counted after the load can only come from
  // the record.
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 1u);
  ASSERT_TRUE(LoadRecord(pathfinder, damaged, SAVEBUFFER_EVENTSDATA)) << log.text();
  EXPECT_EQ(pathfinder->GetRequestQueue()->Count(), 2);
  EXPECT_EQ(SavedRecord(pathfinder, SAVEBUFFER_EVENTSDATA), saved);

  // Only the queue the pathfinder writes loads.
  for (size_t field : {queueAt, queueAt + 4, queueAt + 8}) {
    std::vector<u8> wrong = saved;
    // 60 is wrong in each of the three words: it is not the capacity of 50, and as a head or tail
    // it points past the last slot.
    wrong[field] = 60;
    EXPECT_FALSE(LoadRecord(pathfinder, wrong, SAVEBUFFER_EVENTSDATA)) << field - queueAt;
  }
}

TEST_F(PathfinderTest, FindPathLengthIsRefusedWithAWarningOnly) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(pathfinder->FindPathLength(start, goal), 0.0f);
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_TRUE(log.Contains("FindPathLength() currently unsupported. Will be back later ."));
}

TEST_F(PathfinderTest, APathOfOneVertexIsNoPath) {
  // The path is handed over with the call. The tests release only what PostProcessPath returns.
  ZPfPath* single = ZPfPath::Create(1);
  EXPECT_EQ(pathfinder->PostProcessPath(single), nullptr);
  EXPECT_TRUE(log.Contains("Internal pathfinder-error: Path with only 1 verts. Responding with No Path."));
}

// The two leaves' grid: the wall at cx 3 is crossed only by the climb from (1, 0) to (5, 0).
TEST_F(PathfinderSceneTest, AClimbClosedThroughSetBoxStateLeadsNowhere) {
  PathfinderWriter writer(16, 8, 1, {0, 0, 0}, {1600, Cell, 800});
  writer.Fill(0, 0, 0, 16, 8, 1);
  // The upper bounds are exclusive, so 3 to 4 empties column 3 alone, over all eight rows. That
  // cuts columns 0 to 2 off from the rest.
  writer.Fill(3, 0, 0, 4, 8, 1, 0);
  PathfinderPathwaySpec climb;
  climb.ends[0] = {1, 0, 0};
  climb.ends[1] = {5, 0, 0};
  writer.AddPathway(climb);
  LoadLevel(writer);
  const ZVec3 here = At(1.5f, 4.5f), there = At(5.5f, 4.5f);
  Request(here, there);
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 1u);
  EXPECT_TRUE(walker->answers[0].hasPath) << log.text();
  // A box about the climb's first end, 20 across.
  EXPECT_EQ(pathfinder->SetBoxState({150, 50, 50}, {10, 10, 10}, false), 1);
  Request(here, there);
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 2u);
  EXPECT_FALSE(walker->answers[1].hasPath);
  // The result counts what the box reached, both when closing and when opening. This box spans x
  // 140 to 160 around the centre of cell (1, 0, 0), so it holds the climb's first end and gives 1.
  EXPECT_EQ(pathfinder->SetBoxState({150, 50, 50}, {10, 10, 10}, true), 1);
  // A box beside both ends changes nothing.
  EXPECT_EQ(pathfinder->SetBoxState({1250, 50, 650}, {10, 10, 10}, false), 0);
  Request(here, there);
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 3u);
  EXPECT_TRUE(walker->answers[2].hasPath);
}

// The request's stored start lies this far from where the walking character is heading, along x.
class FirstVertexTest : public PathfinderSceneTest, public ::testing::WithParamInterface<float> {};

// The search starts where the actor is heading, not at the stored start. At an offset of 150 the
// first vertex is moved back to the stored start without a warning; at 250 it stays where the
// search put it and the log warns.
TEST_P(FirstVertexTest, AFirstVertexUpToTwoMetresOffMovesToTheStoredStart) {
  const float offset = GetParam();
  SceneWriter scene = LevelScene(WithData(WallGrid().Data()));
  scene.Add("Guard", WalkingActor::TypeId);
  Load(scene);
  auto* guard = dynamic_cast<WalkingActor*>(Find("Guard"));
  ASSERT_NE(guard, nullptr);
  const ZVec3 stored = At(2.5f, 2.5f);
  // The actor heads for a point off the stored start.
  guard->SetMoveTarget(stored + ZVec3{offset, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  EXPECT_GT(Request(stored, At(13.5f, 2.5f), guard), 0);
  RunFrames();
  ASSERT_EQ(guard->answers.size(), 1u);
  const HeardResponse& answer = guard->answers[0];
  ASSERT_TRUE(answer.hasPath) << log.text();
  const bool moved = offset < 200.0f;
  EXPECT_EQ(answer.vertices[0].position, (moved ? stored : stored + ZVec3{offset, 0.0f, 0.0f}));
  EXPECT_EQ(
      log.Contains("WARNING: Pathfinder start point is more than two meters from actual actor position"),
      !moved);
  // A vertex's length is the distance walked from the path's start. Moving the first vertex
  // changes the first segment, so every later length and the total have to be measured again.
  float sum = 0.0f;
  for (size_t v = 1; v < answer.vertices.size(); ++v) {
    sum += (answer.vertices[v].position - answer.vertices[v - 1].position).Length();
    EXPECT_NEAR(answer.vertices[v].length, sum, 0.01f);
  }
  EXPECT_NEAR(answer.totalLength, sum, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Offsets, FirstVertexTest, ::testing::Values(150.0f, 250.0f));

// Doors across the path: boxes named "Door" whose quads lie in their lower-z faces, at z = 200, 400,
// ... 200 x count, each 200 wide about x = 500 and 200 high.
class DoorCrossingTest : public PathfinderSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  // Door i stands at z = 200i + 10 with a box reaching 10 to either side, which puts its lower
  // face at exactly 200i. In x the box covers 400 to 600, in y 0 to 200.
  void LoadDoors(int count) {
    SceneWriter scene = LevelScene(WithData(WallGrid().Data()));
    for (int i = 1; i <= count; ++i)
      scene[scene.Add("Door" + std::to_string(i), TestTypeStdObj)].position = {500, 0,
                                                                               200.0f * float(i) + 10.0f};
    Load(scene);
    for (int i = 1; i <= count; ++i)
      Find(("Door" + std::to_string(i)).c_str())->GetNode()->SetBox({0, 100, 0}, {100, 100, 10});
  }
  // A path of the two vertices, post-processed.
  ZPfPath* Through(const ZVec3& a, const ZVec3& b) {
    // The lengths are filled in by hand so that the path is consistent before post-processing. The
    // result is null when the path is refused.
    ZPfPath* path = ZPfPath::Create(2);
    path->vertices[0].position = a;
    path->vertices[1].position = b;
    path->vertices[1].length = path->totalLength = (b - a).Length();
    return pathfinder->PostProcessPath(path);
  }
};

TEST_P(DoorCrossingTest, EachDoorCrossedInASegmentGivesAVertexUpToFive) {
  const int doors = GetParam();
  LoadDoors(doors);
  ZPfPath* path = Through({500, Feet, 0}, {500, Feet, 200.0f * float(doors) + 400.0f});
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(pathfinder->GetDoorQuadCount(), doors);
  // Six doors test the limit: the path runs from z = 0 to 1600 and crosses faces at 200 to 1200,
  // but only the first five get a vertex, which makes 7 vertices in all.
  const int crossings = doors < 5 ? doors : 5;
  ASSERT_EQ(path->count, 2 + crossings);
  for (int c = 1; c <= crossings; ++c) {
    // Door numbers start at 1, in step with GetDoorRecord. 0 marks a vertex that is at no door, as
    // both ends of the path are.
    EXPECT_EQ(path->doorNumbers[c], c);
    EXPECT_NEAR(path->vertices[c].position.z, 200.0f * float(c), 0.1f);
    EXPECT_FLOAT_EQ(path->vertices[c].position.y, Feet);
    EXPECT_NEAR(path->vertices[c].length, 200.0f * float(c), 0.1f);
    ASSERT_NE(pathfinder->GetDoorRecord(c), nullptr);
    EXPECT_EQ(pathfinder->GetDoorRecord(c)->GetDoor(), Find(("Door" + std::to_string(c)).c_str()));
  }
  EXPECT_EQ(path->doorNumbers[0], 0);
  EXPECT_EQ(path->doorNumbers[path->count - 1], 0);
  EXPECT_FLOAT_EQ(path->totalLength, path->vertices[path->count - 1].length);
  EXPECT_EQ(pathfinder->GetDoorRecord(0), nullptr);
  ZPfPath::Release(path);
  // Beside the doors nothing is crossed.
  ZPfPath* beside = Through({800, Feet, 0}, {800, Feet, 1600});
  // At x = 800 the path passes 200 beyond the doors' edge at 600.
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->count, 2);
  ZPfPath::Release(beside);
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorCrossingTest, ::testing::Values(1, 2, 6));

// A gate across the path's last segment, marked or not with gate flag 3.
class EndGateTest : public DoorCrossingTest {};

TEST_P(EndGateTest, APathEndingAtAMarkedGateIsRefused) {
  const bool marked = GetParam() != 0;
  SceneWriter scene = LevelScene(WithData(WallGrid().Data()));
  int gate = scene.Add("Gate", 0x200015);
  scene[gate].position = {500, 100, 1400};
  scene[gate].properties = SceneWriter::Block([marked](DBLKWriter& w) {
    w.WriteDouble(0);
    w.WriteLong(1);
    w.WriteLong(1);
    w.WriteLong(marked ? 1 : 0);
    // Four corners relative to the gate's position. The quad stands at z = 1400 and covers x 400
    // to 600 and y 0 to 200, so a path at x = 500 meets it.
    for (float value :
         {-100.0f, -100.0f, 0.0f, 100.0f, -100.0f, 0.0f, 100.0f, 100.0f, 0.0f, -100.0f, 100.0f, 0.0f})
      w.WriteFloat(value);
    w.WriteLong(0);
  });
  Load(scene);
  ZPfPath* ending = Through({500, Feet, 1000}, {500, Feet, 1500});
  // An unmarked gate is not even collected, so it cannot refuse a path.
  EXPECT_EQ(pathfinder->GetGateQuadCount(), marked ? 1 : 0);
  EXPECT_EQ(ending != nullptr, !marked);
  EXPECT_EQ(log.Contains("Nittelod 2! End of path collided with DynamicsEnabled gate."), marked);
  // The marked case passes null here, because the path was refused.
  ZPfPath::Release(ending);
  // Short of the gate it is no matter.
  ZPfPath* before = Through({500, Feet, 1000}, {500, Feet, 1300});
  EXPECT_NE(before, nullptr);
  ZPfPath::Release(before);
}

INSTANTIATE_TEST_SUITE_P(Gates, EndGateTest, ::testing::Values(0, 1));

// The fatal error ends the scene's load.
TEST_F(PathfinderSceneTest, MissingDataEndsTheLevelsLoad) {
  WriteScene(LevelScene(WithData({})), "Level");
  LoadInOneFrame("Level");
  // The order is part of the test: the warning names the cause, the failed check follows from it,
  // and that check ends the load.
  EXPECT_TRUE(LogHasInOrder({"Warning! Pathfinder3 information not loaded.",
                             "ERROR: Check failed: the pathfinder has its data",
                             "ERROR: Fatal error while scene Level was loaded"}))
      << log.text();
}

TEST_F(PathfinderTest, UnpackedDataCallsTheHookAndIsNeverSearched) {
  std::vector<u8> unpacked = WallGrid().Data();
  // Byte 4 is the pack byte, right behind the magic.
  unpacked[4] = 0;
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_FALSE(pathfinder->SaveLoad(unpacked.data(), u32(unpacked.size())));
  EXPECT_TRUE(log.Contains("Don't use unpacked data.")) << log.text();
  EXPECT_EQ(hook.calls(), 1);
  // Queued although straight, and answered without a path.
  EXPECT_GT(Request(At(2.5f, 2.5f), At(4.5f, 8.5f)), 0);
  // The check fails once in SaveLoad and again in Request. The second failure is why this straight
  // walk is queued: with good data the same two points are answered at once.
  EXPECT_EQ(hook.checks(),
            (std::vector<std::string>{"the pathfinder data is packed", "the pathfinder data is packed"}));
  RunFrames();
  ASSERT_EQ(walker->answers.size(), 1u);
  EXPECT_FALSE(walker->answers[0].hasPath);
}

}  // namespace
