/*
 * Binds a camera to the owner group in OnInit, then passes each WinEventMessage record from
 * OnMessage through DispatchEvent to the handler for its type. The one field, m_cameraRef, comes
 * from properties, a copy or a save and has to be set before OnInit, which does nothing unless
 * both the group and the camera are found. A handler's answer travels back in the event record,
 * not in OnMessage's return value.
 */
#include "engine/zwindows/zwingroupmousegroup.h"

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwindows.h"

ZROUT_CLASSINFO(ZWINGROUP_MouseGroup, "MouseGroup", "ZWINGROUP", 1, 0x805);

void ZWINGROUP_MouseGroup::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_cameraRef = reader->PeekType() == DBLK_END ? 0 : u32(reader->GetInt());
}

void ZWINGROUP_MouseGroup::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZWINGROUP_MouseGroup*>(other)) m_cameraRef = source->m_cameraRef;
  ZRoutineBase::CopyFrom(other);
}

bool ZWINGROUP_MouseGroup::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  writer->Write(m_cameraRef);
  return true;
}

bool ZWINGROUP_MouseGroup::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  reader->Read(&m_cameraRef);
  return !reader->HasFailed();
}

ZWINDOWS* ZWINGROUP_MouseGroup::GetWindowSystem() {
  ZWINGROUP* group = GetOwnerAs<ZWINGROUP>();
  return group ? group->GetSystem() : nullptr;
}

void ZWINGROUP_MouseGroup::OnInit() {
  ZWINGROUP* group = GetOwnerAs<ZWINGROUP>();
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef));
  if (!group || !camera) return;
  camera->SetCameraFlags(LayerCameraFlags, LayerCameraFlags);
  camera->SetDrawRoomRef(ZGEOM::RefOf(group));
  ZWINDOWS* system = group->GetSystem();
  // Without a window system, or when it has no camera, the layer camera keeps the view rectangle
  // it already has.
  if (ZCAMERA* systemCamera = system ? system->GetCamera() : nullptr) {
    const ZViewRect rect = systemCamera->GetViewRect();
    camera->SetViewRect(rect.x, rect.y, rect.w, rect.h);
  }
  if (ZRenderDraw* window = FirstRenderWindow()) {
    // Removed first, so that a camera already in the window's list is not entered a second time
    // and takes its place by its current priority.
    window->RemoveRootGeom(camera);
    window->AddRootGeom(camera, float(camera->GetWindowListPriority()));
  }
  camera->EnableRendering();
  group->ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
}

int ZWINGROUP_MouseGroup::OnMessage(u16 message, uword data) {
  if (message != WinEventMessage) return 0;
  ZWinEvent* event = ZMsgRecord<ZWinEvent>::From(data);
  // The mark is only ever set here: a false answer leaves an earlier routine's mark alone.
  if (event && DispatchEvent(event)) event->handled = 1;
  return 0;
}

bool ZWINGROUP_MouseGroup::DispatchEvent(ZWinEvent* event) {
  // The two raw values mean different things by type: pointer moves and clicks carry floats in
  // them, which WinEventFloat takes out, while the others use them as integers or flags.
  const u32 a = event->value1, b = event->value2;
  switch (event->type) {
    case WINEVENT_COMMAND:
      return OnCommand(a);
    case WINEVENT_POINTERMOVE:
      return OnPointerMove(WinEventFloat(a), WinEventFloat(b));
    case WINEVENT_KEYUP:
      return OnKeyUp(a);
    case WINEVENT_KEYDOWN:
      return OnKeyDown(a) || OnKey(a);
    case WINEVENT_KEYREPEAT:
      return OnKey(a);
    case WINEVENT_FOCUSGAINED:
      return OnFocusGained(a);
    case WINEVENT_FOCUSLOST:
      return OnFocusLost(a);
    case WINEVENT_CLICK:
      return OnClick(WinEventFloat(a), WinEventFloat(b));
    case WINEVENT_SHOW:
      return OnShow(a, b != 0);
    case WINEVENT_HIDE:
      return OnHide(a, b != 0);
    case WINEVENT_VALUECHANGED:
      return OnValueChanged(a, b);
    case WINEVENT_FOCUSCHANGED:
      return OnFocusChanged(a, b);
    default:
      return false;
  }
}
