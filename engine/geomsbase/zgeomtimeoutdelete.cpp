/*
 * Counts down from a start to a due time and then switches the owner geom off or deletes it. A
 * start comes from initialisation or from the chosen message; it stores the due time and asks for
 * frame events, and the frame handler compares that time with the engine clock. Saved games hold
 * the due time itself, so a count-down under way continues after loading.
 */
#include "engine/geomsbase/zgeomtimeoutdelete.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zallocmany.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// 0x825: init, message and frame events; the scene keeps the property section for loaded games.
ZROUT_CLASSINFO(ZGEOM_TimeOutDelete, "TimeOutDelete", "ZGEOM", 100, 0x825);

// The reading order is the layout of the property section; LoadState reads its first three values
// in the same order.
void ZGEOM_TimeOutDelete::ReadParameters(DBREAD* reader) {
  m_timeOut = float(reader->GetFloat());
  m_message = u16(reader->GetShort());
  m_mode = reader->GetInt();
  m_start = reader->GetLong() != 0;
}

void ZGEOM_TimeOutDelete::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { ReadParameters(reader); }

void ZGEOM_TimeOutDelete::OnInit() {
  ZGEOM* owner = GetOwner();
  if (m_start && owner && owner->GetNode() && !owner->GetNode()->Has(ZBaseGeom::Inactive)) StartCountDown();
}

// A time-out of 2.5 s becomes -2560 ticks, and subtracting that gives now + 2560.
void ZGEOM_TimeOutDelete::StartCountDown() {
  // now - trunc(time-out x -1024): the time-out in ticks, truncated toward zero.
  m_dueTime = ZTimeSub(EngineNow(), ZTimeSecondsToTicks(-m_timeOut));
  UpdateTimer(EVENT_FRAME);
}

int ZGEOM_TimeOutDelete::OnMessage(u16 message, uword) {
  // Message 0 stands for no message, so a routine without one is not started this way.
  if (message != 0 && message == m_message) StartCountDown();
  return 0;
}

void ZGEOM_TimeOutDelete::OnFrameUpdate() {
  if (ZTimeSub(m_dueTime, EngineNow()) > 0) return;
  ZGEOM* owner = GetOwner();
  if (!owner) return;
  if (m_mode == SwitchOff) {
    // The frame event goes first: a further one would find the due time still past and switch the
    // geom off again.
    ClearTimerFlags(EVENT_FRAME, false);
    owner->Deactivate();
    // A pool hands its copies out; only a copy goes back by being switched off.
    if (owner->IsKindOf(GEOMTYPE_ZALLOCMANY) && !static_cast<ZAllocMany*>(owner)->IsMember())
      Z_FAIL("a timed switch-off sits on a copy of a pool, not on the pool");
  } else if (m_mode == Delete) {
    // The routine goes with its geom.
    ZBaseGeom* node = owner->GetNode();
    if (!node) return;
    // The node is held in a local because this routine may be gone after the call; no member is
    // used from here on.
    node->Delete();
    node->Release();
  }
}

bool ZGEOM_TimeOutDelete::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_dueTime))->Write(m_start);
  return true;
}

bool ZGEOM_TimeOutDelete::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 size = 0;
  // The start value is left out here because the save data supplies it below. Without a section
  // the three fields keep what they have.
  if (u8* section = GetDataBlock(&size)) {
    DBREAD properties(section, section + size);
    m_timeOut = float(properties.GetFloat());
    m_message = u16(properties.GetShort());
    m_mode = properties.GetInt();
  }
  s32 due = 0;
  reader->Read(&due);
  m_dueTime = due;
  reader->Read(&m_start);
  return true;
}
