#include "LWBackground/lwshowmessage.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_LWShowMessage = LWShowMessage;
ZROUT_CLASSINFO(ZGEOM_LWShowMessage, "LWShowMessage", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

void LWShowMessage::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // The text lives in the scene's data: the routine keeps its own copy.
  m_key = reader->GetString();
  m_trigger = reader->GetWord();
}

void LWShowMessage::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<LWShowMessage*>(other)) {
    m_key = source->m_key;
    m_trigger = source->m_trigger;
  }
}

int LWShowMessage::OnMessage(u16 message, uword data) {
  (void)data;
  if (message == 0 || message != m_trigger) return 0;
  const char* text = LevelObjects::LocaleTextOrNull(GetKey());
  LevelObjects::ShowNotice(text ? text : "");
  return 0;
}
