// The parameter animation routine in a loaded scene: which geoms keep it, the end of its tracks,
// pausing, and the values a camera receives.
#include "engine/eventsbase/zgeomparamanim.h"

#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/animscene.h"

namespace {

// The tests load a geom named "Cam" that plays two linear tracks, step the clock with FrameAt and
// compare the camera's values with those worked out by hand. Time runs at 1024 ticks a second, and
// the tracks start at the first frame after loading, which is why most tests begin with
// FrameAt(1024). Scene turns these properties into the level data. Two table-driven suites cover
// which geoms keep the routine and when the tracks end; the single tests cover playback, pausing
// and saving.
struct ParamProps {
  float fps = 10.0f;
  bool loop = true;
  bool deleteAtEnd = true;
  s32 lastFrame = 0;  // none when 0
};

// "Cam" (a camera unless told otherwise) with the routine, and its track chunk unless told not
// to: the field of view runs from 0.5 to 1.5 radians over 100 units, the control value from 0 to
// 100.
SceneWriter Scene(const ParamProps& p, u32 typeId = TypeCamera, bool chunk = true) {
  SceneWriter scene = SceneWithMessages({"Restart"});
  int cam = scene.Add("Cam", typeId);
  scene[cam].routines = {{"ParamAnim", 0.0f}};
  scene[cam].properties = SceneWriter::Block([&p, typeId](DBLKWriter& w) {
    // A camera's own section has to come before the routine's in the block; the other type used
    // here writes none.
    if (typeId == TypeCamera) WriteCameraSection(w);
    w.WriteBool(true);  // run off screen
    w.WriteBool(p.loop);
    w.WriteFloat(p.fps);
    w.WriteBool(p.deleteAtEnd);
    // Message 1 is "Restart", the one that starts the tracks over.
    w.WriteMsg(1);
    // The first and last frame are an optional tail of the section. At 0 both are left out, while
    // a negative last frame is still written.
    if (p.lastFrame != 0) {
      w.WriteFloat(0.0f);
      w.WriteFloat(float(p.lastFrame));
    }
    w.WriteGroup();
  });
  if (chunk)
    scene[cam].propertyList =
        PropertyList(ParamTrackChunk(100, {{0, 0.5f}, {100, 1.5f}}, {{0, 0.0f}, {100, 100.0f}}));
  return scene;
}

class ParamAnimTest : public AnimSceneTest {
 protected:
  // Looked up anew on each call, since a test may have removed the routine or restored the game;
  // null when it is gone.
  ZGEOM_ParamAnim* Routine() { return RoutineOf<ZGEOM_ParamAnim>("Cam", "ParamAnim"); }
  ZCAMERA* Camera() { return dynamic_cast<ZCAMERA*>(Find("Cam")); }
  // The field of view of the track after the seconds of play, in radians as the camera keeps it.
  static float FovAfter(float seconds) { return 0.5f + seconds * 10.0f / 100.0f; }
};

struct KeepCase {
  const char* name;
  u32 typeId;
  bool chunk;
  float fps;
  bool keeps;
  // Text the log must contain; null skips the check.
  const char* line;
};

class ParamAnimKeepTest : public ParamAnimTest, public ::testing::WithParamInterface<KeepCase> {};

}  // namespace

TEST_P(ParamAnimKeepTest, OnlyACameraOrAPrimitiveWithAUsableChunkKeepsTheRoutine) {
  const KeepCase& row = GetParam();
  ParamProps props;
  props.fps = row.fps;
  Load(Scene(props, row.typeId, row.chunk));
  EXPECT_EQ(Routine() != nullptr, row.keeps) << log.text();
  if (row.line) {
    EXPECT_TRUE(log.Contains(row.line)) << log.text();
  }
}

// The last argument makes the row's name the end of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Owners, ParamAnimKeepTest,
                         ::testing::Values(KeepCase{"ACameraWithoutPrimitive", TypeCamera, true, 10.0f, true,
                                                    nullptr},
                                           KeepCase{"AnObjectWithoutPrimitive", TestTypeStdObj, true, 10.0f,
                                                    false, "Removing Paramanim - no prim"},
                                           KeepCase{"NoChunk", TypeCamera, false, 10.0f, false,
                                                    "ParamAnim Cam got no parameters chunk"},
                                           KeepCase{"NegativeSpeed", TypeCamera, true, -5.0f, false,
                                                    "ERROR: Cam - Create param anim failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct EndCase {
  const char* name;
  float fps;
  s32 lastFrame;
  bool deleteAtEnd;
  // Counted in ticks from the start of the tracks, not from loading.
  ZTime goneAfter;  // 0: never within the test
};

class ParamAnimEndTest : public ParamAnimTest, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(ParamAnimEndTest, TheLastFrameCutsTheTracksShortWhateverTheSpeed) {
  const EndCase& row = GetParam();
  ParamProps props;
  props.fps = row.fps;
  props.lastFrame = row.lastFrame;
  props.deleteAtEnd = row.deleteAtEnd;
  Load(Scene(props));
  FrameAt(1024);  // the tracks start here
  // For rows that never end, 20000 ticks is over 19 seconds. At 100 units a second the looping
  // track of 100 units has then run through many times.
  ZTime end = row.goneAfter ? row.goneAfter : 20000;
  FrameAt(1024 + end);
  ASSERT_NE(Camera(), nullptr);
  EXPECT_FALSE(Camera()->GetNode()->Has(ZBaseGeom::Inactive));
  // The end tick itself still belongs to the animation; the geom is deleted or switched off one
  // tick later.
  FrameAt(1024 + end + 1);
  if (!row.goneAfter) {
    EXPECT_NE(Routine(), nullptr);
  } else if (row.deleteAtEnd) {
    EXPECT_EQ(Find("Cam"), nullptr);
  } else {
    ASSERT_NE(Camera(), nullptr);
    EXPECT_TRUE(Camera()->GetNode()->Has(ZBaseGeom::Inactive));
  }
}

// Frame 50 ends after 2048 ticks, or 2 seconds, at either speed, so the last frame counts at 25 a
// second and not at the row's fps. A last frame of -10 acts like none.
INSTANTIATE_TEST_SUITE_P(Ends, ParamAnimEndTest,
                         ::testing::Values(EndCase{"SlowFrame50", 10.0f, 50, true, 2048},
                                           EndCase{"FastFrame50", 100.0f, 50, true, 2048},
                                           EndCase{"Deactivates", 10.0f, 50, false, 2048},
                                           EndCase{"NoLastFrame", 100.0f, 0, true, 0},
                                           EndCase{"NegativeLastFrame", 100.0f, -10, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamAnimTest, ANonLoopingTrackEndsWithItsData) {
  ParamProps props;
  // Looping is off and no last frame is set, so only the length of the data can end the tracks.
  props.loop = false;
  Load(Scene(props));
  FrameAt(1024);
  FrameAt(1024 + 10240);  // the 100 units at 10 per second
  ASSERT_NE(Camera(), nullptr);
  FrameAt(1024 + 10241);
  EXPECT_EQ(Find("Cam"), nullptr);
}

TEST_F(ParamAnimTest, ACameraTakesTheFieldOfViewAndItsControlTheControlValue) {
  Load(Scene({}));
  auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(Find("Cam")->CreateEvent("MainCameraControl", -1));
  ASSERT_NE(control, nullptr);
  FrameAt(1024);
  EXPECT_NEAR(Camera()->GetFov(), FovAfter(0.0f), 1e-5f);
  FrameAt(1024 + 2048);
  EXPECT_NEAR(Camera()->GetFov(), FovAfter(2.0f), 1e-5f);
  // Two seconds at 10 units a second reach unit 20, where the control track, rising by one per
  // unit, gives 20.
  EXPECT_EQ(control->GetControlParam(), 20);
}

TEST_F(ParamAnimTest, APauseOfThreeSecondsDelaysEveryLaterValueByThreeSeconds) {
  Load(Scene({}));
  FrameAt(1024);
  FrameAt(2048);
  Send(Find("Cam"), "Pause", 0);
  // This frame falls within the pause and must not count as play.
  FrameAt(2048 + 3072);
  Send(Find("Cam"), "UnPause", 0);
  // One second before the pause and 512 ticks after it make 1.5 seconds of play, so the field of
  // view is 0.65.
  FrameAt(2048 + 3072 + 512);
  EXPECT_NEAR(Camera()->GetFov(), FovAfter(1.5f), 1e-5f);
  // The start message starts over and switches the camera on again.
  Camera()->Deactivate();
  FrameAt(8000);
  Send(Find("Cam"), "Restart", 0);
  // No frame runs between the message and these checks, so handling the message must itself
  // activate the camera and set the first value.
  EXPECT_FALSE(Camera()->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_NEAR(Camera()->GetFov(), FovAfter(0.0f), 1e-5f);
}

TEST_F(ParamAnimTest, ASavedGameGoesOnWithTheTracks) {
  Load(Scene({}));
  FrameAt(1024);
  FrameAt(2048);
  SaveAndRestore(3072);
  FrameAt(3072);
  ASSERT_NE(Routine(), nullptr);
  // The start time is kept as it was, so the frame at 3072 lies 2048 ticks, or 2 seconds, into the
  // tracks.
  EXPECT_EQ(Routine()->GetStartTime(), 1024);
  EXPECT_NEAR(Camera()->GetFov(), FovAfter(2.0f), 1e-5f);
}
