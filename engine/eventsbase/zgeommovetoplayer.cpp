/*
 * Reparents a geom, once, under the parent group of whatever VanguardGround returns; the second
 * class only registers itself and adds no behaviour.
 */
#include "engine/eventsbase/zgeommovetoplayer.h"

#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsysinterface.h"

ZROUT_CLASSINFO(ZGEOM_MoveToPlayer, "MoveToPlayer", "ZGEOM", 0, EVENT_INIT | EVENT_START);
ZROUT_CLASSINFO(ZGEOM_MoveTo, "MoveTo", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT);

void ZGEOM_MoveToPlayer::OnStart() {
  ZGEOM* player = VanguardGround();
  ZGEOM* group = player ? player->GetParent() : nullptr;
  ZGEOM* owner = GetAttachedGeom();
  // The parent is cast statically, so the type test has to come first.
  if (group && group->IsKindOf(GEOMTYPE_ZGROUP) && owner && owner->GetNode())
    static_cast<ZGROUP*>(group)->AddChild(owner->GetNode(), false, true);
  // Stands outside the condition: the move is tried once, whether or not it worked.
  MarkForRemoval();
}
