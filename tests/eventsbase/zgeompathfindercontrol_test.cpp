// The pathfinder control routine in a level whose pathfinder knows one climb: toggles, open and close
// messages, the state kept over a saved game, boxes applied without their rotation, and a level
// without a pathfinder.
#include "engine/eventsbase/zgeompathfindercontrol.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "tests/eventsbase/routinescene.h"
#include "tools/scenewriter/pathfinderwriter.h"

namespace {

constexpr u32 PathfinderType = 0x200075;

// 16 x 8 cells of 100 on one layer, a wall at cx 3, the climb over it from (1, 0) to (5, 0) closed in
// both directions as the level was computed.
std::vector<u8> ClimbData() {
  PathfinderWriter writer(16, 8, 1, {0, 0, 0}, {1600, 100, 800});
  writer.Fill(0, 0, 0, 16, 8, 1);
  writer.Fill(3, 0, 0, 4, 8, 1, 0);
  PathfinderPathwaySpec climb;
  climb.ends[0] = {1, 0, 0};
  climb.ends[1] = {5, 0, 0};
  climb.flags[0] = climb.flags[1] = ZPfOctreePacked::PathwayClosed;
  writer.AddPathway(climb);
  return writer.Data();
}

struct ControlProps {
  u32 toggle = 1, open = 2, close = 3;
  bool initiallyOpen = false;
  bool withPathfinder = true;
};

class PathfinderControlTest : public RoutineSceneTest {
 protected:
  // The pathfinder (1), the door (2) with the routine, and its box (3), which stands at the climb's
  // first end.
  void LoadLevel(const ControlProps& props = {}) {
    SceneWriter scene = SceneWithMessages({"Toggle", "Open", "Close"});
    if (props.withPathfinder) {
      int pathfinder = scene.Add("PathFinder", PathfinderType);
      const std::vector<u8> data = ClimbData();
      scene[pathfinder].properties = SceneWriter::Block([&data](DBLKWriter& w) {
        w.WritePayload(DBLK_DATA, data.data(), u32(data.size()));
        for (s32 value : {0, 3}) w.WriteLong(value);
        w.WriteFloat(0);
        w.WriteLong(0);
        WriteRefTab(w, {});
        w.WriteLong(1);
        w.WriteLong(20000);
        w.WriteGroup();
      });
    } else {
      scene.Add("Crate", TestTypeStdObj);
    }
    int door = scene.Add("Gateway", TestTypeStdObj);
    scene[door].routines = {{"PathfinderControl", 0.0f}};
    scene[door].properties = SceneWriter::Block([props](DBLKWriter& w) {
      w.WriteMsg(props.toggle);
      w.WriteMsg(props.open);
      w.WriteMsg(props.close);
      WriteRefTab(w, {3});
      w.WriteLong(props.initiallyOpen ? 1 : 0);
      w.WriteGroup();
    });
    scene[scene.Add("Box", TestTypeStdObj)].position = {150, 50, 50};
    Load(scene);
  }
  ZPfOctreePacked* Octree() {
    auto* pathfinder = dynamic_cast<ZPathfinder3*>(Find("PathFinder"));
    return pathfinder ? pathfinder->GetOctree() : nullptr;
  }
  // Whether both directions of the climb are open (and agree).
  bool ClimbOpen() {
    ZPfOctreePacked* octree = Octree();
    if (!octree) return false;
    bool forward = ZPfOctreePacked::IsUsable(octree->PathwayFlag(1, 0));
    EXPECT_EQ(forward, ZPfOctreePacked::IsUsable(octree->PathwayFlag(1, 1)));
    return forward;
  }
  ZGEOM_PathfinderControl* Control() {
    return RoutineOf<ZGEOM_PathfinderControl>("Gateway", "PathfinderControl");
  }
};

TEST_F(PathfinderControlTest, TheInitialStateIsAppliedAndTwoTogglesLeaveTheLinksAsTheyWere) {
  LoadLevel({.initiallyOpen = true});
  ASSERT_NE(Control(), nullptr);
  EXPECT_TRUE(ClimbOpen()) << log.text();
  Send(Find("Gateway"), "Toggle", 0);
  EXPECT_FALSE(ClimbOpen());
  Send(Find("Gateway"), "Toggle", 0);
  EXPECT_TRUE(ClimbOpen());
  Send(Find("Gateway"), "Close", 0);
  EXPECT_FALSE(ClimbOpen());
  Send(Find("Gateway"), "Close", 0);
  EXPECT_FALSE(ClimbOpen());
  Send(Find("Gateway"), "Open", 0);
  EXPECT_TRUE(ClimbOpen());
}

TEST_F(PathfinderControlTest, AMessageNamedTwiceActsAsTheFirstItIsTestedAs) {
  LoadLevel({.toggle = 2, .open = 2, .initiallyOpen = true});
  Send(Find("Gateway"), "Open", 0);
  EXPECT_FALSE(ClimbOpen());
  EXPECT_FALSE(Control()->IsOpen());
}

TEST_F(PathfinderControlTest, AGameSavedWithTheDoorOpenLoadsWithItsLinksOpen) {
  LoadLevel();
  EXPECT_FALSE(ClimbOpen());
  Send(Find("Gateway"), "Open", 0);
  ASSERT_TRUE(ClimbOpen());
  SaveAndRestore(0);
  // The level's data came fresh from its file with the climb closed: the routine opened it again.
  ASSERT_NE(Octree(), nullptr);
  EXPECT_TRUE(ClimbOpen()) << log.text();
  EXPECT_TRUE(Control()->IsOpen());
  Send(Find("Gateway"), "Close", 0);
  EXPECT_FALSE(ClimbOpen());
}

// A box at the wall (3, 0), rotated a quarter turn about y, reaching 200 along its own x: unrotated it
// covers both ends of the climb; turned it would reach along z instead.
TEST_F(PathfinderControlTest, ARotatedBoxIsAppliedWithItsUnrotatedSizeAboutItsWorldPosition) {
  LoadLevel();
  ZGEOM* box = Find("Box");
  ZMat3 turned;
  turned.r[0] = {0, 0, -1};
  turned.r[1] = {0, 1, 0};
  turned.r[2] = {1, 0, 0};
  box->SetMatPos(turned, {350, 50, 50});
  box->GetNode()->SetBox({0, 0, 0}, {200, 10, 10});
  Send(Find("Gateway"), "Open", 0);
  EXPECT_TRUE(ClimbOpen());
  // Without the size, the box at the wall holds neither end.
  box->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  Send(Find("Gateway"), "Close", 0);
  EXPECT_TRUE(ClimbOpen());
}

TEST_F(PathfinderControlTest, WithoutAPathfinderItWarnsOnceAndKeepsItsState) {
  LoadLevel({.withPathfinder = false});
  ZGEOM_PathfinderControl* control = Control();
  ASSERT_NE(control, nullptr);
  Send(Find("Gateway"), "Toggle", 0);
  EXPECT_TRUE(control->IsOpen());
  Send(Find("Gateway"), "Toggle", 0);
  EXPECT_FALSE(control->IsOpen());
  EXPECT_EQ(Occurrences(log.text(), "finds no pathfinder"), 1) << log.text();
}

}  // namespace
