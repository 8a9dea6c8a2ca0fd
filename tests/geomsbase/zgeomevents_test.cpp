// Events, class calls, messages and scripts of a geom.
#include <gtest/gtest.h>

#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysmem.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

using Seen = std::vector<std::string>;

// The hooks capture nothing, so they reach their geom or routine through these two globals. A test
// must set them before it triggers the delivery, since earlier tests can leave them pointing at
// deleted objects.
ZGEOM* g_victim = nullptr;
ZEventBase* g_nextRoutine = nullptr;

TEST_F(GeomTest, AHandlerThatDeletesItsGeomEndsTheDelivery) {
  ZGEOM* geom = Add("victim");
  geom->CreateEvent("ProbeFrame", 0);
  geom->CreateEvent("ProbeInit", 0);
  g_victim = geom;
  g_probeHook = [](ZEventBase*, u32) { delete g_victim; };
  // The reference is read before the call, because the geom pointer is dead once the hook has run.
  u32 ref = Ref(geom);
  // The result 0 tells the caller that the geom is gone and must not be touched again. CallEvent
  // takes the data before the message, so 5 and 7 show up in the record as 7:5.
  EXPECT_EQ(geom->CallEvent(EVENT_MESSAGE, 5, 7, nullptr), 0);
  EXPECT_FALSE(Alive(ref));
  // The second routine never saw the message.
  EXPECT_EQ(g_seen, (Seen{"ProbeFrame:32:7:5"}));
}

TEST_F(GeomTest, ARoutineRemovedDuringDeliveryIsNotCalled) {
  ZGEOM* geom = Add("host");
  geom->CreateEvent("ProbeFrame", 0);
  g_nextRoutine = geom->CreateEvent("ProbeQuiet", 0);
  g_probeHook = [](ZEventBase* routine, u32) {
    // The removal happens while CallEvent is still walking the routines, so the walk has to look
    // up the next one afresh before calling it. The geom itself survives, hence the result 1.
    if (routine != g_nextRoutine && g_nextRoutine) g_nextRoutine->Remove(routine->GetOwner());
  };
  EXPECT_EQ(geom->CallEvent(EVENT_MESSAGE, 1, 2, nullptr), 1);
  EXPECT_EQ(g_seen, (Seen{"ProbeFrame:32:2:1"}));
}

TEST_F(GeomTest, ACrowdedGeomsRoutinesHearAMessageInOrderAndOneRemovedMeanwhileIsPassedOver) {
  ZGEOM* geom = Add("crowded");
  constexpr int Routines = 40;
  for (int i = 0; i < Routines; ++i)
    g_nextRoutine = geom->CreateEvent(i % 2 ? "ProbeTimer" : "ProbeFrame", 0);
  // The first routine to hear it removes the last one.
  g_probeHook = [](ZEventBase* routine, u32) {
    // The first routine passes this test and does the removal. The 38 that hear the message after
    // it return here, since the pointer has been cleared and the removed routine must not be
    // removed twice.
    if (routine == g_nextRoutine || !g_nextRoutine) return;
    g_nextRoutine->Remove(routine->GetOwner());
    g_nextRoutine = nullptr;
  };
  EXPECT_EQ(geom->CallEvent(EVENT_MESSAGE, 1, 2, nullptr), 1);
  Seen expected;
  // Routine 39, a ProbeTimer, is the one removed, so the expected list covers 0 to 38 and ends
  // with a ProbeFrame.
  for (int i = 0; i < Routines - 1; ++i)
    expected.push_back(i % 2 ? "ProbeTimer:32:2:1" : "ProbeFrame:32:2:1");
  EXPECT_EQ(g_seen, expected);
}

TEST_F(GeomTest, MessagesReachEveryRoutineWhateverItsMask) {
  ZGEOM* sender = Add("sender");
  ZGEOM* target = Add("target");
  target->CreateEvent("ProbeFrame", 0);
  target->CreateEvent("ProbeTimer", 0);
  // 0x10042 is 65602. The class hook gets it whole, while the routines get the low 16 bits, 0x42
  // or 66.
  EXPECT_EQ(sender->SendMessage(target, 0x10042, 99), 1);
  // The class hook first, then each routine as (32, message cut to 16 bits, data).
  EXPECT_EQ(g_seen, (Seen{"target:OnMessage:65602:99", "ProbeFrame:32:66:99", "ProbeTimer:32:66:99"}));
  g_seen.clear();
  EXPECT_EQ(sender->SendMessageToRef(Ref(target), 3, 4), 1);
  EXPECT_EQ(sender->SendMessageToRef(0, 3, 4), 0);
  // All three entries come from the first send: the class hook and two routines. The send to
  // reference 0 returned 0 and reached nobody.
  EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(GeomTest, PostedMessagesArriveAsReceivedOnesFromThePoster) {
  ZGEOM* poster = Add("poster");
  ZGEOM* target = Add("target");
  target->CreateEvent("ProbeFrame", 0);
  // Delivery is complete when this returns: nothing pumps a queue between the post and the check
  // of g_seen.
  EXPECT_EQ(poster->PostMessageToRef(Ref(target), 8, 9), 1);
  EXPECT_EQ(poster->PostMessageToRef(0, 8, 9), 0);
  EXPECT_EQ(g_seen, (Seen{"target:OnMessage:8:9", "ProbeFrame:32:8:9"}));
}

TEST_F(GeomTest, EventsBeforeInitialisationAreEjectedAndInitAndStartComeOnce) {
  ZGEOM* geom = Add("geom");
  geom->CreateEvent("ProbeQuiet", 0);
  geom->CreateEvent("ProbeInit", 0);
  geom->CallEvent(EVENT_START, 0, 0, nullptr);
  EXPECT_TRUE(
      log.Contains("IMPORTANT: 'geom->ProbeQuiet's callevent was ejected, no init (called from 'NULL')"));
  // Deinit before init goes nowhere; the start event is refused until init has been.
  geom->CallEvent(EVENT_DEINIT, 0, 0, nullptr);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(geom->GetNode()->Has(ZBaseGeom::Initialised));
  // Init and start are both sent twice, yet the second of each leaves no entry. Types 1 and 2 in
  // the records are init and start, and ProbeQuiet has no record of the start.
  geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
  geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
  geom->CallEvent(EVENT_START, 0, 0, nullptr);
  geom->CallEvent(EVENT_START, 0, 0, nullptr);
  EXPECT_EQ(g_seen, (Seen{"ProbeQuiet:1:0:0", "ProbeInit:1:0:0", "ProbeInit:2:0:0"}));
  EXPECT_TRUE(geom->GetNode()->Has(ZBaseGeom::Initialised));
}

TEST_F(GeomTest, RoutinesAreFoundByNamePatternAndRemovedWithADeinit) {
  ZGEOM* geom = Add("geom");
  ZEventBase* init = geom->CreateEvent("ProbeInit", 0);
  geom->CreateEvent("ProbeFrame", 0);
  EXPECT_EQ(geom->FindEvent("probef*"), geom->GetEvent("PROBEFRAME"));
  EXPECT_EQ(geom->FindEvent("nothing"), nullptr);
  // Without this init the removal below would send no deinit, as a routine that was not
  // initialised does not get one.
  geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
  g_seen.clear();
  EXPECT_EQ(geom->RemoveEvent(init), 1);
  // The routine hears its deinit event before it goes.
  EXPECT_EQ(g_seen, (Seen{"ProbeInit:4:0:0"}));
  // The result says whether routines are left, not whether one was removed. This call does remove
  // ProbeFrame and returns 0 because it was the last; removing ProbeInit returned 1 while
  // ProbeFrame remained.
  EXPECT_EQ(geom->RemoveEventByName("ProbeFrame"), 0);
  EXPECT_FALSE(geom->HasEvents());
  EXPECT_EQ(geom->RemoveEventByName("ProbeFrame"), 0);
}

// Deinits of DeinitCounter routines, which outlive the routines.
int g_deinits = 0;

// A library routine: its deinit arrives as OnDeinit, which is counted; it may ask to be removed then.
class DeinitCounter : public ZRoutineBase {
 public:
  void OnInit() override {}
  void OnDeinit() override {
    ++g_deinits;
    // This request arrives while the routine is already being removed. It must not lead to a
    // second deinit, so the count has to stay at 1.
    if (removeItself) MarkForRemoval();
  }
  bool removeItself = false;
};

}  // namespace

// Registration makes the class available to CreateEvent by name. Its mask holds the init and
// deinit kinds, the two events the class has handlers for.
ZROUT_CLASSINFO(DeinitCounter, "DeinitCounter", "ZGEOM", 10, EVENT_INIT | EVENT_DEINIT);

namespace {

TEST_F(GeomTest, ARemovedRoutineIsDeinitialisedOnce) {
  for (bool removeItself : {false, true}) {
    SCOPED_TRACE(removeItself);
    ZGEOM* geom = Add(removeItself ? "quitter" : "geom");
    static_cast<DeinitCounter*>(geom->CreateEvent("DeinitCounter", 0))->removeItself = removeItself;
    // A second routine stays behind, so that the removal below returns 1.
    geom->CreateEvent("ProbeFrame", 0);
    geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
    g_deinits = 0;
    EXPECT_EQ(geom->RemoveEventByName("DeinitCounter"), 1);
    EXPECT_EQ(g_deinits, 1);
    EXPECT_EQ(geom->FindEvent("DeinitCounter"), nullptr);
  }
}

// Only the time update reads a class call's due time: registering the frame kind again leaves it,
// the timer kind makes it due from now.
TEST_F(GeomTest, AClassCallIsDueNowOnlyWhenItsTimerIsAdded) {
  ZGEOM* geom = Add("geom");
  // The mark is set by hand, so the class call is added to an initialised geom without an init
  // event having run.
  geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  ZEventBase* call = geom->AddClassCall(EVENT_FRAME, 0);
  ASSERT_NE(call, nullptr);
  // 300 is long past once the clock reads 5000, so a due time left alone can be told from one
  // taken from the clock.
  call->SetNextDue(300);
  system->SetEngineTime(5000);
  EXPECT_EQ(geom->AddClassCall(EVENT_FRAME, 0), call);
  EXPECT_EQ(call->GetNextDue(), 300);
  EXPECT_EQ(geom->AddClassCall(EVENT_TIMER, 0), call);
  EXPECT_GE(call->GetNextDue(), 5000) << "due from now, as its registration staggers it";
}

TEST_F(GeomTest, ClassCallsShareOneRecordAndDisablingAKindRemovesIt) {
  ZGEOM* geom = Add("geom");
  geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  // The extra bit 0x1000 is dropped: the mask that comes back holds the frame kind alone.
  ZEventBase* call = geom->AddClassCall(EVENT_FRAME | 0x1000, 0);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->GetEventMask(), u32(EVENT_FRAME));
  EXPECT_EQ(geom->AddClassCall(EVENT_FRAME, 0), call);
  // Adding a further kind widens the mask of the existing record and replaces its priority, here 0
  // by 5.
  EXPECT_EQ(geom->AddClassCall(EVENT_TIMER, 5), call);
  EXPECT_EQ(call->GetEventMask(), u32(EVENT_FRAME | EVENT_TIMER));
  EXPECT_EQ(call->GetPriority(), 5);
  ASSERT_NE(geom->GetEventTimer(), nullptr);
  EXPECT_EQ(geom->GetEventTimer()->handle, SysMem->RefOf(call));
  geom->SetClassTimerInterval(2.0f);
  EXPECT_FLOAT_EQ(call->GetInterval(), 2.0f);
  u32 objects = database->GetUpdateObjectCount();
  // Disabling the timer kind removes the whole record although the frame kind was still in its
  // mask. A caller who wants to keep the frame calls has to add them again.
  geom->DisableClassCall(EVENT_TIMER);
  EXPECT_EQ(database->GetUpdateObjectCount(), objects - 1);
  EXPECT_FALSE(geom->HasEvents());
  database->GetFrameList()->Compact();
  EXPECT_EQ(database->GetFrameList()->GetCount(), 0u);
  geom->SetClassTimerInterval(1.0f);
  EXPECT_TRUE(
      log.Contains("ERROR: Trying to set classtimerinterval for geom when timer update isn't enabled"));
  ZGEOM* bare = Add("bare");
  // The extra flag gives the geom its extra data, so the warning is tested on a geom that has such
  // data but no class call.
  bare->SetExtraFlag(true);
  bare->DisableClassCall(EVENT_FRAME);
  EXPECT_TRUE(log.Contains("WARNING: Unable to disable class-call when class-call was not set up on bare"));
}

TEST_F(GeomTest, InactiveGeomsRegisterOnlyRoutinesThatAskForIt) {
  ZGEOM* geom = Add("sleeper");
  geom->Deactivate();
  geom->CreateEvent("ProbeFrame", 0);
  // ProbeFrame exists but is not registered while its geom is inactive, so the geom's mask stays
  // 0.
  EXPECT_EQ(geom->PeekExtraData()->eventMask, 0u);
  ZEventBase* awake = geom->CreateEvent("ProbeAwake", 0);
  EXPECT_EQ(geom->PeekExtraData()->eventMask, u32(EVENT_FRAME | EVENT_INACTIVEOWNER));
  // Activation resumes every routine, deactivation suspends them and keeps their masks.
  geom->Activate();
  EXPECT_TRUE(awake->GetRegistrations() & EVENT_FRAME);
  EXPECT_TRUE(geom->FindEvent("ProbeFrame")->GetRegistrations() & EVENT_FRAME);
  // ProbeAwake is suspended as well. EVENT_INACTIVEOWNER counts when a routine is created on an
  // inactive geom, not when its geom is deactivated later.
  geom->Deactivate();
  EXPECT_EQ(awake->GetRegistrations(), 0u);
  EXPECT_EQ(awake->GetEventMask(), u32(EVENT_FRAME | EVENT_INACTIVEOWNER));
}

TEST_F(GeomTest, CopiedRoutinesAreInitialisedAgain) {
  ZGEOM* source = Add("source");
  source->CreateEvent("ProbeInit", 3)->SetDataBlockIndex(17);
  source->AddClassCall(EVENT_FRAME, 4);
  source->CallEvent(EVENT_INIT, 0, 0, nullptr);
  source->CallEvent(EVENT_START, 0, 0, nullptr);
  ZGEOM* copy = Add("copy");
  // Copying replaces the routines of the target, so this one must be gone afterwards.
  copy->CreateEvent("ProbeFrame", 0);
  copy->CopyEventsFrom(source);
  EXPECT_EQ(copy->FindEvent("ProbeFrame"), nullptr);
  auto* routine = static_cast<Probe*>(copy->FindEvent("ProbeInit"));
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(routine->copiedFrom, 1);
  EXPECT_EQ(routine->GetDataBlockIndex(), 17u);
  // The source was initialised and started. If the copy kept those flags, its own init and start
  // below would be swallowed as repeats.
  EXPECT_EQ(routine->GetFlags() & (ROUTINE_INITIALISED | ROUTINE_STARTED), 0u);
  // The two entries are ProbeInit and the record of the class call.
  EXPECT_EQ(copy->PeekExtraData()->eventTable->GetCount(), 2);
  g_seen.clear();
  copy->CallEvent(EVENT_INIT, 0, 0, nullptr);
  copy->CallEvent(EVENT_START, 0, 0, nullptr);
  EXPECT_EQ(g_seen, (Seen{"ProbeInit:1:0:0", "ProbeInit:2:0:0"}));
}

TEST_F(GeomTest, RemovingEveryRoutineDropsDeadHandlesAndATimerRoutineLaterGetsAnEventTimer) {
  ZGEOM* geom = Add("geom");
  geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  ZEventBase* timer = geom->CreateEvent("ProbeTimer", 0);
  geom->CreateEvent("ProbeFrame", 0);
  ASSERT_NE(geom->GetEventTimer(), nullptr);
  // A handle that no longer resolves: the routine was freed behind the geom's back.
  REF handle = SysMem->RefOf(timer);
  SysMem->FreeRef(handle);
  // The table still holds the dead handle, which has to be skipped, and the event timer must go
  // along with the routines.
  geom->RemoveAllEvents();
  EXPECT_FALSE(geom->HasEvents());
  EXPECT_EQ(geom->GetEventTimer(), nullptr);
  // The geom's mask still has the timer kind; a new timer routine still gets an event timer, so
  // the timer pass finds one.
  geom->CreateEvent("ProbeTimer", 0);
  EXPECT_NE(geom->GetEventTimer(), nullptr);
  // The clock is moved on so that the new routine is due when the timer pass runs.
  system->SetEngineTime(5000);
  ScopedFatalHook fatal;
  database->TimerUpdate();
  EXPECT_EQ(g_seen.back(), "ProbeTimer:8:0:0");
}

TEST_F(GeomTest, NotificationsReachEveryRoutine) {
  ZGEOM* geom = Add("geom");
  // With no routines this does nothing and leaves no entry.
  geom->NotifyEvents(1, 2, 3, 4);
  geom->CreateEvent("ProbeFrame", 0);
  geom->CreateEvent("ProbeTimer", 0);
  geom->NotifyEvents(1, 2, 3, 4);
  geom->NotifyEventsPair(5, 6);
  EXPECT_EQ(g_seen, (Seen{"ProbeFrame:notify:1:2:3:4", "ProbeTimer:notify:1:2:3:4", "ProbeFrame:pair:5:6",
                          "ProbeTimer:pair:5:6"}));
}

// The script engine as the geoms see it: it records what it is asked.
class RecordingScripts : public ZScriptDll {
 public:
  // Records the script's name and the number of values handed over, 0 for a null exchange. With
  // succeed off it returns null, which is how the tests make a script load fail.
  Process_t* CreateProcess(const char* name, SkeinHostDataExchange_t* exchange, s32 ref) override {
    auto* values = static_cast<CSkeinDataExchange*>(exchange);
    calls.push_back(std::string("create ") + name + " " + std::to_string(values ? values->GetCount() : 0));
    createdFor = u32(ref);
    return succeed ? reinterpret_cast<Process_t*>(&fakeProcess) : nullptr;
  }
  void StartProcess(Process_t*) override { calls.push_back("start"); }
  void KillProcess(Process_t*) override { calls.push_back("kill"); }
  void AddPendingRelease(u32 value) override { calls.push_back("release " + std::to_string(value)); }
  // The first argument alone is recorded, so a sender has to pass an array with at least one
  // element.
  void SendMessageEvent(Process_t*, u16 message, uword* arguments) override {
    calls.push_back("message " + std::to_string(message) + " " + std::to_string(arguments[0]));
  }
  void SendNamedEvent(Process_t*, const char* name, uword* arguments) override {
    calls.push_back(std::string("event ") + name + " " + std::to_string(arguments[0]));
  }
  std::vector<std::string> calls;
  bool succeed = true;
  u32 createdFor = 0;
  // Its address stands for a process. The recorder never reads through it, so a plain int is
  // enough.
  int fakeProcess = 0;
};

class ScriptTest : public GeomTest {
 protected:
  ScriptTest() {
    ScriptEngine = &scripts;
    ScriptInterfaces = &interfaces;
  }
  // A derived destructor runs before its members and its base are destroyed, so scripts can still
  // record the kills here. Left to the base fixture, the release would come after the recorder was
  // gone.
  ~ScriptTest() override {
    // Geoms release their scripts through the engine while it is still there.
    for (u32 i = 1; i <= nodeCount; ++i) {
      ZBaseGeom* node = store->NodeFromIndex(i);
      // Free nodes, nodes without an owner and the root are passed over; node indices start at 1.
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner() && node->GetOwner() != root)
        node->GetOwner()->FreeExtraData();
    }
    ScriptEngine = nullptr;
    ScriptInterfaces = nullptr;
  }
  RecordingScripts scripts;
  ScriptInterfaceModule interfaces;
};

TEST_F(ScriptTest, PostInitStartsTheScriptWithItsGeomBoundAndMessagesReachIt) {
  ZGEOM* geom = Add("scripted");
  geom->AttachScript("guard.ppo", new CSkeinDataExchange());
  geom->PostInit();
  u32 ref = Ref(geom);
  // The values carry the geom's own reference for the script.
  EXPECT_EQ(scripts.calls, (Seen{"create guard.ppo 1", "start"}));
  EXPECT_EQ(scripts.createdFor, ref);
  // Name and exchange are needed just until the process exists, and PostInit clears both. The test
  // never deletes the exchange it allocated.
  EXPECT_EQ(geom->PeekExtraData()->script->info->name, nullptr);
  EXPECT_EQ(geom->PeekExtraData()->script->info->exchange, nullptr);
  scripts.calls.clear();
  // The message is cut to 16 bits, 0x20007 to 7, but the data passes whole: 0x100000005 is
  // 4294967301.
  Add("other")->SendMessage(geom, 0x20007, 0x100000005ull);
  uword arguments[1] = {3};
  geom->SendScriptEvent("Wake", arguments);
  // Started once: a second PostInit makes no second process.
  geom->PostInit();
  geom->FreeExtraData();
  EXPECT_EQ(scripts.calls, (Seen{"message 7 4294967301", "event Wake 3", "kill"}));
  // A finished process leaves its geom without being killed again.
  ZGEOM* finished = Add("finished");
  finished->AttachScriptProcess(reinterpret_cast<Process_t*>(&scripts.fakeProcess));
  // Detaching must name the process that is attached. A different pointer, here null, is refused
  // and leaves the script in place.
  EXPECT_FALSE(finished->DetachScriptProcess(nullptr));
  EXPECT_TRUE(finished->DetachScriptProcess(reinterpret_cast<Process_t*>(&scripts.fakeProcess)));
  EXPECT_EQ(finished->PeekExtraData()->script, nullptr);
  EXPECT_EQ(scripts.calls.size(), 3u);
}

TEST_F(ScriptTest, AFailedScriptIsReportedAndWithTheSanityCheckReleased) {
  scripts.succeed = false;
  ZGEOM* kept = Add("kept");
  kept->AttachScript("missing", new CSkeinDataExchange());
  kept->PostInit();
  EXPECT_TRUE(log.Contains("Script load for kept failed (maybe missing .ppo file?)"));
  // Without the sanity check a failed script is logged and its record stays on the geom.
  EXPECT_NE(kept->PeekExtraData()->script, nullptr);
  system->EnableScriptSanityCheck();
  ZGEOM* dropped = Add("dropped");
  dropped->AttachScript("missing", new CSkeinDataExchange());
  scripts.calls.clear();
  dropped->PostInit();
  EXPECT_EQ(dropped->PeekExtraData()->script, nullptr);
  // No start follows the failed create, and the release carries the reference of the geom that
  // held the script.
  EXPECT_EQ(scripts.calls, (Seen{"create missing 1", "release " + std::to_string(Ref(dropped))}));
}

}  // namespace
