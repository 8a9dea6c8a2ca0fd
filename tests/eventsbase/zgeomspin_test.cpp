// The spin routine in a loaded scene: the turn per frame, waiting for the start message, turning on
// for 2 s after the stop message (also across a saved game), and a rotation without an axis.
#include "engine/eventsbase/zgeomspin.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// "Wheel" with a spin of the rotation (degrees per 1/60 s) and the start flag (none: -1).
SceneWriter WheelScene(ZVec3 rotation, int startFlag) {
  SceneWriter scene = SceneWithMessages({});
  int wheel = scene.Add("Wheel", TestTypeStdObj);
  scene[wheel].routines = {{"Spin", 0.0f}};
  scene[wheel].properties = SceneWriter::Block([rotation, startFlag](DBLKWriter& w) {
    w.WriteFloat(rotation.x);
    w.WriteFloat(rotation.y);
    w.WriteFloat(rotation.z);
    if (startFlag >= 0) w.WriteLong(startFlag);
    w.WriteGroup();
  });
  return scene;
}

class SpinTest : public RoutineSceneTest {
 protected:
  void SetUp() override { system->SetTimeDelta(1.0f / 60.0f); }
  const ZMat3& Matrix() { return Find("Wheel")->GetNode()->GetMat(); }
  // The angle in degrees the forward row has turned away from (0, 0, 1).
  float TurnedDegrees() { return std::acos(std::fmin(1.0f, Matrix().r[0].z)) / ZGEOM_Spin::DegreesToRadians; }
  // Frames at 60 a second from the tick time through the end time (inclusive), noting the last
  // frame that turned the wheel.
  ZTime RunUntil(ZTime from, ZTime to) {
    ZTime lastTurn = -1;
    for (int frame = 0;; ++frame) {
      ZTime t = from + ZTime(frame * 1024 / 60);
      if (t > to) return lastTurn;
      ZMat3 before = Matrix();
      FrameAt(t);
      if (!(Matrix() == before)) lastTurn = t;
    }
  }
};

TEST_F(SpinTest, TurnsOneDegreeAFrameAboutTheAxis) {
  Load(WheelScene({0.0f, 1.0f, 0.0f}, -1));
  for (int frame = 1; frame <= 10; ++frame) {
    FrameAt(ZTime(frame * 17));
    EXPECT_NEAR(TurnedDegrees(), float(frame), 1e-3f) << frame;
  }
  EXPECT_NEAR(Matrix().r[1].y, 1.0f, 1e-6f);
}

TEST_F(SpinTest, AStartFlagOfZeroWaitsForTheStartMessage) {
  Load(WheelScene({0.0f, 1.0f, 0.0f}, 0));
  RunUntil(0, 1024);
  EXPECT_EQ(TurnedDegrees(), 0.0f);
  Send(Find("Wheel"), "MSG_StartAnimation", 0);
  FrameAt(1100);
  EXPECT_NEAR(TurnedDegrees(), 1.0f, 1e-3f);
}

class SpinStopTest : public SpinTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SpinStopTest, TurnsTwoSecondsAfterTheStopMessageThenStops) {
  bool saveBetween = GetParam();
  Load(WheelScene({0.0f, 1.0f, 0.0f}, -1));
  FrameAt(17);
  Send(Find("Wheel"), "MSG_StopAnimation", 0);  // stopping from 17
  RunUntil(34, 1024);
  ZMat3 halfway = Matrix();
  if (saveBetween) {
    SaveAndRestore(1024);
    EXPECT_EQ(Matrix(), halfway);
  }
  ZGEOM_Spin* spin = RoutineOf<ZGEOM_Spin>("Wheel", "Spin");
  ASSERT_NE(spin, nullptr);
  EXPECT_TRUE(spin->IsStopping());
  // The last turning frame is the first one more than 2048 ticks after the stop.
  ZTime last = RunUntil(1041, 4096);
  EXPECT_GT(last, 17 + ZGEOM_Spin::StopTicks);
  EXPECT_LE(last, 17 + ZGEOM_Spin::StopTicks + 18);
  EXPECT_FALSE(spin->IsStopping());
}

INSTANTIATE_TEST_SUITE_P(SavedOrNot, SpinStopTest, ::testing::Bool());

TEST_F(SpinTest, ARotationWithoutAxisLeavesTheMatrixAsItIs) {
  Load(WheelScene({0.0f, 0.0f, 0.0f}, -1));
  ZMat3 before = Matrix();
  FrameAt(17);
  FrameAt(34);
  EXPECT_EQ(Matrix(), before);
  EXPECT_EQ(RoutineOf<ZGEOM_Spin>("Wheel", "Spin")->GetAxis().LengthSq(), 0.0f);
}

}  // namespace
