/*
 * Links one camera to the main camera control that switches it on. Messages registered by name are
 * matched by number in OnMessage and end up as the active and enabled bytes and the stored
 * control. Initialisation pushes the scene's values into the owner camera, while loading restores
 * the bytes and finds the control again through its geom's reference. Subclasses supply the points
 * and the quality, and UpdatePreferredRoom combines those points with the control's followed geom
 * to pick a room. Numbers must be registered before a message can match, so both OnInit and
 * LoadState register them.
 */
#include "engine/camera/zcamerabasecamera.h"

#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

ZROUT_CLASSINFO(ZCAMERA_BaseCamera, "BaseCamera", "ZCAMERA", 1001, 0x25);

namespace {

// The order must follow the Message enum, because RegisterMessages stores the number of entry i in
// m_messages[i]. The static_assert there compares only the counts, so two swapped names would
// compile and mix up their handlers.
const char* const MessageNames[] = {
    "Camera_RequestQuality",
    "Camera_SendQuality",
    "MainCameraControl_ActivateCamera",
    "MainCameraControl_DeactivateCamera",
    "EnableCamera",
    "DisableCamera",
    "Camera_Add",
    "Camera_Remove",
    "MSG_RESETCAMTOBESTPOS",
};

// The segment query between eye and target: collision kind 2, no class mask, any surface, static
// geoms only.
constexpr int EyeLineKind = 2;
constexpr u32 EyeLineClassMask = 0;
constexpr s32 EyeLineSurface = -1;

const char ControlName[] = "MainCameraControl";

ZROOM* AsRoom(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZROOM) ? static_cast<ZROOM*>(geom) : nullptr;
}

}  // namespace

ZCAMERA* ZCAMERA_BaseCamera::GetCamera() const { return GetOwnerAs<ZCAMERA>(); }

// The stored address is only compared with the event the geom carries now, not dereferenced, so a
// control that has gone gives null instead of a stale pointer.
ZCAMERA_MainCameraControl* ZCAMERA_BaseCamera::GetControl() const {
  if (!m_control || !ZGEOM::RefAlive(m_controlGeomRef)) return nullptr;
  ZGEOM* geom = ZGEOM::GeomOf(m_controlGeomRef);
  return geom && geom->FindEvent(ControlName) == m_control ? m_control : nullptr;
}

// A non-null control must still be alive here, since its owner is asked for the reference that
// GetControl later checks.
void ZCAMERA_BaseCamera::SetControl(ZCAMERA_MainCameraControl* control) {
  m_control = control;
  m_controlGeomRef = control ? ZGEOM::RefOf(control->GetOwner()) : 0;
}

void ZCAMERA_BaseCamera::RegisterMessages() {
  static_assert(sizeof MessageNames / sizeof MessageNames[0] == MessageCount);
  ZEngineDataBase* database = EngineDataBase();
  // Without a database each number becomes 0, which OnMessage refuses, so no handler runs by
  // accident.
  for (int i = 0; i < MessageCount; ++i)
    m_messages[i] = database ? database->RegisterMessageName(MessageNames[i], 0, __FILE__, __LINE__) : 0;
}

void ZCAMERA_BaseCamera::OnInit() {
  SetControl(nullptr);
  RegisterMessages();
  ZCAMERA* camera = GetCamera();
  if (camera) camera->SetLetterboxMode(0);
  m_active = 0;
  m_enabled = 0;
  if (camera) ApplySceneProjection(camera);
}

void ZCAMERA_BaseCamera::ApplySceneProjection(ZCAMERA* camera) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  CCom* values = database->GetSceneCom();
  // Near, far, target length and back colour are set only when the scene has them; otherwise the
  // camera keeps its own.
  float value = 0.0f;
  if (values->GetFloatValue("CameraNear", &value)) camera->SetNear(value);
  if (values->GetFloatValue("CameraFar", &value)) camera->SetFar(value);
  if (values->GetFloatValue("CameraTargetLen", &value)) camera->SetTargetLength(value);
  s32 rgb[3] = {};
  // Packs the three numbers as 0xRRGGBB: 255, 128, 0 gives 16711680 + 32768 + 0 = 0xFF8000. Each
  // must lie in 0 to 255, or it carries into its neighbour.
  if (values->GetLongs("CameraBackColor", rgb, 3))
    camera->SetBackColor(u32(rgb[0] * 65536 + rgb[1] * 256 + rgb[2]));
  // Unlike the settings above, the field of view is written even when the scene lacks it, using
  // the default.
  camera->SetFov(values->GetFloatValue("CameraFOV", &value) ? value : DefaultFovDegrees);
}

int ZCAMERA_BaseCamera::OnMessage(u16 message, uword data) {
  // 0 is also the number of an unregistered name, so without this test message 0 would match the
  // first such entry.
  if (message == 0) return 0;
  if (message == m_messages[MsgRequestQuality]) {
    if (float* answer = ZMsgRecord<float>::From(data)) *answer = GetQuality();
  } else if (message == m_messages[MsgActivateCamera]) {
    // When the data yields no control the camera still becomes active, but GetControl stays null
    // and UpdatePreferredRoom does nothing.
    OnActivateCamera(ZMsgRecord<ZCAMERA_MainCameraControl>::From(data));
  } else if (message == m_messages[MsgDeactivateCamera]) {
    OnDeactivateCamera();
  } else if (message == m_messages[MsgEnableCamera]) {
    SetEnabled(true);
  } else if (message == m_messages[MsgDisableCamera]) {
    SetEnabled(false);
  } else if (message == m_messages[MsgResetToBestPosition]) {
    ResetToBestPosition();
  }
  return 0;
}

void ZCAMERA_BaseCamera::OnActivateCamera(ZCAMERA_MainCameraControl* control) {
  m_active = 1;
  SetControl(control);
}

void ZCAMERA_BaseCamera::GetFocusPoint(ZVec3* out) {
  (void)out;
  // A subclass whose UsesFollowGeomRooms returns false must override all three point methods,
  // because RoomBetweenEyeAndTarget calls each of them.
  Z_FAIL("a camera behaviour gives its focus point");
}

void ZCAMERA_BaseCamera::GetTargetPoint(ZVec3* out) {
  (void)out;
  Z_FAIL("a camera behaviour gives its target point");
}

void ZCAMERA_BaseCamera::GetEyePoint(ZVec3* out) {
  (void)out;
  Z_FAIL("a camera behaviour gives its eye point");
}

bool ZCAMERA_BaseCamera::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  ZCAMERA_MainCameraControl* control = GetControl();
  // LoadState must read the same fields in the same order and widths.
  writer->Write(m_active)->Write(m_enabled);
  writer->Write(s32(control ? ZGEOM::RefOf(control->GetOwner()) : 0));
  return true;
}

bool ZCAMERA_BaseCamera::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The numbers are not part of the saved state, so they are looked up again by name.
  RegisterMessages();
  s32 ref = 0;
  reader->Read(&m_active);
  reader->Read(&m_enabled);
  reader->Read(&ref);
  ZGEOM* geom = ref ? ZGEOM::GeomOf(u32(ref)) : nullptr;
  // The pointer is rebuilt from the geom's event; a missing geom, a missing event or one of
  // another type leaves the camera without a control.
  SetControl(geom ? dynamic_cast<ZCAMERA_MainCameraControl*>(geom->FindEvent(ControlName)) : nullptr);
  return true;
}

// The preferred room ----------------------------------------------------------------------------

ZROOM* ZCAMERA_BaseCamera::FirstRoomOfParent(ZGEOM* player) {
  ZGEOM* parent = player->GetParent();
  ZRoomList* rooms = parent && parent->GetNode() ? parent->GetNode()->GetRoomList() : nullptr;
  return rooms && rooms->count > 0 ? rooms->rooms[0] : nullptr;
}

ZROOM* ZCAMERA_BaseCamera::RoomBetweenEyeAndTarget() {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return nullptr;
  ZVec3 target = {0.0f, 0.0f, 0.0f}, eye = {0.0f, 0.0f, 0.0f};
  GetFocusPoint(&target);
  // Writes to the same variable as the call before, so an override receives the focus point and
  // whatever it leaves there is the end of the segment.
  GetTargetPoint(&target);
  GetEyePoint(&eye);
  ZCollisionBoxHit hit;
  // The segment is given as a start and a displacement, not two end points: eye (0, 0, 5) and
  // target (0, 0, 1) pass (0, 0, -4).
  if (!collision->CollideSegment(&hit, EyeLineKind, eye, target - eye, EyeLineClassMask, EyeLineSurface, true,
                                 false))
    return nullptr;
  auto* standIn = dynamic_cast<ZGeomStandIn*>(hit.node ? hit.node->GetOwner() : nullptr);
  ZGEOM* stoodFor = standIn ? standIn->GetStoodFor() : nullptr;
  u32 ref = stoodFor ? ZGEOM::RefOf(stoodFor) : 0;
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* node = ref && database ? database->NodeFromRef(ref) : nullptr;
  return node ? AsRoom(node->GetParentGeom()) : nullptr;
}

void ZCAMERA_BaseCamera::UpdatePreferredRoom() {
  // Subclasses call this only while a control has them switched on; without one there is nothing
  // to follow.
  ZCAMERA_MainCameraControl* control = GetControl();
  ZCAMERA* camera = GetCamera();
  if (!control || !camera) return;
  ZGEOM* followed = ZGEOM::GeomOf(control->GetFollowGeom());
  ZROOM* room = nullptr;
  if (followed && followed->IsKindOf(PlayerTypeId)) {
    // The parent's rooms remain the fallback when the segment finds no room.
    if (!UsesFollowGeomRooms()) room = RoomBetweenEyeAndTarget();
    if (!room) room = FirstRoomOfParent(followed);
  }
  // Also runs with null, so a room chosen on an earlier update does not linger once the followed
  // geom is not the player.
  camera->SetPreferredRoom(room);
}
