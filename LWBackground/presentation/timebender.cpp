/*
 * Turns the data word of one message into the engine's time multiplier; OnInit has to look up the
 * message id first, as OnMessage ignores everything while the id is 0.
 */
#include "LWBackground/timebender.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// The level data names the class by its owner and short name.
using ZGEOM_TimeBender = TimeBender;
ZROUT_CLASSINFO(ZGEOM_TimeBender, "TimeBender", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

void TimeBender::OnInit() { m_setMultiplier = LevelObjects::Message("SetTimeMultiplier"); }

float TimeBender::MultiplierFor(std::intptr_t percent) {
  // 50 gives 0.5 and 200 gives 2.0, while 0, -5 and 201 all give 1.0.
  if (percent < 1 || percent > 200) return 1.0f;
  return float(percent) * 0.01f;
}

int TimeBender::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_setMultiplier) return 0;
  const auto percent = std::intptr_t(data);
  ZLOG("time bending %lld", static_cast<long long>(percent));
  if (SysInterface) SysInterface->SetTimeMultiplier(MultiplierFor(percent));
  return 0;
}
