// Routines that move sound geoms, in loaded scenes: the sound source running its closed waypoint
// path at its speed, an empty path refused, and a geom hung into
// the player's group.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeommovetoplayer.h"
#include "engine/eventsbase/zsndobjsoundmovearound.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// "A" at the origin and "B" at (10, 0, 0) in a running scene; "Hum", a sound source, runs a path
// of them at speed 5 from the clock at 0.
class SoundMoveAroundTest : public GeomTest {
 protected:
  void Run(std::initializer_list<const char*> path) {
    system->SetEngineTime(0);
    Add("A");
    Add("B")->SetPos({10.0f, 0.0f, 0.0f});
    hum = Add("Hum", "ZSNDOBJ");
    mover = static_cast<ZSNDOBJ_SoundMoveAround*>(hum->CreateEvent("SoundMoveAround", 0));
    ASSERT_NE(mover, nullptr);
    std::vector<u32> refs;
    for (const char* name : path) refs.push_back(Ref(root->FindChild(name)));
    Properties properties;
    WriteRefTab(properties, refs);
    properties.WriteLong(5);
    properties.WriteGroup();
    DBREAD reader(properties.Read());
    mover->ReadProperties(&reader);
    mover->CallTimed(EVENT_INIT, 0, 0);
  }
  void FrameAt(ZTime time) {
    system->SetEngineTime(time);
    database->Frame(1);
    system->ClearBusyFlag();
  }
  float HumX() { return hum->GetNode()->GetPos().x; }

  ZGEOM* hum = nullptr;
  ZSNDOBJ_SoundMoveAround* mover = nullptr;
};

TEST_F(SoundMoveAroundTest, RunsTheClosedPathAtItsSpeed) {
  Run({"A", "B"});
  // 0.1 s at speed 5 is 5 units (less the truncation of 0.1 s to 102 ticks).
  FrameAt(102);
  EXPECT_NEAR(HumX(), 5.0f, 0.05f);
  FrameAt(204);
  EXPECT_TRUE(VecNear(mover->GetTarget(), {10.0f, 0.0f, 0.0f}));
  FrameAt(260);  // past B: placed beyond it this frame, heading back to A from B
  EXPECT_GT(HumX(), 10.0f);
  EXPECT_TRUE(VecNear(mover->GetTarget(), {0.0f, 0.0f, 0.0f}));
  FrameAt(362);
  EXPECT_NEAR(HumX(), 5.0f, 0.05f);
  FrameAt(600);  // past A: heading for B again
  EXPECT_TRUE(VecNear(mover->GetTarget(), {10.0f, 0.0f, 0.0f}));
}

TEST_F(SoundMoveAroundTest, OneWaypointNeverMoves) {
  Run({"B"});
  FrameAt(500);
  EXPECT_EQ(HumX(), 10.0f);
}

TEST_F(SoundMoveAroundTest, AnEmptyPathIsRefused) {
  Run({});
  EXPECT_TRUE(log.Contains("has no waypoints"));
  FrameAt(100);
  EXPECT_EQ(hum->FindEvent("SoundMoveAround"), nullptr);
}

class MoveToPlayerTest : public RoutineSceneTest {
 protected:
  // "Squad" holds "Player"; "Gadget" at (1, 2, 3) below the root is given the routine.
  ZGEOM* LoadAndMove(bool withPlayer) {
    SceneWriter scene = SceneWithMessages({});
    int squad = scene.Add("Squad", TestTypeGroup);
    scene[squad].position = {100.0f, 0.0f, 0.0f};
    scene.Add("Player", TestTypeStdObj, squad);
    int gadgetIndex = scene.Add("Gadget", TestTypeStdObj);
    scene[gadgetIndex].position = {1.0f, 2.0f, 3.0f};
    Load(scene);
    ZGEOM* player = Find("Squad\\Player");
    if (withPlayer) database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(player)), COMTYPE_GEOMREF);
    ZGEOM* gadget = Find("Gadget");
    ZEventBase* routine = gadget->CreateEvent("MoveToPlayer", 0);
    routine->CallTimed(EVENT_INIT, 0, 0);
    routine->CallTimed(EVENT_START, 0, 0);
    return gadget;
  }
};

TEST_F(MoveToPlayerTest, WithoutAPlayerOnlyRemovesItself) {
  ZGEOM* gadget = LoadAndMove(false);
  EXPECT_EQ(gadget->FindEvent("MoveToPlayer"), nullptr);
  EXPECT_NE(gadget->GetParent(), Find("Squad"));
}

TEST_F(MoveToPlayerTest, JoinsThePlayersGroupKeepingItsLocalOffset) {
  ZGEOM* gadget = LoadAndMove(true);
  EXPECT_EQ(gadget->FindEvent("MoveToPlayer"), nullptr);
  EXPECT_EQ(gadget->GetParent(), Find("Squad"));
  EXPECT_TRUE(VecNear(gadget->GetNode()->GetPos(), {1.0f, 2.0f, 3.0f}));
}

}  // namespace
