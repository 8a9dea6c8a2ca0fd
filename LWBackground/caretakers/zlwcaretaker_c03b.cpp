/*
 * One message, recognised by the id taken in the constructor, is turned into one mission variable;
 * its data word is ignored.
 */
#include "LWBackground/zlwcaretaker_c03b.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"

using ZGROUP_ZLWCareTaker_C03B = ZLWCareTaker_C03B;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C03B, "ZLWCareTaker_C03B", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_MESSAGE);

ZLWCareTaker_C03B::ZLWCareTaker_C03B() { m_msgFuelTankExploded = LevelObjects::Message("FuelTankExploded"); }

int ZLWCareTaker_C03B::OnMessage(u16 message, uword data) {
  (void)data;
  // The result is 0 for handled and ignored messages alike, so it does not tell the sender whether
  // anything was set.
  if (message != m_msgFuelTankExploded) return 0;
  ZLOG("MESSAGE RECEIVED: FuelTankExploded");
  LevelObjects::SetMissionVar(GetAttachedGeom(), "C03BS_Helipad");
  return 0;
}
