/*
 * Walks a group's direct children while the properties are read and sets each one hidden; an owner
 * that is not a group or has no node is passed over.
 */
#include "engine/eventsbase/zgrouphidegroupobjects.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"

ZROUT_CLASSINFO(ZGROUP_HideGroupObjects, "HideGroupObjects", "ZGROUP", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_INACTIVEOWNER);

void ZGROUP_HideGroupObjects::ReadRoutineProperties(ZGEOM* owner, DBREAD*) {
  auto* group = dynamic_cast<ZGROUP*>(owner);
  if (!group || !group->GetNode()) return;
  for (ZBaseGeom* node = group->GetNode()->GetFirstChild(); node; group->GetNextChild(&node))
    node->SetHidden(true);
}
