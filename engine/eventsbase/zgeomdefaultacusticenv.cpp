/*
 * Logs its geom when the properties are read, then deletes it at scene start, so the geom serves
 * loading alone.
 */
#include "engine/eventsbase/zgeomdefaultacusticenv.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_DefaultAcusticEnv, "DefaultAcusticEnv", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT);

void ZGEOM_DefaultAcusticEnv::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  ZLOG("Default env attached to obejct %s", owner ? owner->GetShownName() : "<NONAME>");
  // The value is dropped; the call just moves the reader past its entry.
  reader->GetInt();
  if (!EngineSoundModule()) ZLOG("Default NO SOUNDDLL");
}

void ZGEOM_DefaultAcusticEnv::OnStart() { delete GetAttachedGeom(); }
