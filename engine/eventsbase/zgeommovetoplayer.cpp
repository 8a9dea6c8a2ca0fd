#include "engine/eventsbase/zgeommovetoplayer.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ZGEOM_MoveToPlayer, "MoveToPlayer", "ZGEOM", 0, EVENT_INIT | EVENT_START);
ZROUT_CLASSINFO(ZGEOM_MoveTo, "MoveTo", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT);

namespace {

// The player object, the geom stored as the scene value "VanguardGround"; null without one.
ZGEOM* PlayerObject() {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue("VanguardGround", &ref);
  return GeomOfRef(ref);
}

}  // namespace

void ZGEOM_MoveToPlayer::OnStart() {
  ZGEOM* player = PlayerObject();
  ZGEOM* group = player ? player->GetParent() : nullptr;
  ZGEOM* owner = GetAttachedGeom();
  if (group && group->IsKindOf(GEOMTYPE_ZGROUP) && owner && owner->GetNode())
    static_cast<ZGROUP*>(group)->AddChild(owner->GetNode(), false, true);
  MarkForRemoval();
}
