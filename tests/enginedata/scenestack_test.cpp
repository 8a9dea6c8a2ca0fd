// The scene stack: while a scene runs over another, the routines of the scene below stand still;
// after the pop the scene below has its objects, time, timers, deleted-routine record and routine
// numbering as they were at the push.
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zwinevent.h"
#include "engine/zwindows/zwinobjspriteholder.h"
#include "tests/enginedata/scenefixture.h"

namespace {

// Shared by the ticker routines and the tests: the engine makes the routines from their class
// name, so a test holds no pointer to them and reads their calls here.
std::vector<std::string> g_ticks;

// Takes timer and frame calls from its initialisation on and records them with its owner's name.
class StackTicker : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD*) override {}
  void OnInit() override { UpdateTimer(EVENT_TIMER | EVENT_FRAME); }
  void OnTimer() override { Record("timer"); }
  void OnFrameUpdate() override { Record("frame"); }
  // An entry is the owner's shown name, a space and the kind of call, such as "Well timer". The
  // tests compare the whole string, so a change of this format breaks them.
  void Record(const char* what) { g_ticks.push_back(std::string(GetOwner()->GetShownName()) + " " + what); }
};

}  // namespace

ZROUT_CLASSINFO(StackTicker, "StackTicker", "ZGEOM", 10, EVENT_INIT | EVENT_TIMER | EVENT_FRAME);

namespace {

class SceneStackTest : public SceneLoadTest {
 protected:
  // Writes both scenes before a test loads one by name. The tests look for the town's ticker under
  // the name Well and for the SceneProbe on Houses\Barn, so the indices 0 and 3 depend on the
  // order of objects in TownScene.
  SceneStackTest() {
    SceneWriter town = TownScene();
    town[0].routines = {{"StackTicker", 0.0f}};
    town[3].routines = {{"SceneProbe", 0.0f}};
    WriteScene(town, "Town");
    SceneWriter menu;
    menu.Add("Button", TestTypeStdObj);
    menu[0].routines = {{"StackTicker", 0.0f}};
    WriteScene(menu, "Menu");
    g_ticks.clear();
  }
  // One frame at the engine time; what the tickers recorded in it.
  std::vector<std::string> FrameAt(ZTime time) {
    // Emptied before the frame so that the result holds this frame's calls alone; the time is set
    // before Frame so that due timers are judged by it.
    g_ticks.clear();
    system->SetEngineTime(time);
    database->Frame(1);
    return g_ticks;
  }
  static bool Has(const std::vector<std::string>& ticks, const std::string& what) {
    for (const std::string& tick : ticks) {
      if (tick == what) return true;
    }
    return false;
  }
};

TEST_F(SceneStackTest, TheSceneBelowStandsStillAndGoesOnAfterThePopAsBeforeThePush) {
  LoadInOneFrame("Town");
  ZGEOM* well = Find("Well");
  u32 wellRef = database->RefFromGeom(well);
  // Shows that the town's timer does fire while its scene runs; without this the missing calls
  // under the menu would prove nothing.
  EXPECT_TRUE(Has(FrameAt(4000), "Well timer"));
  // A deleted scene routine is recorded for later saves.
  ZGEOM* barn = Find("Houses\\Barn");
  // Routines go while a frame runs.
  system->ClearBusyFlag();
  database->DeleteEvent(barn, barn->FindEvent("SceneProbe"));
  system->SetBusyFlag();
  ASSERT_EQ(database->GetDeletedObjects()->GetCount(), 1);
  // The table's address is kept as well as its count, so the check after the pop tells the same
  // table from an equal new one.
  REFTAB* deleted = database->GetDeletedObjects();
  u32 counter = database->GetObjectCounter();
  ZTime engineTime = system->GetEngineTime();
  // The queue is read through this same pointer after the pop, so the test relies on the queue
  // object staying in place while its entries change. The head's key and due time are copied as
  // values, which makes the later comparison independent of the entry's address.
  TimerQueue* timers = database->GetTimerQueue();
  int timerCount = timers->GetCount();
  REF timerKey = timers->GetHead()->key;
  ZTime timerDue = timers->GetHead()->due;

  // Loading without a pop first puts the menu over the town.
  LoadInOneFrame("Menu");
  ASSERT_NE(Find("Button"), nullptr);
  // The new scene starts with a table of its own that is empty, not null; the town's one entry
  // must not show here.
  EXPECT_EQ(database->GetDeletedObjects()->GetCount(), 0);
  // The times lie on both sides of the 4000 set for the town. At 6000 and 9000 a town timer left
  // in the running queue would have had time to come due.
  for (ZTime time : {ZTime(2000), ZTime(6000), ZTime(9000)}) {
    std::vector<std::string> ticks = FrameAt(time);
    EXPECT_FALSE(Has(ticks, "Well timer")) << time;
    EXPECT_FALSE(Has(ticks, "Well frame")) << time;
    EXPECT_TRUE(Has(ticks, "Button frame")) << time;
  }

  // The pop is a request that the following frame carries out, so the checks have to come after
  // Frame.
  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_EQ(database->GeomFromRef(s32(wellRef)), well);
  // The menu last ran at 9000; the town must get back its own time, not go on from there.
  EXPECT_EQ(system->GetEngineTime(), engineTime);
  EXPECT_EQ(database->GetDeletedObjects(), deleted);
  EXPECT_EQ(database->GetDeletedObjects()->GetCount(), 1);
  EXPECT_EQ(database->GetObjectCounter(), counter);
  ASSERT_EQ(timers->GetCount(), timerCount);
  EXPECT_EQ(timers->GetHead()->key, timerKey);
  EXPECT_EQ(timers->GetHead()->due, timerDue);
  // The scene below takes its calls again.
  std::vector<std::string> ticks = FrameAt(engineTime + 1024);
  EXPECT_TRUE(Has(ticks, "Well timer"));
  EXPECT_TRUE(Has(ticks, "Well frame"));
  EXPECT_FALSE(Has(ticks, "Button frame"));
}

TEST_F(SceneStackTest, AScenePushedAndPoppedOverNothingLeavesNoTimers) {
  LoadInOneFrame("Menu");
  // Makes sure the menu had timers at all, so that the zero after the pop means they were removed.
  EXPECT_GT(database->GetTimerQueue()->GetCount(), 0);
  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_EQ(database->GetTimerQueue()->GetCount(), 0);
  // With no scene left below there is no table, in contrast to the empty one of a running scene.
  EXPECT_EQ(database->GetDeletedObjects(), nullptr);
}

TEST_F(SceneStackTest, ASpriteHolderBelowAPushedSceneLeavesItsNameToThatScenesHolderAndTakesItBack) {
  for (const char* scene : {"HolderTown", "HolderMenu"}) {
    SceneWriter writer;
    writer.Add((std::string(scene) + "Holder").c_str(), WINTYPE_ZWINOBJSPRITEHOLDER);
    WriteScene(writer, scene);
  }
  // Asks for the scene values anew at each call, since the running scene changes between calls.
  // The result starts at 0, which the test rules out as the town holder's reference.
  auto published = [&] {
    s32 ref = 0;
    database->GetSceneCom()->GetLongValue(ZWINOBJSPRITEHOLDER::ValueName, &ref);
    return ref;
  };
  LoadInOneFrame("HolderTown");
  const s32 townHolder = s32(database->RefFromGeom(Find("HolderTownHolder")));
  ASSERT_NE(townHolder, 0);
  EXPECT_EQ(published(), townHolder);
  // Set before the second load so that the count covers both the push and the pop.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  LoadInOneFrame("HolderMenu");
  EXPECT_EQ(hook.calls(), 0) << "one holder per running scene";
  EXPECT_EQ(published(), s32(database->RefFromGeom(Find("HolderMenuHolder"))));
  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_EQ(published(), townHolder);
  EXPECT_EQ(hook.calls(), 0);
}

// Rescheduling orders the entries by due time: key 1 goes to 300 and key 2 to 200, while key 3
// keeps its earlier time, so the order is 3, 2, 1 and not the order of adding.
TEST(TimerQueueMove, TheEntriesKeepTheirOrderAndLinksInTheirNewPlace) {
  TimerQueue from, to;
  TimerQueue::Entry* a = from.Add(1, 5);
  TimerQueue::Entry* b = from.Add(2, 5);
  from.Add(3, 1);
  from.Reschedule(a, 300);
  from.Reschedule(b, 200);
  to.MoveFrom(&from);
  EXPECT_EQ(from.GetCount(), 0);
  EXPECT_EQ(from.GetHead(), nullptr);
  std::vector<REF> order;
  for (TimerQueue::Entry* entry = to.GetHead(); entry; entry = entry->next) {
    order.push_back(entry->key);
    // A walk along next alone would miss a back link that was not carried over.
    if (entry->next) {
      EXPECT_EQ(entry->next->prev, entry);
    }
  }
  EXPECT_EQ(order, (std::vector<REF>{3, 2, 1}));
  // Taking out the middle entry uses both the lookup by key and the links in the new queue: 3 must
  // then lead straight to 1.
  to.Remove(to.Find(2));
  EXPECT_EQ(to.GetHead()->next->key, 1u);
}

}  // namespace
