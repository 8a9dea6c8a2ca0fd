// The screen-centre routine: its geom goes to the middle of the first render window, in whole
// pixels, and the routine removes itself.
#include "LWBackground/center.h"

#include <gtest/gtest.h>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/routinescene.h"

namespace {

class CenterTest : public RoutineSceneTest {};

TEST_F(CenterTest, AnOddScreenSizePutsTheGeomAtTheTruncatedMiddleAndTheRoutineGoes) {
  window->SetSize(1023, 767);
  SceneWriter scene;
  const int sign = scene.Add("Sign", TestTypeStdObj);
  scene[sign].position = {5.0f, 6.0f, 7.0f};
  scene[sign].routines = {{"ZGEOM_Center", 0.0f}};
  Load(scene);
  FrameAt(64);
  EXPECT_EQ(Find("Sign")->GetNode()->GetPos(), (ZVec3{511.0f, 383.0f, 0.0f}));
  EXPECT_EQ(Find("Sign")->FindEvent("Center"), nullptr);
}

}  // namespace
