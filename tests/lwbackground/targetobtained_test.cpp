// Mission targets in loaded scenes: the profile target (CTargetObtained) sets its variable, shows
// its notice and gives charisma once, and shows an obtained target again in the first frame; the
// level's own targets (ZTargetObtained2) take their bits in initialisation order.
#include <gtest/gtest.h>

#include <string>

#include "LWBackground/ctargetobtained.h"
#include "LWBackground/ztargetobtained2.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST

// Geom-table positions of the depot scene.
enum : u32 { TankRef = 1, PumpRef, DepotsRef };

class TargetObtainedTest : public LevelObjectSceneTest {
 protected:
  // The fuel depot of C02A: Blown obtains it, Burn goes to the target, Wreck to the depot itself.
  SceneWriter DepotScene(const std::string& variable, u32 target, bool withController = true) {
    // Messages are referred to by their place in this list, counted from 1: Blown is 1, Burn 2 and
    // Wreck 3.
    SceneWriter scene = SceneWithMessages({"Blown", "Burn", "Wreck"});
    LocaleNode locale;
    locale.Leaf("DepotDown", "The fuel depot is gone");
    scene.SetPart("loc", locale.Bytes());
    scene.Add("Tank", TestTypeRecorder);
    scene.Add("Pump", TestTypeRecorder);
    // Tank, Pump and this list must stay the first three geoms in this order, or TankRef, PumpRef
    // and DepotsRef point at the wrong ones. A depot aimed at the list has its message passed to
    // both members.
    const int depots = scene.Add("Depots", ListTypeId);
    scene[depots].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {TankRef, PumpRef});
      w.WriteGroup();
    });
    if (withController) AddLevelController(scene);
    const int depot = scene.Add("Depot", TestTypeRecorder);
    scene[depot].routines = {{"ZGEOM_CTargetObtained", 0.0f}};
    scene[depot].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteLong(0);  // the recorder's own section
      w.WriteGroup();
      // The routine's section depends on the order of these writes: variable name, notice key,
      // trigger message, message for the target, the target, then the message for the depot
      // itself.
      w.WriteString(variable.c_str());
      w.WriteString("DepotDown");
      w.WriteMsg(1);
      w.WriteMsg(2);
      w.WriteGeomRef(target);
      w.WriteMsg(3);
      w.WriteLong(1);
      w.WriteGroup();
    });
    return scene;
  }
  CTargetObtained* Depot() { return RoutineOf<CTargetObtained>("Depot", "CTargetObtained"); }
  void Blow() { Send(Find("Depot"), "Blown", 0); }
  // TakeCalls also empties the record, so each result holds only what was heard since the last
  // look.
  std::vector<std::string> NextFrame() {
    FrameAt(now += 100);
    return TakeCalls();
  }
  ZTime now = 0;
};

TEST_F(TargetObtainedTest, TheFirstTriggerSetsTheVariableShowsTheNoticeAndGivesCharismaTheSecondNothing) {
  LoadLevel(DepotScene("C02A_FuelDepot", TankRef), "xxC02A");
  ASSERT_NE(Depot(), nullptr) << log.text();
  EXPECT_EQ(NextFrame(), std::vector<std::string>{}) << "the variable is not set yet";
  Blow();
  EXPECT_EQ(MissionVar("C02A_FuelDepot"), 1);
  EXPECT_EQ(hud.notices, std::vector<std::string>{"The fuel depot is gone"});
  EXPECT_EQ(hud.awards, std::vector<s32>{CTargetObtained::CharismaEvent});
  // At the trigger the target hears Burn, but the depot gets no Wreck; that message is kept for a
  // level that starts with the target already obtained.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Depot", "Blown", 0), Heard("Tank", "Burn", 0)}));
  Blow();
  EXPECT_EQ(hud.notices.size(), 1u);
  EXPECT_EQ(hud.awards.size(), 1u);
  // The recorder still hears Blown, since the message does reach the depot. The variable is
  // already 1, so no Burn follows.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Depot", "Blown", 0)});
  ExpectSaveLoadSaveSame(Depot());
}

TEST_F(TargetObtainedTest, AnObtainedTargetSendsItsMessagesInTheFirstFrameAndOnlyThen) {
  LoadLevel(DepotScene("C02A_FuelDepot", DepotsRef), "xxC02A");
  // Set after loading but before any frame has run, as it would be for a target obtained earlier.
  SetMissionVar("C02A_FuelDepot", 1);
  // The list's members come first, in list order, and then the depot gets its own two messages.
  EXPECT_EQ(NextFrame(), (std::vector<std::string>{Heard("Tank", "Burn", 0), Heard("Pump", "Burn", 0),
                                                   Heard("Depot", "Wreck", 0),
                                                   Heard("Depot", "DisableHitpointController", 0)}));
  EXPECT_EQ(NextFrame(), std::vector<std::string>{});
  // Showing the obtained state again is silent: the player gets no second notice.
  EXPECT_TRUE(hud.notices.empty());
}

// With no controller nothing marks the target as obtained, so the second trigger repeats
// everything the first one did.
TEST_F(TargetObtainedTest, WithoutALevelControllerEveryTriggerNotifies) {
  LoadLevel(DepotScene("C02A_FuelDepot", TankRef, false), "xxC02A");
  EXPECT_EQ(NextFrame(), std::vector<std::string>{});
  Blow();
  Blow();
  EXPECT_EQ(hud.notices.size(), 2u);
  EXPECT_EQ(hud.awards.size(), 2u);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Depot", "Blown", 0), Heard("Tank", "Burn", 0),
                                                   Heard("Depot", "Blown", 0), Heard("Tank", "Burn", 0)}));
}

TEST_F(TargetObtainedTest, AnOverLongTextIsLoggedAndLeavesItsBufferEmpty) {
  // TextSize characters are one too many, because the terminating zero needs a place as well.
  const std::string longName(CTargetObtained::TextSize, 'V');
  LoadLevel(DepotScene(longName, TankRef), "xxC02A");
  ASSERT_NE(Depot(), nullptr);
  EXPECT_STREQ(Depot()->GetVariableName(), "");
  // The key following the long name is read correctly, so the whole text was consumed even though
  // none of it was kept.
  EXPECT_STREQ(Depot()->GetNoticeKey(), "DepotDown");
  EXPECT_TRUE(log.Contains("CTargetObtained::ReadInput, String: VVVV")) << log.text();
  EXPECT_TRUE(log.Contains("to long to fit in buffer"));
}

TEST_F(TargetObtainedTest, AKeyWithoutTextShowsTheKey) {
  SceneWriter scene = DepotScene("C02A_FuelDepot", TankRef);
  // Replaces the locale part that DepotScene set, leaving "DepotDown" without an entry.
  scene.SetPart("loc", LocaleNode().Leaf("Other", "x").Bytes());
  LoadLevel(scene, "xxC02A");
  Blow();
  EXPECT_EQ(hud.notices, std::vector<std::string>{"DepotDown"});
}

// The level's own targets ---------------------------------------------------------------------------

class TargetObtained2Test : public LevelObjectSceneTest {
 protected:
  // Three targets, each sending Hit to its recorder when its bit is set as the level starts.
  void LoadTargets(bool withController = true) {
    // Taken is message 1 and triggers a target; Hit is message 2 and goes to that target's
    // recorder.
    SceneWriter scene = SceneWithMessages({"Taken", "Hit"});
    if (withController) AddLevelController(scene);
    // Each target has a recorder of its own, named FirstMark and so on, so a recorded call tells
    // which target sent it. The recorder is added first because the target's properties refer to
    // it.
    for (const char* name : {"First", "Second", "Third"}) {
      const int recorder = scene.Add(std::string(name) + "Mark", TestTypeRecorder);
      const int target = scene.Add(name, TestTypeStdObj);
      scene[target].routines = {{"ZGEOM_ZTargetObtained2", 0.0f}};
      scene[target].properties = SceneWriter::Block([&](DBLKWriter& w) {
        w.WriteMsg(1);
        w.WriteGeomRef(scene.GeomRef(recorder));
        w.WriteMsg(2);
        w.WriteGroup();
      });
    }
    LoadLevel(scene, "xxC03A");
  }
  ZTargetObtained2* Target(const char* name) { return RoutineOf<ZTargetObtained2>(name, "ZTargetObtained2"); }
};

TEST_F(TargetObtained2Test, TargetsTakeBitsInInitialisationOrderAndTheirTriggerSetsTheBit) {
  LoadTargets();
  ASSERT_TRUE(Target("First") && Target("Second") && Target("Third")) << log.text();
  // The scene initialises the routines made last first.
  EXPECT_EQ(Target("Third")->GetBitIndex(), 0);
  EXPECT_EQ(Target("Second")->GetBitIndex(), 1);
  EXPECT_EQ(Target("First")->GetBitIndex(), 2);
  // The counter equals the number of bits handed out: bits 0 to 2 are taken, so it stands at 3.
  EXPECT_EQ(Controller()->GetTargetCounter(ZTargetObtained2::TargetKind), 3);
  Send(Find("Second"), "Taken", 0);
  // Second holds bit 1, so its trigger must leave bit 0, which belongs to Third, clear.
  EXPECT_FALSE(Controller()->GetTargetFlag(ZTargetObtained2::TargetKind, 0));
  EXPECT_TRUE(Controller()->GetTargetFlag(ZTargetObtained2::TargetKind, 1));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{}) << "the targets are not told at the trigger";
  ExpectSaveLoadSaveSame(Target("Second"));

  // The same level data gives the same bits on the next visit.
  database->UnloadScene();
  LoadTargets();
  ASSERT_NE(Target("First"), nullptr);
  // The numbering started again with the reload. Had it run on from 3, First would now hold bit 5.
  EXPECT_EQ(Target("First")->GetBitIndex(), 2);
}

TEST_F(TargetObtained2Test, ASetBitNotifiesItsTargetInTheFirstFrameOnly) {
  LoadTargets();
  ASSERT_NE(Target("Second"), nullptr);
  // The flag is set through the controller and not by the trigger, so only the check in the first
  // frame can cause the message.
  Controller()->SetTargetFlag(ZTargetObtained2::TargetKind, Target("Second")->GetBitIndex(), 1);
  FrameAt(100);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("SecondMark", "Hit", 0)});
  FrameAt(200);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

TEST_F(TargetObtained2Test, ASavedGameKeepsTheBitsAndTheirFlags) {
  LoadTargets();
  Send(Find("First"), "Taken", 0);
  // Restored targets keep their bits and take no new ones; otherwise the counter would read 6 and
  // not 3 below.
  SaveAndRestore(100);
  ASSERT_TRUE(Target("First") && Target("Second") && Target("Third")) << log.text();
  EXPECT_EQ(Target("Third")->GetBitIndex(), 0);
  EXPECT_EQ(Target("First")->GetBitIndex(), 2);
  EXPECT_TRUE(Controller()->GetTargetFlag(ZTargetObtained2::TargetKind, 2));
  EXPECT_EQ(Controller()->GetTargetCounter(ZTargetObtained2::TargetKind), 3);
}

TEST_F(TargetObtained2Test, WithoutALevelControllerTheTargetsStayIdle) {
  LoadTargets(false);
  ASSERT_NE(Target("First"), nullptr);
  // Without a controller the targets do not even register for frames, so neither the trigger nor a
  // frame produces a call.
  EXPECT_FALSE((Target("First")->GetRegistrations() & EVENT_FRAME));
  Send(Find("First"), "Taken", 0);
  FrameAt(100);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

}  // namespace
