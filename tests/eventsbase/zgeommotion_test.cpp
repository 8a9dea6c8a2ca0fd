// The procedural motion routines in a loaded scene: noise of zero amplitude, and the disco swing
// along one axis.
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeomdiscomove.h"
#include "engine/eventsbase/zgeomkeycontimed.h"
#include "engine/eventsbase/zgeomnoise.h"
#include "platform/win/pwinkeys.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// "Ball" at (1, 2, 0) with the routine and the float properties, followed by the integers.
SceneWriter BallScene(const char* routine, std::vector<float> floats, std::vector<s32> ints) {
  SceneWriter scene = SceneWithMessages({});
  int ball = scene.Add("Ball", TestTypeStdObj);
  scene[ball].position = {1.0f, 2.0f, 0.0f};
  scene[ball].routines = {{routine, 0.0f}};
  scene[ball].properties = SceneWriter::Block([floats, ints](DBLKWriter& w) {
    for (float f : floats) w.WriteFloat(f);
    for (s32 i : ints) w.WriteLong(i);
    w.WriteGroup();
  });
  return scene;
}

class MotionTest : public RoutineSceneTest {
 protected:
  void SetUp() override { system->SetTimeDelta(1.0f / 60.0f); }
  ZBaseGeom* Ball() { return Find("Ball")->GetNode(); }
};

TEST_F(MotionTest, NoiseOfZeroAmplitudeKeepsTheBase) {
  Load(BallScene("Noise", {0, 0, 0, 0, 0, 0}, {}));
  ZMat3 base = Ball()->GetMat();
  for (ZTime t : {17, 34, 51}) FrameAt(t);
  EXPECT_TRUE(VecNear(Ball()->GetPos(), {1.0f, 2.0f, 0.0f}));
  EXPECT_EQ(Ball()->GetMat(), base);
}

TEST_F(MotionTest, DiscoWithEqualSpeedsSwingsTheFullAmplitudeAlongItsAxis) {
  // y: both phases 90 degrees per 1/10 s, 15 degrees a frame at 60 frames a second.
  Load(BallScene("DiscoMove", {0, 0, 90, 90, 0, 0, 0, 3, 0}, {0, 0}));
  float highest = -1e9f;
  for (int frame = 1; frame <= 24; ++frame) {
    FrameAt(ZTime(frame * 17));
    highest = std::fmax(highest, Ball()->GetPos().y);
    EXPECT_FLOAT_EQ(Ball()->GetPos().x, 1.0f);
    EXPECT_FLOAT_EQ(Ball()->GetPos().z, 0.0f);
    if (frame == 6) {
      EXPECT_NEAR(Ball()->GetPos().y, 5.0f, 1e-4f);
    }
  }
  EXPECT_NEAR(highest, 5.0f, 1e-4f);
  EXPECT_NEAR(Ball()->GetPos().y, 2.0f, 1e-4f);  // a whole period after the start
}

TEST_F(MotionTest, DiscoWithoutSpeedsStaysAtTheBase) {
  Load(BallScene("DiscoMove", {0, 0, 0, 0, 0, 0, 3, 3, 3}, {1, 0}));
  for (ZTime t : {17, 34}) FrameAt(t);
  EXPECT_TRUE(VecNear(Ball()->GetPos(), {1.0f, 2.0f, 0.0f}));
}

TEST_F(MotionTest, KeyControlMovesOnlyWithTheDebugKeysOn) {
  Load(BallScene("KeyConTimed", {}, {}));
  system->HoldKey(VK_UP);
  FrameAt(17);
  EXPECT_TRUE(VecNear(Ball()->GetPos(), {1.0f, 2.0f, 0.0f}));  // debug keys off
  system->EnableDebugOptions();
  system->ToggleDebugKeys();
  FrameAt(34);
  // Forward along local z: move speed 1.5 x 5 x 4 x (dt x 30).
  EXPECT_TRUE(VecNear(Ball()->GetPos(), {1.0f, 2.0f, 15.0f}, 1e-3f));
}

}  // namespace
