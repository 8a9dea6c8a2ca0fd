// The base camera routine: the projection it takes from the scene's values, the control's messages,
// its saved state and the preferred room it gives the camera.
#include "engine/camera/zcamerabasecamera.h"

#include <gtest/gtest.h>

#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

// The player character's class, as the preferred room recognises it.
class TestPlayer : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
};

}  // namespace

// Registers TestPlayer under its name, so that Add can create one by that name, with the type id
// that marks a geom as a player.
ZGEOM_STANDIN_CLASSINFO(TestPlayer, "ZSTDOBJ", ZCAMERA_BaseCamera::PlayerTypeId, 0);

namespace {

class BaseCameraTest : public CameraTest {
 protected:
  // The routine is created on the camera by name, and the cast holds because "BaseCamera" names
  // this class. Init has not run yet, so a test can still prepare the camera and the scene.
  BaseCameraTest() {
    camera = AddCamera("follow");
    base = static_cast<ZCAMERA_BaseCamera*>(camera->CreateEvent("BaseCamera", 0));
  }
  u16 Msg(const char* name) { return database->RegisterMessageName(name, 0, ZSRC); }
  void Init() { camera->CallEvent(EVENT_INIT, 0, 0, nullptr); }
  CCom* Scene() { return database->GetSceneCom(); }
  // The main camera with its control, which tells the camera it is on.
  ZCAMERA_MainCameraControl* AddControl() {
    ZCAMERA* main = AddCamera("main");
    auto* control = static_cast<ZCAMERA_MainCameraControl*>(main->CreateEvent("MainCameraControl", 0));
    // The parameters lie in the order the control reads them: camera list, four list messages,
    // crosshair. Zeros throughout give a control with neither list nor crosshair, which is enough
    // to link it to the base camera.
    DBLKWriter writer(nullptr, 0);
    writer.WriteGeomRef(0);
    for (int i = 0; i < 4; ++i) writer.WriteMsg(0);
    writer.WriteGeomRef(0);
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    control->ReadProperties(&reader);
    // The reader works on the writer's block, so the block may be freed only after ReadProperties
    // has returned.
    EngineFree(writer.GetBlock());
    main->CallEvent(EVENT_INIT, 0, 0, nullptr);
    return control;
  }
  // The control travels as a typed record, because the routine takes no control from a bare
  // number. The record has to live until ReceiveMessage returns.
  void Activate(ZCAMERA_MainCameraControl* control) {
    ZMsgRecord<ZCAMERA_MainCameraControl> record(control);
    camera->ReceiveMessage(Msg("MainCameraControl_ActivateCamera"), record.Data(), nullptr);
  }

  ZCAMERA* camera;
  ZCAMERA_BaseCamera* base;
};

TEST_F(BaseCameraTest, TheProjectionComesFromTheScenesNamedValues) {
  // A mode other than 0 beforehand, so that the 0 expected below must come from Init.
  camera->SetLetterboxMode(4);
  s32 rgb[3] = {255, 128, 0};
  Scene()->SetIntArrayTyped("CameraBackColor", rgb, 3, COMTYPE_LONG);
  Scene()->SetFloatTyped("CameraNear", 12.0f, COMTYPE_FLOAT);
  Scene()->SetFloatTyped("CameraFar", 9000.0f, COMTYPE_FLOAT);
  Scene()->SetFloatTyped("CameraTargetLen", 250.0f, COMTYPE_FLOAT);
  Scene()->SetFloatTyped("CameraFOV", 90.0f, COMTYPE_FLOAT);
  Init();
  // The first number goes into the highest byte: 255, 128, 0 become 0xFF, 0x80, 0x00.
  EXPECT_EQ(camera->GetBackColor(), 0xFF8000u);
  EXPECT_FLOAT_EQ(camera->GetNear(), 12.0f);
  EXPECT_FLOAT_EQ(camera->GetFar(), 9000.0f);
  EXPECT_FLOAT_EQ(camera->GetTargetLength(), 250.0f);
  EXPECT_NEAR(camera->GetFov(), 90.0f * ZCAMERA::DegreesToRadians, 1e-6f);
  EXPECT_EQ(camera->GetLetterboxMode(), 0);
  EXPECT_FALSE(base->IsActive());
  EXPECT_FALSE(base->IsEnabled());
}

// Near distance and back colour get odd values first, so that a default written by Init would
// show. The field of view falls back to 67.4 degrees, about 1.176 radians.
TEST_F(BaseCameraTest, WithoutSceneValuesOnlyTheFieldOfViewIsSet) {
  camera->SetNear(7.0f);
  camera->SetBackColor(0x123456);
  Init();
  EXPECT_FLOAT_EQ(camera->GetNear(), 7.0f);
  EXPECT_EQ(camera->GetBackColor(), 0x123456u);
  EXPECT_NEAR(camera->GetFov(), 67.4f * ZCAMERA::DegreesToRadians, 1e-6f);
}

TEST_F(BaseCameraTest, TheControlsMessagesSwitchTheCameraAndTheLinkSurvivesASave) {
  Init();
  ZCAMERA_MainCameraControl* control = AddControl();
  Activate(control);
  EXPECT_TRUE(base->IsActive());
  EXPECT_EQ(base->GetControl(), control);
  camera->ReceiveMessage(Msg("EnableCamera"), 0, nullptr);
  EXPECT_TRUE(base->IsEnabled());
  camera->ReceiveMessage(Msg("MainCameraControl_DeactivateCamera"), 0, nullptr);
  EXPECT_FALSE(base->IsActive());
  EXPECT_EQ(base->GetControl(), control) << "switching off keeps the control";

  // Starts at a value that is not the answer, so that 0 proves the routine wrote through the
  // record.
  float quality = -1.0f;
  {
    ZMsgRecord<float> record(&quality);
    camera->ReceiveMessage(Msg("Camera_RequestQuality"), record.Data(), nullptr);
  }
  EXPECT_EQ(quality, 0.0f);
  // A number that is no record switches the camera on without a control.
  camera->ReceiveMessage(Msg("MainCameraControl_ActivateCamera"), 12345, nullptr);
  // The earlier link is dropped here, not kept, so the control is activated once more before
  // saving. The deactivation after it leaves a state of inactive, enabled and linked.
  EXPECT_EQ(base->GetControl(), nullptr);
  EXPECT_TRUE(base->IsActive());
  Activate(control);
  camera->ReceiveMessage(Msg("MainCameraControl_DeactivateCamera"), 0, nullptr);

  std::vector<u8> saved = SavedStateRecord(base);
  ASSERT_GE(saved.size(), 6u);
  // Two bytes come before the reference, which is stored low byte first: 0x34, 0x12, 0, 0 would be
  // 0x1234. It names the control's owner, the main camera, and loading gets from there back to the
  // control.
  u32 ref = u32(saved[2]) | u32(saved[3]) << 8 | u32(saved[4]) << 16 | u32(saved[5]) << 24;
  EXPECT_EQ(ref, Ref(control->GetOwner()));

  // Loads into a fresh routine on another camera, so that nothing left over in base can satisfy
  // the checks.
  auto* loaded = static_cast<ZCAMERA_BaseCamera*>(AddCamera("other")->CreateEvent("BaseCamera", 0));
  ASSERT_TRUE(LoadStateRecord(loaded, saved));
  EXPECT_FALSE(loaded->IsActive());
  EXPECT_TRUE(loaded->IsEnabled());
  EXPECT_EQ(loaded->GetControl(), control);
}

TEST_F(BaseCameraTest, ACameraWithoutControlSavesZeroAndLoadsWithoutOne) {
  Init();
  std::vector<u8> saved = SavedStateRecord(base);
  // Six bytes: the two in front and an empty four-byte reference.
  EXPECT_EQ(saved, (std::vector<u8>{0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(LoadStateRecord(base, saved));
  EXPECT_EQ(base->GetControl(), nullptr);
}

TEST_F(BaseCameraTest, ThePreferredRoomIsTheFirstRoomOfTheFollowedPlayersParent) {
  Init();
  ZROOM* hall = static_cast<ZROOM*>(Add("hall", "ZROOM"));
  ZGROUP* body = AddGroup("body");
  ZGEOM* player = Add("player", "TestPlayer", body);
  ZRoomList* rooms = store->RoomListAlloc();
  ASSERT_NE(rooms, nullptr);
  rooms->Push(hall, 1.0f);
  // The room list hangs on the parent's node and not on the player's, so finding the hall proves
  // that the parent is asked.
  body->GetNode()->SetRoomList(rooms);

  // Set in advance, so that a routine that leaves the room alone can be told from one that clears
  // it.
  camera->SetPreferredRoom(hall);
  base->UpdatePreferredRoom();
  EXPECT_EQ(camera->GetPreferredRoom(), hall) << "without a control nothing changes";

  ZCAMERA_MainCameraControl* control = AddControl();
  Activate(control);
  base->UpdatePreferredRoom();
  EXPECT_EQ(camera->GetPreferredRoom(), nullptr) << "the control follows nothing yet";

  u16 follow = Msg("CamFollowGeom");
  control->OnMessage(follow, Ref(player));
  ASSERT_EQ(control->GetFollowGeom(), Ref(player));
  base->UpdatePreferredRoom();
  EXPECT_EQ(camera->GetPreferredRoom(), hall);

  // Taken off the node before it is freed, so that the node does not keep a pointer to a freed
  // list.
  body->GetNode()->SetRoomList(nullptr);
  store->RoomListFree(rooms);
}

}  // namespace
