/*
 * Times a black picture drawn by the owner camera, with a second camera prepared alongside it.
 * OnInit looks up the message ids and OnStart sets up both cameras and notes the TV area, so both
 * must have run before a message can work. A message goes through Turn, which stamps the time and
 * shows the owner camera; OnFrameUpdate ends the turn-on state.
 */
#include "LWBackground/tvonoff.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwinobj.h"

// The level data names the class by its owner and short name.
using ZCAMERA_TVOnOff = TVOnOff;
ZROUT_CLASSINFO(ZCAMERA_TVOnOff, "TVOnOff", "ZCAMERA", 0, 0x837);

void TVOnOff::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_secondRef = u32(reader->GetInt());
}

void TVOnOff::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<TVOnOff*>(other)) m_secondRef = source->m_secondRef;
}

void TVOnOff::OnInit() {
  m_turnOn = LevelObjects::Message("TVTurnOn");
  m_turnOff = LevelObjects::Message("TVTurnOff");
  m_state = StateIdle;
}

// A missing camera, or one whose parent is not a group, is left untouched.
void TVOnOff::SetupBlackCamera(ZCAMERA* camera) {
  auto* set = camera ? dynamic_cast<ZGROUP*>(camera->GetParent()) : nullptr;
  if (!set) return;
  set->ModifyGroupFlags(BlackSetFlag, 0);
  if (ZWINOBJ* black = AsWindowObject(set->FindChild("BlackPic"))) black->SetSize(BlackPicSize, BlackPicSize);
  camera->SetCameraFlags(BlackCameraFlags, BlackCameraFlags);
  camera->SetDrawRoomRef(ZGEOM::RefOf(set));
}

void TVOnOff::OnStart() {
  auto* camera = GetOwnerAs<ZCAMERA>();
  SetupBlackCamera(camera);
  SetupBlackCamera(dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_secondRef)));
  // The owner camera stays dark until Turn enables it.
  if (camera) camera->DisableRendering();
  m_area = TVArea::Current();
}

void TVOnOff::Turn(State state) {
  m_stateTime = EngineNow();
  m_state = state;
  if (auto* camera = GetOwnerAs<ZCAMERA>()) {
    // The rectangle spans the full 0..1 range, so the picture fills the noted area.
    m_area.Place(camera, {0.0f, 0.0f, 1.0f, 1.0f});
    camera->EnableRendering();
  }
}

int TVOnOff::OnMessage(u16 message, uword data) {
  (void)data;
  if (message == 0) return 0;
  if (message == m_turnOn)
    Turn(StateTurningOn);
  else if (message == m_turnOff)
    Turn(StateOff);
  return 0;
}

void TVOnOff::OnFrameUpdate() {
  // StateOff never gets past this test, which is why its picture stays. In StateTurningOn 512
  // elapsed ticks still wait and 513 end it.
  if (m_state != StateTurningOn || s32(ZTimeSub(EngineNow(), m_stateTime)) <= s32(TurnOnTicks)) return;
  m_state = StateIdle;
  if (auto* camera = GetOwnerAs<ZCAMERA>()) camera->DisableRendering();
  if (auto* second = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_secondRef))) second->DisableRendering();
}
