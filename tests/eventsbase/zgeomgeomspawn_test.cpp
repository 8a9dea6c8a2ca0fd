// The geom spawner in a loaded scene: "Spawner" in the group "Yard" copies "Template" into the yard
// (parent mode 0) every second. Copies that fell due all come in one frame; the duration, the start
// message that is a view message, a rotation spread with scripted draws and a refused interval.
#include "engine/eventsbase/zgeomgeomspawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tests/eventsbase/routinescene.h"

namespace {

struct SpawnSetup {
  float interval = 1.0f;
  float duration = 0.0f;
  s32 startMessage = 0;
  ZVec3 rotationSpread{};  // degrees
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
    const float rotation[] = {setup.rotationSpread.x, setup.rotationSpread.y, setup.rotationSpread.z};
    const float position[] = {0.0f, 0.0f, 0.0f};
    w.WriteFloatArray(rotation, 3);
    w.WriteFloatArray(position, 3);
    w.WriteGroup();
  });
  return scene;
}

class GeomSpawnTest : public RoutineSceneTest {
 protected:
  // Copies in the yard besides the spawner.
  int Copies() { return int(static_cast<ZGROUP*>(Find("Yard"))->GetChildCount()) - 1; }
  ZGEOM_GeomSpawn* Spawn() { return RoutineOf<ZGEOM_GeomSpawn>("Yard\\Spawner", "GeomSpawn"); }
  // The copies' orientations in the yard.
  std::vector<ZMat3> CopyMatrices() {
    std::vector<ZMat3> mats;
    ZGEOM* spawner = Find("Yard\\Spawner");
    for (ZBaseGeom* node = static_cast<ZGROUP*>(Find("Yard"))->GetFirstChild(); node;
         node = node->GetNextSibling()) {
      if (node->GetOwner() != spawner) mats.push_back(node->GetMat());
    }
    return mats;
  }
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

TEST_F(GeomSpawnTest, ARotationSpreadAboutOneAxisTurnsCopiesAboutItWithinItsAngle) {
  Load(SpawnScene({.rotationSpread = {0.0f, 0.0f, 90.0f}}));
  // Each copy draws a direction (normalised), whose components scale the spread: the turn about z
  // is 90 degrees times the direction's z.
  system->Push({0.6f, 0.0f, 0.8f, 0.3f, -0.4f, -1.0f});
  FrameAt(2048);
  EXPECT_EQ(system->Draws(), 6);
  std::vector<float> turns;
  for (const ZMat3& mat : CopyMatrices()) {
    EXPECT_NEAR(mat.ZAxis().z, 1.0f, 1e-5f) << "the z axis stays";
    EXPECT_NEAR(mat.XAxis().z, 0.0f, 1e-5f);
    turns.push_back(std::atan2(mat.XAxis().y, mat.XAxis().x) * 180.0f / std::numbers::pi_v<float>);
  }
  std::sort(turns.begin(), turns.end());
  ASSERT_EQ(turns.size(), 2u);
  // (0.3, -0.4, -1) normalised has z = -1 / sqrt(1.25); (0.6, 0, 0.8) has z = 0.8.
  EXPECT_NEAR(turns[0], -90.0f / std::sqrt(1.25f), 1e-3f);
  EXPECT_NEAR(turns[1], 72.0f, 1e-3f);
}

TEST_F(GeomSpawnTest, AnIntervalOfZeroIsRefused) {
  Load(SpawnScene({.interval = 0.0f}));
  EXPECT_TRUE(log.Contains("interval must be above 0"));
  FrameAt(100);
  EXPECT_EQ(Spawn(), nullptr);
  EXPECT_EQ(Copies(), 0);
}

}  // namespace
