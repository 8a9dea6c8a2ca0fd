// The main camera control: parameters, scene settings, camera selection, the per-frame copy into the
// main camera, messages and the saved state. The free camera: engine/camera/zcamerafreecamera.cpp.
#include "engine/camera/zcameramaincameracontrol.h"

#include <cstring>

#include "engine/camera/zlistsortcameracontrols.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZCAMERA_MainCameraControl, "MainCameraControl", "ZCAMERA", 10001, 0x137);

namespace {

// A selected camera whose name ends in this shows its own back colour.
const char OverrideBackColourSuffix[] = "_OverrideBackCol";
// Leaves out the terminating zero: 17 bytes of array, 16 characters to compare.
constexpr size_t OverrideSuffixLength = sizeof OverrideBackColourSuffix - 1;

// The table is handed over as a bare pointer without a count, so the entry with the null name
// marks its end. ActionFired looks actions up by these names, so a renamed entry must be renamed
// in its callers too.
const ZInputActionDesc CameraActions[] = {
    {"ToggleFreeCam", ACTIVATION_TAP, "K_K", "0", nullptr, nullptr, 0},
    {"ToggleGates", ACTIVATION_TAP, "K_Y", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The camera library's default actions.
class CameraActionProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return CameraActions; }
  bool StartsEnabled() override { return true; }
};

// One receiver serves all the controls, and its address is the key by which the action map is
// found again.
CameraActionProvider g_cameraActions;

// An id of 0 means the message was not registered or not set in the properties; it must not match,
// or message 0 would trigger the first such handler.
bool IsMessage(u16 message, u16 id) { return id != 0 && message == id; }

// A scene value; 0 when the scene lacks it.
float SceneFloat(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  // Callers cannot tell a missing value from a stored 0, which is why the fog code treats 0 as
  // missing.
  float value = 0.0f;
  if (database) database->GetSceneCom()->GetFloatValue(name, &value);
  return value;
}

s32 SceneInt(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 value = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &value);
  return value;
}

// Compares only the tail of the name, ignoring case. "Door_OverrideBackCol" has 20 characters, so
// the comparison starts at index 4; the length test keeps shorter names from being read before
// their start.
bool HasOverrideName(const ZGEOM* camera) {
  const char* name = camera->GetShownName();
  size_t length = strlen(name);
  return length >= OverrideSuffixLength &&
         StrCmpNoCase(name + length - OverrideSuffixLength, OverrideBackColourSuffix) == 0;
}

}  // namespace

// Null when the owner is not a camera, so callers test the result before use.
ZCAMERA* ZCAMERA_MainCameraControl::MainCamera() const { return dynamic_cast<ZCAMERA*>(GetOwner()); }

// Parameters and set-up --------------------------------------------------------------------------------

void ZCAMERA_MainCameraControl::ReadProperties(DBREAD* reader) {
  // The reads consume the stored properties in sequence, so their order and widths are part of the
  // data format.
  m_cameraList = u32(reader->GetInt());
  for (u16& message : m_listMessages) message = reader->GetWord();
  m_crossHairGeom = u32(reader->GetInt());
}

void ZCAMERA_MainCameraControl::CopyFrom(ZEventBase* other) {
  // Copies just what ReadProperties reads; the run-time state stays as it is, and an event of
  // another type is ignored.
  auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(other);
  if (!control) return;
  m_cameraList = control->m_cameraList;
  memcpy(m_listMessages, control->m_listMessages, sizeof m_listMessages);
  m_crossHairGeom = control->m_crossHairGeom;
}

void ZCAMERA_MainCameraControl::OnInit() {
  float fogBegin = SceneFloat("CameraFogBegin"), fogFull = SceneFloat("CameraFogFull");
  // Here each limit falls back to its default separately, whereas RefreshFogFromScene does so only
  // when both are 0. With begin 0 and full 500 this gives the default begin and 500; the refresh
  // in OnStart then sets 0 and 500.
  if (fogBegin == 0.0f) fogBegin = DefaultFogBegin;
  if (fogFull == 0.0f) fogFull = DefaultFogFull;
  s32 rgb[3] = {};
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->GetLongs("CameraBackColor", rgb, 3);
  // Packed as 0xRRGGBB: 16, 32, 48 becomes 0x102030. The value is kept because
  // TakeBackColourAndFog returns to it for each shown camera without the override suffix.
  m_sceneBackColour = u32(rgb[0] * 65536 + rgb[1] * 256 + rgb[2]);
  if (ZCAMERA* main = MainCamera()) {
    // Near, far, field of view and fog hold only until a camera is shown; FollowCamera then
    // replaces them every frame.
    main->SetNear(SceneFloat("CameraNear"));
    main->SetFar(SceneFloat("CameraFar"));
    main->SetBackColor(m_sceneBackColour);
    main->SetTargetLength(SceneFloat("CameraTargetLen"));
    main->SetFov(MainFovDegrees);
    main->SetFog(fogBegin, fogFull);
  }
  m_switchValue = m_secondValue = 0;
  m_currentCamera = 0;
  m_gatesToggle = 0;
  // A geom given in the properties wins. The scene value fills in only for 0, and OnStart tries a
  // second name if that is still 0.
  if (m_crossHairGeom == 0) m_crossHairGeom = u32(SceneInt("CrossHair"));
  RegisterMessageNames();
  m_listRoutine = nullptr;
  m_followGeom = 0;
  m_freeCamera = 0;
  ActivateActionMap();
  ReadDrawDistance();
}

// The ids are kept in members so that OnMessage compares numbers, not strings. They are not saved,
// so LoadState calls this again.
void ZCAMERA_MainCameraControl::RegisterMessageNames() {
  m_msgActivateCamera = EngineMessageId("MainCameraControl_ActivateCamera");
  m_msgDeactivateCamera = EngineMessageId("MainCameraControl_DeactivateCamera");
  m_msgCrossHairMode = EngineMessageId("SigteCon_CrossHairMode");
  m_msgCamFollowGeom = EngineMessageId("CamFollowGeom");
  m_msgUpdateCrossHair = EngineMessageId("MSG_UPDATECROSSHAIR");
  m_msgCameraPlaneStart = EngineMessageId("MSG_CAMERAPLANESTART");
  m_msgCameraPlaneEnd = EngineMessageId("MSG_CAMERAPLANEEND");
  m_msgGetFollowGeom = EngineMessageId("MainCameraControl_GetFollowGeom");
  m_msgAddForceCamera = EngineMessageId("MainCameraControl_AddForceCamera");
  m_msgRemoveForceCamera = EngineMessageId("MainCameraControl_RemoveForceCamera");
  m_msgResetCamToBestPos = EngineMessageId("MSG_RESETCAMTOBESTPOS");
  m_msgUpdateConfiguration = EngineMessageId("UpdateConfiguration");
  m_msgOutOfCutSequence = EngineMessageId("MSG_LNKOBJOUTOFCUTSEQ");
}

void ZCAMERA_MainCameraControl::ActivateActionMap() {
  ZInputActions* actions = EngineInputActions();
  // LoadState can call this after OnInit already has. The flag keeps the map from being added
  // twice, as DeactivateActionMap releases it once.
  if (!actions || m_holdsActionMap) return;
  actions->AddActionMap(&g_cameraActions, ActionMapName);
  m_holdsActionMap = true;
}

void ZCAMERA_MainCameraControl::DeactivateActionMap() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_holdsActionMap)
    actions->ReleaseActionMap(actions->FindActionMapByReceiver(&g_cameraActions));
  // Cleared even when the input system is gone, so a later activation can add the map again.
  m_holdsActionMap = false;
}

bool ZCAMERA_MainCameraControl::ActionFired(const char* name) {
  // Without an input system or an added map the action simply counts as not fired.
  ZInputActions* actions = EngineInputActions();
  ZActionMap* map = actions ? actions->FindActionMapByReceiver(&g_cameraActions) : nullptr;
  return map && actions->IsActive(map->FindAction(name));
}

void ZCAMERA_MainCameraControl::ReadDrawDistance() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  // Factor on the far distance in FollowCamera; without a configuration or a stored option, 1
  // leaves it unchanged.
  m_drawDistance = configuration ? configuration->GetFloat(CConfiguration::DrawDistanceOption, 1.0f) : 1.0f;
}

void ZCAMERA_MainCameraControl::RefreshFogFromScene() {
  float fogBegin = SceneFloat("CameraFogBegin"), fogFull = SceneFloat("CameraFogFull");
  // A begin of 0 is accepted as long as full is set, so fog can start right at the camera.
  if (fogBegin == 0.0f && fogFull == 0.0f) {
    fogBegin = DefaultFogBegin;
    fogFull = DefaultFogFull;
  }
  if (ZCAMERA* main = MainCamera()) main->SetFog(fogBegin, fogFull);
}

void ZCAMERA_MainCameraControl::OnStart() {
  if (m_crossHairGeom == 0) m_crossHairGeom = u32(SceneInt("rSigte"));
  ZCAMERA* main = MainCamera();
  if (!main) return;
  // Taken before the first frame because FollowCamera overwrites the main camera's rectangle with
  // the combined one. Combining with the live rectangle instead would apply the reduction again on
  // each frame.
  m_baseRect = main->GetViewRect();
  RefreshFogFromScene();
  main->SetCameraFlags(m_mainFlagRequest ? u32(CAMFLAG_MAINCAMERA) : 0u, CAMFLAG_MAINCAMERA);
}

void ZCAMERA_MainCameraControl::OnReset() {
  // The list may have changed, so its routine is asked for again; OnMessage replaces the pointer
  // when the answer comes.
  RequestList();
  RefreshFogFromScene();
}

void ZCAMERA_MainCameraControl::OnDeinit() { DeactivateActionMap(); }

// Camera selection ---------------------------------------------------------------------------------------

void ZCAMERA_MainCameraControl::RequestList() {
  // Sends the list message at index 2 with the owner's reference. The list's routine comes back in
  // the message at index 3, which OnMessage stores in m_listRoutine. Nothing is sent when the list
  // geom does not exist.
  if (ZGEOM* list = ZGEOM::GeomOf(m_cameraList))
    list->ReceiveMessage(m_listMessages[2], uword(ZGEOM::RefOf(GetOwner())), GetOwner());
}

ZLIST_SortCameraControls* ZCAMERA_MainCameraControl::ListRoutine() {
  // The routine goes with its list geom.
  if (m_listRoutine && !ZGEOM::RefAlive(m_cameraList)) m_listRoutine = nullptr;
  return m_listRoutine;
}

// Dead cameras at the head are removed until a live one or the end of the list is reached, so the
// list is cleaned only as far as needed. Returns 0 for an empty list or when no routine is known.
u32 ZCAMERA_MainCameraControl::ListHeadCamera() {
  ZLIST_SortCameraControls* routine = ListRoutine();
  while (ZLIST_SortCameraControls::Entry* head = routine ? routine->GetHead() : nullptr) {
    if (ZGEOM::RefAlive(head->cameraRef)) return head->cameraRef;
    routine->RemoveCamera(head->cameraRef);
  }
  return 0;
}

// Picks the camera to show and tells the old and new ones about a change. A forced camera takes
// precedence over the sorted list, which is not even consulted while one is present. The messages
// go out only when the candidate differs from m_currentCamera, not on every frame.
ZCAMERA* ZCAMERA_MainCameraControl::SelectActiveCamera() {
  u32 candidate = 0;
  if (m_forceCameras.GetCount() > 0) {
    candidate = u32(m_forceCameras.GetAt(0));
  } else {
    // If the list answers during this call, the next line already sees its routine; otherwise the
    // request is repeated on the next selection.
    if (!ListRoutine()) RequestList();
    candidate = ListHeadCamera();
    // m_currentCamera stays as it is and no deactivation is sent; OnFrameUpdate then leaves the
    // main camera's view untouched.
    if (!candidate) return nullptr;
  }
  if (candidate == m_currentCamera) {
    m_switchValue = 0;
  } else {
    ZGEOM* owner = GetOwner();
    // The old camera is told first, and only if it still exists.
    if (owner && ZGEOM::RefAlive(m_currentCamera))
      owner->SendMessageToRef(m_currentCamera, m_msgDeactivateCamera, 0);
    bool resolves = ZGEOM::RefAlive(candidate);
    // A candidate that no longer exists is not remembered.
    m_currentCamera = resolves ? candidate : 0;
    if (owner && resolves) {
      // The record lives only in this block, so the receiver must take the control's address out
      // of it while handling the message, as ZCAMERA_BaseCamera does.
      ZMsgRecord<ZCAMERA_MainCameraControl> record(this);
      owner->SendMessageToRef(candidate, m_msgActivateCamera, record.Data());
    }
  }
  // Checked once more because the handlers of the messages above may have removed the camera.
  ZGEOM* camera = ZGEOM::RefAlive(candidate) ? ZGEOM::GeomOf(candidate) : nullptr;
  return camera && (camera->GetTypeId() & GEOMTYPE_CAMERA) ? dynamic_cast<ZCAMERA*>(camera) : nullptr;
}

// The frame ------------------------------------------------------------------------------------------

void ZCAMERA_MainCameraControl::OnFrameUpdate() {
  // Each frame either the free camera moves the main camera or the selected camera is copied into
  // it, and the flags are set last.
  ZCAMERA* main = MainCamera();
  if (!main) return;
  if (ActionFired("ToggleGates")) m_gatesToggle = !m_gatesToggle;
  bool gatesDisabled = m_gatesToggle != 0;
  // Switching the free camera on clears m_currentCamera, so the first selection after it is
  // switched off sends the activation again.
  if (UpdateFreeCamera(main)) {
    main->SetPreferredRoom(nullptr);
  } else {
    ZCAMERA* shown = SelectActiveCamera();
    // A reported object waits here until it is the followed geom. The request is then used up,
    // even if no camera is shown to receive the reset.
    if (m_cutSequenceObject && m_cutSequenceObject == m_followGeom) {
      if (shown) GetOwner()->SendMessage(shown, m_msgResetCamToBestPos, 0);
      m_cutSequenceObject = 0;
    }
    // The main camera's flags are skipped too, so it keeps those of the last shown frame.
    if (!shown) return;
    FollowCamera(main, shown, &gatesDisabled);
  }
  SetMainFlags(main, gatesDisabled);
}

void ZCAMERA_MainCameraControl::FollowCamera(ZCAMERA* main, ZCAMERA* shown, bool* gatesDisabled) {
  ZMat3 mat;
  ZVec3 pos;
  // The two cameras may have different parents, so the position goes through world space into the
  // main camera's parent space.
  shown->GetWorldMatPos(&mat, &pos);
  main->WorldToParentMatPos(&mat, &pos);
  main->SetMatPos(mat, pos);
  ZViewRect rect = ZCAMERA::CombineRects(shown->GetViewRect(), m_baseRect);
  main->SetAuxScale(shown->GetAuxScale());
  main->SetAuxValue(shown->GetAuxValue());
  main->SetCutFlag(shown->GetCutFlag());
  // Cleared at its source after being passed on, so that one cut is not handed over again on the
  // next frame.
  shown->SetCutFlag(0);
  main->SetViewRect(rect.x, rect.y, rect.w, rect.h);
  main->SetLetterboxMode(shown->GetLetterboxMode());
  // Takes the proportions of the main camera's own rectangle out of the aspect: 1.5 shown in a
  // base of 1 by 0.5 gives 1.5 / 2 = 0.75. The base height must not be 0.
  main->SetRectAspect(shown->GetRectAspect() / (m_baseRect.w / m_baseRect.h));
  // The getter gives radians while the setter takes degrees; a stored 1.0472 is passed as about
  // 60.
  main->SetFov(shown->GetFov() * ZCAMERA::RadiansToDegrees);
  main->SetNear(shown->GetNear());
  // A far of 1000 at draw distance 0.5 gives 500. OwnFar keeps a main camera shown as itself from
  // going on to 250 on the next frame.
  main->SetFar(OwnFar(main, shown) * m_drawDistance);
  main->SetCameraFlags(shown->GetCameraFlags(), CAMFLAG_COPIED);
  main->SetRenderShadows(shown->GetRenderShadows());
  main->SetPreferredRoom(shown->GetPreferredRoom());
  // The camera's flag can add to the toggle but not cancel it: gates are disabled if either one
  // asks for it.
  if (!*gatesDisabled) *gatesDisabled = (shown->GetCameraFlags() & CAMFLAG_GATESDISABLED) != 0;
  if (main->GetWindowListPriority() != shown->GetWindowListPriority())
    main->SetWindowListPriority(float(shown->GetWindowListPriority()));
  TakeBackColourAndFog(main, shown);
}

float ZCAMERA_MainCameraControl::OwnFar(ZCAMERA* main, ZCAMERA* shown) {
  // The main camera shown as itself holds the far distance scaled on the last frame: scaled again,
  // the view would shrink frame by frame down to nothing. Its own far is the scene's.
  return shown == main ? SceneFloat("CameraFar") : shown->GetFar();
}

void ZCAMERA_MainCameraControl::TakeBackColourAndFog(ZCAMERA* main, ZCAMERA* shown) {
  // The default room receives the same colour as the main camera, so both change together when an
  // override camera is shown or left.
  u32 colour = HasOverrideName(shown) ? shown->GetBackColor() : m_sceneBackColour;
  main->SetBackColor(colour);
  if (ZROOM* room = ZCAMERA::GetDefaultRoom()) room->SetColour(colour);
  // Both limits at 0 mean the shown camera has no fog of its own, so the scene's is used.
  if (shown->GetFogNear() == 0.0f && shown->GetFogFar() == 0.0f) {
    RefreshFogFromScene();
  } else {
    main->SetFog(shown->GetFogNear(), shown->GetFogFar());
  }
}

void ZCAMERA_MainCameraControl::SetMainFlags(ZCAMERA* main, bool gatesDisabled) {
  // The second argument is the mask of bits to change, so passing 0 with a flag's mask clears that
  // flag and leaves the others.
  main->SetCameraFlags(gatesDisabled ? u32(CAMFLAG_GATESDISABLED) : 0u, CAMFLAG_GATESDISABLED);
  main->SetCameraFlags(m_mainFlagRequest ? u32(CAMFLAG_MAINCAMERA) : 0u, CAMFLAG_MAINCAMERA);
}

// Messages -------------------------------------------------------------------------------------------

void ZCAMERA_MainCameraControl::SetCrossHairMode(s32 mode, const ZVec3* vector) {
  // The record is on the stack and ends with this call, so the receiver must copy what it wants to
  // keep. Without a vector, zeros are sent.
  ZCrossHairModeRecord record = {mode, vector ? *vector : ZVec3{0.0f, 0.0f, 0.0f}};
  ZMsgRecord<ZCrossHairModeRecord> sent(&record);
  if (ZGEOM* owner = GetOwner()) owner->SendMessageToRef(m_crossHairGeom, m_msgCrossHairMode, sent.Data());
}

// Goes to all cameras in the sorted list, not just the shown one; a forced camera gets it only if
// it is also in that list.
void ZCAMERA_MainCameraControl::ForwardToListCameras(u16 message, uword data) {
  ZLIST_SortCameraControls* routine = ListRoutine();
  ZGEOM* owner = GetOwner();
  if (!routine || !owner) return;
  for (u32 camera : routine->GetCameraRefs()) owner->SendMessageToRef(camera, message, data);
}

int ZCAMERA_MainCameraControl::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgAddForceCamera)) {
    // The data is the camera's reference itself, not the address of a record, so it can be stored
    // after the sender has returned.
    m_forceCameras.Add(data);
    SetCrossHairMode(CrossHairForced);
  } else if (IsMessage(message, m_msgRemoveForceCamera)) {
    m_forceCameras.Remove(data);
    SetCrossHairMode(CrossHairUnforced);
  } else if (IsMessage(message, m_msgGetFollowGeom)) {
    // The answer goes back through the sender's record; the return value is 0 for every message.
    if (u32* answer = ZMsgRecord<u32>::From(data)) *answer = m_followGeom;
  } else if (IsMessage(message, m_msgCamFollowGeom)) {
    m_followGeom = u32(data);
  } else if (IsMessage(message, m_listMessages[3])) {
    m_listRoutine = ZMsgRecord<ZLIST_SortCameraControls>::From(data);
  } else if (IsMessage(message, m_msgCameraPlaneStart)) {
    ForwardToListCameras(message, data);
  } else if (IsMessage(message, m_msgCameraPlaneEnd)) {
    ForwardToListCameras(message, 0);
  } else if (IsMessage(message, m_msgOutOfCutSequence)) {
    // Only noted here. OnFrameUpdate acts on it, once the frame's camera has been selected.
    m_cutSequenceObject = u32(data);
  } else if (IsMessage(message, m_msgUpdateConfiguration)) {
    ReadDrawDistance();
  }
  return 0;
}

// Saved state ------------------------------------------------------------------------------------------

bool ZCAMERA_MainCameraControl::SaveState(ZSaveGame* writer) {
  // Fields are written without names, so LoadState must read them in exactly this order and with
  // the same widths. The current camera, the list routine and the registered ids are left out,
  // because loading rebuilds them.
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_followGeom))->Write(m_gatesToggle)->Write(m_mainFlagRequest);
  writer->Write(m_baseRect.x)->Write(m_baseRect.y)->Write(m_baseRect.w)->Write(m_baseRect.h);
  writer->Write(m_drawDistance)->Write(m_freeCamera)->Write(m_storedCrossHairMode);
  writer->Write(s32(m_crossHairGeom))->Write(s32(m_cameraList));
  for (u16 message : m_listMessages) writer->Write(message);
  writer->Write(&m_forceCameras);
  writer->Write(m_switchValue)->Write(m_secondValue)->Write(s32(m_cutSequenceObject));
  writer->Write(s32(m_sceneBackColour))->Write(m_reserved);
  return true;
}

bool ZCAMERA_MainCameraControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // References and the colour are stored as signed 32-bit values, so they pass through locals and
  // are converted back below.
  s32 followGeom = 0, crossHairGeom = 0, cameraList = 0;
  reader->Read(&followGeom);
  reader->Read(&m_gatesToggle);
  reader->Read(&m_mainFlagRequest);
  for (float* value : {&m_baseRect.x, &m_baseRect.y, &m_baseRect.w, &m_baseRect.h, &m_drawDistance})
    reader->Read(value);
  reader->Read(&m_freeCamera);
  reader->Read(&m_storedCrossHairMode);
  reader->Read(&crossHairGeom);
  reader->Read(&cameraList);
  for (u16& message : m_listMessages) reader->Read(&message);
  reader->Read(&m_forceCameras);
  s32 cutSequence = 0, backColour = 0;
  reader->Read(&m_switchValue);
  reader->Read(&m_secondValue);
  reader->Read(&cutSequence);
  reader->Read(&backColour);
  reader->Read(&m_reserved);
  m_followGeom = u32(followGeom);
  m_crossHairGeom = u32(crossHairGeom);
  m_cameraList = u32(cameraList);
  m_cutSequenceObject = u32(cutSequence);
  m_sceneBackColour = u32(backColour);
  // With no current camera the next selection counts as a change and sends the activation, which
  // links the camera to this control again.
  m_currentCamera = 0;
  // The pointer belongs to the time before loading; null makes the next selection from the list
  // ask the restored list geom.
  m_listRoutine = nullptr;
  ActivateActionMap();
  RegisterMessageNames();
  // A failure is reported only at the end, when the members have already been overwritten.
  return !reader->HasFailed();
}
