// The teleport list: a debug key steps a geom through the entries of its list, backwards with Shift,
// wrapping at both ends; with the debug keys off nothing moves.
#include "engine/eventsbase/zlistteleportlist.h"

#include "engine/geomsbase/zlist.h"
#include "tests/eventsbase/routinescene.h"

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST
constexpr int TeleportKey = 'T';

class TeleportTest : public RoutineSceneTest {
 protected:
  // Spots lists three spots (or none); its teleport list moves Runner.
  void LoadSpots(bool withEntries = true) {
    SceneWriter scene;
    int spots = scene.Add("Spots", ListTypeId);
    scene[spots].routines = {{"TeleportList", 0.0f}};
    scene[spots].properties = SceneWriter::Block([withEntries](DBLKWriter& w) {
      if (withEntries) {
        WriteRefTab(w, {2, 3, 4});  // the list's members
      } else {
        WriteRefTab(w, {});
      }
      w.WriteGroup();
      w.WriteLong(TeleportKey);
      w.WriteGeomRef(5);
      w.WriteGroup();
    });
    const ZVec3 places[] = {{100, 0, 0}, {0, 200, 0}, {0, 0, 300}};
    for (int i = 0; i < 3; ++i)
      scene[scene.Add("Spot" + std::to_string(i), TestTypeStdObj)].position = places[i];
    scene[scene.Add("Runner", TestTypeStdObj)].position = {5, 5, 5};
    Load(scene);
    teleport = RoutineOf<ZLIST_TeleportList>("Spots", "TeleportList");
    ASSERT_NE(teleport, nullptr);
  }
  void PressAndRun(bool shift) {
    system->PressKey(TeleportKey);
    if (shift) system->HoldKey(ZLIST_TeleportList::BackwardKey);
    FrameAt(1000);
    system->ResetInputState();
  }
  ZVec3 RunnerPosition() {
    ZMat3 mat;
    ZVec3 pos;
    Find("Runner")->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  void EnableDebugKeys() {
    system->EnableDebugOptions();
    system->ToggleDebugKeys();
  }

  ZLIST_TeleportList* teleport = nullptr;
};

TEST_F(TeleportTest, TheKeyStepsBackWithShiftAndForwardWrappingAtBothEnds) {
  LoadSpots();
  EnableDebugKeys();
  EXPECT_EQ(teleport->GetKey(), TeleportKey);
  EXPECT_EQ(teleport->GetMovedGeom(), Ref(Find("Runner")));
  ASSERT_EQ(teleport->GetIndex(), 0u);
  PressAndRun(true);
  EXPECT_EQ(teleport->GetIndex(), 2u);
  EXPECT_EQ(RunnerPosition(), (ZVec3{0, 0, 300}));
  PressAndRun(false);
  EXPECT_EQ(teleport->GetIndex(), 0u);
  EXPECT_EQ(RunnerPosition(), (ZVec3{100, 0, 0}));
  PressAndRun(false);
  EXPECT_EQ(teleport->GetIndex(), 1u);
  EXPECT_EQ(RunnerPosition(), (ZVec3{0, 200, 0}));
  // A frame without the key moves nothing.
  FrameAt(2000);
  EXPECT_EQ(teleport->GetIndex(), 1u);
}

TEST_F(TeleportTest, NothingMovesWhileTheDebugKeysAreOff) {
  LoadSpots();
  system->EnableDebugOptions();  // debug options, but the debug keys are not switched on
  PressAndRun(false);
  PressAndRun(true);
  EXPECT_EQ(teleport->GetIndex(), 0u);
  EXPECT_EQ(RunnerPosition(), (ZVec3{5, 5, 5}));
}

TEST_F(TeleportTest, AnEmptyListMovesNothing) {
  LoadSpots(false);
  EnableDebugKeys();
  PressAndRun(false);
  EXPECT_EQ(teleport->GetIndex(), 0u);
  EXPECT_EQ(RunnerPosition(), (ZVec3{5, 5, 5}));
}

TEST_F(TeleportTest, TheStepIsKeptInASavedGame) {
  LoadSpots();
  EnableDebugKeys();
  PressAndRun(true);
  SaveAndRestore(1500);
  teleport = RoutineOf<ZLIST_TeleportList>("Spots", "TeleportList");
  ASSERT_NE(teleport, nullptr);
  EXPECT_EQ(teleport->GetIndex(), 2u);
  EXPECT_EQ(teleport->GetKey(), TeleportKey);
  PressAndRun(false);
  EXPECT_EQ(RunnerPosition(), (ZVec3{100, 0, 0}));
}

}  // namespace
