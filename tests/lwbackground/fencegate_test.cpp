// The fence gate in a loaded scene: its data block with and without the optional lists, opening it
// and setting off its linked objects (messages carrying the gate's memory handle), the electricity
// and post-level messages, the game data's fence-gate list, and the saved state.
#include "LWBackground/fencegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

using Calls = std::vector<std::string>;

// Choices for the data block that LoadGate() writes: the starting electricity, whether the
// prisoner and linked object lists are present, and how many posts carry a gate.
struct GateSetup {
  bool electrified = false;
  // The data block ends after the open message.
  bool withLists = true;
  int gates = 1;
};

class FenceGateTest : public LevelObjectSceneTest {
 protected:
  // Gate (0), Receiver (1), Prisoner1 (2), Prisoner2 (3), Wire (4) record; Post (5) and any further
  // posts carry a FenceGate routine.
  void LoadGate(const GateSetup& setup = {}) {
    // References in the data block count from 1 while the scene's indices count from 0: reference
    // 1 is "Gate" (0), 3 and 4 are the prisoners (2 and 3), and 5 is "Wire" (4). The five
    // recorders must therefore be added first and in this order. Message 1 is likewise the first
    // name of the scene's list, "GateOpen".
    SceneWriter scene = SceneWithMessages({"GateOpen"});
    for (const char* name : {"Gate", "Receiver", "Prisoner1", "Prisoner2", "Wire"})
      scene.Add(name, TestTypeRecorder);
    for (int i = 0; i < setup.gates; i++) {
      const int post = scene.Add(i == 0 ? std::string("Post") : "Post" + std::to_string(i), TestTypeStdObj);
      scene[post].routines = {{"ZGEOM_FenceGate", 0.0f}};
      scene[post].properties = SceneWriter::Block([setup](DBLKWriter& w) {
        w.WriteString("fence");
        w.WriteLong(7);
        w.WriteBool(setup.electrified);
        w.WriteGeomRef(1);
        WriteRefTab(w, {2});
        w.WriteMsg(1);
        if (setup.withLists) {
          WriteRefTab(w, {3, 4});
          WriteRefTab(w, {5});
        }
        w.WriteGroup();
      });
    }
    LoadLevel(scene);
    gate = RoutineOf<FenceGate>("Post", "FenceGate");
    ASSERT_NE(gate, nullptr) << log.text();
    // Drops what the recorders heard while the level was loading, so that each test compares only
    // the calls it causes itself.
    TakeCalls();
  }

  // The routine on the first post. A restore builds the scene again, so the pointer must be
  // fetched anew after one.
  FenceGate* gate = nullptr;
};

TEST_F(FenceGateTest, ADataBlockEndingAfterTheOpenMessageHasNoPrisonersAndOpeningTellsOnlyTheReceivers) {
  LoadGate({.withLists = false});
  EXPECT_EQ(gate->GetPrisonerCount(), 0);
  EXPECT_EQ(gate->GetLinkedCount(), 0);
  EXPECT_EQ(gate->GetGateRef(), Ref(Find("Gate")));
  EXPECT_FALSE(gate->IsOpen());
  gate->FreePrisoners(true);
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Receiver", "GateOpen", gate->GetHandle())}));
}

TEST_F(FenceGateTest, OpeningMakesThePrisonersFollowThenTellsTheReceiversWithTheGatesHandle) {
  LoadGate();
  // With false the call changes nothing: the gate stays shut and nobody is told.
  gate->FreePrisoners(false);
  EXPECT_FALSE(gate->IsOpen());
  EXPECT_EQ(TakeCalls(), Calls{});
  gate->FreePrisoners(true);
  const REF handle = gate->GetHandle();
  EXPECT_EQ(FenceGate::FromHandle(handle), gate);
  EXPECT_EQ(TakeCalls(),
            (Calls{Heard("Prisoner1", "Prisoner_Follow", handle),
                   Heard("Prisoner2", "Prisoner_Follow", handle), Heard("Receiver", "GateOpen", handle)}));
  EXPECT_TRUE(gate->IsOpen());
}

TEST_F(FenceGateTest, SettingOffTheLinkedObjectsLeavesTheGateShut) {
  LoadGate({.electrified = true});
  EXPECT_TRUE(gate->IsElectrified());
  gate->ActivateLinked();
  const REF handle = gate->GetHandle();
  // The prisoners get the gate's handle with "Activate", while the linked object "Wire" gets 0.
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Prisoner1", "Activate", handle),
                                Heard("Prisoner2", "Activate", handle), Heard("Wire", "Activate", 0)}));
  EXPECT_FALSE(gate->IsOpen());
}

TEST_F(FenceGateTest, ElectricityMessagesSwitchItAndPostLevelOpensWithoutFreeingAnyone) {
  LoadGate({.electrified = true});
  Send(Find("Post"), "SetElectricityOff", 0);
  EXPECT_FALSE(gate->IsElectrified()) << "the hero may open it now";
  Send(Find("Post"), "SetElectricityOn", 0);
  EXPECT_TRUE(gate->IsElectrified());
  EXPECT_EQ(TakeCalls(), Calls{});
  Send(Find("Post"), "SetPostLevel", 0);
  EXPECT_TRUE(gate->IsOpen());
  // Only the gate's own geom hears something, the frame in which it stands open. The prisoners and
  // the receiver hear nothing, unlike with FreePrisoners().
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Gate", "FrameCurrent", FenceGate::OpenFrame)}));
}

// One prisoner and the only receiver are deleted after the load, so the gate still holds
// references to them. The remaining prisoner must be told all the same.
TEST_F(FenceGateTest, TargetsThatNoLongerResolveAreSkipped) {
  LoadGate();
  Find("Prisoner1")->GetNode()->Delete();
  Find("Receiver")->GetNode()->Delete();
  gate->FreePrisoners(true);
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Prisoner2", "Prisoner_Follow", gate->GetHandle())}));
}

TEST_F(FenceGateTest, TheGateIsListedOnceAlsoAfterALoadAndItsStateSurvives) {
  LoadGate({.electrified = true});
  ZLWGameData* data = ZLWGameData::Get();
  ASSERT_EQ(data->fenceGates.count, 1);
  EXPECT_EQ(data->fenceGates.entries[0], gate);
  // Both flags are moved away from what the data block gives, electrified and shut, so the values
  // found after the restore can only come from the saved state.
  Send(Find("Post"), "SetElectricityOff", 0);
  gate->FreePrisoners(true);
  const std::vector<u8> saved = SavedState(gate);
  const u32 gateRef = Ref(Find("Gate"));
  // Six bytes: electrified, open, then the gate's reference with its lowest byte first. A
  // reference of 0x0102 would be saved as 2, 1, 0, 0.
  EXPECT_EQ(saved,
            (std::vector<u8>{0, 1, u8(gateRef), u8(gateRef >> 8), u8(gateRef >> 16), u8(gateRef >> 24)}));
  ExpectSaveLoadSaveSame(gate);

  SaveAndRestore(0);
  gate = RoutineOf<FenceGate>("Post", "FenceGate");
  ASSERT_NE(gate, nullptr) << log.text();
  data = ZLWGameData::Get();
  ASSERT_EQ(data->fenceGates.count, 1);
  EXPECT_EQ(data->fenceGates.entries[0], gate);
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_FALSE(gate->IsElectrified());
  EXPECT_EQ(gate->GetPrisonerCount(), 2) << "the lists come from the data block again";
  // Deleting the post also takes its gate off the game data's list, so no entry is left pointing
  // to a destroyed routine.
  Find("Post")->GetNode()->Delete();
  EXPECT_EQ(data->fenceGates.count, 0);
}

TEST_F(FenceGateTest, AGateBeyondTheListsCapacityIsRefusedWithAWarning) {
  // One gate more than the list holds, 33 for 32 entries. The level still loads, and the count
  // stays at the maximum.
  LoadGate({.gates = ZLWGameData::MaxFenceGates + 1});
  EXPECT_EQ(ZLWGameData::Get()->fenceGates.count, ZLWGameData::MaxFenceGates);
  EXPECT_TRUE(
      log.Contains("WARNING: The game data's fence gates is full (32 entries): the new entry is dropped"));
}

}  // namespace
