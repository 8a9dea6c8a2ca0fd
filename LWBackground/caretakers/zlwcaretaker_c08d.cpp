/*
 * Registers, under its own name, a class that inherits its behaviour from ZLWCareTaker_C08C.
 */
#include "LWBackground/zlwcaretaker_c08d.h"

#include "engine/geomsbase/zclassinfo.h"

using ZGROUP_ZLWCareTaker_C08D = ZLWCareTaker_C08D;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C08D, "ZLWCareTaker_C08D", "ZGROUP", 0, EVENT_INIT | EVENT_MESSAGE);
