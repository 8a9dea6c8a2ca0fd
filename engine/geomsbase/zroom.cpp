#include "engine/geomsbase/zroom.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZROOM, "ZTreeGroup", GEOMTYPE_ZROOM, 0);
