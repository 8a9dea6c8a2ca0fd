/*
 * Registers ZLanguageVersion with ZGROUP as its base and adds no behaviour.
 */
#include "engine/geomsbase/zlanguageversion.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZLanguageVersion, "ZGROUP", GEOMTYPE_ZLANGUAGEVERSION, 0);
