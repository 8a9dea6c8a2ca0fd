/*
 * Registers a routine that adds nothing to what ZRoutineBase does.
 */
#include "LWBackground/zlwcaretaker_c03c.h"

#include "engine/geomsbase/zclassinfo.h"

using ZGROUP_ZLWCareTaker_C03C = ZLWCareTaker_C03C;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C03C, "ZLWCareTaker_C03C", "ZGROUP", 0, EVENT_MESSAGE);
