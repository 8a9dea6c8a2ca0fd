/*
 * The whole job happens while the properties are read: the key is built, the owner's reference is
 * stored and removal is requested, so the class handles neither messages nor frames.
 */
#include "engine/eventsbase/zgeomregisterscenevalname.h"

#include <string>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_RegisterSceneValName, "RegisterSceneValName", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT);

void ZGEOM_RegisterSceneValName::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  std::string name = owner->GetName() ? owner->GetName() : "";
  if (reader && NextEntryIs(reader, DBLK_STRING)) {
    const char* suffix = reader->GetString();
    if (suffix) name += suffix;
  }
  ZEngineDataBase* database = EngineDataBase();
  // With no geom name and no suffix there is no key, so nothing is stored; removal is requested
  // all the same.
  if (database && !name.empty())
    database->GetSceneCom()->SetLongTyped(name.c_str(), s32(ZGEOM::RefOf(owner)), COMTYPE_LONG);
  MarkForRemoval();
}
