#include "engine/geomsbase/zroutinebase.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"

int ZRoutineBase::HandleEvent(u32 type, uword first, uword second) {
  switch (type) {
    case EVENT_INIT:
      OnInit();
      break;
    case EVENT_START:
      OnStart();
      break;
    case EVENT_DEINIT:
      OnDeinit();
      break;
    case EVENT_TIMER:
      OnTimer();
      break;
    case EVENT_FRAME:
      OnFrameUpdate();
      break;
    case EVENT_MESSAGE:
      OnMessage(u16(first), second);
      break;
    case EVENT_FLAG:
      OnFlag(second != 0);
      break;
    default:
      break;
  }
  return 0;
}

const char* ZRoutineBase::GetName() { return m_info ? m_info->GetShortName() : nullptr; }

void ZRoutineBase::SetClassInfo(ZROUTCLASSINFO* info, s32 priority) {
  m_info = info;
  if (!info) return;
  SetEventMask(info->GetEventMask());
  SetPriority(priority == -1 ? s32(info->GetPriority()) : priority);
}

void ZRoutineBase::Detach() {
  m_geom = nullptr;
  SetOwner(nullptr);
}

bool ZRoutineBase::Attach(ZGEOM* geom) {
  if (m_geom == geom) return true;
  if (m_geom) m_geom->DetachEvent(this);
  m_geom = geom;
  SetOwner(geom);
  return true;
}
