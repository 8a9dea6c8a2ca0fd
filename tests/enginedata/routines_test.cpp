// Routines and their scheduling: the order of the frame-update list, timers and their staggered
// first due times, pauses, removals during a pass, the timer queue's order and limit, event
// delivery before initialisation, and the routine's save record.
#include <functional>
#include <limits>

#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/zsysmem.h"
#include "engine/zwindows/zwindowobject.h"
#include "tests/common/savedrecord.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

std::vector<std::string> g_calls;

// A routine that records its events under a name of its own.
class Recorder : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD*) override {}
  void OnInit() override { Record("init"); }
  void OnTimer() override {
    Record("timer");
    if (onTimer) onTimer();
  }
  void OnFrameUpdate() override {
    Record("frame");
    if (onFrame) onFrame();
  }
  void Record(const char* what) { g_calls.push_back(label + " " + what); }
  std::string label;
  std::function<void()> onFrame, onTimer;
};

class LaterRecorder : public Recorder {};

// A geom whose class updates are recorded; one that is doomed deletes itself in them.
class UpdatedGeom : public ZGEOM {
 public:
  UpdatedGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  void TimeUpdate() override { Update("update "); }
  void FrameUpdate() override { Update("frame update "); }
  void Update(const char* what) {
    g_calls.push_back(what + std::string(GetName()));
    if (doomed) GetNode()->Delete();
  }
  bool doomed = false;
};

}  // namespace

ZROUT_CLASSINFO(Recorder, "Recorder", "ZGEOM", 10, 0x18);
ZROUT_CLASSINFO(LaterRecorder, "LaterRecorder", "ZGEOM", 10, 0x18);
ZGEOM_CLASSINFO(UpdatedGeom, "ZGEOM", 0x7F30, 0);

namespace {

class RoutineTest : public SceneTest {
 protected:
  RoutineTest() {
    owner = Make("owner", "UpdatedGeom");
    owner->ModifyFlags(ZBaseGeom::Initialised, 0);
    system->SetEngineTime(1000);
    g_calls.clear();
  }
  Recorder* MakeRoutine(const char* label, const char* className = "Recorder", s32 priority = -1) {
    auto* routine = static_cast<Recorder*>(database->CreateEvent(className, 0, nullptr));
    routine->label = label;
    if (priority != -1) routine->SetPriority(priority);
    routine->Attach(owner->GetOwner());
    return routine;
  }
  std::vector<std::string> Frame() {
    g_calls.clear();
    database->RunFrameList();
    return g_calls;
  }
  std::vector<std::string> Timers(ZTime now) {
    g_calls.clear();
    system->SetEngineTime(now);
    database->TimerUpdate();
    return g_calls;
  }
  ZBaseGeom* owner;
};

TEST_F(RoutineTest, FrameUpdatesRunByPriorityThenClassThenRegistration) {
  Recorder* late = MakeRoutine("late", "LaterRecorder");
  Recorder* a1 = MakeRoutine("a1");
  Recorder* a2 = MakeRoutine("a2");
  Recorder* first = MakeRoutine("first", "Recorder", 1);
  Recorder* a3 = MakeRoutine("a3");
  for (Recorder* routine : {a3, late, a2, first, a1}) routine->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame(),
            (std::vector<std::string>{"first frame", "a1 frame", "a2 frame", "a3 frame", "late frame"}));
  // Registering again changes nothing.
  a1->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame().size(), 5u);
  EXPECT_EQ(database->GetFrameList()->GetCount(), 5u);
  database->GetFrameList()->Dump();
  EXPECT_TRUE(log.Contains("-------------------- Frame Update Dump --------------------------"));
  EXPECT_TRUE(log.Contains(") Rout frame update LaterRecorder        on geom        owner"));
}

TEST_F(RoutineTest, TheFrameListGrowsPastItsCapacityInsteadOfDroppingObjects) {
  for (int i = 0; i < 1300; ++i) MakeRoutine("r")->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame().size(), 1300u);
  EXPECT_GE(database->GetFrameList()->GetCapacity(), 1300u);
}

TEST_F(RoutineTest, RemovalsDuringAPassAreLazyAndAdditionsWaitForTheNextFrame) {
  Recorder* a = MakeRoutine("a");
  Recorder* b = MakeRoutine("b");
  Recorder* c = MakeRoutine("c");
  Recorder* added = nullptr;
  a->onFrame = [&] {
    if (added) return;
    b->ClearTimerFlags(EVENT_FRAME, false);
    c->Remove(owner->GetOwner());
    added = MakeRoutine("added");
    added->UpdateTimer(EVENT_FRAME);
  };
  for (Recorder* routine : {a, b, c}) routine->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame"}));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 3u);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "added frame"}));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 2u);
  EXPECT_FALSE(b->IsInFrameList());
  b->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "b frame", "added frame"}));
}

// The list is compacted only once something left it: outside a pass, a removal, a deleted routine
// and a routine that stopped wanting its call each leave the list by the next merge.
TEST_F(RoutineTest, EntriesLeaveTheListByTheNextMergeHoweverTheyWent) {
  Recorder* kept = MakeRoutine("kept");
  Recorder* removed = MakeRoutine("removed");
  Recorder* deleted = MakeRoutine("deleted");
  Recorder* cleared = MakeRoutine("cleared");
  for (Recorder* routine : {kept, removed, deleted, cleared}) routine->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame().size(), 4u);
  EXPECT_EQ(Frame().size(), 4u);
  removed->Remove(owner->GetOwner());
  EXPECT_EQ(Frame(), (std::vector<std::string>{"kept frame", "deleted frame", "cleared frame"}));
  database->DeleteEvent(nullptr, deleted);
  database->GetFrameList()->Merge();
  EXPECT_EQ(database->GetFrameList()->GetCount(), 2u);
  cleared->ClearTimerFlags(EVENT_FRAME, false);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"kept frame"}));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 1u);
  EXPECT_FALSE(cleared->IsInFrameList());
}

// A frame routine may end itself: asked to be removed after its call, or deleted by its own
// handler; the pass touches neither afterwards and goes on with the next routine.
TEST_F(RoutineTest, AFrameRoutineThatEndsItselfIsNotTouchedAgain) {
  Recorder* marked = MakeRoutine("marked");
  Recorder* deleting = MakeRoutine("deleting");
  Recorder* after = MakeRoutine("after");
  marked->onFrame = [&] { marked->MarkForRemoval(); };
  deleting->onFrame = [&] { deleting->Remove(owner->GetOwner()); };
  for (Recorder* routine : {marked, deleting, after}) routine->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"marked frame", "deleting frame", "after frame"}));
  EXPECT_EQ(Frame(), (std::vector<std::string>{"after frame"}));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 1u);
}

// The program's case, without a fatal-error hook: a frame routine whose call meets a failed check
// is stopped there and logged, whether it kept its geom or took it along; the pass goes on with the
// next routine, and the stopped one is removed.
TEST_F(RoutineTest, AFrameRoutineThatFailsACheckIsStoppedAndThePassGoesOn) {
  const FatalErrorHookFn hook = FatalErrorHook;
  FatalErrorHook = nullptr;
  ZBaseGeom* doomedOwner = Make("doomed", "UpdatedGeom");
  doomedOwner->ModifyFlags(ZBaseGeom::Initialised, 0);
  Recorder* failing = MakeRoutine("failing");
  // One of its geom's own routines: the geom's deletion takes it along.
  auto* taking = static_cast<Recorder*>(doomedOwner->GetOwner()->CreateEvent("Recorder", 0));
  taking->label = "taking";
  Recorder* after = MakeRoutine("after");
  failing->onFrame = [] { Z_CHECK(g_calls.empty()); };
  taking->onFrame = [&] {
    doomedOwner->Delete();
    Z_CHECK(g_calls.empty());
  };
  for (Recorder* routine : {failing, taking, after}) routine->UpdateTimer(EVENT_FRAME);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"failing frame", "taking frame", "after frame"}));
  EXPECT_EQ(Frame(), (std::vector<std::string>{"after frame"}));
  FatalErrorHook = hook;
  EXPECT_TRUE(log.Contains("ERROR: Routine Recorder of owner stopped at the failed check g_calls.empty()"));
  EXPECT_TRUE(log.Contains("ERROR: A routine stopped and took its geom with it at the failed check"));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 1u);
}

// Once a few quiet frames went by, the list reuses the objects it found; a routine deleted by an
// earlier one in the pass, or between passes, must still not be called, nor one made in its place.
TEST_F(RoutineTest, AListThatWentQuietStillSeesRoutinesDeletedSinceItsLastPass) {
  Recorder* a = MakeRoutine("a");
  Recorder* b = MakeRoutine("b");
  Recorder* c = MakeRoutine("c");
  for (Recorder* routine : {a, b, c}) routine->UpdateTimer(EVENT_FRAME);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame().size(), 3u);
  auto replace = [&](Recorder* routine, const char* label) {
    database->DeleteEvent(nullptr, routine);
    MakeRoutine(label)->UpdateTimer(EVENT_FRAME);
  };
  bool replaced = false;
  a->onFrame = [&] {
    if (!replaced) replace(b, "first");
    replaced = true;
  };
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "c frame"}));
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "c frame", "first frame"}));
  replace(c, "second");
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "first frame", "second frame"}));
  EXPECT_EQ(database->GetFrameList()->GetCount(), 3u);
}

// A routine whose frames went quiet is called straight; every change of what its frame needs is
// still followed, whether made between frames, by an earlier routine in the pass or by the routine
// itself during its call.
struct StateChange {
  const char* name;
  enum By { Between, Earlier, Itself } by;
  std::function<void(ZEngineDataBase*, ZBaseGeom*, Recorder*)> change;
  std::vector<std::string> next, after;
};

void PrintTo(const StateChange& row, std::ostream* out) { *out << row.name; }

class StateChangeTest : public RoutineTest, public ::testing::WithParamInterface<StateChange> {};

TEST_P(StateChangeTest, AQuietRoutineFollowsTheChange) {
  const StateChange& row = GetParam();
  Recorder* early = MakeRoutine("early");
  Recorder* routine = MakeRoutine("r");
  for (Recorder* each : {early, routine}) each->UpdateTimer(EVENT_FRAME);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), (std::vector<std::string>{"early frame", "r frame"}));
  ASSERT_TRUE(routine->TakesFramesStraight());
  bool changed = false;
  auto change = [&] {
    if (!changed) row.change(database, owner, routine);
    changed = true;
  };
  if (row.by == StateChange::Between) change();
  (row.by == StateChange::Earlier ? early : routine)->onFrame = change;
  EXPECT_EQ(Frame(), row.next);
  EXPECT_EQ(Frame(), row.after);
}

const std::vector<std::string> EarlyAndR{"early frame", "r frame"}, EarlyOnly{"early frame"};

INSTANTIATE_TEST_SUITE_P(
    Cases, StateChangeTest,
    ::testing::Values(
        StateChange{"AskedToGoBetweenFrames", StateChange::Between,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) { r->MarkForRemoval(); }, EarlyAndR,
                    EarlyOnly},
        StateChange{"AskedToGoByAnEarlierRoutine", StateChange::Earlier,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) { r->MarkForRemoval(); }, EarlyAndR,
                    EarlyOnly},
        StateChange{"AskedToGoByItself", StateChange::Itself,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) { r->ModifyFlags(ROUTINE_REMOVE, ~0u); },
                    EarlyAndR, EarlyOnly},
        StateChange{"StoppedWantingFramesKeepingItsMask", StateChange::Earlier,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) { r->ClearTimerFlags(EVENT_FRAME, true); },
                    EarlyOnly, EarlyOnly},
        StateChange{"LeftItsGeom", StateChange::Earlier,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) { r->Detach(); }, EarlyOnly, EarlyOnly},
        StateChange{"WaitsForAnInitNowAskedFor", StateChange::Between,
                    [](ZEngineDataBase*, ZBaseGeom*, Recorder* r) {
                      r->SetEventMask(r->GetEventMask() | EVENT_INIT);
                    },
                    EarlyOnly, EarlyOnly},
        StateChange{"StandsForItsGeomsClassCalls", StateChange::Between,
                    [](ZEngineDataBase* database, ZBaseGeom* owner, Recorder* r) {
                      r->SetOwnerRef(database->RefFromGeom(owner->GetOwner()));
                    },
                    std::vector<std::string>{"early frame", "frame update owner"},
                    std::vector<std::string>{"early frame", "frame update owner"}}),
    [](const ::testing::TestParamInfo<StateChange>& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, ANewTimerFiresInTheNextPassThenEveryInterval) {
  Recorder* routine = MakeRoutine("r");
  // The stagger moved on by a tenth when the routine was made: its timer is due 10 ticks later.
  owner->GetOwner()->RegisterEvent(routine, 0);
  EXPECT_EQ(routine->GetNextDue(), 1010);
  EXPECT_TRUE(Timers(1010).empty());
  EXPECT_EQ(Timers(1011), (std::vector<std::string>{"r timer"}));
  EXPECT_EQ(routine->GetNextDue(), 1112);
  EXPECT_EQ(system->GetUpdateTime(), 1010);
  EXPECT_TRUE(Timers(1112).empty());
  EXPECT_EQ(Timers(1113).size(), 1u);
  // A timer that lags behind is called once per interval it missed.
  EXPECT_EQ(Timers(1500).size(), 3u);
  EXPECT_EQ(routine->GetNextDue(), 1520);
}

TEST_F(RoutineTest, FirstDueTimesAreStaggeredInTenthsOfTheInterval) {
  std::vector<ZTime> dues;
  for (int i = 0; i < 11; ++i) dues.push_back(MakeRoutine("r")->GetNextDue() - 1000);
  EXPECT_EQ(dues, (std::vector<ZTime>{0, 10, 20, 30, 40, 51, 61, 71, 81, 92, 0}));
  EXPECT_FLOAT_EQ(database->GetTimerJitter(), 0.1f);
}

// Intervals from level data that are no number or lie past the range of engine time.
struct IntervalCase {
  float interval;
  ZTime firstDue;   // a tenth of the interval after the clock's 1000 ticks
  ZTime secondDue;  // after the first call
};

class TimerIntervalTest : public RoutineTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(TimerIntervalTest, ConvertAsEngineTimeDoesAndTheTimerStillMovesOn) {
  const IntervalCase& c = GetParam();
  Recorder* routine = MakeRoutine("r");
  routine->SetInterval(c.interval);
  owner->GetOwner()->RegisterEvent(routine, 0);
  EXPECT_EQ(routine->GetNextDue(), c.firstDue);
  EXPECT_EQ(Timers(ZTimeAdd(c.firstDue, 1)), (std::vector<std::string>{"r timer"}));
  EXPECT_EQ(routine->GetNextDue(), c.secondDue);
}

constexpr float Inf = std::numeric_limits<float>::infinity();
// Beyond the 64-bit range, and not a number, a time is 0 ticks; between the 32-bit and 64-bit
// ranges it wraps (3,072,000,000 ticks are negative), and an interval of no tick takes one.
INSTANTIATE_TEST_SUITE_P(Cases, TimerIntervalTest,
                         ::testing::Values(IntervalCase{std::numeric_limits<float>::quiet_NaN(), 1000, 1001},
                                           IntervalCase{Inf, 1000, 1001}, IntervalCase{-Inf, 1000, 1001},
                                           IntervalCase{1e30f, 1000, 1001}, IntervalCase{-1e30f, 1000, 1001},
                                           IntervalCase{3e6f, 1000 + 307200000, 1000 + 307200001}));

TEST_F(RoutineTest, WhilePausedTimersMoveOnWithoutBeingCalled) {
  Recorder* plain = MakeRoutine("plain");
  Recorder* busy = MakeRoutine("busy");
  busy->SetEventMask(busy->GetEventMask() | EVENT_RUNWHILEPAUSED);
  owner->GetOwner()->RegisterEvent(plain, 0);
  owner->GetOwner()->RegisterEvent(busy, 0);
  database->SetPausedNow(true);
  EXPECT_EQ(Timers(1050), (std::vector<std::string>{"busy timer"}));
  EXPECT_EQ(plain->GetNextDue(), 1122);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"busy frame"}));
  database->SetPausedNow(false);
  EXPECT_TRUE(Timers(1122).empty());
  EXPECT_EQ(Timers(1123), (std::vector<std::string>{"plain timer"}));
}

TEST_F(RoutineTest, WithATimerFilterTheFramePassCallsOnlyTheRoutineItNames) {
  Recorder* a = MakeRoutine("a");
  Recorder* b = MakeRoutine("b");
  for (Recorder* routine : {a, b}) routine->UpdateTimer(EVENT_FRAME);
  database->SetTimerFilter(b);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"b frame"}));
  database->SetTimerFilter(nullptr);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"a frame", "b frame"}));
}

TEST_F(RoutineTest, ClassCallsUpdateTheirGeomOnTheirTimer) {
  ZEventBase* call = owner->GetOwner()->AddClassCall(EVENT_TIMER, 0);
  ASSERT_NE(call, nullptr);
  EXPECT_TRUE(store->IsInEventArea(call));
  EXPECT_EQ(call->GetOwnerRef(), database->RefFromNode(owner));
  EXPECT_EQ(Timers(1011), (std::vector<std::string>{"update owner"}));
  // A geom that is not initialised loses its timer.
  owner->ModifyFlags(0, ZBaseGeom::Initialised);
  EXPECT_TRUE(Timers(2000).empty());
  EXPECT_EQ(database->GetTimerQueue()->GetCount(), 0);
}

TEST_F(RoutineTest, AGeomThatDeletesItselfInItsClassUpdateTakesItsCallRecordAlong) {
  for (u32 kind : {EVENT_FRAME, EVENT_TIMER}) {
    ZBaseGeom* node = Make("doomed", "UpdatedGeom");
    node->ModifyFlags(ZBaseGeom::Initialised, 0);
    static_cast<UpdatedGeom*>(node->GetOwner())->doomed = true;
    const u32 ref = database->RefFromNode(node);
    ASSERT_NE(node->GetOwner()->AddClassCall(kind, 0), nullptr);
    const u32 events = store->GetEventCount();
    const std::vector<std::string> calls = kind == EVENT_FRAME ? Frame() : Timers(100000);
    EXPECT_EQ(calls,
              (std::vector<std::string>{kind == EVENT_FRAME ? "frame update doomed" : "update doomed"}));
    EXPECT_EQ(database->NodeFromRef(ref), nullptr);
    EXPECT_EQ(store->GetEventCount(), events - 1) << kind;
    // The lists go on without it.
    EXPECT_TRUE((kind == EVENT_FRAME ? Frame() : Timers(200000)).empty());
  }
}

TEST_F(RoutineTest, TheProfilerListsEveryClassTimerCallInThreeColumns) {
  struct Screen : ZWindowObject {
    void PrintAt(int x, int y, const char* text) override {
      lines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
    }
    std::vector<std::string> lines;
  };
  auto* screen = new Screen();
  system->EnableDebugOptions();
  system->CountRenderedFrame();
  UpdateProfiler::Get().SetMode(UpdateProfiler::ClassTimeUpdate);
  owner->GetOwner()->AddClassCall(EVENT_TIMER, 0);
  Timers(1500);
  UpdateProfiler::Get().SetMode(0);
  EXPECT_EQ(screen->lines,
            (std::vector<std::string>{"0,4 ClassTimeUpdate", "0,5      100 owner", "45,5      100 owner",
                                      "90,5      100 owner", "0,6      100 owner", "45,6      100 owner"}));
  delete screen;
}

TEST_F(RoutineTest, EventsBeforeInitialisationAreRefused) {
  Recorder* routine = MakeRoutine("r");
  routine->SetEventMask(EVENT_INIT | EVENT_TIMER);
  EXPECT_EQ(routine->CallTimed(EVENT_TIMER, 0, 0), 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(log.Contains("IMPORTANT: owner->Recorder's callevent was ejected"));
  EXPECT_EQ(routine->CallTimed(EVENT_DEINIT, 0, 0), 1);
  EXPECT_EQ(routine->CallTimed(EVENT_INIT, 0, 0), 1);
  EXPECT_EQ(routine->CallTimed(EVENT_INIT, 0, 0), 1);
  EXPECT_EQ(routine->CallTimed(EVENT_TIMER, 0, 0), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r init", "r timer"}));
  // Without the init bit the routine takes events without ever being initialised.
  Recorder* loose = MakeRoutine("loose");
  loose->CallTimed(EVENT_TIMER, 0, 0);
  EXPECT_EQ(g_calls.back(), "loose timer");
  EXPECT_EQ(loose->ModifyFlags(ROUTINE_REMOVE, 0xFFFFFFFF) & ROUTINE_REMOVE, u32(ROUTINE_REMOVE));
}

TEST_F(RoutineTest, RoutinesAreMadeByNameOrShortName) {
  EXPECT_EQ(database->CreateEvent("ZGEOM_Nothing", 0, nullptr), nullptr);
  ZEventBase* byShortName = database->CreateEvent("LaterRecorder", 0, nullptr);
  ASSERT_NE(byShortName, nullptr);
  EXPECT_STREQ(byShortName->GetName(), "LaterRecorder");
  EXPECT_EQ(byShortName->GetPriority(), 10);
  EXPECT_EQ(byShortName->GetEventMask(), 0x18u);
  database->ForbidEventCreation();
  EXPECT_NE(database->CreateEvent("Recorder", 0, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Creating Event Recorder when event creation is locked!!!"));
}

TEST_F(RoutineTest, SaveRecordRoundTrip) {
  Recorder* routine = MakeRoutine("saved", "Recorder", 7);
  routine->SetInterval(0.5f);
  routine->UpdateTimer(EVENT_TIMER | EVENT_FRAME);
  routine->SetNextDue(4321);
  routine->SetOwnerRef(0x40000070);
  const std::vector<u8> bytes = SavedRecord(routine, SAVEBUFFER_EVENTSDATA);
  ASSERT_EQ(bytes.size(), 32u);

  Recorder* restored = MakeRoutine("restored");
  restored->UpdateTimer(EVENT_FLAG);
  ASSERT_TRUE(LoadRecord(restored, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(restored->GetPriority(), 7);
  EXPECT_FLOAT_EQ(restored->GetInterval(), 0.5f);
  EXPECT_EQ(restored->GetEventMask(), routine->GetEventMask());
  EXPECT_EQ(restored->GetRegistrations(), EVENT_TIMER | EVENT_FRAME);
  EXPECT_EQ(restored->GetOwnerRef(), 0x40000070u);
  EXPECT_EQ(restored->GetFlags(), routine->GetFlags());
  // Its timer entry follows the routine's due time.
  TimerQueue::Entry* entry = database->GetTimerQueue()->Find(SysMem->RefOf(restored));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->due, restored->GetNextDue());
}

TEST_F(RoutineTest, DeletedRoutinesGiveTheirMemoryBack) {
  ZEventBase* call = database->CreateGeomCallEvent(owner->GetOwner());
  u32 count = database->GetUpdateObjectCount();
  database->DeleteEvent(nullptr, call);
  EXPECT_EQ(store->GetEventCount(), 0u);
  EXPECT_EQ(database->GetUpdateObjectCount(), count - 1);
}

TEST(TimerQueueTest, OrderByDueTimeThenPriorityAndAFullQueueSaysSo) {
  CoreEnvironment core;
  LogCapture log;
  TimerQueue queue;
  TimerQueue::Entry* late = queue.Add(1, 5);
  TimerQueue::Entry* low = queue.Add(2, 1);
  TimerQueue::Entry* same = queue.Add(3, 5);
  EXPECT_EQ(queue.GetHead(), low);
  EXPECT_EQ(low->next, late);
  EXPECT_EQ(late->next, same);
  queue.Reschedule(low, 10);
  queue.Reschedule(late, 10);
  EXPECT_EQ(queue.GetHead(), same);
  EXPECT_EQ(same->next, low);
  EXPECT_EQ(low->next, late);
  // The last entry moves into the place of a removed one and stays linked.
  queue.Remove(low);
  EXPECT_EQ(queue.GetCount(), 2);
  EXPECT_EQ(queue.Find(3)->next, queue.Find(1));
  EXPECT_EQ(queue.Find(2), nullptr);

  for (int i = 2; i < TimerQueue::Capacity; ++i) ASSERT_NE(queue.Add(REF(100 + i), 0), nullptr);
  EXPECT_EQ(queue.Add(999, 0), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Timer queue is full (128 entries): a timer was not added"));
}

}  // namespace
