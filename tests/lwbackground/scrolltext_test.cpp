// A scrolling text on "Ticker" in a loaded scene: each frame moves it left by speed x frame time.
#include "LWBackground/scrolltext.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

class ScrollTextTest : public LevelObjectSceneTest {};

TEST_F(ScrollTextTest, MovesLeftBySpeedTimesFrameTimeAndKeepsYAndZ) {
  SceneWriter scene;
  const int ticker = scene.Add("Ticker", TestTypeStdObj);
  scene[ticker].position = {600.0f, 450.0f, 2.0f};
  scene[ticker].routines = {{"ZGEOM_ScrollText", 0.0f}};
  scene[ticker].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(80.0f);
    w.WriteGroup();
  });
  LoadLevel(scene);
  ZGEOM* geom = Find("Ticker");
  ASSERT_NE(RoutineOf<ScrollText>("Ticker", "ScrollText"), nullptr) << log.text();
  const ZVec3 start = geom->GetNode()->GetPos();
  system->SetTimeDelta(0.25f);
  FrameAt(100);
  FrameAt(200);
  const ZVec3 end = geom->GetNode()->GetPos();
  EXPECT_FLOAT_EQ(end.x, start.x - 40.0f);
  EXPECT_FLOAT_EQ(end.y, start.y);
  EXPECT_FLOAT_EQ(end.z, start.z);
}

}  // namespace
