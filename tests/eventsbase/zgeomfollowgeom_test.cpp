// The follow-geom routine in a loaded scene: the offset kept from the followed geom, facing it, and
// the followed geom and offset kept across a saved game.
#include "engine/eventsbase/zgeomfollowgeom.h"

#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// "Kite" at (10, 0, 0); "Tail" at (2, 0, 0) follows it.
SceneWriter KiteScene() {
  // Kite must be added first: the routine's geom reference is written as the literal 1, the number
  // of the first geom in the scene.
  SceneWriter scene = SceneWithMessages({});
  int kite = scene.Add("Kite", TestTypeStdObj);
  scene[kite].position = {10.0f, 0.0f, 0.0f};
  int tail = scene.Add("Tail", TestTypeStdObj);
  scene[tail].position = {2.0f, 0.0f, 0.0f};
  scene[tail].routines = {{"FollowGeom", 0.0f}};
  scene[tail].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGeomRef(1);
    w.WriteGroup();
  });
  return scene;
}

class FollowGeomTest : public RoutineSceneTest {
 protected:
  ZBaseGeom* Node(const char* name) { return Find(name)->GetNode(); }
  void MoveKiteTo(float x) { Find("Kite")->SetPos({x, 0.0f, 0.0f}); }
};

TEST_F(FollowGeomTest, KeepsItsOffsetFacingTheFollowedGeomAlsoAcrossASavedGame) {
  Load(KiteScene());
  FrameAt(17);
  // Tail ends 2 short of Kite: 10 - 2 = 8 here and 20 - 2 = 18 after the move, so the starting gap
  // of 8 is not what is kept.
  EXPECT_TRUE(VecNear(Node("Tail")->GetPos(), {8.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(VecNear(Node("Tail")->GetMat().ZAxis(), {1.0f, 0.0f, 0.0f}));
  MoveKiteTo(20.0f);
  FrameAt(34);
  EXPECT_TRUE(VecNear(Node("Tail")->GetPos(), {18.0f, 0.0f, 0.0f}));

  SaveAndRestore(51);
  // The routine is looked up again after the load, and Kite moves once more so that a lost
  // reference would show as Tail staying at 18.
  auto* follow = RoutineOf<ZGEOM_FollowGeom>("Tail", "FollowGeom");
  ASSERT_NE(follow, nullptr);
  EXPECT_TRUE(VecNear(follow->GetOffset(), {2.0f, 0.0f, 0.0f}));
  MoveKiteTo(30.0f);
  FrameAt(68);
  EXPECT_TRUE(VecNear(Node("Tail")->GetPos(), {28.0f, 0.0f, 0.0f}));
}

TEST_F(FollowGeomTest, StaysPutWhileTheFollowedGeomIsGone) {
  Load(KiteScene());
  ZBaseGeom* kite = Node("Kite");
  kite->Delete();
  kite->Release();
  FrameAt(17);
  // With Kite present this first frame would have put Tail at x = 8, as in the test above.
  EXPECT_TRUE(VecNear(Node("Tail")->GetPos(), {2.0f, 0.0f, 0.0f}));
}

}  // namespace
