#include "engine/geomsbase/ztreegroup.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZTreeGroup, "ZGROUP", GEOMTYPE_ZTREEGROUP, 0);
