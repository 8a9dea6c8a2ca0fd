#include "engine/zwindows/zcontrol.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZCONTROL, "ZWINGROUP", WINTYPE_ZCONTROL, 0);

ZCONTROL* AsControl(ZGEOM* geom) { return dynamic_cast<ZCONTROL*>(geom); }
