/*
 * Drives a scroll area from a frame timer. ReadRoutineProperties or the start message turns the
 * timer on, OnFrameUpdate then advances the offset, and the stop message turns the timer off. The
 * offset lives in the area, not in the routine, so stopping leaves it where it was.
 */
#include "engine/zwindows/zscrollareaautoscroller.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zscrollarea.h"
#include "engine/zwindows/zwindows.h"

ZROUT_CLASSINFO(ZScrollArea_AutoScroller, "AutoScroller", "ZScrollArea", 10, 0x25);

void ZScrollArea_AutoScroller::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // Each value is optional: once the data ends, the remaining fields keep their defaults.
  if (reader->PeekType() != DBLK_END) m_startMessage = reader->GetWord();
  if (reader->PeekType() != DBLK_END) m_stopMessage = reader->GetWord();
  if (reader->PeekType() != DBLK_END) m_speed = float(reader->GetFloat());
  if (reader->PeekType() != DBLK_END) m_keepPlacement = reader->GetBool();
  if (!m_startMessage) UpdateTimer(EVENT_FRAME);
  ZScrollArea* area = AsScrollArea(owner);
  if (area && !m_keepPlacement) PlaceArea(area);
}

void ZScrollArea_AutoScroller::PlaceArea(ZScrollArea* area) {
  ZBaseGeom* node = area->GetNode();
  if (!node) return;
  float width, height;
  ZWINDOWS::ScreenSize(&width, &height);
  const s32 x = (s32(width) - s32(area->GetWidth())) / 2;
  // The position is set before the height, because SetHeight lays out the camera from the area's
  // current position. On an 800 by 600 screen an area 400 wide goes to (200, 75) with height 450,
  // leaving 75 free below.
  area->SetPos({float(x), height * 0.125f, node->GetPos().z});
  area->SetHeight(s32(height * 0.75f));
}

void ZScrollArea_AutoScroller::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZScrollArea_AutoScroller*>(other)) {
    m_startMessage = source->m_startMessage;
    m_stopMessage = source->m_stopMessage;
    m_speed = source->m_speed;
    m_keepPlacement = source->m_keepPlacement;
  }
  ZRoutineBase::CopyFrom(other);
}

bool ZScrollArea_AutoScroller::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  writer->Write(m_startMessage)->Write(m_stopMessage)->Write(m_speed)->Write(m_keepPlacement);
  return true;
}

bool ZScrollArea_AutoScroller::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  reader->Read(&m_startMessage);
  reader->Read(&m_stopMessage);
  reader->Read(&m_speed);
  reader->Read(&m_keepPlacement);
  return !reader->HasFailed();
}

int ZScrollArea_AutoScroller::OnMessage(u16 message, uword) {
  ZScrollArea* area = GetOwnerAs<ZScrollArea>();
  // Message 0 is ignored, so an unset start or stop message never matches. If both are the same
  // number, the start branch wins.
  if (!area || !message) return 0;
  if (message == m_startMessage) {
    area->SetScroll(0.0f, true);
    ZWINDOWS* system = area->GetSystem();
    if (system) system->PushWindow(area->GetParent());
    area->SetHidden(false);
    UpdateTimer(EVENT_FRAME);
  } else if (message == m_stopMessage) {
    ClearTimerFlags(EVENT_FRAME, false);
  }
  return 0;
}

void ZScrollArea_AutoScroller::OnFrameUpdate() {
  ZScrollArea* area = GetOwnerAs<ZScrollArea>();
  if (!area) return;
  // Without a system interface the step is 0, and SetScroll returns early because the offset is
  // unchanged.
  const float frame = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  area->SetScroll(area->GetScroll() + frame * m_speed, true);
}
