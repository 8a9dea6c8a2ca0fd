// The geom spawner in a loaded scene: "Spawner" in the group "Yard" copies "Template" into the yard
// (parent mode 0) every second. Copies that fell due all come in one frame; the duration, the start
// message that is a view message and a refused interval.
#include "engine/eventsbase/zgeomgeomspawn.h"

#include <gtest/gtest.h>

#include "engine/geomsbase/zgroup.h"
#include "tests/eventsbase/routinescene.h"

namespace {

struct SpawnSetup {
  float interval = 1.0f;
  float duration = 0.0f;
  s32 startMessage = 0;
};

SceneWriter SpawnScene(const SpawnSetup& setup) {
  SceneWriter scene = SceneWithMessages({});
  scene.Add("Template", TestTypeStdObj);
  int yard = scene.Add("Yard", TestTypeGroup);
  int spawner = scene.Add("Spawner", TestTypeStdObj, yard);
  scene[spawner].routines = {{"GeomSpawn", 0.0f}};
  scene[spawner].properties = SceneWriter::Block([setup](DBLKWriter& w) {
    w.WriteGeomRef(1);
    w.WriteLong(0);
    w.WriteLong(setup.startMessage);
    w.WriteFloat(setup.interval);
    w.WriteFloat(setup.duration);
    w.WriteLong(0);
    w.WriteLong(0);
    for (int spread = 0; spread < 2; ++spread) {
      w.WriteFloat(0.0f);
      w.WriteFloat(0.0f);
      w.WriteFloat(0.0f);
    }
    w.WriteGroup();
  });
  return scene;
}

class GeomSpawnTest : public RoutineSceneTest {
 protected:
  // Copies in the yard besides the spawner.
  int Copies() { return int(static_cast<ZGROUP*>(Find("Yard"))->GetChildCount()) - 1; }
  ZGEOM_GeomSpawn* Spawn() { return RoutineOf<ZGEOM_GeomSpawn>("Yard\\Spawner", "GeomSpawn"); }
};

TEST_F(GeomSpawnTest, AFrameTwoAndAHalfIntervalsLateMakesThreeCopies) {
  Load(SpawnScene({}));
  FrameAt(2560);
  EXPECT_EQ(Copies(), 3);
  FrameAt(2600);
  EXPECT_EQ(Copies(), 3);
}

TEST_F(GeomSpawnTest, ANegativeDurationEndsTheRunAtOnce) {
  Load(SpawnScene({.duration = -1.0f}));
  FrameAt(10);
  EXPECT_EQ(Spawn(), nullptr);
  int copies = Copies();
  FrameAt(5000);
  EXPECT_EQ(Copies(), copies);
}

TEST_F(GeomSpawnTest, AStartMessageOfAViewMessageIdNeverStartsTheRun) {
  Load(SpawnScene({.startMessage = 1025}));
  ASSERT_NE(Spawn(), nullptr);
  Find("Yard\\Spawner")->SendMessage(Find("Yard\\Spawner"), 1025, 0);
  FrameAt(3000);
  EXPECT_FALSE(Spawn()->IsStarted());
  EXPECT_EQ(Copies(), 0);
}

TEST_F(GeomSpawnTest, AnIntervalOfZeroIsRefused) {
  Load(SpawnScene({.interval = 0.0f}));
  EXPECT_TRUE(log.Contains("interval must be above 0"));
  FrameAt(100);
  EXPECT_EQ(Spawn(), nullptr);
  EXPECT_EQ(Copies(), 0);
}

}  // namespace
