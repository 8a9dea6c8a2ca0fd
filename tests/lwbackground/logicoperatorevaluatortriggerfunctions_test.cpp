// The logic operator in a loaded scene: counting triggers, combining the counters once a frame,
// the counted list of the AND term, list targets, and the saved record.
#include "LWBackground/logicoperatorevaluatortriggerfunctions.h"

#include <gtest/gtest.h>

#include "tests/lwbackground/levelobjectscene.h"

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST
constexpr s32 OperatorOr = 0;
constexpr s32 OperatorAnd = LogicOperatorEvaluatorTriggerFunctions::OperatorAnd;

// Geom-table positions of the scene below.
enum : u32 { GateRef = 1, LampRef, BellRef, GuardsRef, TargetsRef, LogicRef };

class LogicOperatorTest : public LevelObjectSceneTest {
 protected:
  // Logic sends Open and Shut to the target; the AND term counts the list Guards (three members)
  // when counted is set. The counting messages keep their default names.
  void LoadLogic(s32 op, u32 target = GateRef, bool counted = false) {
    // WriteMsg below names messages by their place in this list, from 1 for Open to 6 for
    // AndDeactivate.
    SceneWriter scene =
        SceneWithMessages({"Open", "Shut", "OrActivate", "OrDeactivate", "AndActivate", "AndDeactivate"});
    // The geoms must be added in the order of the enum above, since its values serve as their
    // references.
    scene.Add("Gate", TestTypeRecorder);
    scene.Add("Lamp", TestTypeRecorder);
    scene.Add("Bell", TestTypeRecorder);
    const int guards = scene.Add("Guards", ListTypeId);
    scene[guards].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {GateRef, LampRef, BellRef});
      w.WriteGroup();
    });
    const int targets = scene.Add("Targets", ListTypeId);
    scene[targets].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {LampRef, BellRef});
      w.WriteGroup();
    });
    const int logic = scene.Add("Logic", TestTypeStdObj);
    scene[logic].routines = {{"ZGEOM_LogicOperatorEvaluatorTriggerFunctions", 0.0f}};
    scene[logic].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteGeomRef(target);
      w.WriteMsg(1);
      w.WriteMsg(2);
      w.WriteMsg(3);
      w.WriteMsg(4);
      // Reference 0 stands for no counted list; the AND term then needs no set number of members.
      w.WriteGeomRef(counted ? u32(GuardsRef) : 0u);
      w.WriteMsg(5);
      w.WriteMsg(6);
      w.WriteLong(op);
      w.WriteGroup();
    });
    Load(scene);
    logicRoutine =
        RoutineOf<LogicOperatorEvaluatorTriggerFunctions>("Logic", "LogicOperatorEvaluatorTriggerFunctions");
    ASSERT_NE(logicRoutine, nullptr) << log.text();
  }
  void Tell(const char* message) { Send(Find("Logic"), message, 0); }
  // Moves the clock on by 100 ticks and takes all that was heard since the last take, including
  // anything sent directly by a Tell before it.
  std::vector<std::string> Frame() {
    FrameAt(now += 100);
    return TakeCalls();
  }

  LogicOperatorEvaluatorTriggerFunctions* logicRoutine = nullptr;
  ZTime now = 0;
};

const std::vector<std::string> Nothing;

TEST_F(LogicOperatorTest, OrSendsTheOnMessageAtTheFirstIncrementOnlyAndOffWhenItsCounterFallsToZero) {
  LoadLogic(OperatorOr);
  EXPECT_EQ(Frame(), Nothing) << "both counters 0";
  Tell("OrActivate");
  EXPECT_EQ(TakeCalls(), Nothing) << "nothing is sent from the message";
  // The result went from false to true since the last frame, and that change is what sends Open. A
  // second increment leaves it true, so the next frame is silent.
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Open", 0)});
  Tell("OrActivate");
  EXPECT_EQ(Frame(), Nothing);
  EXPECT_EQ(logicRoutine->GetOrCounter(), 2);
  Tell("OrDeactivate");
  // The counter fell from 2 to 1 and the result is still true; only the next decrement, to 0,
  // sends Shut.
  EXPECT_EQ(Frame(), Nothing);
  Tell("OrDeactivate");
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Shut", 0)});
}

// If the counter went down to -1, the later OrActivate would only bring it back to 0 and the gate
// would not open.
TEST_F(LogicOperatorTest, ADecrementAtZeroKeepsTheCounterAtZero) {
  LoadLogic(OperatorOr);
  Tell("OrDeactivate");
  Tell("AndDeactivate");
  EXPECT_EQ(logicRoutine->GetOrCounter(), 0);
  EXPECT_EQ(logicRoutine->GetAndCounter(), 0);
  Tell("OrActivate");
  EXPECT_EQ(logicRoutine->GetOrCounter(), 1);
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Open", 0)});
}

TEST_F(LogicOperatorTest, AnIncrementAndADecrementWithinOneFrameSendNothing) {
  LoadLogic(OperatorOr);
  Tell("OrActivate");
  Tell("OrDeactivate");
  // The counter went 0, 1, 0 between two frames. The operator looks at it only in the frame, where
  // the result is false as before.
  EXPECT_EQ(Frame(), Nothing);
  EXPECT_FALSE(logicRoutine->GetLastResult());
}

TEST_F(LogicOperatorTest, AndNeedsBothTerms) {
  LoadLogic(OperatorAnd);
  Tell("AndActivate");
  EXPECT_EQ(Frame(), Nothing) << "the OR term is false";
  Tell("OrActivate");
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Open", 0)});
  Tell("AndDeactivate");
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Shut", 0)});
}

TEST_F(LogicOperatorTest, ACountedListOfThreeNeedsExactlyThreeAndIncrements) {
  LoadLogic(OperatorAnd, GateRef, true);
  EXPECT_TRUE(logicRoutine->CountedIsList());
  // The OR term is made true first, so that from here on the AND term alone decides the result.
  Tell("OrActivate");
  for (int i = 0; i < 2; i++) {
    Tell("AndActivate");
    EXPECT_EQ(Frame(), Nothing) << i + 1 << " of three";
  }
  Tell("AndActivate");
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Open", 0)});
  // The term asks for equality, not for at least three: counts 1 and 2 are false, 3 opens the
  // gate, and 4 shuts it.
  Tell("AndActivate");
  EXPECT_EQ(Frame(), std::vector<std::string>{Heard("Gate", "Shut", 0)}) << "a fourth makes the term false";
}

TEST_F(LogicOperatorTest, AListTargetReachesEveryMember) {
  LoadLogic(OperatorOr, TargetsRef);
  EXPECT_TRUE(logicRoutine->TargetIsList());
  // With the OR operator the AND counter alone is enough to make the result true.
  Tell("AndActivate");
  // The members hear the message in the order of the list, Lamp before Bell; Gate is not in it and
  // hears nothing.
  EXPECT_EQ(Frame(), (std::vector<std::string>{Heard("Lamp", "Open", 0), Heard("Bell", "Open", 0)}));
}

TEST_F(LogicOperatorTest, TheCountersAndTheResultSurviveASavedGame) {
  LoadLogic(OperatorOr);
  Tell("OrActivate");
  Tell("AndActivate");
  Tell("AndActivate");
  // The frame has to run before saving: it turns the counters into the stored result, the last
  // byte below.
  Frame();
  const std::vector<u8> saved = SavedState(logicRoutine);
  ASSERT_EQ(saved.size(), 9u);
  // Two four-byte counters, low byte first, then one byte for the last result: OR counter 1, AND
  // counter 2, result true.
  EXPECT_EQ(saved, (std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 1}));
  SaveAndRestore(now);
  logicRoutine =
      RoutineOf<LogicOperatorEvaluatorTriggerFunctions>("Logic", "LogicOperatorEvaluatorTriggerFunctions");
  ASSERT_NE(logicRoutine, nullptr);
  EXPECT_EQ(logicRoutine->GetOrCounter(), 1);
  EXPECT_EQ(logicRoutine->GetAndCounter(), 2);
  EXPECT_TRUE(logicRoutine->GetLastResult());
  // Had the last result come back as false, this frame would see a change and send Open a second
  // time.
  EXPECT_EQ(Frame(), Nothing) << "the result did not change";
  ExpectSaveLoadSaveSame(logicRoutine);
}

}  // namespace
