/*
 * Reads a named scene value as a geom reference; the live variant answers 0 when the reference no
 * longer leads to a geom.
 */
#include "engine/enginedata/sceneref.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

u32 SceneRef(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &ref);
  return u32(ref);
}

u32 LiveSceneRef(const char* name) {
  const u32 ref = SceneRef(name);
  return ZGEOM::GeomOf(ref) ? ref : 0;
}
