/*
 * Turns pointer movement into a sight position and places the attached group by it. Reading the
 * properties runs Setup and then StartState; after that a frame, while the sight is enabled and
 * has a camera, picks the picture, updates m_pos by m_mode, clamps it and calls UpdateCrossHair.
 * Messages change the same state between frames: a mode record sets m_mode and the hide count, and
 * suspending clears m_enabled. Movement is measured against m_lastPointer, so code that sets m_pos
 * directly must refresh that too, or the next follow step adds old movement.
 */
#include "engine/eventsbase/sigtecon.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zpicobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"

ZROUT_CLASSINFO(ZGROUP_SigteCon, "SigteCon", "ZGROUP", 20000,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_FLAG);

namespace {

// The owner node's tree classes that the sight leaves: it is neither collided with nor picked.
constexpr u32 SightTreeClasses = 0x3;

void PublishSceneRef(const char* name, u32 ref) {
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(name, s32(ref), COMTYPE_GEOMREF);
}

// The reference is resolved at the call, so 0 or a geom that has gone is passed over without
// effect.
void SetHiddenIfAlive(u32 ref, bool hidden) {
  if (ZGEOM* geom = ref ? ZGEOM::GeomOf(ref) : nullptr) geom->SetHidden(hidden);
}

bool Finite(const ZSigteModeRecord& record) {
  return std::isfinite(record.x) && std::isfinite(record.y) && std::isfinite(record.z);
}

}  // namespace

ZGROUP_SigteCon::ZGROUP_SigteCon()
    : m_msgGetTarget(EngineMessageId("MSG_GETTARGET")),
      m_msgContextPointer(EngineMessageId("MSG_CONTEXTPOINTER")),
      m_msgUpdateCrossHair(EngineMessageId("MSG_UPDATECROSSHAIR")) {}

// Properties and set-up ----------------------------------------------------------------------------

void ZGROUP_SigteCon::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_cameraRef = u32(reader->GetInt());
  m_option = reader->GetInt();
  const float range = float(reader->GetFloat());
  m_rangeSq = range * range;
  m_defCrossHair = u32(reader->GetInt());
  m_contextPointer = u32(reader->GetInt());
  // Setup goes first because it fills in a missing camera reference, which StartState then checks
  // before it warns.
  Setup();
  StartState();
}

void ZGROUP_SigteCon::Setup() {
  m_msgCrossHairMode = EngineMessageId("SigteCon_CrossHairMode");
  m_msgSuspend = EngineMessageId("MSG_SUSPEND");
  m_msgGetCrossHairPos2D = EngineMessageId("GETCROSSHAIRPOS2D");
  // Forgets the cached "CUI" reference, so the next frame looks it up again; this also drops the
  // one LoadState has just read.
  m_cui = 0;
  ZGEOM* group = Group();
  const u32 self = ZGEOM::RefOf(group);
  PublishSceneRef("rSigte", self);
  // "CrossHair" is taken over only when its present value resolves to no geom, so a live one
  // published by something else stays. "rSigte" above is overwritten regardless.
  if (!ZGEOM::GeomOf(SceneRef("CrossHair"))) PublishSceneRef("CrossHair", self);
  // Only a reference of 0 falls back to the main camera; a nonzero one is kept even if it does not
  // resolve.
  if (!m_cameraRef) m_cameraRef = SceneRef("MainCamera");
  if (group && group->GetNode()) group->GetNode()->ModifyFlags(0, SightTreeClasses);
}

void ZGROUP_SigteCon::StartState() {
  // Cleared before SetCrossHair runs below: an old value equal to the default would make that call
  // return early and leave the picture hidden.
  m_curCrossHair = 0;
  m_hideCount = 0;
  m_mode = m_prevMode = ModeFollow;
  m_pos = m_lastPointer = {};
  m_enabled = 1;
  m_reservedByte = 1;
  m_reservedWord = 0;
  ZGEOM* group = Group();
  if (group) {
    // Every picture starts hidden; SetCrossHair shows the default one.
    for (ZBaseGeom* child = group->FirstChildNode(); child; child = child->GetNextSibling())
      child->SetHidden(true);
  }
  if (m_defCrossHair != m_curCrossHair) SetCrossHair(m_defCrossHair);
  m_reservedByte2 = 0;
  if (!Camera()) SysCom->SetSource(ZSRC)->Printf("WARNING: SigteCon needs Camera");
  if (group && AsWinGroup(group)) group->SetHidden(false);
}

// Null both when the reference no longer resolves and when the geom is not a camera, so callers
// test the result at each use.
ZCAMERA* ZGROUP_SigteCon::Camera() const { return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef)); }

// Without a system interface this returns a static zero vector, so callers can read three floats
// without a null test.
const float* ZGROUP_SigteCon::Pointer() {
  static const float none[3] = {};
  return SysInterface ? SysInterface->GetMousePosition() : none;
}

// Pictures -----------------------------------------------------------------------------------------

void ZGROUP_SigteCon::SetCrossHair(u32 ref) {
  // FollowTargetWeapon calls this every frame, so an unchanged reference must cost nothing. It
  // also means the picture is shown and scaled only when the reference changes.
  if (ref == m_curCrossHair) return;
  SetHiddenIfAlive(m_curCrossHair, true);
  // Stored even when the new reference is 0 or does not resolve: the old picture is hidden by then
  // and nothing takes its place.
  m_curCrossHair = ref;
  ZGEOM* picture = ref ? ZGEOM::GeomOf(ref) : nullptr;
  if (!picture) return;
  picture->SetHidden(false);
  if (picture->IsKindOf(ZPICOBJ::TypeId)) {
    if (auto* pic = dynamic_cast<ZPICOBJ*>(picture))
      pic->SetScale({PictureScale, PictureScale, PictureScale});
  }
}

// Asks the "CUI" geom for the target, then goes from character to first-hand item to item template
// to pointer picture. If the target is no ZLNKWHANDS, the present picture stays; if it is one but
// has no item or template, the default picture is shown.
void ZGROUP_SigteCon::FollowTargetWeapon() {
  if (!m_cui) m_cui = SceneRef("CUI");
  ZGEOM* cui = m_cui ? ZGEOM::GeomOf(m_cui) : nullptr;
  if (!cui) return;
  // Starts at 0 so that a request nobody answers ends as "no target" below.
  s32 target = 0;
  {
    // The receiver writes its answer into target through the record. The inner block ends the
    // record before the answer is used.
    ZMsgRecord<s32> record(&target);
    cui->ReceiveMessage(m_msgGetTarget, record.Data(), nullptr);
  }
  ZGEOM* geom = target ? ZGEOM::GeomOf(u32(target)) : nullptr;
  auto* character = geom && geom->IsKindOf(ZLNKWHANDS::TypeId) ? dynamic_cast<ZLNKWHANDS*>(geom) : nullptr;
  if (!character) return;
  u32 picture = m_defCrossHair;
  ZItem* item = character->GetFirstHandItem();
  ZItemTemplate* itemTemplate = item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
  if (itemTemplate) picture = ZGEOM::RefOf(itemTemplate->GetPointerPicture());
  SetCrossHair(picture);
}

// Frames -------------------------------------------------------------------------------------------

void ZGROUP_SigteCon::OnFrameUpdate() {
  if (!m_enabled || !Camera()) return;
  FollowTargetWeapon();
  const float* pointer = Pointer();
  switch (m_mode) {
    case ModeCentred:
      m_pos.x = m_pos.y = 0.0f;
      // The pointer is tracked while the sight is held still, so a later switch to following
      // starts from where the pointer is now and the sight does not jump.
      m_lastPointer = {pointer[0], pointer[1], pointer[2]};
      break;
    case ModeFixed:
      m_pos = m_fixedPos;
      m_lastPointer = {pointer[0], pointer[1], pointer[2]};
      break;
    // ModeFollow, ModeHide, ModeUnhide and any kind outside the enum all follow the pointer.
    default:
      FollowPointer();
      break;
  }
  // Applies to every mode, so a fixed position of x = 0.8 is also held at 0.5. The z component is
  // not limited.
  m_pos.x = std::clamp(m_pos.x, -ScreenLimit, ScreenLimit);
  m_pos.y = std::clamp(m_pos.y, -ScreenLimit, ScreenLimit);
  UpdateCrossHair();
}

void ZGROUP_SigteCon::FollowPointer() {
  const float* pointer = Pointer();
  const ZVec3 now{pointer[0], pointer[1], pointer[2]};
  ZVec3 d = now - m_lastPointer;
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  const float speed = configuration ? configuration->GetMouseSpeed() : 1.0f;
  // With speed 1, a pointer movement of 50 gives 50 * 0.002 = 0.1, a tenth of the screen, as the
  // sight's range is 1 wide.
  d = d * (speed * PointerFactor);
  // Inverting flips the y movement only; in this branch z is left as it was.
  if (configuration && configuration->GetInvertMouse()) {
    m_pos.x += d.x;
    m_pos.y -= d.y;
  } else {
    m_pos = m_pos + d;
  }
  // The raw pointer is stored, not the clamped sight, so overshoot is not saved up: from 0.45 a
  // step of 0.2 ends at 0.5, and a step back of 0.1 then gives 0.4 at once.
  m_lastPointer = now;
}

void ZGROUP_SigteCon::UpdateCrossHair() {
  ZGEOM* group = Group();
  if (!group) return;
  if (AsWinGroup(group)) {
    PlaceOnScreen(group);
    return;
  }
  if (ZCAMERA* camera = Camera()) PlaceInWorld(group, camera);
}

// Uses the camera of the group's own window system, not m_cameraRef, and leaves the group where it
// is when there is none.
void ZGROUP_SigteCon::PlaceOnScreen(ZGEOM* group) {
  ZWINDOWS* system = AsWinGroup(group)->GetSystem();
  ZCAMERA* camera = system ? system->GetCamera() : nullptr;
  if (!camera) return;
  // The viewport's size is kept in pixels.
  const float w = camera->GetViewportWidth();
  const float h = camera->GetViewportHeight();
  // Maps -0.5..0.5 to pixels. In a 640 by 480 viewport, a sight at (0.25, -0.5) lands at x = 320 +
  // 160 = 480 and y = -240 + 240 = 0.
  group->SetPos({w * 0.5f + w * m_pos.x, h * m_pos.y + h * 0.5f, 0.0f});
}

void ZGROUP_SigteCon::PlaceInWorld(ZGEOM* group, ZCAMERA* camera) {
  // ScreenToRay gets y negated, whereas PlaceOnScreen uses m_pos.y with its own sign.
  ZVec3 start{m_pos.x, -m_pos.y, 0.0f};
  ZVec3 direction{};
  camera->ScreenToRay(&start, &direction);
  const float fov = camera->GetFov();
  // A narrower view puts the sight further away: the factor is about 11.8 at a field of view of 1
  // radian and about 23.5 at 0.5. The test avoids dividing by zero and then leaves the ray's
  // length as it is.
  if (fov != 0.0f) direction = direction * (WorldDistanceFactor / fov);
  const ZVec3 point = camera->LocalToWorldPoint(direction);
  ZMat3 mat;
  mat.SetIdentity();
  // Turns each identity row from camera to world space, so the group takes the camera's
  // orientation and faces the way the view does.
  for (ZVec3& row : mat.r) row = camera->LocalToWorldDir(row);
  group->SetRootTM(mat, point);
}

void ZGROUP_SigteCon::Recentre() {
  const float* pointer = Pointer();
  m_pos.x = m_pos.y = 0.0f;
  m_lastPointer = {pointer[0], pointer[1], pointer[2]};
}

void ZGROUP_SigteCon::OnFlag(bool value) {
  if (!value) Recentre();
}

// Messages -----------------------------------------------------------------------------------------

int ZGROUP_SigteCon::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgUpdateCrossHair)) {
    UpdateCrossHair();
  } else if (IsMessage(message, m_msgContextPointer)) {
    // A data word of 0 hides the context picture; any other value shows it.
    SetHiddenIfAlive(m_contextPointer, s32(data) == 0);
  } else if (IsMessage(message, m_msgSuspend)) {
    Suspend(s32(data) != 0);
  } else if (IsMessage(message, m_msgCrossHairMode)) {
    const ZSigteModeRecord* record = ZMsgRecord<ZSigteModeRecord>::From(data);
    // A position that is no number would carry into the group's transform.
    if (record && Finite(*record)) ApplyMode(*record);
  } else if (IsMessage(message, m_msgGetCrossHairPos2D)) {
    // Answers by writing into the sender's record; a data word that yields no record is ignored.
    if (ZSigtePos2D* out = ZMsgRecord<ZSigtePos2D>::From(data)) *out = {m_pos.x, m_pos.y};
  }
  return 0;
}

void ZGROUP_SigteCon::ShowGroup(bool on) {
  ZGEOM* group = Group();
  if (!group) return;
  group->SetHidden(!on);
  if (on) {
    group->Activate();
  } else {
    group->Deactivate();
  }
}

void ZGROUP_SigteCon::Suspend(bool suspended) {
  m_enabled = suspended ? 0 : 1;
  ShowGroup(!suspended);
}

// Hides nest. Starting in ModeFixed, hide, hide, unhide, unhide takes the count through 1, 2, 1,
// 0; only the last unhide shows the group and returns to ModeFixed.
void ZGROUP_SigteCon::ApplyMode(const ZSigteModeRecord& record) {
  switch (record.kind) {
    case ModeFixed:
      m_fixedPos = {record.x, record.y, record.z};
      m_mode = ModeFixed;
      break;
    case ModeHide:
      // Only the first hide saves the mode; a second one would save ModeHide and lose the mode to
      // return to.
      if (m_hideCount++ == 0) {
        ShowGroup(false);
        m_prevMode = m_mode;
      }
      m_mode = ModeHide;
      break;
    case ModeUnhide:
      if (--m_hideCount > 0) {
        m_mode = ModeUnhide;
        break;
      }
      // While suspended the group stays hidden; Suspend(false) shows it later.
      if (m_enabled) ShowGroup(true);
      m_mode = m_prevMode;
      // An unhide without a hide brings the count to -1. Without this reset the next hide would
      // not see 0 and would not hide the group.
      m_hideCount = 0;
      break;
    default:
      m_mode = record.kind;
      break;
  }
}

// Saved games --------------------------------------------------------------------------------------

bool ZGROUP_SigteCon::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_enabled)->Write(m_reservedByte)->Write(m_reservedWord)->Write(m_option)->Write(m_rangeSq);
  writer->Write(m_mode)->Write(m_fixedPos)->Write(m_pos)->Write(m_lastPointer);
  writer->Write(m_curCrossHair)->Write(m_defCrossHair)->Write(m_contextPointer)->Write(m_cui);
  writer->Write(m_reservedByte2)->Write(m_hideCount)->Write(m_cameraRef);
  return true;
}

bool ZGROUP_SigteCon::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_enabled);
  reader->Read(&m_reservedByte);
  reader->Read(&m_reservedWord);
  reader->Read(&m_option);
  reader->Read(&m_rangeSq);
  reader->Read(&m_mode);
  reader->Read(&m_fixedPos);
  reader->Read(&m_pos);
  reader->Read(&m_lastPointer);
  reader->Read(&m_curCrossHair);
  reader->Read(&m_defCrossHair);
  reader->Read(&m_contextPointer);
  reader->Read(&m_cui);
  reader->Read(&m_reservedByte2);
  reader->Read(&m_hideCount);
  reader->Read(&m_cameraRef);
  // Runs after the reads because it works on the loaded camera reference. StartState is not run,
  // as it would reset the loaded mode, position and picture.
  Setup();
  return true;
}
