// Message relays in a loaded scene: the trigger relayed with its data, a relay list's targets (its own
// geom when it has none), the delay started and restarted by triggers and kept across a saved game,
// and relay cycles that stop with a warning.
#include "engine/eventsbase/zgeomrelaymessage.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Answers a message whose data is an answer cell by writing 5 into it.
class AnswerCell : public ZRoutineBase {
 public:
  int OnMessage(u16, uword data) override {
    // From answers null when the data is a plain number, and just a real record leads to a write
    // through the pointer. The call list notes which of the two arrived.
    u32* cell = ZMsgRecord<u32>::From(data);
    g_sceneCalls.push_back(cell ? "answered" : "a number");
    if (cell) *cell = 5;
    return 0;
  }
};

}  // namespace

// Registers the class under its name, which is what lets a test attach it with CreateEvent.
ZROUT_CLASSINFO(AnswerCell, "AnswerCell", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// Geom-table positions of the scene below.
enum : u32 { BellRef = 1, TowerRef, ChapelRef, ClockRef };

// Bell relays Ring to Tower as Chime; Clock relays Ring to Tower and Chapel as Chime, after the
// delay given (none: no delay entry).
SceneWriter BellScene(float delay) {
  SceneWriter scene = SceneWithMessages({"Ring", "Chime"});
  int bell = scene.Add("Bell", TestTypeStdObj);
  scene[bell].routines = {{"RelayMessage", 0.0f}};
  scene[bell].properties = SceneWriter::Block([](DBLKWriter& w) {
    // Messages are written by their place in the scene's list, counted from 1: 1 is Ring, the
    // trigger, and 2 is Chime, the message sent on. The order of the entries is the order in which
    // the routine reads them.
    w.WriteMsg(1);
    w.WriteMsg(2);
    w.WriteGeomRef(TowerRef);
    w.WriteGroup();
  });
  scene.Add("Tower", TestTypeRecorder);
  scene.Add("Chapel", TestTypeRecorder);
  int clock = scene.Add("Clock", TestTypeStdObj);
  scene[clock].routines = {{"ZGEOM_RelayMessageList", 0.0f}};
  scene[clock].properties = SceneWriter::Block([delay](DBLKWriter& w) {
    w.WriteMsg(1);
    w.WriteMsg(2);
    WriteRefTab(w, {TowerRef, ChapelRef});
    // The delay is the last entry and may be missing, so a scene with no delay also tests the
    // shorter block.
    if (delay != 0.0f) w.WriteFloat(delay);
    w.WriteGroup();
  });
  return scene;
}

class RelayTest : public RoutineSceneTest {
 protected:
  std::vector<std::string> Chimes(uword data) {
    return {Heard("Tower", "Chime", data), Heard("Chapel", "Chime", data)};
  }
};

TEST_F(RelayTest, ARelaySendsTheTriggerOnWithItsDataAndNothingElse) {
  Load(BellScene(0.0f));
  auto* relay = RoutineOf<ZGEOM_RelayMessage>("Bell", "RelayMessage");
  ASSERT_NE(relay, nullptr);
  EXPECT_TRUE(relay->GetFlags() & ROUTINE_INITIALISED);
  EXPECT_EQ(relay->GetTrigger(), Msg("Ring"));
  EXPECT_EQ(relay->GetRelayed(), Msg("Chime"));
  EXPECT_EQ(relay->GetTarget(), Ref(Find("Tower")));
  // Chime is what this relay sends, not what it waits for, and Toll is neither. Both must pass
  // without a call.
  Send(Find("Bell"), "Chime", 1);
  Send(Find("Bell"), "Toll", 2);
  EXPECT_TRUE(TakeCalls().empty());
  Send(Find("Bell"), "Ring", 7);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Tower", "Chime", 7)});
}

TEST_F(RelayTest, ARelayListWithoutDelaySendsToEveryTargetAtOnce) {
  Load(BellScene(0.0f));
  auto* relay = RoutineOf<ZGEOM_RelayMessageList>("Clock", "RelayMessageList");
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->GetDelay(), 0.0f);
  Send(Find("Clock"), "Ring", 9);
  EXPECT_EQ(TakeCalls(), Chimes(9));
  EXPECT_FALSE(relay->IsWaiting());
}

TEST_F(RelayTest, ARelayListWithoutTargetsRelaysToItsOwnGeom) {
  SceneWriter scene = SceneWithMessages({"Ring", "Chime"});
  int gong = scene.Add("Gong", TestTypeRecorder);
  scene[gong].routines = {{"RelayMessageList", 0.0f}};
  scene[gong].properties = SceneWriter::Block([](DBLKWriter& w) {
    // The recorder reads a section of its own before the relay list does, so the block holds two
    // sections, each closed by WriteGroup.
    w.WriteLong(0);  // the recorder's own section
    w.WriteGroup();
    w.WriteMsg(1);
    w.WriteMsg(2);
    WriteRefTab(w, {});
    w.WriteGroup();
  });
  Load(scene);
  Send(Find("Gong"), "Ring", 4);
  // The geom hears Ring first and then the Chime it sent to itself. Chime is not the trigger, so
  // the relay ends there.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Gong", "Ring", 4), Heard("Gong", "Chime", 4)}));
}

TEST_F(RelayTest, ADelayedRelaySendsDataZeroOnceAtTheFirstFrameAfterTheDelay) {
  Load(BellScene(2.5f));
  auto* relay = RoutineOf<ZGEOM_RelayMessageList>("Clock", "RelayMessageList");
  ASSERT_NE(relay, nullptr);
  // The trigger falls at tick 10240, 10 s. The delay of 2.5 s is 2560 ticks, so the relay is due
  // at 12800 and must still be silent at 12799.
  FrameAt(10 * 1024);
  Send(Find("Clock"), "Ring", 9);
  EXPECT_TRUE(relay->IsWaiting());
  FrameAt(12799);
  EXPECT_TRUE(TakeCalls().empty());
  FrameAt(12800);  // 12.5 s
  // The 9 sent with Ring is not kept over the delay; the targets get 0.
  EXPECT_EQ(TakeCalls(), Chimes(0));
  EXPECT_FALSE(relay->IsWaiting());
  FrameAt(14000);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(RelayTest, ASecondTriggerDuringTheDelayStartsItAgain) {
  Load(BellScene(2.5f));
  FrameAt(10 * 1024);
  Send(Find("Clock"), "Ring", 1);
  FrameAt(11 * 1024);
  Send(Find("Clock"), "Ring", 2);
  // The first trigger alone would be due here. The second one, at 11264, moved the time to 11264 +
  // 2560 = 13824.
  FrameAt(12800);
  FrameAt(13823);
  EXPECT_TRUE(TakeCalls().empty());
  FrameAt(13824);  // 13.5 s
  EXPECT_EQ(TakeCalls(), Chimes(0));
}

TEST_F(RelayTest, AWaitingRelayGoesOnWaitingInARestoredGame) {
  Load(BellScene(2.5f));
  FrameAt(10 * 1024);
  Send(Find("Clock"), "Ring", 9);
  FrameAt(11 * 1024);
  SaveAndRestore(11 * 1024);
  // The routine is looked up after the restore, because a pointer taken before it would belong to
  // the old scene.
  auto* relay = RoutineOf<ZGEOM_RelayMessageList>("Clock", "RelayMessageList");
  ASSERT_NE(relay, nullptr);
  // The start at 10 s is kept and does not become the 11 s of the restore. The relay is therefore
  // still due at 12800; a delay begun again would end at 13824.
  EXPECT_EQ(relay->GetTriggerTime(), 10.0f);
  EXPECT_TRUE(relay->IsWaiting());
  FrameAt(12799);
  EXPECT_TRUE(TakeCalls().empty());
  FrameAt(12900);
  EXPECT_EQ(TakeCalls(), Chimes(0));
  FrameAt(13000);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(RelayTest, ACopyRelaysLikeItsOriginal) {
  Load(BellScene(0.0f));
  auto* original = RoutineOf<ZGEOM_RelayMessageList>("Clock", "RelayMessageList");
  ZGEOM* spare = Find("Bell");
  auto* copy = static_cast<ZGEOM_RelayMessageList*>(spare->CreateEvent("RelayMessageList", -1));
  ASSERT_NE(copy, nullptr);
  // The copy takes over the settings before its init, as a loaded routine has its properties by
  // then. Bell now carries two relays for Ring, and its own, attached first, sends first.
  copy->CopyFrom(original);
  copy->CallTimed(EVENT_INIT, 0, 0);
  EXPECT_EQ(copy->GetTargets()->GetCount(), 2);
  Send(spare, "Ring", 3);
  std::vector<std::string> expected = {Heard("Tower", "Chime", 3)};  // the bell's own relay
  for (const std::string& chime : Chimes(3)) expected.push_back(chime);
  EXPECT_EQ(TakeCalls(), expected);
}

TEST_F(RelayTest, ARecordRelayedArrivesWholeAndANumberStaysANumber) {
  Load(BellScene(0.0f));
  Find("Tower")->CreateEvent("AnswerCell", -1);
  u32 cell = 0;
  // The address goes out as a bare number. It has the right bits but no record around it, so the
  // receiver must not write through it and the cell stays 0.
  Send(Find("Bell"), "Ring", uword(&cell));
  EXPECT_EQ(cell, 0u);
  {
    // The record lives to the end of this block, which covers the whole send.
    ZMsgRecord<u32> record(&cell);
    Send(Find("Bell"), "Ring", record.Data());
  }
  EXPECT_EQ(cell, 5u);
  std::vector<std::string> calls = TakeCalls();
  // Each send gives two calls, the recorder's line and then the answer cell's, so the answers
  // stand at 1 and 3.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "a number");
  EXPECT_EQ(calls[3], "answered");
}

// Relay cycles: each case builds the relays on Bell and Tower (two standard objects).
struct CycleCase {
  const char* what;
  const char* bellRoutine;
  u32 bellTarget;
  const char* towerRoutine;  // none when null
};

class RelayCycleTest : public RoutineSceneTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(RelayCycleTest, ARelayCycleStopsWithAWarning) {
  const CycleCase& c = GetParam();
  SceneWriter scene = SceneWithMessages({"Ring"});
  auto relayRing = [](const char* routine, u32 target) {
    return SceneWriter::Block([routine, target](DBLKWriter& w) {
      // The relays begin with a trigger and a relayed message, while MsgForward begins with its
      // target. Using Ring for both messages is what closes the cycle.
      if (std::string(routine).find("Relay") != std::string::npos) {
        w.WriteMsg(1);  // Ring relayed as Ring
        w.WriteMsg(1);
      }
      if (std::string(routine) == "RelayMessageList") {
        WriteRefTab(w, {target});
      } else {
        w.WriteGeomRef(target);
      }
      if (std::string(routine) == "MsgForward") w.WriteMsg(0);
      w.WriteGroup();
    });
  };
  int bell = scene.Add("Bell", TestTypeStdObj);
  // The log is a second routine on Bell, so it notes a ring even when the relay beside it refuses
  // to pass that ring on.
  scene[bell].routines = {{c.bellRoutine, 0.0f}, {"MessageLog", 0.0f}};
  scene[bell].properties = relayRing(c.bellRoutine, c.bellTarget);
  int tower = scene.Add("Tower", TestTypeStdObj);
  if (c.towerRoutine) {
    scene[tower].routines = {{c.towerRoutine, 0.0f}};
    scene[tower].properties = relayRing(c.towerRoutine, BellRef);
  }
  Load(scene);
  Send(Find("Bell"), "Ring", 5);
  EXPECT_TRUE(log.Contains("received its message again while passing it on; the message cycle stops here"))
      << log.text();
  // The bell heard the ring it was sent and the one that came back.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Bell", "Ring", 5), Heard("Bell", "Ring", 5)}));
  // The relays are free again: the next ring goes round once more.
  log.Clear();
  // The log was cleared, so the warning found below belongs to this second ring. A relay still
  // marked as busy would not have sent it round.
  Send(Find("Bell"), "Ring", 6);
  EXPECT_EQ(TakeCalls().size(), 2u);
  EXPECT_TRUE(log.Contains("the message cycle stops here"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayCycleTest,
    ::testing::Values(CycleCase{"a relay triggering itself", "RelayMessage", BellRef, nullptr},
                      CycleCase{"a relay list triggering itself", "RelayMessageList", BellRef, nullptr},
                      CycleCase{"two relays", "RelayMessage", TowerRef, "RelayMessage"},
                      CycleCase{"two forwarders", "MsgForward", TowerRef, "MsgForward"}),
    [](const ::testing::TestParamInfo<CycleCase>& info) {
      std::string name;
      // Test names may hold letters, digits and underscores, so "two relays" becomes "two_relays".
      for (const char* c = info.param.what; *c; ++c) name += isalnum(u8(*c)) ? *c : '_';
      return name;
    });

}  // namespace
