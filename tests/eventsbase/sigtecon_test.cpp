// The sight control on a group "Sight" with two crosshair pictures: the pointer's movement and its
// clamp, the inverted mouse, the counted hide requests, the position query, the picture of the
// target's weapon, the placement in the world and on the screen, and the saved state.
#include "engine/eventsbase/sigtecon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zpicobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwindows.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zstdlib/mathexpect.h"

// Answers "MSG_GETTARGET" on the "CUI" geom with the target it is given.
class TargetAnswer : public ZRoutineBase {
 public:
  // The answer travels back through the record behind the data word, not through the return value.
  // If no record comes out of the word, nothing is written.
  int OnMessage(u16 message, uword data) override {
    if (message == EngineMessageId("MSG_GETTARGET"))
      if (s32* out = ZMsgRecord<s32>::From(data)) *out = s32(target);
    return 0;
  }
  u32 target = 0;
};
// The name given here is the one the weapon picture test passes to CreateEvent.
ZROUT_CLASSINFO(TargetAnswer, "TargetAnswer", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// The constructor puts this speed into the configuration, and Step is worked out from it, so the
// expected positions hold only while both use the same constant.
constexpr float Speed = 0.5f;
// One pointer unit moves the sight this far.
constexpr float Step = Speed * ZGROUP_SigteCon::PointerFactor;

class SigteConTest : public GeomTest {
 protected:
  // The configuration, the camera and the "MainCamera" variable are in place before a test calls
  // MakeSight, because the sight already looks for its camera while it is being set up. The 640 by
  // 480 projection is what the pixel position in the 2D test is worked out from.
  SigteConTest() : GeomTest(128, 65536) {
    configuration.SetMouseSpeed(Speed);
    system->InstallConfiguration(&configuration);
    camera = static_cast<ZCAMERA*>(Add("Camera", "ZCAMERA"));
    camera->SetupProjection(1.0f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
    database->GetSceneCom()->SetLongTyped("MainCamera", s32(Ref(camera)), COMTYPE_GEOMREF);
  }
  // The configuration is a member of the fixture and is destroyed after this body has run, so the
  // system has to let go of its address here.
  ~SigteConTest() override { system->InstallConfiguration(nullptr); }

  // The sight group of the class below the parent, its two pictures and its routine.
  ZGROUP_SigteCon* MakeSight(const char* className = "ZGROUP", ZGEOM* parent = nullptr) {
    // The group and both pictures come first, since the property block needs the ring's reference.
    // The pointers are kept in the fixture, so a later call replaces them.
    sight = Add("Sight", className, parent);
    dot = static_cast<ZPICOBJ*>(Add("Dot", "ZPICOBJ", sight));
    ring = Add("Ring", "ZSTDOBJ", sight);
    auto* routine = static_cast<ZGROUP_SigteCon*>(sight->CreateEvent("SigteCon", -1));
    Properties block;
    block.WriteGeomRef(0);
    block.WriteLong(7);
    block.WriteFloat(3.0f);
    // This reference is the default picture: after init the ring is shown and the dot is hidden.
    block.WriteGeomRef(Ref(ring));
    block.WriteGeomRef(0);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    routine->ReadProperties(&reader);
    // Init is sent last, when the pictures exist and the properties have been read. It also leads
    // to the warning about a missing camera, so a test without one must change "MainCamera" before
    // it calls MakeSight.
    sight->CallEvent(EVENT_INIT, 0, 0, nullptr);
    return routine;
  }
  void PointerAt(float x, float y, float z = 0.0f) {
    // The values go straight into the system's own pointer position. They are absolute: the sight
    // moves by the difference from the position it saw before, so repeating the same values moves
    // nothing.
    float* pointer = system->GetMousePosition();
    pointer[0] = x, pointer[1] = y, pointer[2] = z;
  }
  void Send(const char* message, uword data) {
    sight->ReceiveMessage(EngineMessageId(message), data, nullptr);
  }
  void Mode(s32 kind, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
    // The message carries the record by way of the scope's data word. Both are locals that live
    // until Send has returned, so the routine must be done with the record by then.
    ZSigteModeRecord record{kind, x, y, z};
    ZMsgRecord<ZSigteModeRecord> scope(&record);
    Send("SigteCon_CrossHairMode", scope.Data());
  }
  bool Hidden(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Hidden); }

  CConfiguration configuration;
  ZCAMERA* camera;
  ZGEOM* sight = nullptr;
  ZPICOBJ* dot = nullptr;
  ZGEOM* ring = nullptr;
};

TEST_F(SigteConTest, StartsFollowingWithTheDefaultPictureAndPublishesItself) {
  ZGROUP_SigteCon* routine = MakeSight();
  EXPECT_EQ(routine->GetMode(), ZGROUP_SigteCon::ModeFollow);
  EXPECT_EQ(routine->GetCurrentCrossHair(), Ref(ring));
  EXPECT_FALSE(Hidden(ring));
  EXPECT_TRUE(Hidden(dot));
  // The sight is published under two scene variables, and both hold the reference of the group,
  // not of a picture.
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("rSigte", &published);
  EXPECT_EQ(u32(published), Ref(sight));
  database->GetSceneCom()->GetLongValue("CrossHair", &published);
  EXPECT_EQ(u32(published), Ref(sight));
}

TEST_F(SigteConTest, PointerMovementPastTheScreenEdgeStopsAtHalf) {
  ZGROUP_SigteCon* routine = MakeSight();
  // Far more than the screen allows: unclamped, the sight would land at 100 and -100.
  PointerAt(100.0f / Step, -100.0f / Step);
  routine->OnFrameUpdate();
  EXPECT_FLOAT_EQ(routine->GetPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(routine->GetPosition().y, -0.5f);
  // Back from the edge at once: the movement past it is not kept.
  PointerAt(100.0f / Step - 0.1f / Step, -100.0f / Step);
  routine->OnFrameUpdate();
  // The pointer went back by 0.1 / Step, so the sight goes from 0.5 to 0.4. Had the movement past
  // the edge been stored, it would still stand at 0.5. The tolerance is wide because the step is a
  // thousandth of the two values subtracted, which costs digits.
  EXPECT_NEAR(routine->GetPosition().x, 0.4f, 1e-3f);
}

// The expected position is given in pointer units and multiplied by Step in the test. The
// movements have to stay short of the clamp at 0.5, or the product would no longer match.
struct InvertCase {
  bool invert;
  ZVec3 expected;
};

class SigteConInvertTest : public SigteConTest, public ::testing::WithParamInterface<InvertCase> {};

TEST_P(SigteConInvertTest, PointerMovementMovesTheSight) {
  configuration.SetInvertMouse(GetParam().invert);
  ZGROUP_SigteCon* routine = MakeSight();
  // Down the screen is +y.
  PointerAt(10.0f, 20.0f, 30.0f);
  routine->OnFrameUpdate();
  EXPECT_TRUE(VecNear(routine->GetPosition(), GetParam().expected * Step));
}

// Inverting turns y round and drops z as well: the pointer at (10, 20, 30) gives (10, -20, 0)
// times Step instead of (10, 20, 30) times Step.
INSTANTIATE_TEST_SUITE_P(Mouse, SigteConInvertTest,
                         ::testing::Values(InvertCase{false, {10.0f, 20.0f, 30.0f}},
                                           InvertCase{true, {10.0f, -20.0f, 0.0f}}));

TEST_F(SigteConTest, TwoHidesNeedTwoUnhidesAndASuspendedSightStaysHidden) {
  ZGROUP_SigteCon* routine = MakeSight();
  // A mode other than the starting one, so that the return to it after the last unhide can be told
  // from a reset to the default.
  Mode(ZGROUP_SigteCon::ModeCentred);
  Mode(ZGROUP_SigteCon::ModeHide);
  Mode(ZGROUP_SigteCon::ModeHide);
  EXPECT_TRUE(Hidden(sight));
  EXPECT_TRUE(sight->GetNode()->Has(ZBaseGeom::Inactive));
  Mode(ZGROUP_SigteCon::ModeUnhide);
  // One of the two hides is still open, so the mode reads as unhide while the group stays hidden.
  // The second unhide brings the count to 0 and the centred mode back.
  EXPECT_EQ(routine->GetMode(), ZGROUP_SigteCon::ModeUnhide);
  EXPECT_TRUE(Hidden(sight));
  Mode(ZGROUP_SigteCon::ModeUnhide);
  EXPECT_EQ(routine->GetMode(), ZGROUP_SigteCon::ModeCentred);
  EXPECT_EQ(routine->GetHideCount(), 0);
  EXPECT_FALSE(Hidden(sight));
  EXPECT_FALSE(sight->GetNode()->Has(ZBaseGeom::Inactive));

  // Data 1 suspends the sight and data 0 resumes it.
  Send("MSG_SUSPEND", 1);
  EXPECT_FALSE(routine->IsEnabled());
  // This pair cancels itself out, so what keeps the sight hidden afterwards is the suspension
  // alone. With no hide left open, resuming shows it at once.
  Mode(ZGROUP_SigteCon::ModeHide);
  Mode(ZGROUP_SigteCon::ModeUnhide);
  EXPECT_TRUE(Hidden(sight));
  Send("MSG_SUSPEND", 0);
  EXPECT_FALSE(Hidden(sight));
}

TEST_F(SigteConTest, TheCentredModeAnswersTheScreenCentre) {
  ZGROUP_SigteCon* routine = MakeSight();
  // The sight is first moved off the centre, so the zeros below cannot be its starting position.
  // The record starts at 9 for the same reason: the zeros have to come from the answer.
  PointerAt(50.0f, 50.0f);
  routine->OnFrameUpdate();
  Mode(ZGROUP_SigteCon::ModeCentred);
  routine->OnFrameUpdate();
  ZSigtePos2D pos{9.0f, 9.0f};
  ZMsgRecord<ZSigtePos2D> scope(&pos);
  Send("GETCROSSHAIRPOS2D", scope.Data());
  EXPECT_EQ(pos.x, 0.0f);
  EXPECT_EQ(pos.y, 0.0f);
}

TEST_F(SigteConTest, TheFixedModeHoldsItsPositionAndANonFiniteOneIsIgnored) {
  ZGROUP_SigteCon* routine = MakeSight();
  Mode(ZGROUP_SigteCon::ModeFixed, 0.25f, -0.125f, 0.0f);
  // A non-finite coordinate voids the whole message, its mode included: the request for the
  // centred mode carries an infinity, and the sight stays in the fixed mode at the old position.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mode(ZGROUP_SigteCon::ModeFixed, nan, 0.0f, 0.0f);
  Mode(ZGROUP_SigteCon::ModeCentred, 0.0f, std::numeric_limits<float>::infinity(), 0.0f);
  PointerAt(80.0f, 80.0f);
  routine->OnFrameUpdate();
  EXPECT_EQ(routine->GetMode(), ZGROUP_SigteCon::ModeFixed);
  EXPECT_TRUE(VecNear(routine->GetPosition(), {0.25f, -0.125f, 0.0f}));
}

TEST_F(SigteConTest, ATargetHoldingAWeaponShowsItsTemplatesPointerPictureScaled) {
  ZGROUP_SigteCon* routine = MakeSight();
  ZGEOM* cui = Add("CUI", "ZSTDOBJ");
  auto* answer = static_cast<TargetAnswer*>(cui->CreateEvent("TargetAnswer", 0));
  // The sight finds the geom to ask for a target through this scene variable.
  database->GetSceneCom()->SetLongTyped("CUI", s32(Ref(cui)), COMTYPE_GEOMREF);
  auto* pistol = static_cast<ZItemTemplate*>(Add("Pistol", "ZItemTemplate"));
  pistol->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  Properties block;
  block.WriteGroup();
  block.WriteLong(IH_ONEHANDED);
  block.WriteLong(ITEMSIZE_SMALL);
  block.WriteGeomRef(0);
  // The second of the three references is the picture the sight takes over for this weapon.
  block.WriteGeomRef(Ref(dot));
  block.WriteGeomRef(0);
  block.WriteGroup();
  DBLK data = block.Read();
  pistol->ReadProperties(&data);
  auto* guard = static_cast<ZLNKWHANDS*>(Add("Guard", "ZLNKWHANDS"));
  // The answer can be swapped between frames, because the sight asks for its target again in its
  // frame update.
  answer->target = Ref(guard);

  // A character with empty hands shows the default picture.
  routine->OnFrameUpdate();
  EXPECT_EQ(routine->GetCurrentCrossHair(), Ref(ring));

  ZItem* item = pistol->CreateItem(root, ZItemTemplate::ItemTag);
  ASSERT_NE(item, nullptr);
  // From here the chain is complete: the CUI geom names the guard, the guard's first hand names
  // the item, and the item leads to the template and its picture, the dot.
  guard->SetFirstHandRef(Ref(item));
  routine->OnFrameUpdate();
  EXPECT_EQ(routine->GetCurrentCrossHair(), Ref(dot));
  EXPECT_FALSE(Hidden(dot));
  EXPECT_TRUE(Hidden(ring));
  EXPECT_TRUE(VecNear(dot->GetScale(), {0.015f, 0.015f, 0.015f}));

  // A target that is no character leaves the picture as it is.
  answer->target = Ref(cui);
  routine->OnFrameUpdate();
  EXPECT_EQ(routine->GetCurrentCrossHair(), Ref(dot));
}

TEST_F(SigteConTest, A3DSightStandsOnTheViewRayInFrontOfTheCamera) {
  camera->SetPos({5.0f, 0.0f, 0.0f});
  ZGROUP_SigteCon* routine = MakeSight();
  routine->OnFrameUpdate();
  ZMat3 mat;
  ZVec3 pos;
  sight->GetWorldMatPos(&mat, &pos);
  // The sight stands at the screen centre, so its ray runs along z from the camera's x of 5. The
  // distance is the factor divided by the field of view: half the view puts the sight twice as far
  // away.
  EXPECT_TRUE(VecNear(pos, {5.0f, 0.0f, ZGROUP_SigteCon::WorldDistanceFactor / camera->GetFov()}, 1e-3f));
}

TEST_F(SigteConTest, A2DSightIsPlacedInPixelsOfTheWindowSystemsCamera) {
  auto* windows = static_cast<ZWINDOWS*>(Add("Windows", "ZWINDOWS"));
  Properties block;
  block.WriteGroup();
  block.WriteGeomRef(Ref(camera));
  block.WriteGeomRef(0);
  block.WriteGeomRef(0);
  block.WriteLong(1);
  block.WriteGroup();
  DBLK data = block.Read();
  windows->ReadProperties(&data);
  // The window group class below the window system makes this a 2D sight, placed in pixels rather
  // than in the world.
  ZGROUP_SigteCon* routine = MakeSight("ZWINGROUP", windows);
  Mode(ZGROUP_SigteCon::ModeFixed, 0.25f, -0.25f, 0.0f);
  routine->OnFrameUpdate();
  // The centre is position 0, so half a screen is added before scaling: (0.25 + 0.5) x 640 = 480
  // and (-0.25 + 0.5) x 480 = 120.
  EXPECT_TRUE(VecNear(sight->GetNode()->GetPos(), {480.0f, 120.0f, 0.0f}));
}

TEST_F(SigteConTest, WithoutACameraItWarnsAndTheFrameDoesNothing) {
  // This replaces the camera the fixture published, and has to happen before the sight is made.
  database->GetSceneCom()->SetLongTyped("MainCamera", 0, COMTYPE_GEOMREF);
  ZGROUP_SigteCon* routine = MakeSight();
  EXPECT_TRUE(log.Contains("WARNING: SigteCon needs Camera"));
  PointerAt(30.0f, 30.0f);
  routine->OnFrameUpdate();
  EXPECT_TRUE(VecNear(routine->GetPosition(), {}));
}

std::vector<u8> SavedState(ZGROUP_SigteCon* routine) {
  return SavedStateRecord(routine, SAVEBUFFER_GEOMSDATA);
}

TEST_F(SigteConTest, TheStateLoadsAndSavesTheSameBytes) {
  ZGROUP_SigteCon* routine = MakeSight();
  PointerAt(40.0f, -20.0f, 5.0f);
  routine->OnFrameUpdate();
  // The fixed mode followed by a hide leaves a mode, a position and a hide count that differ from
  // those of a new routine, so the comparison below has something to find.
  Mode(ZGROUP_SigteCon::ModeFixed, 0.1f, 0.2f, 0.3f);
  Mode(ZGROUP_SigteCon::ModeHide);
  std::vector<u8> bytes = SavedState(routine);
  // 4 + 1 + 4 + 4 + 4 + 4 + 3 x 12 + 4 x 4 + 1 + 4 + 4.
  EXPECT_EQ(bytes.size(), 82u);

  ZGEOM* other = Add("Other", "ZGROUP");
  // The second routine gets neither properties nor an init event, so what it reports afterwards
  // comes from the loaded record.
  auto* restored = static_cast<ZGROUP_SigteCon*>(other->CreateEvent("SigteCon", -1));
  ASSERT_TRUE(LoadStateRecord(restored, bytes, SAVEBUFFER_GEOMSDATA));
  EXPECT_EQ(restored->GetMode(), ZGROUP_SigteCon::ModeHide);
  EXPECT_EQ(restored->GetHideCount(), 1);
  EXPECT_TRUE(VecNear(restored->GetPosition(), routine->GetPosition()));
  // Saving again also covers the fields that have no check of their own above.
  EXPECT_EQ(SavedState(restored), bytes);
}

}  // namespace
