// The vertex and texture animation routines in a loaded scene, over a primitive control that
// answers the tests' mesh layouts and notes the frames the routines show.
#include "engine/eventsbase/zstdobjvertanim.h"

#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/animscene.h"

namespace {

// Both numbers get a record in the scene, but Layout enters only MeshPrim as a mesh, so OtherPrim
// stays a primitive the routine cannot animate.
constexpr u32 MeshPrim = 0x100;
constexpr u32 OtherPrim = 0x200;

struct VertProps {
  bool loop = true;
  float fps = 25.0f;
  bool runOffScreen = true;
};

// "Flag" showing the primitive, with the routine of the class.
SceneWriter Scene(const char* routine, u32 primitive, std::vector<u8> properties) {
  SceneWriter scene = SceneWithMessages({"Wave"});
  int flag = scene.Add("Flag", TestTypeStdObj);
  scene[flag].primitive = primitive;
  scene[flag].routines = {{routine, 0.0f}};
  scene[flag].properties = std::move(properties);
  scene.SetPart("prm", MeshRecordsAt({MeshPrim, OtherPrim}));
  return scene;
}

SceneWriter VertScene(const VertProps& p, u32 primitive = MeshPrim) {
  // The properties go by position, so the order of the writes counts, and it differs from the
  // members of VertProps: runOffScreen comes before loop.
  return Scene("VertAnim", primitive, SceneWriter::Block([&p](DBLKWriter& w) {
                 w.WriteBool(p.runOffScreen);
                 w.WriteBool(p.loop);
                 w.WriteFloat(p.fps);
                 w.WriteBool(true);  // delete
                 w.WriteBool(true);  // delete empty parent
                 w.WriteMsg(1);      // "Wave"
                 w.WriteBool(false);
                 w.WriteGroup();
               }));
}

class VertAnimTest : public AnimSceneTest {
 protected:
  // The keys lie at first, first + step and so on up to first + step * (count - 1); (10, 2, 4)
  // ends at frame 16, a round of 6 frames.
  void Layout(u32 first, u32 step, u32 count, u32 textureFrames = 0) {
    prims->meshes[MeshPrim] = {first, step, count, textureFrames};
  }
  // The frame shown last since the previous call; -1 when none was shown.
  float Shown() {
    std::vector<float> frames = TakeDrawValues("Flag");
    return frames.empty() ? -1.0f : frames.back();
  }
};

struct FrameCase {
  const char* name;
  u32 step, count;
  float fps;
  // In ticks, 1024 to the second. The expected frames fit a position counted in 1024ths of a key
  // step and cut down: 245 * 25 / 2 = 3062.5 becomes 3062, and 10 + 2 * 3062 / 1024 = 15.98046875.
  // One tick later 3075 passes the 3072 of three steps and wraps to 3, hence 10.005859375.
  ZTime at;
  float frame;  // -1: nothing shown
};

class VertAnimFrameTest : public VertAnimTest, public ::testing::WithParamInterface<FrameCase> {};

}  // namespace

TEST_P(VertAnimFrameTest, ShowsTheFrameOfTheTime) {
  const FrameCase& row = GetParam();
  Layout(10, row.step, row.count);
  VertProps props;
  props.fps = row.fps;
  Load(VertScene(props));
  // Drops what the load itself showed, so that a case expecting -1 does not meet an older frame.
  TakeDrawValues("Flag");
  FrameAt(row.at);
  EXPECT_FLOAT_EQ(Shown(), row.frame);
}

// Keys at frames 10, 12, 14 and 16.
INSTANTIATE_TEST_SUITE_P(Frames, VertAnimFrameTest,
                         ::testing::Values(FrameCase{"AtTheStart", 2, 4, 25.0f, 0, 10.0f},
                                           FrameCase{"HalfAFrameOn", 2, 4, 25.0f, 512, 10.5f},
                                           FrameCase{"JustBeforeTheLastKey", 2, 4, 25.0f, 245, 15.98046875f},
                                           FrameCase{"WrappedPastTheLastKey", 2, 4, 25.0f, 246,
                                                     10.005859375f},
                                           FrameCase{"SpeedTruncated", 2, 4, 12.9f, 256, 13.0f},
                                           FrameCase{"ASingleKey", 2, 1, 25.0f, 512, -1.0f},
                                           FrameCase{"NoStep", 0, 4, 25.0f, 512, -1.0f},
                                           FrameCase{"NoKeys", 2, 0, 25.0f, 512, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VertAnimTest, ANonLoopingAnimationEndsOnlyStrictlyPastItsLastKey) {
  Layout(10, 2, 4);
  VertProps props;
  props.loop = false;
  props.fps = 24.0f;
  Load(VertScene(props));
  FrameAt(256);  // exactly the last key: 6 frames at 24 per second
  // On the last key the position has already wrapped to the first, but the animation is not over;
  // tick 257 ends it, and the delete property takes the object away.
  EXPECT_FLOAT_EQ(Shown(), 10.0f);
  FrameAt(257);
  EXPECT_EQ(Find("Flag"), nullptr);
}

TEST_F(VertAnimTest, WhilePausedItAdvancesOnlyAfterBeingToldToRunByTheFrameClock) {
  Layout(10, 2, 4);
  Load(VertScene({}));
  FrameAt(0);
  EXPECT_FLOAT_EQ(Shown(), 10.0f);
  database->SetPaused(true);
  FrameAt(0);  // the pause takes hold in this frame
  Shown();
  // Only the system clock moves on; the frames below stay at time 0. The final 10.5 thus comes
  // from the clock: 512 ticks at 25 frames per second are 12.5 frames, 0.5 past two rounds of 6.
  system->SetClockTime(512);
  FrameAt(0);
  EXPECT_FLOAT_EQ(Shown(), -1.0f);
  Send(Find("Flag"), "Msg_RunWhenPaused", 0);
  FrameAt(0);
  EXPECT_FLOAT_EQ(Shown(), 10.5f);
}

TEST_F(VertAnimTest, OffScreenItWaitsAndTheActivationStartsOver) {
  Layout(10, 2, 4);
  VertProps props;
  props.runOffScreen = false;
  Load(VertScene(props));
  FrameAt(256);
  EXPECT_FLOAT_EQ(Shown(), -1.0f);
  Send(Find("Flag"), "CAM_ENTERCAMERA", 0);
  EXPECT_FLOAT_EQ(Shown(), 10.0f);  // the current frame again
  // Time ran on off screen: 12.5 frames since the load leave 0.5. Counting from the entry at 256
  // would give 6.25 frames and show 10.25.
  FrameAt(512);
  EXPECT_FLOAT_EQ(Shown(), 10.5f);
  Find("Flag")->Deactivate();
  Send(Find("Flag"), "Wave", 0);
  EXPECT_FALSE(Find("Flag")->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_FLOAT_EQ(Shown(), 10.0f);
  // 512 ticks after the activation show 10.5 again; without the restart the 25 frames since the
  // load would show 11.
  FrameAt(1024);
  EXPECT_FLOAT_EQ(Shown(), 10.5f);
}

TEST_F(VertAnimTest, APrimitiveThatIsNoMeshLosesTheRoutine) {
  Load(VertScene({}, OtherPrim));
  EXPECT_EQ(Find("Flag")->FindEvent("VertAnim"), nullptr);
}

TEST_F(VertAnimTest, ASavedGameKeepsItsClock) {
  Layout(10, 2, 4);
  Load(VertScene({}));
  FrameAt(300);
  SaveAndRestore(512);
  // A clock started afresh at 512 would show 10 here.
  FrameAt(512);
  EXPECT_FLOAT_EQ(Shown(), 10.5f);
}

TEST_F(VertAnimTest, ATextureAnimationWrapsAtItsFrameCountAndRestsWhilePaused) {
  Layout(0, 1, 1, 8);
  Load(Scene("TextureAnim", MeshPrim, SceneWriter::Block([](DBLKWriter& w) {
               w.WriteFloat(25.0f);
               w.WriteGroup();
             })));
  system->SetTimeDelta(0.05f);  // 1.25 frames a frame
  // The animation adds the time delta times its speed; the times passed here only keep step with
  // it, 0.05 seconds being about 51 ticks. The seventh frame reaches 8.75 and wraps at 8 to 0.75.
  for (int frame = 1; frame <= 7; ++frame) FrameAt(ZTime(frame * 51));
  EXPECT_EQ(TakeTextureFrames("Flag"), (std::vector<float>{1.25f, 2.5f, 3.75f, 5.0f, 6.25f, 7.5f, 0.75f}));
  system->SetTimeDelta(0.0f);
  FrameAt(400);
  EXPECT_EQ(TakeTextureFrames("Flag"), std::vector<float>{0.75f});
  Send(Find("Flag"), "CAM_ENTERCAMERA", 0);
  EXPECT_EQ(TakeTextureFrames("Flag"), std::vector<float>{0.75f});
}

TEST_F(VertAnimTest, ATextureAnimationWithoutAnimatedTexturesGoesAtItsFirstFrame) {
  Layout(0, 1, 1, 0);
  Load(Scene("TextureAnim", MeshPrim, SceneWriter::Block([](DBLKWriter& w) {
               w.WriteFloat(25.0f);
               w.WriteGroup();
             })));
  // The load keeps the routine; it goes only when the first frame finds no texture frames to show.
  ASSERT_NE(Find("Flag")->FindEvent("TextureAnim"), nullptr);
  FrameAt(100);
  EXPECT_EQ(Find("Flag")->FindEvent("TextureAnim"), nullptr);
}
