/*
 * Two named messages set a stored name and a due second, and the frame update resets that second
 * to -1 once the engine clock reaches it. OnMessage finds the member function to run in
 * m_handlers, whose message numbers are looked up once, in the constructor.
 */
#include "engine/eventsbase/zgeomgeomsound.h"

#include <cstdio>
#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_GeomSound, "GeomSound", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

ZGEOM_GeomSound::ZGEOM_GeomSound()
    : m_handlers{{"GeomSound_PlaySound", EngineMessageId("GeomSound_PlaySound"), &ZGEOM_GeomSound::PlaySound},
                 {"GeomSound_SetDelay", EngineMessageId("GeomSound_SetDelay"), &ZGEOM_GeomSound::SetDelay}} {}

void ZGEOM_GeomSound::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_value = reader->GetInt();
  m_dueSecond = -1;
  m_soundName[0] = 0;
}

int ZGEOM_GeomSound::OnMessage(u16 message, uword data) {
  for (const Handler& handler : m_handlers)
    if (IsMessage(message, handler.number)) (this->*handler.handle)(data);
  return 0;
}

void ZGEOM_GeomSound::PlaySound(uword data) {
  // Only a live text is taken: an integer sent by name is no address.
  const char* text = ZMsgRecord<const char>::From(data);
  if (!text) return;
  if (std::strlen(text) > size_t(MaxSoundName))
    ZLOG("WARNING: GeomSound sound name %s cut to %d characters", text, MaxSoundName);
  std::snprintf(m_soundName, sizeof(m_soundName), "%s", text);
  // A due second that SetDelay has set is kept. Only -1 becomes 0, which counts as already due, so
  // the OnFrameUpdate call below clears it again at once.
  if (m_dueSecond < 0) m_dueSecond = 0;
  OnFrameUpdate();
}

void ZGEOM_GeomSound::SetDelay(uword data) {
  s32 seconds = s32(data);
  // Ticks are 1/1024 second and the sum is cut to whole seconds. A delay of 3 at tick 5000 gives
  // 5000 + 3072 = 8072, so second 7, which begins at tick 7168, a little under 3 seconds away.
  m_dueSecond = seconds == 0 ? 0 : s32(ZTimeAdd(EngineNow(), ZTime(u32(seconds) << 10)) >> 10);
}

void ZGEOM_GeomSound::OnFrameUpdate() {
  if (m_dueSecond >= 0 && (EngineNow() >> 10) >= m_dueSecond) m_dueSecond = -1;
}
