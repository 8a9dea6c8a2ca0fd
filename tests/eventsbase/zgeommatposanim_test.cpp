// The matrix-and-position animation routine in a loaded scene: the key chunk, its property layouts,
// relative placement, the ends of a non-looping animation, stopping and continuing, the wait for
// the view, frame queries, activation, the bounds hook and saved games.
#include "engine/eventsbase/zgeommatposanim.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/eventsbase/animscene.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// The defaults give a looping, relative animation that starts by itself, in the newest layout. Two
// fields choose the layout instead of a value: leadingRunOffScreen says whether the runOffScreen
// flag is written at all, and newer whether anything follows the message.
struct MatPosProps {
  bool leadingRunOffScreen = true;
  bool runOffScreen = true;
  bool loop = true;
  float fps = 30.0f;
  bool remove = true;
  bool removeEmptyParent = true;
  bool relative = true;
  bool newer = true;  // data written after the activation message
  bool deactivate = false;
  bool autoStart = true;
  float maxKeyDistance = 75.0f;
  bool expandBounds = false;
};

// The data carries no names, so the order here is the format. A value left out or added shifts all
// that follow it, which is why the optional parts are switched by whole flags. A camera's own
// section comes before the routine's.
std::vector<u8> Properties(const MatPosProps& p, bool camera) {
  return SceneWriter::Block([&p, camera](DBLKWriter& w) {
    if (camera) WriteCameraSection(w);
    if (p.leadingRunOffScreen) w.WriteBool(p.runOffScreen);
    w.WriteBool(p.loop);
    w.WriteFloat(p.fps);
    // Three doubles are always written as 0, since no test varies them, but they must stay to keep
    // the later values in place.
    for (int axis = 0; axis < 3; ++axis) w.WriteDouble(0.0);
    w.WriteBool(p.remove);
    w.WriteBool(p.removeEmptyParent);
    w.WriteBool(false);  // bGetMatPosAtInit
    w.WriteBool(p.relative);
    // Messages are stored by their number in the scene. Scene() registers "Activate" first, and so
    // it is number 1.
    w.WriteMsg(1);  // "Activate"
    // When this part is left out, deactivate, autoStart, maxKeyDistance and expandBounds have no
    // effect on the data, whatever the test set them to.
    if (p.newer) {
      w.WriteBool(p.deactivate);
      w.WriteBool(p.autoStart);
      w.WriteLong(0);
      w.WriteLong(0);
      w.WriteFloat(p.maxKeyDistance);
      w.WriteLong(p.expandBounds ? 1 : 0);
    }
    w.WriteGroup();
  });
}

// "Crate" at (5, 1, 0) with the routine and the keys (30 keys, (k, 2k, 0), unless given), or
// without keys; below a group "Cart" when asked, with a second child "Axle" when asked.
struct CrateScene {
  MatPosProps props;
  bool keys = true;
  u32 typeId = TestTypeStdObj;
  bool inCart = false;
  bool secondChild = false;
  std::vector<std::string> moreMessages;  // named in the scene after "Activate"
};

SceneWriter Scene(const CrateScene& c, const MatPosKeys& keys = StraightKeys(30)) {
  SceneWriter scene = SceneWithMessages({"Activate"});
  // The extra names are added after "Activate" so that its number 1, written into the properties,
  // stays right.
  for (const std::string& name : c.moreMessages) scene.AddMessage(name);
  // A parent of -1 puts the crate, and the axle if there is one, at the top of the scene instead
  // of in a group.
  int parent = c.inCart ? scene.Add("Cart", TestTypeGroup) : -1;
  int crate = scene.Add("Crate", c.typeId, parent);
  scene[crate].position = {5.0f, 1.0f, 0.0f};
  scene[crate].routines = {{"MatPosAnim", 0.0f}};
  // The camera section is written only for the camera type, as a plain geom's data starts directly
  // with the routine's values.
  scene[crate].properties = Properties(c.props, c.typeId == TypeCamera);
  if (c.keys) GiveKeys(scene, crate, keys);
  if (c.secondChild) scene.Add("Axle", TestTypeStdObj, parent);
  return scene;
}

// The straight keys relative to (5, 1, 0) at the frame.
ZVec3 OnLine(float frame) { return {5.0f + frame, 1.0f + 2.0f * frame, 0.0f}; }

// The frame a looping animation at 30 frames per second shows after the ticks.
float LoopFrame(ZTime ticks) { return std::fmod(float(ticks) * 30.0f / 1024.0f, 30.0f); }

class MatPosAnimTest : public AnimSceneTest {
 protected:
  // The crate is looked up at the top of the scene, so this does not serve scenes with a cart. It
  // gives null once the routine has removed itself.
  ZGEOM_MatPosAnim* Routine() { return RoutineOf<ZGEOM_MatPosAnim>("Crate", "MatPosAnim"); }
  // The frame that "MSG_GetMatPosFrameNr" gives, sent with a live answer cell.
  float FrameNumber() {
    // The start value is one the routine does not answer with. A message that goes unanswered
    // therefore shows as -999, apart from the -1 given while no frame is being shown.
    float cell = -999.0f;
    ZMsgRecord<float> record(&cell);
    Send(Find("Crate"), "MSG_GetMatPosFrameNr", record.Data());
    return cell;
  }
};

}  // namespace

TEST_F(MatPosAnimTest, AGeomWithoutKeysLosesTheRoutineAndStaysWhereItIs) {
  CrateScene c;
  c.keys = false;
  Load(Scene(c));
  EXPECT_EQ(Routine(), nullptr);
  EXPECT_TRUE(log.Contains("MatPos Anim Crate got no 'KEYS' chunk")) << log.text();
  FrameAt(700);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), {5.0f, 1.0f, 0.0f}));
}

namespace {

// The fields up to typeId choose how the data is written; the want fields are what the routine
// must report after loading it.
struct LayoutCase {
  const char* name;
  bool leading;
  bool runOffScreen;
  bool newer;
  bool autoStart;
  u32 typeId;
  bool wantRunOffScreen;
  bool wantRunning;
  float wantMaxKeyDistance;
};

class MatPosLayoutTest : public MatPosAnimTest, public ::testing::WithParamInterface<LayoutCase> {};

}  // namespace

TEST_P(MatPosLayoutTest, ReadsTheLayoutOfItsData) {
  const LayoutCase& row = GetParam();
  CrateScene c;
  c.props.leadingRunOffScreen = row.leading;
  c.props.runOffScreen = row.runOffScreen;
  // Looping is switched off against the default, so reading the wrong byte for it would show. With
  // a leading flag that is true, for instance, a reader that missed the flag would take it for
  // loop.
  c.props.loop = false;
  c.props.newer = row.newer;
  c.props.autoStart = row.autoStart;
  c.typeId = row.typeId;
  Load(Scene(c));
  ZGEOM_MatPosAnim* anim = Routine();
  ASSERT_NE(anim, nullptr) << log.text();
  EXPECT_FALSE(anim->GetLoop());
  EXPECT_FLOAT_EQ(anim->GetSpeed(), 30.0f);
  EXPECT_EQ(anim->GetRunOffScreen(), row.wantRunOffScreen);
  // Frames are updated only when the routine both runs off screen and is running; either one alone
  // is not enough.
  EXPECT_EQ(anim->UpdatesFrames(), row.wantRunOffScreen && row.wantRunning);
  EXPECT_EQ(anim->IsRunning(), row.wantRunning);
  EXPECT_FLOAT_EQ(anim->GetMaxKeyDistance(), row.wantMaxKeyDistance);
}

// Several rows set a value that the layout then leaves out. LoopThenSpeed has runOffScreen true
// but never writes it, so false is expected; EndsAfterTheMessage has autoStart false but still
// runs. The key distance counts only on a camera: 75 as written, 50 when the older data has none,
// and -1 on a plain geom even though 75 was written.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MatPosLayoutTest,
    ::testing::Values(
        LayoutCase{"LoopThenSpeed", false, true, true, true, TestTypeStdObj, false, true, -1.0f},
        LayoutCase{"LeadingRunOffScreen", true, true, true, true, TestTypeStdObj, true, true, -1.0f},
        // Without auto start the routine runs off screen from Init on.
        LayoutCase{"WithoutAutoStart", true, false, true, false, TestTypeStdObj, true, false, -1.0f},
        LayoutCase{"EndsAfterTheMessage", true, false, false, false, TestTypeStdObj, false, true, -1.0f},
        LayoutCase{"OnACamera", true, false, true, true, TypeCamera, false, true, 75.0f},
        LayoutCase{"OlderOnACamera", true, false, false, true, TypeCamera, false, true, 50.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatPosAnimTest, ARelativeAnimationStartsWhereItsGeomStoodTurnAndAll) {
  // The keys are turned a quarter about y; the geom stands unturned.
  MatPosKeys keys = StraightKeys(30);
  // All keys get the same turn, so relative to the first key there is no rotation left. The crate
  // must stay unturned, and its path must stay on the unturned line.
  for (ZQuat& rotation : keys.rotations) rotation = QuatAxisAngle({0, 1, 0}, MathHalfPi);
  Load(Scene({}, keys));
  EXPECT_TRUE(VecNear(PositionOf("Crate"), {5.0f, 1.0f, 0.0f}));
  FrameAt(0);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), {5.0f, 1.0f, 0.0f}));
  EXPECT_TRUE(MatNear(MatrixOf("Crate"), Identity3()));
  // At 30 frames per second and 1024 ticks to the second, 512 ticks are 15 frames, which puts the
  // crate at (20, 31, 0).
  FrameAt(512);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(15.0f), 1e-3f));
  EXPECT_TRUE(MatNear(MatrixOf("Crate"), Identity3()));
}

namespace {

// The first four flags set up the scene; the last three say what must be left of it after the end.
struct EndCase {
  const char* name;
  bool remove;
  bool removeEmptyParent;
  bool deactivate;
  bool secondChild;
  bool cartStays;
  bool crateStays;
  bool crateActive;
};

class MatPosEndTest : public MatPosAnimTest, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(MatPosEndTest, ANonLoopingAnimationEndsAsItsFlagsSay) {
  const EndCase& row = GetParam();
  CrateScene c;
  c.props.loop = false;
  c.props.remove = row.remove;
  c.props.removeEmptyParent = row.removeEmptyParent;
  c.props.deactivate = row.deactivate;
  c.inCart = true;
  c.secondChild = row.secondChild;
  Load(Scene(c));
  // The 30 frames last 1024 ticks. At 1000 the animation is at about frame 29.3, so nothing may
  // have gone yet; at 1100 it is past the end.
  FrameAt(1000);
  ASSERT_NE(Find("Cart\\Crate"), nullptr);
  FrameAt(1100);
  EXPECT_EQ(Find("Cart") != nullptr, row.cartStays);
  EXPECT_EQ(Find("Cart\\Crate") != nullptr, row.crateStays);
  if (row.secondChild) {
    EXPECT_NE(Find("Cart\\Axle"), nullptr);
  }
  // The remaining checks need the crate and its routine, which the removing rows no longer have.
  if (!row.crateStays) return;
  EXPECT_EQ(!Find("Cart\\Crate")->GetNode()->Has(ZBaseGeom::Inactive), row.crateActive);
  // A crate that stays is left on the last frame, 30, at (35, 61, 0), and not at the time of the
  // late tick.
  EXPECT_TRUE(VecNear(PositionOf("Cart\\Crate"), OnLine(30.0f), 1e-3f));
  auto* anim = RoutineOf<ZGEOM_MatPosAnim>("Cart\\Crate", "MatPosAnim");
  ASSERT_NE(anim, nullptr);
  // Deactivating the geom leaves the routine marked as running, while an end without removal or
  // deactivation stops it.
  EXPECT_EQ(anim->IsRunning(), row.deactivate);
}

// In the last two rows removeEmptyParent is true and the cart still stays, because the flag
// matters only when the crate itself is removed.
INSTANTIATE_TEST_SUITE_P(
    Ends, MatPosEndTest,
    ::testing::Values(EndCase{"TheOnlyChildTakesItsGroup", true, true, false, false, false, false, false},
                      EndCase{"ASiblingKeepsTheGroup", true, true, false, true, true, false, false},
                      EndCase{"WithoutEmptyParentOnlyTheGeomGoes", true, false, false, false, true, false,
                              false},
                      EndCase{"Deactivates", false, true, true, false, true, true, false},
                      EndCase{"Stops", false, true, false, false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatPosAnimTest, ASecondStopIsIgnoredAndContinuingStandsWhereAnUnstoppedAnimationWould) {
  Load(Scene({}));
  ZGEOM_MatPosAnim* anim = Routine();
  ASSERT_NE(anim, nullptr);
  FrameAt(2048);
  Send(Find("Crate"), "ContinueAnim", 0);  // nothing to continue
  EXPECT_TRUE(anim->IsRunning());
  Send(Find("Crate"), "StopAnim", 0);
  EXPECT_EQ(anim->GetStopTime(), 2048);
  EXPECT_FALSE(anim->IsRunning());
  FrameAt(2600);
  // If this second stop were taken, the stop time would move to 2600.
  Send(Find("Crate"), "StopAnim", 0);
  EXPECT_EQ(anim->GetStopTime(), 2048);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(LoopFrame(2048)), 1e-3f));
  FrameAt(3000);
  Send(Find("Crate"), "ContinueAnim", 0);
  EXPECT_TRUE(anim->IsRunning());
  FrameAt(3100);
  // The pause from 2048 to 3000 is not taken off the time. At 3100 ticks the animation has passed
  // about 90.8 frames, so it shows frame 0.8 of the loop, just as if it had never stopped.
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(LoopFrame(3100)), 1e-3f));
}

TEST_F(MatPosAnimTest, OffScreenThePlacementWaitsWhileTheClockRuns) {
  CrateScene c;
  c.props.runOffScreen = false;
  Load(Scene(c));
  FrameAt(512);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), {5.0f, 1.0f, 0.0f}));
  EXPECT_FLOAT_EQ(FrameNumber(), -1.0f);
  Send(Find("Crate"), "CAM_ENTERCAMERA", 0);
  FrameAt(1280);
  // The clock started at 0 and not on entering the view: 1280 ticks are 37.5 frames, so the crate
  // appears at frame 7.5, at (12.5, 16, 0).
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(LoopFrame(1280)), 1e-3f));
  EXPECT_FLOAT_EQ(FrameNumber(), LoopFrame(1280));
  Send(Find("Crate"), "CAM_LEAVECAMERA", 0);
  EXPECT_FLOAT_EQ(FrameNumber(), -1.0f);
  FrameAt(1500);
  // After leaving the view the crate stays where it was last placed, at the frame of tick 1280,
  // although time has gone on to 1500.
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(LoopFrame(1280)), 1e-3f));
}

TEST_F(MatPosAnimTest, TheFrameQueryAnswersOnlyALiveCell) {
  CrateScene c;
  c.props.autoStart = false;
  Load(Scene(c));
  EXPECT_FLOAT_EQ(FrameNumber(), -1.0f);  // not started
  FrameAt(1000);
  Send(Find("Crate"), "Activate", 0);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(0.0f), 1e-3f));
  // Frames count from the activation at 1000, so 512 ticks later this is frame 15 and not the
  // frame for tick 1512.
  FrameAt(1512);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(15.0f), 1e-3f));
  EXPECT_FLOAT_EQ(FrameNumber(), 15.0f);
  // A number sent under the name is no cell.
  float cell = 7.0f;
  // The bare address is sent without a record around it. The routine must not write through it, so
  // the cell keeps its 7.
  Send(Find("Crate"), "MSG_GetMatPosFrameNr", uword(&cell));
  EXPECT_FLOAT_EQ(cell, 7.0f);
  Send(Find("Crate"), "StopAnim", 0);
  EXPECT_FLOAT_EQ(FrameNumber(), -1.0f);  // stopped
}

TEST_F(MatPosAnimTest, ASceneWithMoreMessageNamesThanAGameUsesStillPlays) {
  CrateScene c;
  c.props.autoStart = false;
  // 960 names of 56 characters beside the routines' own: more names, and longer, than a game has.
  char name[64];
  for (int i = 0; i < 960; ++i) {
    snprintf(name, sizeof name, "Msg_LevelScript_Event_%04d_%s", i, std::string(29, 'n').c_str());
    c.moreMessages.push_back(name);
  }
  Load(Scene(c));
  EXPECT_GT(database->GetLastMessageNumber(), 960);
  EXPECT_FALSE(log.Contains("String alloc is full!"));
  EXPECT_FALSE(log.Contains("No room left in the string pool"));
  FrameAt(1000);
  Send(Find("Crate"), "Activate", 0);
  FrameAt(1512);
  // Playing at the right frame shows that "Activate" and the query are still matched to their own
  // numbers among all the added names.
  EXPECT_FLOAT_EQ(FrameNumber(), 15.0f);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(15.0f), 1e-3f));
}

TEST_F(MatPosAnimTest, TheBoundsHookGivesTheBoxTheAnimationSweepsOnlyWhenAsked) {
  for (bool expand : {false, true}) {
    SCOPED_TRACE(expand);
    CrateScene c;
    c.props.expandBounds = expand;
    Load(Scene(c));
    ZMat3 matrix = Identity3();
    // The values of -1 are marks: they must still be there when the hook was not asked to expand
    // the bounds.
    ZVec3 centre = {-1, -1, -1}, halfSize = {-1, -1, -1};
    // The hook answers through the addresses passed as plain numbers, so the variables have to
    // live across the call.
    Find("Crate")->NotifyEvents(uword(&matrix), uword(&centre), uword(&halfSize), 0);
    // The keys run from (0, 0, 0) to (30, 60, 0), taken relative to the first.
    EXPECT_TRUE(VecNear(centre, expand ? ZVec3{20.0f, 31.0f, 0.0f} : ZVec3{-1, -1, -1}, 1e-3f));
    // Half of the sweep (30, 60, 0) is (15, 30, 0). Added to the crate's place (5, 1, 0), it gives
    // the centre (20, 31, 0) checked above.
    EXPECT_TRUE(VecNear(halfSize, expand ? ZVec3{15.0f, 30.0f, 0.0f} : ZVec3{-1, -1, -1}, 1e-2f));
  }
}

TEST_F(MatPosAnimTest, ASavedGameLoadsOntoTheSamePlacement) {
  Load(Scene({}));
  FrameAt(700);
  ZVec3 before = PositionOf("Crate");
  SaveAndRestore(700);
  // The same tick is played again after loading, so the crate must stand at frame 20.5 as before.
  // Tick 900, frame 26.4, then shows that the start time was restored and the animation goes on
  // from there.
  FrameAt(700);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), before, 1e-3f));
  FrameAt(900);
  EXPECT_TRUE(VecNear(PositionOf("Crate"), OnLine(LoopFrame(900)), 1e-3f));
  // The routine is looked up after the restore, so the checks use the one that belongs to the
  // loaded scene.
  ZGEOM_MatPosAnim* anim = Routine();
  ASSERT_NE(anim, nullptr);
  EXPECT_FLOAT_EQ(anim->GetSpeed(), 30.0f);
  Send(Find("Crate"), "StopAnim", 0);  // the message names are known again
  EXPECT_FALSE(anim->IsRunning());
}
