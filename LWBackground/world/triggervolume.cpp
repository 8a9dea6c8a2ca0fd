/*
 * Answers the inside test for one object and finds the character list that volumes run it over.
 */
#include "LWBackground/triggervolume.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zgeomcheckinside.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zvec3.h"

namespace TriggerVolume {

bool Holds(ZGEOM* volume, ZGEOM* object) {
  ZVec3 centre;
  // The centre is computed only once both geoms and the volume's node are known to exist.
  if (!volume || !object || !volume->GetNode() || !WorldBoundCentre(object, &centre)) return false;
  return volume->ContainsPoint(volume->WorldToLocalPoint(centre), ZGEOM_CheckInside::InsideMargin);
}

ZLIST* TrackedCharacterList() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // A child of that name that is not a ZLIST also gives null.
  return root ? dynamic_cast<ZLIST*>(root->FindChild(ZIKLNKOBJ::TrackListName)) : nullptr;
}

}  // namespace TriggerVolume
