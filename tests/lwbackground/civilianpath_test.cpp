// Civilians on the designers' routes: the capacity from the processor clock, path building through a
// pathfinder that answers after a set number of slices (or never), handing out by view, crowding and
// spawn time, repeat routes, the table's capacity and the saved state.
#include "LWBackground/civilianpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pwinclock.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

// A pathfinder that answers each request with the straight line after a set number of slices (-1:
// never), or with no path.
class SlicedPathfinder : public ZPathfinder3 {
 public:
  SlicedPathfinder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZPathfinder3(info, name, node) {}
  // Holds one request at a time: a new one overwrites the last and restarts the slice count. The
  // running number of the request is returned as its ticket and comes back in the response.
  s32 RequestPath(s32 requester, const ZVec3* start, const ZVec3* goal, s32, float, bool, bool) override {
    m_requester = requester;
    m_start = *start;
    m_goal = *goal;
    m_slices = 0;
    requests++;
    return requests;
  }
  // Runs one slice. The answer goes out only in the slice where the count equals answerAfter;
  // later slices count past it, so a request is answered once.
  void FrameUpdate() override {
    slicesRun++;
    // A negative answerAfter returns before the slice is counted, so no answer ever comes.
    // slicesRun has gone up already and still tells how often the caller tried.
    if (answerAfter < 0 || ++m_slices != answerAfter) return;
    auto* response = static_cast<PathResponseData*>(EngineAlloc(sizeof(PathResponseData)));
    // Without a path the response is sent all the same, with a null path, so the receiver learns
    // of the failure at once instead of waiting for its slice limit.
    ZPfPath* path = noPath ? nullptr : ZPfPath::Create(2);
    if (path) {
      // A vertex's length is the distance walked from the start of the path, so the last one
      // equals totalLength.
      path->vertices[0] = {0.0f, m_start};
      path->vertices[1] = {(m_goal - m_start).Length(), m_goal};
      path->totalLength = path->vertices[1].length;
    }
    *response = {m_start, m_goal, requests, path, false};
    // The requester is looked up by reference when the answer is due. If it no longer resolves, no
    // message is sent, but the response is still released below.
    if (ZGEOM* target = GeomOf(u32(m_requester))) {
      ZMsgRecord<PathResponseData> record(response);
      target->ReceiveMessage(GetPathResponseMessage(), record.Data(), nullptr);
    }
    // The receiver takes over the response by setting kept. Otherwise it is released here, right
    // after the message, and the receiver must not hold on to it.
    if (!response->kept) ReleaseResponse(response);
  }

  int answerAfter = 3;
  bool noPath = false;
  int requests = 0;
  int slicesRun = 0;

 private:
  s32 m_requester = 0;
  ZVec3 m_start = {};
  ZVec3 m_goal = {};
  int m_slices = 0;
};
// Takes the type id of ZPathfinder3 itself instead of a new one, so by its id this class counts as
// the pathfinder.
ZGEOM_STANDIN_CLASSINFO(SlicedPathfinder, "ZPathfinder3", ZPathfinder3::TypeId, 0);

namespace {

class CivilianTest : public LevelControllerTest {
 protected:
  // No pathfinder, hero or route list is made here. Tests add what they need, since some depend on
  // a part being absent or on the processor clock being set before the list exists.
  CivilianTest() {
    CProfileStore::PutLong("Multiplayer", 0);
    camera = MakeAt("MainCamera", "ZGEOM", {}, root);
    Publish(camera);
    group = MakeAt("Civilians", "ZGROUP", {}, root);
    system->SetEngineTime(now);
  }
  // The Multiplayer value lives in a global store that outlasts the fixture, so it is taken out
  // again to keep it from reaching later tests.
  ~CivilianTest() override { GlobalCom.Remove("Multiplayer", 0); }

  SlicedPathfinder* Pathfinder() {
    return MakeAt<SlicedPathfinder>("Pathfinder", "SlicedPathfinder", {}, root);
  }
  // The list reads the processor clock for its capacity while it is set up, so a test that wants a
  // certain capacity must set processorMHz before this call.
  CivilianPathList* List() {
    auto* list = dynamic_cast<CivilianPathList*>(group->CreateEvent("ZGROUP_CivilianPathList", 0));
    if (list) list->SetUpWithoutProperties();
    return list;
  }
  // A route list with points at the positions.
  ZLIST* Points(const std::vector<ZVec3>& positions) {
    // The counter goes up while the list is named, so Route0 holds the points P1_0, P1_1 and so
    // on. The names stay unique across several routes.
    auto* list = MakeAt<ZLIST>(("Route" + std::to_string(routes++)).c_str(), "ZLIST", {}, root);
    for (size_t i = 0; i < positions.size(); i++) {
      ZGEOM* point = MakeAt(("P" + std::to_string(routes) + "_" + std::to_string(i)).c_str(), "ZGEOM",
                            positions[i], root);
      list->AddGeom(point);
    }
    return list;
  }
  RecordingActor* Civilian(CivilianPathList* list) {
    auto* actor =
        MakeAt<RecordingActor>(("C" + std::to_string(civilians++)).c_str(), "RecordingActor", {}, root);
    // Asking for a path is also how a civilian joins the list. The same message from one that is
    // already walking ends its walk and queues it again.
    list->OnMessage(EngineMessageId("Msg_RequestNewPath"), uword(ZGEOM::RefOf(actor)));
    return actor;
  }
  // The direction goes into row 0 of the camera's matrix. The camera stays at the origin, so the
  // sign of a route's z decides whether it lies ahead or behind when looking along z.
  void Look(const ZVec3& direction) {
    ZMat3 mat;
    mat.SetIdentity();
    mat.r[0] = direction;
    camera->SetMatPos(mat, {0.0f, 0.0f, 0.0f});
  }
  // Advances the clock before the update, so the list sees the new time. The default of 64 ticks
  // is 1/16 s. The pathfinder gets no slice here.
  void Frame(CivilianPathList* list, ZTime ticks = 64) {
    now += ticks;
    system->SetEngineTime(now);
    list->OnFrameUpdate();
  }
  static std::vector<u8> Saved(CivilianPathList* list) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(list->SaveState(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  // Hands back the result of LoadState unchecked, because the damaged-state test expects it to
  // fail.
  static bool Load(CivilianPathList* list, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return list->LoadState(&reader);
  }
  static size_t Sent(RecordingActor* actor) { return actor->received.Named("Msg_CivilianPath").size(); }

  ZGEOM* camera = nullptr;
  ZGEOM* group = nullptr;
  ZTime now = 100000;
  int routes = 0;
  int civilians = 0;
};

// Capacity ------------------------------------------------------------------------------------------

struct CapacityCase {
  float mhz;
  int capacity;
};
class CapacityTest : public ::testing::TestWithParam<CapacityCase> {};
TEST_P(CapacityTest, FollowsTheProcessorClock) {
  EXPECT_EQ(CivilianPathList::CapacityFor(GetParam().mhz), GetParam().capacity);
}
// The upper bounds belong to the lower step: 1000 MHz still gives 30 and 1400 MHz still gives 50.
// A clock of 0, which the text parsers below answer when they can't read one, gives the full 100
// and not the smallest capacity.
INSTANTIATE_TEST_SUITE_P(Clocks, CapacityTest,
                         ::testing::Values(CapacityCase{500.0f, 30}, CapacityCase{1000.0f, 30},
                                           CapacityCase{1001.0f, 50}, CapacityCase{1400.0f, 50},
                                           CapacityCase{1401.0f, 100}, CapacityCase{0.0f, 100}));

TEST_F(CivilianTest, TheListTakesItsCapacityFromTheSystemsClock) {
  system->processorMHz = 1000.0f;
  EXPECT_EQ(List()->GetCapacity(), 30);
  group->RemoveEvent(group->FindEvent("CivilianPathList"));
}

struct ClockTextCase {
  const char* cpufreq;
  const char* cpuinfo;
  float cpufreqMHz;
  float cpuinfoMHz;
};
class ClockTextTest : public ::testing::TestWithParam<ClockTextCase> {};
TEST_P(ClockTextTest, ReadsTheClockOrAnswersZero) {
  EXPECT_FLOAT_EQ(PlatformParseCpufreqMHz(GetParam().cpufreq), GetParam().cpufreqMHz);
  EXPECT_FLOAT_EQ(PlatformParseCpuinfoMHz(GetParam().cpuinfo), GetParam().cpuinfoMHz);
}
// The cpufreq text counts in kHz, so 3500000 reads as 3500 MHz, while cpuinfo is in MHz already.
// Text that is no number and negative values give 0. In the last case the first "cpu MHz" line
// decides: the 900 after the -1 is not used.
INSTANTIATE_TEST_SUITE_P(Texts, ClockTextTest,
                         ::testing::Values(ClockTextCase{"3500000\n",
                                                         "processor\t: 0\ncpu MHz\t\t: 2400.125\n", 3500.0f,
                                                         2400.125f},
                                           ClockTextCase{"", "processor\t: 0\nmodel name\t: x\n", 0.0f, 0.0f},
                                           ClockTextCase{"junk", "cpu MHz\t\t: junk\n", 0.0f, 0.0f},
                                           ClockTextCase{"-5", "cpu MHz : -1\ncpu MHz : 900\n", 0.0f, 0.0f}));

// Path building -------------------------------------------------------------------------------------

TEST_F(CivilianTest, SegmentsAreJoinedIntoOneLoweredPathThroughTheTimeSlice) {
  SlicedPathfinder* pathfinder = Pathfinder();
  CivilianPathList* list = List();
  // The path is complete when AddRoute returns: the pathfinder's slices are run inside the call,
  // with no frame in between.
  ASSERT_TRUE(list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}, {0, 0, 500}}), 2, 1.0f, false, true, false));
  const auto& route = list->GetRoute(0);
  ASSERT_NE(route.path, nullptr);
  EXPECT_EQ(pathfinder->requests, 2);
  // Two segments of two vertices each are joined with the shared point kept twice, so the lengths
  // run 0, 100, 100, 400. Vertex 2 is the start of the second segment and repeats the 100 of
  // vertex 1.
  EXPECT_EQ(route.path->count, 4);
  EXPECT_FLOAT_EQ(route.path->totalLength, 400.0f);
  EXPECT_FLOAT_EQ(route.path->vertices[3].length, 400.0f);
  EXPECT_FLOAT_EQ(route.path->vertices[2].length, 100.0f);
  // The points stand at y = 0, so the finished path lies 15 units below them.
  EXPECT_FLOAT_EQ(route.path->vertices[3].position.y, -15.0f);
  EXPECT_EQ(route.userLimit, 2);
  EXPECT_FLOAT_EQ(route.boxMax.z, 500.0f);
  // The average is taken over the three route points, (100 + 200 + 500) / 3, not over the four
  // path vertices.
  EXPECT_FLOAT_EQ(route.average.z, 800.0f / 3.0f);
}

TEST_F(CivilianTest, ARepeatRouteClosesItsLoop) {
  SlicedPathfinder* pathfinder = Pathfinder();
  CivilianPathList* list = List();
  // Two points need one segment, and the repeat flag adds a second from the last point back to the
  // first: 100 + 100 = 200.
  list->AddRoute(Points({{0, 0, 100}, {100, 0, 100}}), 1, 1.0f, false, false, true);
  EXPECT_EQ(pathfinder->requests, 2);
  EXPECT_FLOAT_EQ(list->GetRoute(0).path->totalLength, 200.0f);
}

enum class PathFault { NoPathfinder, NoPath, NeverAnswers };
class PathErrorTest : public CivilianTest, public ::testing::WithParamInterface<PathFault> {};
TEST_P(PathErrorTest, LeavesTheRouteWithoutUsersAndGoesOn) {
  SlicedPathfinder* pathfinder = GetParam() == PathFault::NoPathfinder ? nullptr : Pathfinder();
  if (pathfinder) {
    pathfinder->noPath = GetParam() == PathFault::NoPath;
    if (GetParam() == PathFault::NeverAnswers) pathfinder->answerAfter = -1;
  }
  CivilianPathList* list = List();
  // A route that can't be built still takes its place in the table and AddRoute answers true. Its
  // limit drops from the 3 asked for to 0, which keeps civilians off a route with no path.
  ASSERT_TRUE(list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 3, 0.0f, false, false, false));
  EXPECT_EQ(list->GetRoute(0).userLimit, 0);
  EXPECT_EQ(list->GetRoute(0).path, nullptr);
  // The slice limit is what ends the wait for a pathfinder that stays silent; without it AddRoute
  // would not return.
  if (GetParam() == PathFault::NeverAnswers)
    EXPECT_EQ(pathfinder->slicesRun, CivilianPathList::MaxSlicesPerSegment);
  // The next route is built all the same.
  if (pathfinder) {
    pathfinder->noPath = false;
    pathfinder->answerAfter = 1;
    list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 3, 0.0f, false, false, false);
    EXPECT_NE(list->GetRoute(1).path, nullptr);
  }
  RecordingActor* civilian = Civilian(list);
  Frame(list);
  EXPECT_EQ(Sent(civilian), 0u);
  EXPECT_EQ(list->GetRoute(0).users, 0);
}
INSTANTIATE_TEST_SUITE_P(Faults, PathErrorTest,
                         ::testing::Values(PathFault::NoPathfinder, PathFault::NoPath,
                                           PathFault::NeverAnswers));

TEST_F(CivilianTest, The31stRouteIsRefused) {
  Pathfinder();
  CivilianPathList* list = List();
  // The same point list serves for every route, so repeated lists are accepted and only the full
  // table refuses the last one.
  ZLIST* points = Points({{0, 0, 10}, {0, 0, 20}});
  for (int i = 0; i < CivilianPathList::MaxRoutes; i++)
    ASSERT_TRUE(list->AddRoute(points, 1, 0.0f, false, false, false));
  EXPECT_FALSE(list->AddRoute(points, 1, 0.0f, false, false, false));
  EXPECT_EQ(list->GetRouteCount(), CivilianPathList::MaxRoutes);
}

// Handing out ---------------------------------------------------------------------------------------

TEST_F(CivilianTest, ACivilianGetsTheMessageAndItsOwnPath) {
  Pathfinder();
  ASSERT_NE(SinglePlayerHero(), nullptr);
  Look({0.0f, 0.0f, 1.0f});
  CivilianPathList* list = List();
  ZLIST* points = Points({{0, 0, 1000}, {0, 0, 1200}});
  list->AddRoute(points, 2, 5.0f, false, true, false);
  RecordingActor* civilian = Civilian(list);
  // Has to come before the frame that sends the message, so that the record's contents are kept
  // for reading afterwards.
  civilian->received.Copy<ScriptEventRecord>("Msg_CivilianPath");
  Frame(list);
  ASSERT_EQ(Sent(civilian), 1u);
  const auto record = civilian->received.Named("Msg_CivilianPath")[0].As<ScriptEventRecord>();
  EXPECT_EQ(u32(record.words[1]), points->GetMember(0));
  EXPECT_EQ(record.words[2], 1);
  EXPECT_EQ(record.words[3], 0);
  ASSERT_NE(civilian->GetPath(), nullptr);
  // The civilian gets a path object of its own, so what it does with its path leaves the route's
  // path intact for the next walker.
  EXPECT_NE(civilian->GetPath(), list->GetRoute(0).path);
  EXPECT_EQ(list->GetRoute(0).users, 1);
  EXPECT_EQ(list->GetWaitingCount(), 0);
  // Spawn times are in seconds, hence the division by 1024. The next walker may leave 5 s after
  // this one at the earliest.
  EXPECT_GE(list->GetRoute(0).nextSpawn, float(now) / 1024.0f + 5.0f);
}

TEST_F(CivilianTest, ARouteBehindTheCameraNeverGetsWalkers) {
  Pathfinder();
  ASSERT_NE(SinglePlayerHero(), nullptr);
  Look({0.0f, 0.0f, 1.0f});
  CivilianPathList* list = List();
  list->AddRoute(Points({{-100, 0, -1000}, {100, 0, -1200}}), 5, 0.0f, false, false, false);
  std::vector<RecordingActor*> waiting;
  for (int i = 0; i < 5; i++) waiting.push_back(Civilian(list));
  // 20 frames of 4096 ticks make 80 s and the route has no spawn delay, so only the view can be
  // holding the civilians back.
  for (int i = 0; i < 20; i++) Frame(list, 4096);
  for (RecordingActor* civilian : waiting) EXPECT_EQ(Sent(civilian), 0u);
  EXPECT_EQ(list->GetWaitingCount(), 5);
  Look({0.0f, 0.0f, -1.0f});
  Frame(list);
  // One frame sends off one civilian, even with five waiting and room for five on the route.
  EXPECT_EQ(list->GetWaitingCount(), 4);
}

TEST_F(CivilianTest, ARepeatRouteSendsAReturningCivilianOffTheNextFrame) {
  Pathfinder();
  CivilianPathList* list = List();
  // A spawn delay of 1000 s would hold back any ordinary second start, so the quick one below
  // shows that a returning walker on a repeat route does not wait for it.
  list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 1, 1000.0f, false, false, true);
  RecordingActor* civilian = Civilian(list);
  Frame(list);
  ASSERT_EQ(Sent(civilian), 1u);
  list->OnMessage(EngineMessageId("Msg_RequestNewPath"), uword(ZGEOM::RefOf(civilian)));
  // The request takes the civilian off the route at once, before the next frame. With a limit of 1
  // it could not be sent again otherwise.
  EXPECT_EQ(list->GetRoute(0).users, 0);
  Frame(list);
  EXPECT_EQ(Sent(civilian), 2u);
  EXPECT_EQ(list->GetRoute(0).users, 1);
}

TEST_F(CivilianTest, AFullRouteWaitsForAUserToAskAgain) {
  Pathfinder();
  CivilianPathList* list = List();
  list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 1, 0.0f, false, false, false);
  RecordingActor* first = Civilian(list);
  RecordingActor* second = Civilian(list);
  for (int i = 0; i < 5; i++) Frame(list);
  EXPECT_EQ(Sent(first) + Sent(second), 1u);
  // The test does not fix which of the two is sent first, so it looks up the walker before letting
  // it ask again.
  RecordingActor* walking = Sent(first) ? first : second;
  list->OnMessage(EngineMessageId("Msg_RequestNewPath"), uword(ZGEOM::RefOf(walking)));
  Frame(list);
  EXPECT_EQ(Sent(first) + Sent(second), 2u);
  // The freed place goes to the civilian that has not walked yet, not to the one that has just
  // asked again.
  EXPECT_EQ(Sent(first), 1u);
  EXPECT_EQ(Sent(second), 1u);
}

TEST_F(CivilianTest, ACivilianPastTheCapacityIsDeactivated) {
  system->processorMHz = 1000.0f;
  CivilianPathList* list = List();
  std::vector<RecordingActor*> actors;
  for (int i = 0; i < 31; i++) actors.push_back(Civilian(list));
  EXPECT_EQ(list->GetCivilianCount(), 30);
  // The 31st is switched off and not counted. Neither a route nor a pathfinder is needed for that,
  // as the check is made when the civilian joins.
  EXPECT_NE(actors.back()->GetNode()->GetFlags() & ZBaseGeom::Inactive, 0u);
  EXPECT_EQ(actors.front()->GetNode()->GetFlags() & ZBaseGeom::Inactive, 0u);
}

TEST_F(CivilianTest, AGoneCivilianLeavesItsRoute) {
  Pathfinder();
  CivilianPathList* list = List();
  list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 1, 0.0f, false, false, false);
  RecordingActor* civilian = Civilian(list);
  Frame(list);
  ASSERT_EQ(list->GetRoute(0).users, 1);
  Delete(civilian);
  // The list finds out in its update that the reference no longer resolves. It then frees the
  // place on the route and drops the entry, so the count is 1 again once the next civilian has
  // joined.
  Frame(list);
  EXPECT_EQ(list->GetRoute(0).users, 0);
  RecordingActor* next = Civilian(list);
  Frame(list);
  EXPECT_EQ(Sent(next), 1u);
  EXPECT_EQ(list->GetCivilianCount(), 1);
}

// Saved state ---------------------------------------------------------------------------------------

TEST_F(CivilianTest, SaveAndLoadKeepRoutesCiviliansAndQueue) {
  Pathfinder();
  CivilianPathList* list = List();
  list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 2, 3.0f, true, false, true);
  RecordingActor* civilian = Civilian(list);
  Civilian(list);
  Frame(list);
  // Asking again before the save puts a returning walker into the saved state, next to the second
  // civilian.
  list->OnMessage(EngineMessageId("Msg_RequestNewPath"), uword(ZGEOM::RefOf(civilian)));
  const std::vector<u8> bytes = Saved(list);
  // The copy is made without the set-up that List() does, so what is checked below comes from the
  // loaded bytes.
  auto* copy = dynamic_cast<CivilianPathList*>(
      MakeAt("Other", "ZGROUP", {}, root)->CreateEvent("ZGROUP_CivilianPathList", 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(Load(copy, bytes));
  EXPECT_EQ(copy->GetRouteCount(), 1);
  EXPECT_EQ(copy->GetCivilianCount(), 2);
  EXPECT_EQ(copy->GetWaitingCount(), list->GetWaitingCount());
  EXPECT_EQ(copy->GetRoute(0).flag2, 1);
  EXPECT_EQ(copy->GetRoute(0).repeat, 1);
  EXPECT_EQ(copy->GetRoute(0).userLimit, 2);
  EXPECT_NE(copy->GetRoute(0).path, nullptr);
  EXPECT_EQ(copy->GetCivilian(0).geom, ZGEOM::RefOf(civilian));
  Frame(copy);
  // The actor counts messages from both lists: one path came from the original and one from the
  // copy, so the copy can carry on handing out after a load.
  EXPECT_EQ(Sent(civilian), 2u);
}

TEST_F(CivilianTest, ADamagedStateFailsTheLoadAndKeepsTheList) {
  Pathfinder();
  CivilianPathList* list = List();
  list->AddRoute(Points({{0, 0, 100}, {0, 0, 200}}), 2, 3.0f, false, false, false);
  const std::vector<u8> bytes = Saved(list);
  // Cuts at nothing, at half and one byte short of the end. Each load must fail and leave the one
  // route in place, so the list may not be changed before the state has been read in full.
  for (size_t cut : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(Load(list, std::vector<u8>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
    EXPECT_EQ(list->GetRouteCount(), 1);
  }
  // A route count past the table.
  std::vector<u8> many = bytes;
  // The state begins with the route count, and 31 is one more than the table holds.
  many[0] = 31;
  EXPECT_FALSE(Load(list, many));
}

}  // namespace
