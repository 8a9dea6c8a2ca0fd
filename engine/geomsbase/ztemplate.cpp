#include "engine/geomsbase/ztemplate.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"

ZGEOM_CLASSINFO(ZTemplate, "ZGROUP", GEOMTYPE_ZTEMPLATE, 0);

void ZTemplate::PreInit() {
  ZGROUP::PreInit();
  Z_FAIL("a template group is never reset");
}

void ZTemplate::PostInit() {
  // The group's reset, not its initialisation: a template starts no script.
  ZGROUP::PreInit();
  Z_FAIL("a template group is never initialised");
  Deactivate();
}
