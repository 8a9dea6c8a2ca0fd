/*
 * Stores its owner's reference in the scene's values while the properties are read, typed as a
 * reference and not as a plain integer; without an engine database nothing is stored.
 */
#include "engine/eventsbase/zgroupmarktextureobjgroup.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ZGROUP_MarkTextureObjGroup, "MarkTextureObjGroup", "ZGROUP", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_INACTIVEOWNER);

void ZGROUP_MarkTextureObjGroup::ReadRoutineProperties(ZGEOM* owner, DBREAD*) {
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("rMarkGroup", s32(ZGEOM::RefOf(owner)), COMTYPE_REF);
}
